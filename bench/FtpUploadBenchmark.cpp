// Upload rate of the FTP client on loopback: one large file to pyftpdlib and to vsftpd (vsftpd
// needs root for its local user), in clear and with FTPS (explicit TLS, the server's certificate
// made for the run and pinned by its fingerprint), each upload read back and compared. The
// servers are started afresh for each kind, the same program with the same settings but TLS
// (pyftpdlib as pyftpd_quirks.py runs it, which has the TLS handler, without quirks).
// Prints one line per server and kind with the median of the runs, and each run's rate.
//
// usage: bench_ftp_upload [MEGABYTES [RUNS]]   (default 256 MiB, 3 runs)

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "Timing.h"
#include "ftp/TNMFTP.h"
#include "peers/FtpPeers.h"
#include "peers/TestCertificates.h"
#include "support/FileBytes.h"
#include "support/RandomBytes.h"
#include "support/TempFolder.h"

namespace {

void measure(peers::ServerKind kind, const peers::TestCertificates* tls, int runs,
             const std::string& local, const std::string& bytes) {
    std::optional<peers::TlsIdentity> identity;
    if (tls) {
        identity = tls->identity("server");
    }
    peers::Quirks none;
    none.tls = identity;
    const auto server = kind == peers::ServerKind::Pyftpdlib
                            ? peers::startQuirkyServer("127.0.0.1", none)
                            : peers::startServer(kind, "127.0.0.1", identity);
    const char* name = kind == peers::ServerKind::Pyftpdlib ? "pyftpdlib" : "vsftpd";
    ftp::TNMFTP client;
    client.Host = "127.0.0.1:" + std::to_string(server->port());
    client.UserID = server->account().user;
    client.Password = server->account().password;
    client.Passive = true;
    client.UseTls = tls != nullptr;
    client.TlsFingerprint = tls ? tls->fingerprint("server") : "";
    client.Connect();
    client.Mode(ftp::MODE_BYTE);
    const double mebibytes = static_cast<double>(bytes.size()) / (1 << 20);
    std::vector<double> rates;
    std::string each;
    bool same = true;
    for (int run = 0; run < runs; ++run) {
        const auto start = bench::Clock::now();
        client.Upload(local, "big.bin");
        rates.push_back(mebibytes / bench::secondsSince(start));
        each += (run == 0 ? "" : ", ") + std::to_string(static_cast<int>(rates.back()));
        same = same && testsupport::readBytes(server->home() + "/big.bin") == bytes;
    }
    client.Disconnect();
    std::printf("%-9s %-5s 127.0.0.1: %.0f MiB, median %.0f MiB/s of %d runs (%s), %s\n", name,
                tls ? "FTPS" : "plain", mebibytes, bench::median(rates), runs, each.c_str(),
                same ? "identical" : "DIFFERENT");
}

} // namespace

int main(int argc, char** argv) {
    const std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 256;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    try {
        testsupport::TempFolder folder;
        const std::string bytes = testsupport::randomBytes(megabytes << 20, 1);
        const std::string local = folder.file("big.bin");
        testsupport::writeBytes(local, bytes);
        const peers::TestCertificates certificates;
        for (const auto kind : {peers::ServerKind::Pyftpdlib, peers::ServerKind::Vsftpd}) {
            measure(kind, nullptr, runs, local, bytes);
            measure(kind, &certificates, runs, local, bytes);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_ftp_upload: %s\n", error.what());
        return 1;
    }
    return 0;
}
