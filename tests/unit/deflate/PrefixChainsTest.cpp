// The prefix chains only speed the search up: whether the longest of them is in use, at any
// position and for however long, every search must find what the three-byte walk finds.

#include <functional>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "DeflateRun.h"
#include "StreamAnalyzer.h"
#include "TestInputs.h"
#include "zip/deflate/Deflate.h"
#include "zip/deflate/LazyLoop.h"

namespace deflatetest {
namespace {

// The single-threaded loop's searches, each checked against the three-byte walk. A schedule, when
// given, decides before each search whether the longest prefix chain is in use, in place of the
// finder's own count.
struct CheckedSearches {
    std::function<bool(uint32_t search)> schedule;
    uint32_t searches = 0;
    uint32_t differences = 0;
    uint32_t changes = 0; // searches in another state of the longest chain than the one before
    bool longest_before = true;

    bool at_position(CompressorState*, bool, uint32_t, uint32_t&) { return true; }

    uint32_t find(CompressorState* state, uint32_t candidate) {
        MatchFinder& finder = state->finder;
        const bool searching = candidate != 0 && finder.prev_match_len < finder.lazy_limit &&
                               finder.cur_pos - candidate <= MAX_DIST &&
                               finder.bytes_ahead >= LONGEST_PREFIX;
        if (!searching) {
            return find_lazy_match(finder, state->check_text, candidate);
        }
        finder.nice_limit = std::min(finder.nice_limit, finder.bytes_ahead);
        const uint32_t match_pos = finder.match_pos;
        const uint32_t expected = search_chain(finder, state->check_text, candidate);
        const uint32_t expected_pos = finder.match_pos;
        finder.match_pos = match_pos;

        if (schedule) {
            finder.longest_used = schedule(searches);
        }
        changes += finder.longest_used != longest_before;
        longest_before = finder.longest_used;
        const uint32_t found = search_prefix_chains(finder, state->check_text, candidate);
        ++searches;
        if (found != expected ||
            (found > finder.prev_match_len && finder.match_pos != expected_pos)) {
            if (++differences <= 5) {
                ADD_FAILURE() << "search " << searches << " at " << finder.cur_pos << ": " << found
                              << " bytes at " << finder.match_pos << ", the walk found " << expected
                              << " at " << expected_pos;
            }
        }
        // What find_lazy_match makes of the search's result.
        const uint32_t len = std::min(found, finder.bytes_ahead);
        return len == MIN_MATCH && finder.cur_pos - finder.match_pos > TOO_FAR ? MIN_MATCH - 1
                                                                               : len;
    }
};

struct Schedule {
    const char* name;
    std::function<bool(uint32_t search)> longest_used; // empty: the finder's own choice
    uint32_t least_changes;                            // of the longest chain's state
};

TEST(PrefixChains, EverySearchFindsWhatTheThreeByteWalkFinds) {
    // Text, whose strings share short prefixes, runs into binary records and noise: enough for the
    // finder's own choice to change, and long enough for many slides of the window.
    std::string input;
    for (uint32_t part = 0; part < 6; ++part) {
        input += word_text(120000, part);
        input += mixed_bytes(80000, part);
    }
    std::mt19937 random(7);
    std::bernoulli_distribution coin(0.5);
    const Schedule schedules[] = {
        {"the finder's own choice", {}, 2},
        {"always", [](uint32_t) { return true; }, 0},
        {"never", [](uint32_t) { return false; }, 1},
        {"every other search", [](uint32_t s) { return s % 2 == 0; }, 2},
        {"at random", [&](uint32_t) { return coin(random); }, 2},
        // Out of use across several slides of the window, then in use again: the chain was left
        // as it was and must be emptied first.
        {"off for long stretches", [](uint32_t s) { return s / 40000 % 2 == 1; }, 2},
        // Out of use for less than a window: the chain catches up where it stopped.
        {"off for short stretches", [](uint32_t s) { return s % 3000 < 1000; }, 2},
    };
    for (const Schedule& schedule : schedules) {
        SCOPED_TRACE(schedule.name);
        CheckedSearches searches{schedule.longest_used};
        DeflateOptions options;
        options.compress = [&](CompressorState* state) { return lazy_loop(state, searches); };
        const DeflateRun run = deflate_bytes(input, options);
        EXPECT_EQ(run.check_text, nullptr);
        EXPECT_EQ(searches.differences, 0u) << "of " << searches.searches << " searches";
        EXPECT_GT(searches.searches, 100000u);
        EXPECT_GE(searches.changes, schedule.least_changes);
        const StreamReport report = inspect_stream(run.bytes);
        ASSERT_TRUE(report.ok) << report.error;
        EXPECT_TRUE(report.output == input);
    }
}

} // namespace
} // namespace deflatetest
