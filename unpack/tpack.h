/* Decoders of tesmo's tpack streams (type 0x70; docs/formats.md gives the
 * layout): a stream is a 4-byte header, 0x70 | size << 8, little-endian,
 * then the body, then zero bytes to a multiple of 4. Plain C99 that needs
 * no library, for any machine; and, for the Game Boy Advance, ARM code that
 * runs from internal work RAM (tpack_arm.s). */
#ifndef TESMO_TPACK_H
#define TESMO_TPACK_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Why tpack_decode refused a stream. */
enum {
    TPACK_NOT_TPACK = -1,     /* shorter than a header, or its type is not 0x70 */
    TPACK_NO_ROOM = -2,       /* the data is larger than the destination */
    TPACK_TRUNCATED = -3,     /* the body runs past the stream's end */
    TPACK_BAD_DISTANCE = -4,  /* a copy from before the data's start or farther than 262,143 bytes,
                                 or a multiple of 4 coded as another distance */
    TPACK_PAST_SIZE = -5,     /* a match runs past the data's size */
    TPACK_BAD_END = -6        /* set bits after the last token, or more than padding after the body */
};

/* The data size that `stream`'s header gives. */
unsigned long tpack_data_size(const void* stream);

/* Unpacks `stream` (stream_size bytes) into dest (dest_size bytes),
 * checking every rule: it never reads past the stream's end nor writes past
 * dest_size. Returns the data's size, or one of the negative values above. */
long tpack_decode(void* dest, size_t dest_size, const void* stream, size_t stream_size);

/* Code in ROM reaches code in internal work RAM only by a long call. */
#if defined(__arm__) && defined(__GNUC__)
#define TPACK_LONG_CALL __attribute__((long_call))
#else
#define TPACK_LONG_CALL
#endif

/* The Game Boy Advance's decoders (tpack_arm.s and its tables
 * tpack_tables.s, in internal work RAM, ARM state), which trust the stream:
 * tpack_unpack writes bytes (work RAM), tpack_unpack_vram 16 bits at a time
 * (video or palette RAM; a lone byte by reading its halfword and writing it
 * back, so past an odd size the byte after stays as it was). The stream
 * must be 4-byte aligned; dest of tpack_unpack_vram 2-byte aligned. They
 * may read the 2 bytes after the stream's end. */
TPACK_LONG_CALL void tpack_unpack(void* dest, const void* stream);
TPACK_LONG_CALL void tpack_unpack_vram(void* dest, const void* stream);

#ifdef __cplusplus
}
#endif

#endif
