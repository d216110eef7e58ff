/*
 * Turns an errno value into a Czech reason by a linear search over a fixed table of common errors.
 * Any error missing from the table falls back to its number plus the C library's own text, so a
 * caller always gets some wording.
 */
#include "platform/SystemError.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace platform {

Text systemReason(int error) {
    struct Wording {
        int error;
        const char* czech;
    };
    // EINVAL is worded as "not a regular file" because the posix openRegular sets EINVAL for a
    // named pipe, a device or any other non-regular file it refuses.
    static const Wording kWordings[] = {
        {ENOENT, "soubor nebo adresář neexistuje"},
        {ENOTDIR, "část cesty není adresář"},
        {EISDIR, "je to adresář"},
        {EACCES, "přístup byl odepřen"},
        {EPERM, "operace není povolena"},
        {EROFS, "systém souborů je jen pro čtení"},
        {ENOSPC, "na disku není dost místa"},
#ifdef EDQUOT // Windows has no disk quotas of its own
        {EDQUOT, "byla překročena disková kvóta"},
#endif
        {EFBIG, "byla překročena největší povolená velikost souboru"},
        {EIO, "chyba čtení nebo zápisu na zařízení"},
        {EBUSY, "soubor nebo zařízení se právě používá"},
        {EEXIST, "soubor již existuje"},
        {ENAMETOOLONG, "cesta je příliš dlouhá"},
        {ELOOP, "cesta obsahuje příliš mnoho symbolických odkazů"},
        {EMFILE, "program má otevřeno příliš mnoho souborů"},
        {ENFILE, "systém má otevřeno příliš mnoho souborů"},
        {ENOMEM, "nedostatek paměti"},
        {EXDEV, "cíl leží na jiném systému souborů"},
        {EINVAL, "není to obyčejný soubor"},
        {ETXTBSY, "soubor se právě spouští"},
    };
    // The first entry with a matching error wins. Each errno appears once, so the order does not
    // matter.
    for (const Wording& wording : kWordings) {
        if (wording.error == error) {
            return cz(wording.czech);
        }
    }
    // For example, error 5000 gives "chyba systému 5000 (…)" with strerror's text. That text goes
    // through fromUtf8Lossy, so bytes it cannot convert never fail the call.
    return cz("chyba systému ") + std::to_string(error) + " (" +
           fromUtf8Lossy(std::strerror(error)) + ")";
}

} // namespace platform
