// A build without a TLS library (Windows, for now): the client refuses FTPS before it connects,
// so that nothing meant to be encrypted ever goes out in clear text.

#include "ftp/Tls.h"

namespace ftp {

std::unique_ptr<TlsClient> TlsClient::make(Text& failure) {
    failure = platform::cz("tato verze programu pro Windows je neumí; vypněte FTPS v nastavení "
                           "(FTPS=0 v Settings.ini), nebo použijte verzi programu pro Linux");
    return nullptr;
}

} // namespace ftp
