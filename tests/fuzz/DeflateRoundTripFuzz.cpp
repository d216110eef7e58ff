// Fuzz target: the Deflate compressor by round trip. The fuzz input is a small program that makes
// the bytes to compress (literal bytes, copies of earlier output, runs of one byte), so that a few
// bytes of it reach long matches, window slides and long hash chains; a few header bytes choose
// the level, the sizes in which the input callback answers, the output buffer's size, and whether
// the workers of a parallel parse take part. Every stream must keep every internal check, inflate
// back to its input through the tests' own decoder, and, with the workers, be byte for byte the
// single-threaded loop's stream under the same reads.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "DeflateRun.h"
#include "Require.h"
#include "StreamAnalyzer.h"

namespace {

// More input finds nothing new and only slows the search down; it passes a few window slides.
constexpr std::size_t kLongestInput = 200000;

class Program {
public:
    Program(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool done() const { return at_ >= size_; }
    std::uint32_t next() { return at_ < size_ ? data_[at_++] : 0; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// 0x00..0x7F: that many + 1 bytes of the program as literals; 0x80..0xBF: a copy of 3 + 4·n
// bytes from up to 16 KiB back; 0xC0..0xFF: a run of one byte, 256 bytes per step of the op.
std::string make_input(Program& program) {
    std::string out;
    while (!program.done() && out.size() < kLongestInput) {
        const std::uint32_t op = program.next();
        if (op < 0x80) {
            for (std::uint32_t n = 0; n <= op && !program.done(); ++n) {
                out += static_cast<char>(program.next());
            }
        } else if (op < 0xC0) {
            const std::size_t distance = 1 + (((op & 0x3F) << 8) | program.next());
            const std::size_t length = 3 + 4 * std::size_t{program.next()};
            if (distance <= out.size()) {
                for (std::size_t n = 0; n < length; ++n) {
                    out += out[out.size() - distance];
                }
            }
        } else {
            out.append(256 * ((op & 0x3F) + 1), static_cast<char>(program.next()));
        }
    }
    out.resize(std::min(out.size(), kLongestInput));
    return out;
}

// Reads answered in these sizes in turn, from one byte to more than the window asks for.
std::vector<std::uint32_t> read_sizes(std::uint32_t seed) {
    if (seed == 0) {
        return {}; // as much as asked
    }
    static const std::uint32_t kSizes[] = {1,   2,    3,    7,     258,   262,
                                           263, 1000, 4096, 32767, 32768, 40000};
    std::vector<std::uint32_t> sizes;
    for (std::uint32_t n = 0; n < 1 + seed % 5; ++n) {
        seed = seed * 1103515245 + 12345;
        sizes.push_back(kSizes[(seed >> 16) % std::size(kSizes)]);
    }
    return sizes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Program program(data, size);
    deflatetest::DeflateOptions options;
    options.level = static_cast<std::int32_t>(1 + program.next() % 8);
    options.read_sizes = read_sizes(program.next());
    static const std::uint32_t kCapacities[] = {2, 3, 17, 1000, 16384};
    options.out_capacity = kCapacities[program.next() % std::size(kCapacities)];
    const bool with_workers = (program.next() & 1) != 0;
    const std::string input = make_input(program);

    const deflatetest::DeflateRun run = deflatetest::deflate_bytes(input, options);
    require(run.check_text == nullptr);
    require(run.reported == run.bytes.size());
    const deflatetest::StreamReport report = deflatetest::inspect_stream(run.bytes);
    require(report.ok);
    require(report.output == input);
    require(report.bytes_used == run.bytes.size());

    if (with_workers) {
        // Small segments, so that even a short input crosses several of them.
        ParallelOptions& parallel = options.parallel.emplace();
        parallel.workers = 2;
        parallel.segment_size = 8192;
        parallel.overlap = 512;
        parallel.min_input = 70000;
        const deflatetest::DeflateRun parallel_run = deflatetest::deflate_bytes(input, options);
        require(parallel_run.bytes == run.bytes);
        require(parallel_run.reported == run.reported);
        require(parallel_run.check_text == nullptr);
    }
    return 0;
}
