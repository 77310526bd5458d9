/* tesmo_unpack: each stream by the BIOS call of its type (the header's low
 * byte), or tpack's decoder, the streams inside a chain into the buffer,
 * outermost first. */
#include "tesmo_unpack.h"

#ifdef TESMO_UNPACK_TPACK
#include "tpack.h"
#endif

/* A BIOS call: swi N in Thumb code, swi N << 16 in ARM code; the source in
 * r0, the destination in r1. The calls may change r0 to r3. */
#if defined(__thumb__)
#define TESMO_SWI(number) "swi " #number
#else
#define TESMO_SWI(number) "swi " #number "0000"
#endif
#define TESMO_BIOS(number, source, destination)                                                   \
    do {                                                                                          \
        register const void *r0 __asm__("r0") = (source);                                         \
        register void *r1 __asm__("r1") = (destination);                                          \
        __asm__ volatile(TESMO_SWI(number) : "+r"(r0), "+r"(r1) : : "r2", "r3", "r12", "lr", "cc", "memory"); \
    } while (0)

/* The data's size, from a stream's header. */
static unsigned long dataSize(const unsigned char *stream) {
    return stream[1] | (unsigned long)stream[2] << 8 | (unsigned long)stream[3] << 16;
}

/* Video, palette and object memory, which take no 8-bit writes. */
static int takesNoBytes(const void *at) {
    const unsigned long address = (unsigned long)at;
    return address >= 0x05000000ul && address < 0x08000000ul;
}

/* The data of a stream of type 0x00, as it stands in the stream. */
static void copyData(void *dest, const unsigned char *data, unsigned long size) {
    unsigned long i;
    if (takesNoBytes(dest)) {
        volatile unsigned short *to = (volatile unsigned short *)dest;
        for (i = 0; i + 1 < size; i += 2) to[i / 2] = (unsigned short)(data[i] | data[i + 1] << 8);
        /* An odd last byte beside the one that stands there. */
        if (size % 2) to[size / 2] = (unsigned short)((to[size / 2] & 0xFF00u) | data[size - 1]);
    } else {
        unsigned char *to = (unsigned char *)dest;
        for (i = 0; i < size; ++i) to[i] = data[i];
    }
}

/* One stream's data into `dest`, by its type. A new kind of stream is one
 * case more. */
static int unpackOne(void *dest, const unsigned char *stream) {
    const int video = takesNoBytes(dest);
    switch (stream[0]) {
    case 0x00:
        copyData(dest, stream + 4, dataSize(stream));
        return TESMO_UNPACKED;
    case 0x10: /* LZ77UnCompVram, LZ77UnCompWram */
        if (video) TESMO_BIOS(0x12, stream, dest);
        else TESMO_BIOS(0x11, stream, dest);
        return TESMO_UNPACKED;
    case 0x30: /* RLUnCompVram, RLUnCompWram */
        if (video) TESMO_BIOS(0x15, stream, dest);
        else TESMO_BIOS(0x14, stream, dest);
        return TESMO_UNPACKED;
    case 0x24: /* HuffUnComp, 4- and 8-bit symbols */
    case 0x28:
        TESMO_BIOS(0x13, stream, dest);
        return TESMO_UNPACKED;
    case 0x70: /* tpack: no BIOS call, tesmo's own decoders */
#ifdef TESMO_UNPACK_TPACK
        if (video) tpack_unpack_vram(dest, stream);
        else tpack_unpack(dest, stream);
        return TESMO_UNPACKED;
#else
        return TESMO_NO_TPACK;
#endif
    default:
        return TESMO_UNKNOWN_STREAM;
    }
}

int tesmo_unpack(void *dest, const void *stream, void *buffer, unsigned calls) {
    const unsigned char *from = (const unsigned char *)stream;
    unsigned char *room = (unsigned char *)buffer;
    /* Each stream inside goes past the one it is unpacked from: both are
     * multiples of 4 bytes, so every one starts aligned. */
    for (; calls > 1; --calls) {
        const unsigned long size = dataSize(from);
        const int unpacked = unpackOne(room, from);
        if (unpacked != TESMO_UNPACKED) return unpacked;
        from = room;
        room += size;
    }
    return unpackOne(dest, from);
}
