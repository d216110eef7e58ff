// bench_archive_stage PROGRAM-FOLDER RUNS FILE...: times the archive and encryption stage of the
// send run on the files, as the main window runs it: packing (ZipDataFiles) and encryption
// (EncryptArchive, which starts PROGRAM-FOLDER/gpg.exe). scripts/bench-archive-stage.sh sets it
// up: the archives go to TMPDIR, and gpg.exe is a wrapper that writes the nanoseconds gpg took
// to PROGRAM-FOLDER/gpg-nanoseconds, so that the rest of EncryptArchive, the fixed pause, can be
// told apart. Prints every run's figures and their medians, in seconds.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <QListWidget>

#include "Umain.h"
#include "platform/Application.h"
#include "platform/Paths.h"
#include "platform/QtText.h"
#include "support/FileBytes.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: bench_archive_stage PROGRAM-FOLDER RUNS FILE...\n");
        return 2;
    }
    const std::string folder = argv[1];
    const int runs = std::max(1, std::atoi(argv[2]));
    platform::Application::UseOffscreenPlatform();
    platform::Application application(argc, argv);
    platform::setProgramFolderForTesting(platform::fromUtf8Lossy(folder));
    TForm1 form(nullptr, {});
    for (int i = 3; i < argc; ++i) {
        form.ListFiles->addItem(QString::fromUtf8(argv[i]));
    }

    std::vector<double> packing, encryption, pause, stage;
    for (int run = 1; run <= runs; ++run) {
        Text archivePath;
        std::int32_t archiveSize = 0;
        const auto start = Clock::now();
        const int packed = form.ZipDataFiles(archivePath, archiveSize);
        const double packSeconds = secondsSince(start);
        const std::int32_t zipSize = archiveSize;
        const auto encryptStart = Clock::now();
        const int encrypted = form.EncryptArchive(archivePath, archiveSize);
        const double encryptSeconds = secondsSince(encryptStart);
        if (packed != 1 || encrypted != 1) {
            std::fprintf(stderr, "run %d: ZipDataFiles gave %d, EncryptArchive %d\n", run, packed,
                         encrypted);
            return 1;
        }
        const double gpgSeconds =
            std::stod(testsupport::readBytes(folder + "/gpg-nanoseconds")) / 1e9;
        packing.push_back(packSeconds);
        encryption.push_back(gpgSeconds);
        pause.push_back(encryptSeconds - gpgSeconds);
        stage.push_back(packSeconds + encryptSeconds);
        std::printf("run %d: packing %.2f s (archive %d bytes), encryption %.2f s (%d bytes), "
                    "pause and the rest %.2f s, stage %.2f s\n",
                    run, packSeconds, zipSize, gpgSeconds, archiveSize, pause.back(), stage.back());
    }
    std::printf("median of %d: packing %.2f s, encryption %.2f s, pause and the rest %.2f s, "
                "stage %.2f s\n",
                runs, median(packing), median(encryption), median(pause), median(stage));
    return 0;
}
