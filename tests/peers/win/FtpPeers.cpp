// vsftpd is not among the peers of a Windows test program (see kVsftpd).

#include "peers/FtpPeers.h"

#include <stdexcept>

namespace peers {

std::unique_ptr<FtpServer> startVsftpd(const std::string&, const std::optional<TlsIdentity>&) {
    throw std::runtime_error(kNoVsftpd);
}

} // namespace peers
