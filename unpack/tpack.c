/* The plain C decoder of tpack streams, checking every rule as it goes. */
#include "tpack.h"

unsigned long tpack_data_size(const void* stream) {
    const unsigned char* s = (const unsigned char*)stream;
    return (unsigned long)s[1] | (unsigned long)s[2] << 8 | (unsigned long)s[3] << 16;
}

/* The reader over the body: `count` bits of the control byte `bits` are
 * not used yet; when none is left, the next byte of the stream is the next
 * control byte. A read past the end gives zeros and marks the reader broken. */
struct reader {
    const unsigned char* at;
    const unsigned char* end;
    unsigned bits, count;
    int broken;
};

static unsigned next_byte(struct reader* r) {
    if (r->at == r->end) {
        r->broken = 1;
        return 0;
    }
    return *r->at++;
}

static unsigned next_bit(struct reader* r) {
    if (r->count == 0) {
        r->bits = next_byte(r);
        r->count = 8;
    }
    --r->count;
    return r->bits >> r->count & 1;
}

/* g(v): v's bits after its leading 1, each after a 1 bit, then a 0 bit;
 * 0 when it would pass 24 bits, more than any data's size. */
static unsigned long next_gamma(struct reader* r) {
    unsigned long value = 1;
    while (next_bit(r)) {
        if (value >= 1ul << 24) return 0;
        value = value << 1 | next_bit(r);
    }
    return value;
}

long tpack_decode(void* dest, size_t dest_size, const void* stream, size_t stream_size) {
    const unsigned char* s = (const unsigned char*)stream;
    unsigned char* out = (unsigned char*)dest;
    unsigned long size, done = 0;
    struct reader r;
    if (stream_size < 4 || s[0] != 0x70) return TPACK_NOT_TPACK;
    size = tpack_data_size(stream);
    if (size > dest_size) return TPACK_NO_ROOM;
    r.at = s + 4;
    r.end = s + stream_size;
    r.bits = 0;
    r.count = 0;
    r.broken = 0;
    while (done < size) {
        if (!next_bit(&r)) {
            const unsigned byte = next_byte(&r);
            if (r.broken) return TPACK_TRUNCATED;
            out[done++] = (unsigned char)byte;
        } else if (next_bit(&r)) {
            unsigned back = 0, i;
            for (i = 0; i < 4; ++i) back = back << 1 | next_bit(&r);
            if (r.broken) return TPACK_TRUNCATED;
            if (back > done) return TPACK_BAD_DISTANCE;
            out[done] = back == 0 ? 0 : out[done - back];
            ++done;
        } else {
            const unsigned long length = next_gamma(&r) + 1;
            unsigned long high, distance, i;
            unsigned low;
            if (length == 1 && !r.broken) return TPACK_BAD_NUMBER;
            high = next_gamma(&r) - 1;
            if ((high + 1 == 0 || high >= 1ul << 16) && !r.broken) return TPACK_BAD_NUMBER;
            low = next_byte(&r);
            if (r.broken) return TPACK_TRUNCATED;
            distance = (high << 8 | low) + 1;
            if (distance > done) return TPACK_BAD_DISTANCE;
            if (length > size - done) return TPACK_PAST_SIZE;
            for (i = 0; i < length; ++i, ++done) out[done] = out[done - distance];
        }
    }
    /* The last control byte's unused bits are zero, and only zero bytes
     * to a multiple of 4 follow the body. */
    if ((r.bits & ((1u << r.count) - 1)) != 0) return TPACK_BAD_END;
    if (stream_size % 4 != 0 || (size_t)(r.end - r.at) >= 4) return TPACK_BAD_END;
    while (r.at < r.end) {
        if (*r.at++ != 0) return TPACK_BAD_END;
    }
    return (long)size;
}
