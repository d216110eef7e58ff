// The parallel parse writes exactly the single-threaded loop's bytes: the single-threaded loop is
// the judge, on generated inputs that make parses meet late or never, on the machine's own
// files, at every level, however the input callback splits its answers, and with segments small
// enough that every input crosses many of them.

#include "zip/deflate/ParallelParse.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DeflateRun.h"
#include "TestInputs.h"
#include "zip/deflate/Deflate.h"

namespace deflatetest {
namespace {

// Runs of maximal matches, where a parse started inside meets the true one only where the run
// ends: long runs of one byte, a text repeated many times, a long copy of earlier text.
std::string runs_of_long_matches() {
    std::string out = word_text(50000, 21);
    out += std::string(106000, '\0');
    out += word_text(30000, 22);
    const std::string verse = word_text(3001, 23);
    for (int i = 0; i < 60; ++i) {
        out += verse;
    }
    out += out.substr(20000, 36000);
    out += random_bytes(20000, 24);
    out += std::string(70001, 'a');
    out += mixed_bytes(60000, 25);
    return out;
}

// The machine's own files: this test program and the C library.
std::string machine_files() {
    std::string out = file_or_empty("/proc/self/exe").substr(0, 400000);
    out += file_or_empty("/usr/lib/x86_64-linux-gnu/libc.so.6").substr(0, 200000);
    return out;
}

struct Input {
    const char* name;
    std::string bytes;
    // Parses started anywhere meet the true one soon. Not so in text of 32 words: from level 6
    // on its matches are so long that a parse started inside one rarely falls into step.
    bool parses_meet;
};

const std::vector<Input>& inputs() {
    static const std::vector<Input> list = {
        {"text", word_text(400000, 31), false},
        {"mixed", mixed_bytes(500000, 32), true},
        {"random", random_bytes(250000, 33), true},
        {"runs of long matches", runs_of_long_matches(), true},
        {"the machine's files", machine_files(), true},
    };
    return list;
}

// Workers on small segments: every input above crosses many segment boundaries.
DeflateOptions small_segments(int32_t level) {
    DeflateOptions options;
    options.level = level;
    ParallelOptions& parallel = options.parallel.emplace();
    parallel.workers = 2;
    parallel.segment_size = 48000;
    parallel.overlap = 2000;
    parallel.min_input = 100000;
    return options;
}

// Compresses input with options and with the single-threaded loop under the same reads, and
// expects the same bytes, count and check outcome; returns the parallel run.
DeflateRun expect_same_as_single_threaded(const std::string& input, const DeflateOptions& options,
                                          const std::string& label) {
    DeflateOptions single = options;
    single.parallel.reset();
    const DeflateRun expected = deflate_bytes(input, single);
    DeflateRun run = deflate_bytes(input, options);
    EXPECT_EQ(run.bytes.size(), expected.bytes.size()) << label;
    EXPECT_TRUE(run.bytes == expected.bytes) << label;
    EXPECT_EQ(run.reported, expected.reported) << label;
    EXPECT_EQ(run.check_text == nullptr, expected.check_text == nullptr) << label;
    return run;
}

TEST(ParallelParse, GivesTheSingleThreadedBytesOnEveryInputAtEveryLevel) {
    for (const Input& input : inputs()) {
        ASSERT_GT(input.bytes.size(), 200000u) << input.name << " could not be read";
        for (int32_t level = 1; level <= 8; ++level) {
            const std::string label = std::string(input.name) + ", level " + std::to_string(level);
            const DeflateRun run =
                expect_same_as_single_threaded(input.bytes, small_segments(level), label);
            // The greedy levels insert into the chains depending on the parse: not in parallel.
            EXPECT_EQ(run.parallel.engaged, level >= 4) << label;
            // How many depends on how the threads ran: the calling thread may search past a
            // parse that a worker has not reached yet.
            if (level >= 4 && input.parses_meet) {
                EXPECT_GE(run.parallel.meetings, 1u) << label;
            }
        }
    }
}

// Levels outside 1..8 fail the level check, and the run completes all the same.
TEST(ParallelParse, GivesTheSameBytesAtLevelsThatFailTheCheck) {
    for (const int32_t level : {0, 9, -1, 12}) {
        const std::string label = "level " + std::to_string(level);
        const DeflateRun run =
            expect_same_as_single_threaded(inputs()[2].bytes, small_segments(level), label);
        EXPECT_TRUE(run.parallel.engaged) << label;
        EXPECT_NE(run.check_text, nullptr) << label;
    }
}

TEST(ParallelParse, GivesTheSameBytesHoweverTheReadsAreAnswered) {
    struct Reads {
        const char* name;
        uint32_t max_read;
        uint32_t short_call;
        uint32_t end_call;
        int32_t end_answer;
        bool parallel; // whether the workers still take part
    };
    const Reads table[] = {
        {"whole answers, 0 at the end", 0, 0, 0, 0, true},
        {"whole answers, -1 at the end", 0, 0, 0, -1, true},
        {"answers of at most 100000 bytes", 100000, 0, 0, 0, true},
        {"a short third answer", 0, 3, 0, 0, true},
        {"a short 14th answer", 0, 14, 0, 0, true},
        {"the input ends at the 12th call", 0, 0, 12, -1, true},
        {"a short first answer", 0, 1, 0, 0, false},
        {"answers of at most 32768 bytes", 32768, 0, 0, 0, false},
        {"answers of at most 1000 bytes", 1000, 0, 0, 0, false},
    };
    for (const Input& input : {inputs()[1], inputs()[3]}) {
        for (const Reads& reads : table) {
            DeflateOptions options = small_segments(8);
            options.max_read = reads.max_read;
            options.short_call = reads.short_call;
            options.end_call = reads.end_call;
            options.end_answer = reads.end_answer;
            const std::string label = std::string(input.name) + ", " + reads.name;
            const DeflateRun run = expect_same_as_single_threaded(input.bytes, options, label);
            EXPECT_EQ(run.parallel.engaged, reads.parallel) << label;
        }
    }
}

// The calling thread searches itself where a parse ends before the next one is met: with no
// overlap between segments, with record buffers too small for a whole segment, and with many
// tiny segments. (Text whose parses never meet is searched from the first segment's end on, and
// in random bytes, without matches, a parse falls into step one byte after its start.) While it
// searches it waits for the workers, so that it meets their parses where the input lets it, and
// not only where a worker happens to be ahead: the counts below do not depend on scheduling.
TEST(ParallelParse, SearchesItselfWhereTheParsesDoNotMeet) {
    struct Setup {
        const char* name;
        uint32_t workers;
        uint32_t segment_size;
        uint32_t overlap;
        uint32_t record_capacity;
    };
    const Setup table[] = {
        {"no overlap", 3, 20011, 0, 0},
        {"small record buffers", 2, 40000, 300, 3000},
        {"one worker, tiny segments", 1, 1500, 100, 0},
    };
    for (const Input& input : inputs()) {
        if (!input.parses_meet || input.name == std::string("random")) {
            continue;
        }
        for (const Setup& setup : table) {
            DeflateOptions options = small_segments(8);
            options.parallel->workers = setup.workers;
            options.parallel->segment_size = setup.segment_size;
            options.parallel->overlap = setup.overlap;
            options.parallel->record_capacity = setup.record_capacity;
            options.parallel->wait_while_searching = true;
            const std::string label = std::string(input.name) + ", " + setup.name;
            const DeflateRun run = expect_same_as_single_threaded(input.bytes, options, label);
            EXPECT_TRUE(run.parallel.engaged) << label;
            // Once at the end of the input, where no parse goes; and at least once before it,
            // from where the calling thread went on to meet a parse again.
            EXPECT_GE(run.parallel.searches, 2u) << label;
        }
    }
}

// At a segment's start the true parse holds a 41-byte match back, so that it searches only a
// quarter of the next position's chain and finds a 60-byte copy there; a parse started at the
// segment searches the whole chain and finds the 200-byte copy behind 300 shorter ones. One byte
// on, both hold a byte back at the same position, but with matches of different lengths: they are
// not in step, and taking over there would change the output.
TEST(ParallelParse, TakesOverAParseOnlyWhereItIsInTheSameState) {
    // Filler without the marker bytes c, d, e and y, so that no copy starts earlier than meant.
    const auto filler = [](size_t n, uint32_t seed) {
        std::string bytes = random_bytes(n, seed);
        for (char& b : bytes) {
            b = static_cast<char>(b & 0x3F);
        }
        return bytes;
    };
    const std::string phrase = random_bytes(200, 61);
    const auto unlike = [&](size_t at) { return static_cast<char>(phrase[at] ^ 1); };
    // A long first segment: the next segment's parse is well under way when the calling thread
    // gets to its start.
    std::string input = word_text(400000, 64) + filler(5000, 62) + 'e' + phrase + filler(50, 63);
    for (uint32_t i = 0; i < 300; ++i) {
        input += filler(17 + i % 5, 100 + i) + 'c' + phrase.substr(0, 40) + unlike(40);
    }
    for (uint32_t i = 0; i < 3; ++i) {
        input += filler(19, 500 + i) + 'd' + phrase.substr(0, 60) + unlike(60);
    }
    input += filler(23, 600) + "yc";
    const auto segment_start = static_cast<uint32_t>(input.size());
    input += phrase + random_bytes(300000, 700);

    DeflateOptions options = small_segments(8);
    options.parallel->workers = 3;
    options.parallel->segment_size = segment_start;
    expect_same_as_single_threaded(input, options, "a quarter chain at the segment's start");
}

// Lengths at the edges of the parallel parse: the shortest input it takes, inputs that end
// just after a segment starts or where a chunk of read-ahead ends.
TEST(ParallelParse, GivesTheSameBytesForLengthsAroundItsBoundaries) {
    const std::string base = mixed_bytes(330000, 41);
    DeflateOptions options = small_segments(8);
    options.parallel->segment_size = 40000;
    options.parallel->min_input = 131072;
    std::vector<uint32_t> lengths;
    for (const uint32_t edge :
         {131072u, 5 * 32768u, 6 * 40000u + 262u, 7 * 40000u + 2000u, 9 * 32768u + 262u, 330000u}) {
        for (const int delta : {-2, -1, 0, 1, 2}) {
            lengths.push_back(edge + delta);
        }
    }
    for (const uint32_t length : lengths) {
        if (length > base.size()) {
            continue;
        }
        const std::string label = "length " + std::to_string(length);
        const DeflateRun run =
            expect_same_as_single_threaded(base.substr(0, length), options, label);
        EXPECT_EQ(run.parallel.engaged, length >= options.parallel->min_input) << label;
    }
}

// The compressor's memory with as many workers as it ever starts: fixed, and under 8 MiB.
TEST(ParallelParse, KeepsTheCompressorUnder8MiB) {
    for (uint32_t workers = 1; workers <= ParallelParse::MOST_WORKERS; ++workers) {
        ParallelOptions options;
        options.workers = workers;
        const ParallelParse parse(options);
        EXPECT_LT(sizeof(CompressorState) + parse.memory_size(), 8u << 20) << workers;
    }
}

} // namespace
} // namespace deflatetest
