// The match finder. Input is read straight into a 64 KiB window. Every position with three bytes
// ahead is inserted into a hash chain: hash_first holds the latest position of each three-byte
// hash, and chain_prev links each position to the one inserted before it with the same hash. A
// search walks a chain from the newest position back, at most chain_limit steps and never farther
// than MAX_DIST, and rejects most candidates by two bytes at the current best length before
// comparing forward eight bytes at a time.
//
// Most candidates of a long chain share only its three bytes with the string searched, and are
// rejected one by one. Once the search holds a match of 3 bytes or more, it needs only candidates
// that begin with one byte more, and follows the prefix chains of 4 and 8 bytes instead (see
// search_prefix_chains): the same candidates in the same order, without the others. The lazy
// loop's searches take that way, so the three-byte walk finds only their first match of three
// bytes; the greedy loop, which leaves positions out of the chains, keeps to the three-byte walk.
// Each walk is bound by the latency of its loads, one candidate after the other; a prefix chain
// links each position to the one four steps down (skip), and keeps the four latest positions of
// each hash together, so that four loads of a walk are on the way at once and an insert waits for
// none.
//
// The 8-byte chain pays for its inserts only where strings share four bytes but not eight, as in
// prose; in markup with long repeats most members of the 4-byte chain are worth measuring anyway.
// So at each slide of the window, the rounds that the prefix walks took since the last one decide
// whether it is used until the next (choose_prefix_chains); out of use it is neither updated nor
// slid, and when it is taken up again it catches up, or is emptied and refilled from a window back
// when it missed a slide.
//
// When the position reaches SLIDE_AT the upper half of the window moves down and every position
// in the chains moves with it; positions that fall out become 0, which also means "none", so
// position 0 can never be a match source.

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>

#include "zip/deflate/MatchFinderOps.h"

namespace {

// Reads up to size bytes at buffer; the end of the input (0, -1 or any negative count) sets
// input_ended. A count above size, which a correct callback never returns, is taken as size.
void read_more(MatchFinder& finder, uint8_t* buffer, uint32_t size) {
    const int32_t n = finder.input.read(finder.input.context, buffer, size);
    if (n <= 0) {
        finder.input_ended = true;
    } else {
        finder.bytes_ahead += std::min(static_cast<uint32_t>(n), size);
    }
}

// The rounds per 16 input bytes that the prefix walks take, at which the longest prefix chain pays
// for its inserts: those at which it is taken up again after a period without it, and those at
// which it stays in use (in use, it saves the walks most of their rounds with long matches in
// hand, so the bars differ; between them, nothing changes).
inline constexpr uint64_t ROUNDS_TO_TAKE_LONGEST = 28;
inline constexpr uint64_t ROUNDS_TO_KEEP_LONGEST = 12;

// Chooses whether the next period (the input up to the next slide) uses the longest prefix chain,
// by the rounds counted in this one.
void choose_prefix_chains(MatchFinder& finder) {
    const uint64_t bar = finder.longest_used ? ROUNDS_TO_KEEP_LONGEST : ROUNDS_TO_TAKE_LONGEST;
    finder.longest_used = uint64_t{finder.walk_rounds} * 16 >= bar * WINDOW_SIZE;
    finder.walk_rounds = 0;
}

} // namespace

void slide_window(MatchFinder& finder) {
    std::memcpy(finder.window_buf, finder.window_buf + WINDOW_SIZE, WINDOW_SIZE);
    finder.match_pos -= WINDOW_SIZE;
    finder.cur_pos -= WINDOW_SIZE;
    finder.block_origin -= static_cast<int32_t>(WINDOW_SIZE);
    auto shift = [](auto* positions, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i) {
            positions[i] = positions[i] >= WINDOW_SIZE ? positions[i] - WINDOW_SIZE : 0;
        }
    };
    if (!finder.chains_unused) {
        shift(finder.hash_first, HASH_SIZE);
        shift(finder.chain_prev, WINDOW_SIZE);
        // The longest prefix chain out of use is left as it is, and emptied before its next use.
        const uint32_t chains = finder.longest_used ? PREFIX_CHAINS : PREFIX_CHAINS - 1;
        for (uint32_t c = 0; c < chains; ++c) {
            shift(finder.prefix[c].heads, 4 * PREFIX_HASH_SIZE);
            shift(finder.prefix[c].skip, WINDOW_SIZE);
        }
        finder.longest_stale = finder.longest_stale || !finder.longest_used;
        shift(finder.prefix_end, PREFIX_CHAINS);
        choose_prefix_chains(finder);
    }
}

