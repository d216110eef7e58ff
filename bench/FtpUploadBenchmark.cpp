// Upload rate of the FTP client on loopback: one large file to pyftpdlib and to vsftpd (vsftpd
// needs root for its local user), each read back and compared. Prints one line per server.
//
// usage: bench_ftp_upload [MEGABYTES]   (default 256)

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "Timing.h"
#include "ftp/TNMFTP.h"
#include "peers/FtpPeers.h"
#include "support/FileBytes.h"
#include "support/RandomBytes.h"
#include "support/TempFolder.h"

namespace {

void measure(peers::ServerKind kind, const std::string& local, const std::string& bytes) {
    const auto server = peers::startServer(kind, "127.0.0.1");
    ftp::TNMFTP client;
    client.Host = "127.0.0.1:" + std::to_string(server->port());
    client.UserID = server->account().user;
    client.Password = server->account().password;
    client.Passive = true;
    client.Connect();
    client.Mode(ftp::MODE_BYTE);
    const auto start = bench::Clock::now();
    client.Upload(local, "big.bin");
    const double seconds = bench::secondsSince(start);
    client.Disconnect();
    const bool same = testsupport::readBytes(server->home() + "/big.bin") == bytes;
    const double mebibytes = static_cast<double>(bytes.size()) / (1 << 20);
    std::printf("%-9s 127.0.0.1: %.0f MiB in %.2f s = %.0f MiB/s, %s\n", server->name(), mebibytes,
                seconds, mebibytes / seconds, same ? "identical" : "DIFFERENT");
}

} // namespace

int main(int argc, char** argv) {
    const std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 256;
    try {
        testsupport::TempFolder folder;
        const std::string bytes = testsupport::randomBytes(megabytes << 20, 1);
        const std::string local = folder.file("big.bin");
        testsupport::writeBytes(local, bytes);
        measure(peers::ServerKind::Pyftpdlib, local, bytes);
        measure(peers::ServerKind::Vsftpd, local, bytes);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_ftp_upload: %s\n", error.what());
        return 1;
    }
    return 0;
}
