/*
 * Opens the run's private work folder in the temporary folder and takes its lock, turning each
 * failure into a message for the run. The folder name joins the account id with eight hexadecimal
 * digits of an FNV-1a hash of the program folder's real path, so every run from one program folder
 * finds the same folder. Path() stays empty until Open has succeeded, and Close releases the lock
 * and empties it again.
 */
#include "run/WorkFolder.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "platform/Paths.h"
#include "platform/PrivateFolder.h"
#include "platform/SystemError.h"

namespace run {
namespace {

using platform::cz;

// FNV-1a, 32 bits: stable between runs and versions, which is all that the folder's name needs.
std::uint32_t nameHash(const Text& bytes) {
    // The FNV-1a 32-bit offset basis and prime; each byte is mixed in as unsigned, so bytes above
    // 0x7F give the same hash on every platform.
    std::uint32_t hash = 2166136261u;
    for (const char c : bytes) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    return hash;
}

Text eightHexDigits(std::uint32_t value) {
    // Eight digits and the terminator; %08x pads with zeros, so this part of the name always has
    // eight characters.
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08x", value);
    return digits;
}

Text quoted(const Text& path) {
    return "\"" + path + "\"";
}

// Why the work folder `folder` in the temporary folder `temp` could not be made, by errno.
Text makingFailed(const Text& temp, const Text& folder, int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return cz("Dočasný adresář ") + quoted(temp) + cz(" neexistuje.");
    case EACCES:
    case EPERM:
    case EROFS:
        return cz("Do dočasného adresáře ") + quoted(temp) + cz(" nelze zapisovat (") +
               platform::systemReason(error) +
               cz("). \n\nZkontrolujte prosím právo zapisovat do adresáře.");
    default:
        return cz("Pracovní adresář ") + quoted(folder) + cz(" nelze vytvořit (") +
               platform::systemReason(error) + ").";
    }
}

} // namespace

bool WorkFolder::Open(Text& problem) {
    const platform::SystemFolder temp = platform::tempFolder();
    if (!temp.expressible) {
        problem = cz("Dočasný adresář ") + quoted(temp.path) +
                  cz(" nelze použít, jeho cesta obsahuje znaky, které program neumí uložit.");
        return false;
    }
    // The real path: one program folder reached through a link still has one work folder.
    const Text folder = temp.path + "daloma-" + platform::accountId() + "-" +
                        eightHexDigits(nameHash(platform::realPath(platform::programFolder()))) +
                        platform::kPathSeparator;
    switch (platform::makePrivateFolder(folder)) {
    case platform::PrivateFolder::Ready:
        break;
    case platform::PrivateFolder::NotPrivate:
        problem = cz("Pracovní adresář ") + quoted(folder) +
                  cz(" nelze použít: není to adresář tohoto uživatele, nebo do něj mají přístup i "
                     "jiní uživatelé. \n\nOdstraňte jej prosím nebo nastavte jiný dočasný "
                     "adresář (") +
                  platform::kTempFolderVariable + ").";
        return false;
    case platform::PrivateFolder::Failed:
        // errno is read here, as the failed attempt left it, before any other call can change it.
        problem = makingFailed(temp.path, folder, errno);
        return false;
    }
    lock_ = platform::FileLock::tryLock(folder + "lock");
    if (!lock_) {
        // EWOULDBLOCK is how a lock already held elsewhere shows; any other errno is reported with
        // its system reason.
        problem = errno == EWOULDBLOCK
                      ? cz("Odesílání dat již probíhá v jiné instanci programu.")
                      : cz("Pracovní adresář ") + quoted(folder) + cz(" nelze použít (") +
                            platform::systemReason(errno) + ").";
        return false;
    }
    // path_ is set only after the lock is held, so a non-empty Path() means this run holds the
    // folder's lock.
    path_ = folder;
    return true;
}

void WorkFolder::Close() {
    lock_.reset();
    path_.clear();
}

} // namespace run
