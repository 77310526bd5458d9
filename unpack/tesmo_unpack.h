/* tesmo_unpack: unpacks what tesmo --compress writes, on the Game Boy
 * Advance, through the BIOS's own calls, and tpack streams by tpack's ARM
 * decoders (tpack_arm.s, tpack_tables.s, in internal work RAM) when it is
 * compiled with TESMO_UNPACK_TPACK defined and linked with them. C99, for
 * arm-none-eabi; it needs no library. Installed with tesmo: the CMake target
 * tesmo::unpack, and share/tesmo/unpack/ beside tesmo.mk. */
#ifndef TESMO_UNPACK_H
#define TESMO_UNPACK_H

#ifdef __cplusplus
extern "C" {
#endif

/* What tesmo_unpack() returns. */
enum {
    TESMO_UNPACKED = 0,       /* the data is in place */
    TESMO_UNKNOWN_STREAM = 1, /* a stream of a type it does not know: nothing more was written */
    TESMO_NO_TPACK = 2        /* a tpack stream, and no tpack decoder built in (TESMO_UNPACK_TPACK): nothing written */
};

/* Unpacks `stream` into `dest`: a stream of `calls` methods, as the C header
 * of its output tells (UNPACK_CALLS; 1, or 0, for one method or none).
 * `stream` is the stream's first byte (its header), 4-byte aligned, as
 * tesmo writes it in its file. Of a chain, each stream inside is unpacked
 * into `buffer`, 4-byte aligned and of BUFFER_SIZE bytes (the header's), in
 * work RAM; the last call writes the data into `dest`. Into video, palette
 * or object memory (0x05000000 to 0x07FFFFFF) that call writes 16 bits at a
 * time, as that memory takes them, elsewhere a byte at a time; Huffman's
 * call writes 32 bits at a time, so up to 3 bytes past data whose size is
 * not a multiple of 4, and the 16-bit calls leave out an odd last byte.
 * tpack's 16-bit decoder writes an odd last byte and keeps the byte beside
 * it (the destination must then be 2-byte aligned). */
int tesmo_unpack(void *dest, const void *stream, void *buffer, unsigned calls);

#ifdef __cplusplus
}
#endif

#endif
