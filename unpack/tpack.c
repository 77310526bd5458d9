/* The plain C decoder of tpack streams, checking every rule as it goes. */
#include "tpack.h"

/* The bits of each symbol's code, as docs/formats.md lists them: the first
 * code (the literal, the near bytes 0..15, the lengths) and the distance
 * code (the other distances' slots, then those of the multiples of 4). */
static const unsigned char first_lengths[68] = {
    3, 8, 4, 6, 7, 8, 8, 8, 4, 6, 6, 8, 8, 12, 8, 9, 8,
    4, 3, 4, 4, 4, 6, 4, 7, 5, 6, 5, 6, 6, 7, 7, 8, 7, 7, 7, 6, 7, 7, 8, 8, 9, 10, 11, 11, 12, 12, 12, 12, 12,
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12};
static const unsigned char distance_lengths[68] = {
    3, 10, 10, 0, 9, 9, 8, 8, 7, 7, 6, 6, 5, 8, 7, 9, 9, 9, 10, 10, 9, 9, 8, 8, 7, 8, 8, 9, 10, 11, 11, 12,
    11, 12, 12, 12,
    3, 3, 7, 7, 6, 6, 5, 6, 5, 5, 6, 7, 6, 7, 6, 6, 5, 6, 5, 5, 5, 6, 5, 6, 6, 7, 7, 8, 8, 9, 9, 11};

#define LONGEST_CODE 12
#define FIRST_NEAR 1
#define FIRST_LENGTH 17
#define OTHER_SLOTS 36
#define FARTHEST 262143ul

unsigned long tpack_data_size(const void* stream) {
    const unsigned char* s = (const unsigned char*)stream;
    return (unsigned long)s[1] | (unsigned long)s[2] << 8 | (unsigned long)s[3] << 16;
}

/* A canonical prefix code: how many codes each length has, and the symbols
 * by code (shorter codes first, then in symbol order). */
struct code {
    unsigned count[LONGEST_CODE + 1];
    unsigned char symbols[68];
};

static void make_code(struct code* c, const unsigned char* lengths) {
    unsigned length, symbol, n = 0;
    for (length = 0; length <= LONGEST_CODE; ++length) c->count[length] = 0;
    for (symbol = 0; symbol < 68; ++symbol) ++c->count[lengths[symbol]];
    for (length = 1; length <= LONGEST_CODE; ++length) {
        for (symbol = 0; symbol < 68; ++symbol) {
            if (lengths[symbol] == length) c->symbols[n++] = (unsigned char)symbol;
        }
    }
}

/* The reader over the body's 16-bit units (little-endian, each from bit 15
 * down): `count` bits of `unit` are not used yet. A read past the end gives
 * zeros and marks the reader broken. */
struct reader {
    const unsigned char* at;
    const unsigned char* end;
    unsigned unit, count;
    int broken;
};

static unsigned next_bit(struct reader* r) {
    if (r->count == 0) {
        if (r->end - r->at < 2) {
            r->broken = 1;
            r->at = r->end;
            return 0;
        }
        r->unit = (unsigned)r->at[0] | (unsigned)r->at[1] << 8;
        r->at += 2;
        r->count = 16;
    }
    --r->count;
    return r->unit >> r->count & 1;
}

static unsigned long next_bits(struct reader* r, unsigned count) {
    unsigned long value = 0;
    while (count-- > 0) value = value << 1 | next_bit(r);
    return value;
}

/* The next symbol of `c`. Both codes are complete: every 12 bits begin
 * with a code, so the loop always returns from within. */
static unsigned next_symbol(struct reader* r, const struct code* c) {
    unsigned length, code = 0, first = 0, index = 0;
    for (length = 1; length <= LONGEST_CODE; ++length) {
        code |= next_bit(r);
        if (code - first < c->count[length]) return c->symbols[index + code - first];
        index += c->count[length];
        first = (first + c->count[length]) << 1;
        code <<= 1;
    }
    return 0;
}

/* Values x >= 1 fall in slots: 1, 2, 3, 4 alone, then two a power of two,
 * each a base and `extra` bits of x - base. */
static unsigned long slot_value(struct reader* r, unsigned slot) {
    unsigned k, extra;
    unsigned long base;
    if (slot < 4) return slot + 1;
    k = (slot - 4) / 2 + 2;
    extra = k - 1;
    base = (1ul << k) + ((slot - 4) % 2) * (1ul << (k - 1)) + 1;
    return base + next_bits(r, extra);
}

long tpack_decode(void* dest, size_t dest_size, const void* stream, size_t stream_size) {
    const unsigned char* s = (const unsigned char*)stream;
    unsigned char* out = (unsigned char*)dest;
    unsigned long size, done = 0;
    struct code first, distances;
    struct reader r;
    if (stream_size < 4 || s[0] != 0x70) return TPACK_NOT_TPACK;
    size = tpack_data_size(stream);
    if (size > dest_size) return TPACK_NO_ROOM;
    make_code(&first, first_lengths);
    make_code(&distances, distance_lengths);
    r.at = s + 4;
    r.end = s + stream_size;
    r.unit = 0;
    r.count = 0;
    r.broken = 0;
    while (done < size) {
        const unsigned symbol = next_symbol(&r, &first);
        if (r.broken) return TPACK_TRUNCATED;
        if (symbol == 0) {
            const unsigned long byte = next_bits(&r, 8);
            if (r.broken) return TPACK_TRUNCATED;
            out[done++] = (unsigned char)byte;
        } else if (symbol < FIRST_LENGTH) {
            const unsigned back = symbol - FIRST_NEAR;
            if (back > done) return TPACK_BAD_DISTANCE;
            out[done] = back == 0 ? 0 : out[done - back];
            ++done;
        } else {
            const unsigned length_symbol = symbol - FIRST_LENGTH;
            const unsigned long length = length_symbol < 7 ? length_symbol + 2 : slot_value(&r, length_symbol - 3) + 4;
            const unsigned distance_symbol = next_symbol(&r, &distances);
            unsigned long distance, i;
            if (distance_symbol < OTHER_SLOTS) {
                distance = slot_value(&r, distance_symbol);
                if (distance % 4 == 0 && !r.broken) return TPACK_BAD_DISTANCE;
            } else {
                distance = 4 * slot_value(&r, distance_symbol - OTHER_SLOTS);
            }
            if (r.broken) return TPACK_TRUNCATED;
            if (distance > done || distance > FARTHEST) return TPACK_BAD_DISTANCE;
            if (length > size - done) return TPACK_PAST_SIZE;
            for (i = 0; i < length; ++i, ++done) out[done] = out[done - distance];
        }
    }
    /* The last unit's unused bits are zero, and only zero bytes to a
     * multiple of 4 follow the body. */
    if ((r.unit & ((1u << r.count) - 1)) != 0) return TPACK_BAD_END;
    if (stream_size % 4 != 0 || r.end - r.at >= 4) return TPACK_BAD_END;
    while (r.at < r.end) {
        if (*r.at++ != 0) return TPACK_BAD_END;
    }
    return (long)size;
}