namespace {

uint64_t load8(const uint8_t* bytes) {
    uint64_t value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// The four positions at heads as one word; which 16 bits hold which of them in memory depends on
// the machine's byte order, but only the word's own order matters (the latest in its lowest bits).
uint64_t recent_positions(const uint16_t* heads) {
    uint64_t value;
    std::memcpy(&value, heads, sizeof value);
    return value;
}

void set_recent_positions(uint16_t* heads, uint64_t value) {
    std::memcpy(heads, &value, sizeof value);
}

uint16_t load2(const uint8_t* bytes) {
    uint16_t value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// Length of the common prefix of scan and match, whose first three bytes are known to be equal:
// offsets 3 to 258 are compared eight at a time, and the length is at most MAX_MATCH.
uint32_t common_length(const uint8_t* scan, const uint8_t* match) {
    static_assert((MAX_MATCH + 1 - MIN_MATCH) % 8 == 0, "offsets 3..258 are whole 8-byte steps");
    for (uint32_t offset = MIN_MATCH; offset <= MAX_MATCH; offset += 8) {
        const uint64_t difference = load8(scan + offset) ^ load8(match + offset);
        if (difference != 0) {
            if constexpr (std::endian::native == std::endian::little) {
                return offset + (std::countr_zero(difference) >> 3);
            } else {
                return offset + (std::countl_zero(difference) >> 3);
            }
        }
    }
    return MAX_MATCH;
}

} // namespace

void match_init(CompressorState* state, int32_t level, uint16_t* flags) {
    MatchFinder& finder = state->finder;
    deflate_check(state, level >= 1 && level <= 8, "bad pack level");
    state->level = level;
    finder.window_limit = WINDOW_BUF_SIZE;
    finder.slide_enabled = true;
    finder.chains_unused = false;
    std::fill(std::begin(finder.hash_first), std::end(finder.hash_first), 0);
    clear_prefix_chains(finder, 0);

    set_limits(finder, level_row(level));

    if (flags != nullptr) {
        if (level <= 2) {
            *flags |= 0x0004; // fast compression
        }
        if (level >= 8) {
            *flags |= 0x0002; // maximum compression
        }
    }

    finder.cur_pos = 0;
    finder.block_origin = 0;
    finder.input_ended = false;
    finder.bytes_ahead = 0;
    finder.input = {state->read_input, state->context};
    read_more(finder, finder.window_buf, WINDOW_BUF_SIZE);
    if (finder.input_ended) {
        return;
    }
    if (finder.bytes_ahead < MIN_LOOKAHEAD) {
        refill_window(state);
    }
    finder.hash_value = 0;
    finder.hash_value = UPDATE_HASH(finder.hash_value, finder.window_buf[0]);
    finder.hash_value = UPDATE_HASH(finder.hash_value, finder.window_buf[1]);
}

void refill_window(CompressorState* state) {
    MatchFinder& finder = state->finder;
    // At least once per call: the window still slides after the input has ended.
    do {
        uint32_t free = finder.window_limit - finder.bytes_ahead - finder.cur_pos;
        if (finder.cur_pos >= SLIDE_AT && finder.slide_enabled) {
            slide_window(finder);
            free += WINDOW_SIZE;
        }
        if (finder.input_ended) {
            return;
        }
        deflate_check(state, free >= 2, "more < 2");
        read_more(finder, finder.window_buf + finder.cur_pos + finder.bytes_ahead, free);
    } while (finder.bytes_ahead < MIN_LOOKAHEAD && !finder.input_ended);
}

namespace {

uint32_t load4(const uint8_t* bytes) {
    uint32_t value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// Multiplicative hashes of a position's first 4 and 8 bytes, HASH_BITS wide.
uint32_t prefix_hash(uint32_t chain, const uint8_t* bytes) {
    static_assert(PREFIX_CHAINS == 2 && prefix_length[0] == 4 && prefix_length[1] == 8);
    if (chain == 0) {
        return (load4(bytes) * 0x9E3779B1u) >> (32 - PREFIX_HASH_BITS);
    }
    return static_cast<uint32_t>((load8(bytes) * 0x9E3779B97F4A7C15ull) >> (64 - PREFIX_HASH_BITS));
}

// The longest of the first `chains` prefix chains whose strings every match longer than best
// begins with; best is at least prefix_length[0] − 1.
uint32_t chain_for(uint32_t best, uint32_t chains) {
    uint32_t chain = 0;
    while (chain + 1 < chains && prefix_length[chain + 1] <= best + 1) {
        ++chain;
    }
    return chain;
}

// Inserts the positions from `from` up to `to` into the prefix chains First to Last.
template <uint32_t First, uint32_t Last>
void insert_prefixes(MatchFinder& finder, uint32_t from, uint32_t to) {
    // Locals: the compiler cannot tell that the stores leave the finder's fields alone.
    const uint8_t* window = finder.window_buf;
    for (uint32_t pos = from; pos < to; ++pos) {
        for (uint32_t c = First; c <= Last; ++c) {
            PrefixChain& chain = finder.prefix[c];
            uint16_t* heads = chain.heads + 4 * prefix_hash(c, window + pos);
            const uint64_t recent = recent_positions(heads);
            chain.skip[pos & WINDOW_MASK] = static_cast<uint16_t>(recent >> 48);
            set_recent_positions(heads, (recent << 16) | pos);
        }
    }
}

// Brings the prefix chains in use up to cur_pos, each from where it stands. Positions enter them
// only when a search needs them, because only then are their bytes surely in the window.
// Positions a window back or more cannot be reached and are left out: a chain that was out of use
// for a window or longer keeps older entries, but every walk stops before them.
template <uint32_t Chains>
void update_prefix_chains(MatchFinder& finder) {
    static_assert(PREFIX_CHAINS == 2 && (Chains == 1 || Chains == 2));
    const uint32_t end = finder.cur_pos;
    const uint32_t reach = end > WINDOW_SIZE ? end - WINDOW_SIZE : 0;
    const uint32_t short_end = finder.prefix_end[0];
    if constexpr (Chains == 2) {
        if (finder.longest_stale) {
            PrefixChain& longest = finder.prefix[PREFIX_CHAINS - 1];
            std::fill(std::begin(longest.heads), std::end(longest.heads), 0);
            finder.prefix_end[1] = 0;
            finder.longest_stale = false;
        }
        if (finder.prefix_end[1] < short_end) {
            insert_prefixes<1, 1>(finder, std::max(finder.prefix_end[1], reach), short_end);
        }
        finder.prefix_end[1] = end;
    }
    insert_prefixes<0, Chains - 1>(finder, std::max(short_end, reach), end);
    finder.prefix_end[0] = end;
}

// One search: the string at cur_pos, the longest match found so far, and the walk's limits.
struct Search {
    MatchFinder& finder;
    const char*& check_text;
    const uint8_t* window;
    const uint8_t* scan; // the string at cur_pos
    uint32_t best;       // the longest match so far; a candidate must be longer
    uint32_t steps;      // candidates of the three-byte chain that the walk may visit
    uint32_t lowest;     // candidates at or below it are too far back

    Search(MatchFinder& f, const char*& text)
        : finder(f), check_text(text), window(f.window_buf), scan(f.window_buf + f.cur_pos),
          best(f.prev_match_len), steps(f.chain_limit),
          lowest(f.cur_pos > MAX_DIST ? f.cur_pos - MAX_DIST : 0) {
        if (f.prev_match_len >= f.good_limit) {
            steps >>= 2;
        }
        deflate_check(check_text, f.cur_pos <= f.window_limit - MIN_LOOKAHEAD,
                      "insufficient lookahead");
    }

    // Measures the candidate, whose first three bytes equal the string's, and takes it when it is
    // longer than the best. True when the search is over: the match is long enough.
    bool measure(uint32_t candidate) {
        deflate_check(check_text, candidate < finder.cur_pos, "no future");
        const uint32_t len = common_length(scan, window + candidate);
        deflate_check(check_text, finder.cur_pos + len <= finder.window_limit - 1, "wild scan");
        if (len <= best) {
            return false;
        }
        finder.match_pos = candidate;
        best = len;
        return len >= finder.nice_limit;
    }

    // Walks the three-byte chain from candidate, at most `steps` candidates and none farther
    // than lowest. Returns the candidate at which the best match reached hand_over bytes (the
    // search goes on in a prefix chain), or 0 when the search is over.
    uint32_t walk_hash_chain(uint32_t candidate, uint32_t hand_over) {
        const uint16_t scan_start = load2(scan);
        uint16_t scan_end = load2(scan + best - 1); // the bytes at offsets best − 1 and best
        for (;;) {
            const uint32_t next = finder.chain_prev[candidate & WINDOW_MASK];
            const uint8_t* match = window + candidate;
            if (load2(match + best - 1) == scan_end && load2(match) == scan_start) {
                if (measure(candidate)) {
                    return 0;
                }
                if (best >= hand_over) {
                    return candidate;
                }
                scan_end = load2(scan + best - 1);
            } else {
                deflate_check(check_text, candidate < finder.cur_pos, "no future");
            }
            if (next <= lowest || --steps == 0) {
                return 0;
            }
            candidate = next;
        }
    }
};

} // namespace

uint32_t search_chain(MatchFinder& finder, const char*& check_text, uint32_t candidate) {
    Search search(finder, check_text);
    search.walk_hash_chain(candidate, UINT32_MAX);
    return search.best;
}

namespace {

// Every candidate that can beat a match of best bytes begins with best + 1 bytes of the string,
// so it is in the prefix chain of the longest prefix that best + 1 covers, and each prefix chain
// lists such candidates in the order of the three-byte chain. The walk skips the others; the ranks
// tell it where the three-byte walk would have run out of steps. When the best match grows into a
// longer prefix, the walk starts that prefix's chain from its head: its members before the one
// just taken would have been taken already, had they been longer. A prefix chain also holds
// strings that merely hash alike: they fail the comparison of the first four bytes, and only
// strings that pass it have a rank on our three-byte chain.
template <uint32_t Chains>
uint32_t walk_prefix_chains(MatchFinder& finder, const char*& check_text, uint32_t candidate) {
    // The walk starts at the string's entry in one of the prefix chains: its line is on the way
    // while the chains are brought up to date.
    for (uint32_t c = 0; c < Chains; ++c) {
        __builtin_prefetch(finder.prefix[c].heads +
                           4 * prefix_hash(c, finder.window_buf + finder.cur_pos));
    }
    update_prefix_chains<Chains>(finder);
    Search search(finder, check_text);
    // The candidate of rank last_rank is the last that the three-byte walk visits; with no steps
    // at all it would never stop, and last_rank wraps round to the largest value.
    const uint32_t last_rank = search.steps - 1;
    const uint32_t head_rank = finder.chain_rank[candidate & WINDOW_MASK];
    const auto beyond_steps = [&](uint32_t member) {
        return ((head_rank - finder.chain_rank[member & WINDOW_MASK]) & 0xFFFF) > last_rank;
    };
    // Only the chain's head may lie at lowest itself (a distance of exactly MAX_DIST).
    const uint32_t floor = candidate == search.lowest ? search.lowest - 1 : search.lowest;

    if (search.best < prefix_length[0] - 1 &&
        search.walk_hash_chain(candidate, prefix_length[0] - 1) == 0) {
        return search.best;
    }
    // Rejects most members by four bytes ending at offset best, and by the first four.
    const uint32_t scan_start = load4(search.scan);
    // Now and then (at the first of four members, every fourth round) a member that only fails at
    // offset best is checked against the steps too, so that a long chain ends where the
    // three-byte walk does.
    uint32_t rounds = 0;
    // Every round counts towards the choice of chains.
    const auto done = [&] {
        finder.walk_rounds += rounds;
        return search.best;
    };
    for (;;) {
        const uint32_t chain = chain_for(search.best, Chains);
        const PrefixChain& links = finder.prefix[chain];
        const uint64_t recent = recent_positions(links.heads + 4 * prefix_hash(chain, search.scan));
        // The next four members, each followed by the one four steps further down.
        uint32_t members[4] = {
            static_cast<uint32_t>(recent & 0xFFFF), static_cast<uint32_t>((recent >> 16) & 0xFFFF),
            static_cast<uint32_t>((recent >> 32) & 0xFFFF), static_cast<uint32_t>(recent >> 48)};
        uint32_t scan_end = load4(search.scan + search.best - 3);
        bool switched = false;
        for (;;) {
            ++rounds;
#pragma GCC unroll 4
            for (uint32_t i = 0; i < 4; ++i) {
                const uint32_t member = members[i];
                if (member <= floor) {
                    return done();
                }
                members[i] = links.skip[member & WINDOW_MASK];
                const uint8_t* match = search.window + member;
                if (load4(match + search.best - 3) == scan_end && load4(match) == scan_start)
                    [[unlikely]] {
                    if (beyond_steps(member) || search.measure(member)) {
                        return done();
                    }
                    if (chain_for(search.best, Chains) != chain) {
                        switched = true; // a longer prefix's chain from its head
                        break;
                    }
                    scan_end = load4(search.scan + search.best - 3);
                } else if (i == 0 && rounds % 4 == 0 && load4(match) == scan_start &&
                           beyond_steps(member)) [[unlikely]] {
                    return done();
                }
            }
            if (switched) {
                break;
            }
        }
    }
}

} // namespace

uint32_t search_prefix_chains(MatchFinder& finder, const char*& check_text, uint32_t candidate) {
    return finder.longest_used ? walk_prefix_chains<PREFIX_CHAINS>(finder, check_text, candidate)
                               : walk_prefix_chains<1>(finder, check_text, candidate);
}
