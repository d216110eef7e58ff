// bench_deflate FOLDER [LEVEL] [RUNS] [FILE]: compresses text.bin, binary.bin and mixed.bin (or
// only FILE) of FOLDER (made by scripts/make-bench-corpus.sh) from memory into memory, once with
// the single-threaded loop and once with the workers of ParallelParse, alternately RUNS times, and
// prints per file the median speed of each in MB/s (10^6 input bytes per second of wall clock,
// since the workers' time must count; the workers' start is included), the speed-up, the
// compressed/input ratio, how many of the workers' parses the calling thread took over, and
// whether both gave the same bytes. Then the compressor's memory. Exits 1 if any output differs.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "DeflateRun.h"
#include "TestInputs.h"
#include "Timing.h"
#include "zip/deflate/Deflate.h"
#include "zip/deflate/ParallelParse.h"

namespace {

using bench::median;

struct Timed {
    double seconds;
    deflatetest::DeflateRun run;
};

Timed timed_run(const std::string& input, const deflatetest::DeflateOptions& options) {
    const auto start = std::chrono::steady_clock::now();
    deflatetest::DeflateRun run = deflatetest::deflate_bytes(input, options);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return {took.count(), std::move(run)};
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_deflate FOLDER [LEVEL] [RUNS] [FILE]\n");
        return 2;
    }
    const std::string folder = argv[1];
    deflatetest::DeflateOptions plain;
    plain.level = argc > 2 ? std::atoi(argv[2]) : 8;
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    const std::unique_ptr<ParallelParse> probe = ParallelParse::create();
    deflatetest::DeflateOptions fast = plain;
    const uint32_t workers = probe != nullptr ? probe->worker_count() : 0;
    if (workers != 0) {
        fast.parallel.emplace().workers = workers;
    }

    std::printf("level %d, median of %d runs, wall clock, %u workers\n", plain.level, runs,
                workers);
    std::printf("%-11s %9s %11s %11s %9s %8s %9s  %s\n", "file", "bytes", "plain MB/s", "fast MB/s",
                "speed-up", "ratio", "met", "output");
    bool all_same = true;
    for (const char* name : {"text.bin", "binary.bin", "mixed.bin"}) {
        if (argc > 4 && std::string(argv[4]) != name) {
            continue;
        }
        const std::string input = deflatetest::file_or_empty(folder + "/" + name);
        if (input.empty()) {
            std::fprintf(stderr, "bench_deflate: cannot read %s/%s\n", folder.c_str(), name);
            return 1;
        }
        std::vector<double> plain_seconds;
        std::vector<double> fast_seconds;
        bool same = true;
        double ratio = 0;
        std::string met; // speculative parses taken over by the calling thread, of those started
        for (int i = 0; i < runs; ++i) {
            const Timed one = timed_run(input, plain);
            const Timed many = timed_run(input, fast);
            plain_seconds.push_back(one.seconds);
            fast_seconds.push_back(many.seconds);
            same = same && one.run.bytes == many.run.bytes && one.run.check_text == nullptr &&
                   many.run.check_text == nullptr;
            ratio = static_cast<double>(one.run.bytes.size()) / static_cast<double>(input.size());
            met = std::to_string(many.run.parallel.meetings) + "/" +
                  std::to_string(many.run.parallel.segments);
        }
        const double megabytes = static_cast<double>(input.size()) / 1e6;
        const double plain_speed = megabytes / median(plain_seconds);
        const double fast_speed = megabytes / median(fast_seconds);
        std::printf("%-11s %9zu %11.1f %11.1f %8.2fx %8.4f %9s  %s\n", name, input.size(),
                    plain_speed, fast_speed, fast_speed / plain_speed, ratio, met.c_str(),
                    same ? "same" : "DIFFERENT");
        all_same = all_same && same;
    }
    if (probe != nullptr) {
        std::printf("compressor memory: %zu bytes single-threaded, %zu with the workers\n",
                    sizeof(CompressorState), sizeof(CompressorState) + probe->memory_size());
    }
    return all_same ? 0 : 1;
}
