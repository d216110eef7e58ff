#pragma once
// What a speculative parse leaves for the committing thread: one record per position at which the
// lazy loop stops, saying whether the search there found a match longer than the previous
// position's. That is all the loop needs in place of the search; everything else it does (the
// symbols, the blocks, the window) follows from these records and the input.
//
// Records are bytes: 0x00..0x7F is a run of 1..128 positions without a longer match; a byte
// 0x80..0xFF starts a match of three bytes: 0x80 | the high 7 bits of distance − 1, the low 8 bits
// of distance − 1, then length − 3.

#include <cstdint>

#include "zip/deflate/LazyStep.h"

struct ParseRecord {
    uint32_t length;   // MIN_MATCH − 1 when no longer match was found
    uint32_t distance; // of the match, when there is one
};

inline constexpr uint32_t MAX_NO_MATCH_RUN = 128;
inline constexpr uint32_t LARGEST_RECORD = 4; // a pending run and a match

// Appends records to a buffer of fixed size; the parse stops when it is full.
class RecordWriter {
public:
    void start(uint8_t* buffer, uint32_t capacity) {
        buffer_ = buffer;
        capacity_ = capacity;
        size_ = 0;
        run_ = 0;
    }
    bool has_room() const { return size_ + LARGEST_RECORD <= capacity_; }
    void no_match() {
        if (++run_ == MAX_NO_MATCH_RUN) {
            end_run();
        }
    }
    void match(uint32_t length, uint32_t distance) {
        end_run();
        const uint32_t d = distance - 1;
        buffer_[size_++] = static_cast<uint8_t>(0x80 | (d >> 8));
        buffer_[size_++] = static_cast<uint8_t>(d);
        buffer_[size_++] = static_cast<uint8_t>(length - MIN_MATCH);
    }
    // The bytes of whole records so far, the run in progress included.
    uint32_t complete() {
        end_run();
        return size_;
    }

private:
    void end_run() {
        if (run_ != 0) {
            buffer_[size_++] = static_cast<uint8_t>(run_ - 1);
            run_ = 0;
        }
    }

    uint8_t* buffer_ = nullptr;
    uint32_t capacity_ = 0;
    uint32_t size_ = 0;
    uint32_t run_ = 0; // positions without a match not yet written
};

// Reads records up to a limit that the caller moves on as more are published.
class RecordReader {
public:
    void start(const uint8_t* buffer) {
        buffer_ = buffer;
        at_ = 0;
        limit_ = 0;
        run_left_ = 0;
    }
    void set_limit(uint32_t limit) { limit_ = limit; }
    bool has_record() const { return run_left_ != 0 || at_ < limit_; }
    // The next record; has_record() must hold.
    ParseRecord take() {
        if (run_left_ == 0) {
            const uint8_t first = buffer_[at_++];
            if (first >= 0x80) {
                const uint32_t d = (static_cast<uint32_t>(first & 0x7F) << 8) | buffer_[at_];
                const uint32_t length = buffer_[at_ + 1] + MIN_MATCH;
                at_ += 2;
                return {length, d + 1};
            }
            run_left_ = first + 1u;
        }
        --run_left_;
        return {MIN_MATCH - 1, 0};
    }

private:
    const uint8_t* buffer_ = nullptr;
    uint32_t at_ = 0;
    uint32_t limit_ = 0;
    uint32_t run_left_ = 0;
};

// Follows a parse through its records without the input: the positions where the lazy loop
// stops, and its state at each of them. Two parses that are in the same state at the same
// position make the same records from there on.
struct ParseCursor {
    uint64_t position = 0;              // where the loop stands (input offset)
    bool pending = false;               // the byte before it is held back
    uint32_t match_len = MIN_MATCH - 1; // the match found at the position before
    uint64_t match_pos = 0;             // its start, when match_len ≥ MIN_MATCH

    void start(uint64_t at) {
        position = at;
        pending = false;
        match_len = MIN_MATCH - 1;
    }
    // Applies the record of this position and moves to the next position the loop stops at.
    void step(const ParseRecord& record) {
        const uint32_t prev_match_len = match_len;
        match_len = record.length;
        if (record.length >= MIN_MATCH) {
            match_pos = position - record.distance;
        }
        switch (lazy_step(prev_match_len, match_len, pending)) {
        case LazyStep::TakePrevious:
            position += prev_match_len - 1;
            pending = false;
            match_len = MIN_MATCH - 1;
            break;
        case LazyStep::SendHeldLiteral:
            ++position;
            break;
        case LazyStep::HoldBack:
            pending = true;
            ++position;
            break;
        }
    }
    // The loop's state at this position equals (pending, match_len, the match's distance).
    bool same_state(bool other_pending, uint32_t other_match_len, uint32_t other_distance) const {
        return pending == other_pending && match_len == other_match_len &&
               (match_len < MIN_MATCH || position - match_pos == other_distance);
    }
};
