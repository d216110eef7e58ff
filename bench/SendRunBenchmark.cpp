// bench_send_run PROGRAM-FOLDER RUNS FILE...: times the stages of a send run on the files, as the
// main window runs them: packing (ZipDataFiles), encryption (EncryptArchive, which starts
// PROGRAM-FOLDER/gpg.exe), the upload (ConfigureFtpClient, UploadFile and VerifyUploadSize, to the
// server that PROGRAM-FOLDER/Settings.ini names) and the disposal (MoveDataFiles, into the folder
// that Settings.ini names). Every run works on fresh copies of the files in PROGRAM-FOLDER/data.
//
// scripts/bench-send-run.sh sets it up: the archives go to the work folder in TMPDIR, and gpg.exe
// is a wrapper that writes the nanoseconds gpg took to PROGRAM-FOLDER/gpg-nanoseconds, so that the
// rest of EncryptArchive, the fixed pause, can be told apart. Prints every run's figures and their
// medians, in seconds.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <QListWidget>

#include "Timing.h"
#include "Umain.h"
#include "platform/Paths.h"
#include "platform/qt/Application.h"
#include "support/FileBytes.h"

namespace {

using bench::Clock;
using bench::median;
using bench::secondsSince;
namespace fs = std::filesystem;

struct Figures {
    std::vector<double> packing, encryption, pause, upload, disposal, total;
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: bench_send_run PROGRAM-FOLDER RUNS FILE...\n");
        return 2;
    }
    const std::string folder = argv[1];
    const int runs = std::max(1, std::atoi(argv[2]));
    const std::vector<std::string> files(argv + 3, argv + argc);
    platform::Application::UseOffscreenPlatform();
    platform::Application application(argc, argv);
    platform::setProgramFolderForTesting(platform::fromUtf8Lossy(folder));
    TForm1 form(nullptr, {});
    Text problem;
    if (!form.Run.Work.Open(problem)) {
        std::fprintf(stderr, "%s\n", platform::toUtf8(problem).c_str());
        return 1;
    }
    const std::string data = folder + "/data";

    Figures figures;
    for (int run = 1; run <= runs; ++run) {
        fs::remove_all(data);
        fs::create_directory(data);
        form.ListFiles->clear();
        for (const std::string& file : files) {
            const fs::path copy = data / fs::path(file).filename();
            fs::copy_file(file, copy);
            form.ListFiles->addItem(QString::fromStdString(copy.string()));
        }

        Text archivePath, errorText, remoteName;
        std::int64_t archiveSize = 0;
        const auto start = Clock::now();
        const int packed = form.ZipDataFiles(archivePath, archiveSize);
        const double packSeconds = secondsSince(start);
        const auto encryptStart = Clock::now();
        const int encrypted = form.EncryptArchive(archivePath, archiveSize);
        const double encryptSeconds = secondsSince(encryptStart);
        const auto uploadStart = Clock::now();
        const bool connected = form.ConfigureFtpClient(errorText);
        const bool uploaded = connected && form.UploadFile(archivePath, remoteName);
        const int verified = uploaded ? form.VerifyUploadSize(remoteName, archiveSize) : 0;
        form.NMFTP.Disconnect();
        const double uploadSeconds = secondsSince(uploadStart);
        const auto disposalStart = Clock::now();
        const bool moved = form.MoveDataFiles();
        const double disposalSeconds = secondsSince(disposalStart);
        if (packed != 1 || encrypted != 1 || verified != 1 || !moved) {
            std::fprintf(stderr,
                         "run %d: ZipDataFiles gave %d, EncryptArchive %d, VerifyUploadSize %d, "
                         "MoveDataFiles %d %s\n",
                         run, packed, encrypted, verified, moved, errorText.c_str());
            return 1;
        }
        const double gpgSeconds =
            std::stod(testsupport::readBytes(folder + "/gpg-nanoseconds")) / 1e9;
        figures.packing.push_back(packSeconds);
        figures.encryption.push_back(gpgSeconds);
        figures.pause.push_back(encryptSeconds - gpgSeconds);
        figures.upload.push_back(uploadSeconds);
        figures.disposal.push_back(disposalSeconds);
        figures.total.push_back(secondsSince(start));
        std::printf("run %d: packing %.2f s, encryption %.2f s (%lld bytes), pause and the rest "
                    "%.2f s, upload %.2f s, disposal %.2f s, all %.2f s\n",
                    run, packSeconds, gpgSeconds, static_cast<long long>(archiveSize),
                    figures.pause.back(), uploadSeconds, disposalSeconds, figures.total.back());
    }
    std::printf("median of %d: packing %.2f s, encryption %.2f s, pause and the rest %.2f s, "
                "upload %.2f s, disposal %.2f s, all %.2f s\n",
                runs, median(figures.packing), median(figures.encryption), median(figures.pause),
                median(figures.upload), median(figures.disposal), median(figures.total));
    return 0;
}
