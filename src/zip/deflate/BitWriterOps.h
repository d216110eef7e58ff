#pragma once
// The bit writer's operations (BitWriter.cpp); put_bits, which runs once per code, is inline.

#include <cstdint>

#include "zip/deflate/DeflateCheck.h"

// Hands the pending bytes of the output buffer to the output callback.
void flush_output(CompressorState* state);

// Appends the low n bits of value (1 ≤ n ≤ 15; value has no bits above them) to the stream.
inline void put_bits(CompressorState* state, uint32_t value, uint32_t n) {
    BitWriter& bits = state->bits;
    deflate_check(state, n >= 1 && n <= 15, "invalid length");
    bits.bits_total += n;
    bits.acc |= value << bits.acc_bits;
    bits.acc_bits += n;
    if (bits.acc_bits > 16) {
        if (bits.sink_count >= bits.sink_cap - 1) {
            flush_output(state);
        }
        bits.sink_buf[bits.sink_count++] = static_cast<uint8_t>(bits.acc);
        bits.sink_buf[bits.sink_count++] = static_cast<uint8_t>(bits.acc >> 8);
        bits.acc_bits -= 16;
        bits.acc = value >> (n - bits.acc_bits);
    }
}

// The low n bits of code in reverse order.
uint32_t reverse_bits(uint32_t code, uint32_t n);

// Pads the stream with zero bits to a whole byte and hands the buffer over when flush_allowed.
void align_to_byte(CompressorState* state);

// Aligns, writes the stored-block length and its ones' complement when with_header, then hands
// the length bytes at input to the output callback directly.
void put_stored_block(CompressorState* state, uint8_t* input, uint32_t length, bool with_header);
