/* Shows the samples' screen: each palette at its slot, the characters in
 * character block 0, the screen in screen block 31 (from 28 when it is
 * written in screenblocks), background 0 on; an affine screen on background 2. Art
 * packed with tesmo --compress is unpacked by tesmo_unpack, through the BIOS
 * or, for tpack, by tpack's decoders in internal work RAM.
 * Once the screen is set, a marker word in work RAM says so (the tests wait
 * for it before they take the frame). */
#include "sample.chr.h"
#include "sample.pal.h"
#include "sample.scn.h"
#include "tesmo_unpack.h"

/* One call for one method; the header tells a chain's calls. */
#ifndef SAMPLE_CHR_UNPACK_CALLS
#define SAMPLE_CHR_UNPACK_CALLS 1
#endif

#define REG16(address) (*(volatile unsigned short*)(address))
#define DISPCNT REG16(0x04000000)
#define BG0CNT REG16(0x04000008)
#define BG2CNT REG16(0x0400000C)
#define BG2PA REG16(0x04000020)
#define BG2PB REG16(0x04000022)
#define BG2PC REG16(0x04000024)
#define BG2PD REG16(0x04000026)
#define PALETTES ((volatile unsigned short*)0x05000000)
#define CHARACTERS ((volatile unsigned short*)0x06000000)
#define SCREEN ((volatile unsigned short*)(0x06000000 + 31 * 0x800))
#define BLOCKS ((volatile unsigned short*)(0x06000000 + 28 * 0x800))
#define DONE (*(volatile unsigned*)0x0203FFF0)
#define WORK_RAM ((unsigned char*)0x02000000)

/* Video and palette RAM take 16-bit writes, not 8-bit ones. */
static void copy16(volatile unsigned short* to, const unsigned char* from, unsigned bytes) {
    unsigned i;
    for (i = 0; i + 1 < bytes; i += 2) to[i / 2] = (unsigned short)(from[i] | from[i + 1] << 8);
}

static const int indexOfSlot[16] = SAMPLE_PAL_INDEX_OF_SLOT;

int main(void) {
    unsigned slot;
#if !SAMPLE_SCN_AFFINE && !defined(SAMPLE_SCN_SCREENBLOCKS)
    unsigned y, x;
#endif
    for (slot = 0; slot < 16; ++slot) {
        if (indexOfSlot[slot] >= 0) copy16(PALETTES + 16 * slot, sample_pal + 32 * indexOfSlot[slot], 32);
    }
#if defined(SAMPLE_CHR_COMPRESSION) && defined(UNPACK_TO_WORK_RAM)
    /* Into work RAM, as a loader does for a size the video memory calls
     * cannot take; a chain's streams inside go past the data. */
    tesmo_unpack(WORK_RAM, sample_chr + SAMPLE_CHR_DATA_OFFSET, WORK_RAM + (SAMPLE_CHR_DATA_SIZE + 3) / 4 * 4,
                 SAMPLE_CHR_UNPACK_CALLS);
    copy16(CHARACTERS, WORK_RAM, SAMPLE_CHR_DATA_SIZE);
#elif defined(SAMPLE_CHR_COMPRESSION)
    /* A chain's streams inside go through work RAM. */
    tesmo_unpack(CHARACTERS, sample_chr + SAMPLE_CHR_DATA_OFFSET, WORK_RAM, SAMPLE_CHR_UNPACK_CALLS);
#else
    copy16(CHARACTERS, sample_chr + SAMPLE_CHR_DATA_OFFSET, SAMPLE_CHR_SIZE - SAMPLE_CHR_DATA_OFFSET);
#endif
#if SAMPLE_SCN_AFFINE
    /* An affine screen on background 2 (mode 1): one byte an entry, 8 bits
     * a pixel, a square of 16, 32, 64 or 128 entries. */
    copy16(SCREEN, sample_scn + SAMPLE_SCN_DATA_OFFSET, SAMPLE_SCN_WIDTH * SAMPLE_SCN_HEIGHT);
    BG2CNT = (unsigned short)(1 << 7 | 31 << 8 | (SAMPLE_SCN_WIDTH == 16 ? 0 : SAMPLE_SCN_WIDTH == 32 ? 1 : SAMPLE_SCN_WIDTH == 64 ? 2 : 3) << 14);
    BG2PA = 0x100;
    BG2PB = 0;
    BG2PC = 0;
    BG2PD = 0x100;
    DISPCNT = 1 | 1 << 10;
#elif defined(SAMPLE_SCN_SCREENBLOCKS)
    /* Written in screenblocks (--screenblocks): the blocks as they are, from
     * screen block 28, in a background of 64 x 32, 32 x 64 or 64 x 64. */
    copy16(BLOCKS, sample_scn + SAMPLE_SCN_DATA_OFFSET, SAMPLE_SCN_SCREENBLOCKS * 2048);
    BG0CNT = (unsigned short)((SAMPLE_CHR_BITS_PER_PIXEL == 8 ? 1 << 7 : 0) | 28 << 8 |
                              ((SAMPLE_SCN_WIDTH > 32 ? 1 : 0) | (SAMPLE_SCN_HEIGHT > 32 ? 2 : 0)) << 14);
    DISPCNT = 0 | 1 << 8;
#else
    /* The screen's rows into the 32-entry rows of its screen block. */
    for (y = 0; y < SAMPLE_SCN_HEIGHT; ++y) {
        for (x = 0; x < SAMPLE_SCN_WIDTH; ++x) {
            const unsigned char* entry = sample_scn + SAMPLE_SCN_DATA_OFFSET + 2 * (y * SAMPLE_SCN_WIDTH + x);
            SCREEN[32 * y + x] = (unsigned short)(entry[0] | entry[1] << 8);
        }
    }
    BG0CNT = (unsigned short)((0 << 2) | (SAMPLE_CHR_BITS_PER_PIXEL == 8 ? 1 << 7 : 0) | (31 << 8));
    DISPCNT = 0 | 1 << 8;
#endif
    DONE = 0x600DF00Du;
    for (;;) {
    }
}
