/* Unpacks each case's tpack stream from ROM into work RAM and into video
 * memory with the ARM decoders, and its LZ77 stream into work RAM with the
 * BIOS, checks the bytes and counts the cycles of each with timers 0 and 1
 * cascaded, the ROM's wait states set as games set them. The results go to
 * internal work RAM, then the marker word says done:
 *   0x03006000: the count of cases, then 4 words a case: the cycles into
 *   work RAM, into video memory, of the BIOS; bits 0-2 set where the bytes
 *   were right, bits 4-6 where the case was run.
 * Data larger than work RAM (256 KiB) is unpacked into it all the same: its
 * addresses repeat every 256 KiB, and no match reaches that far back, so
 * the last 256 KiB of the data are there at the end, and are checked. Video
 * memory takes what fits it (96 KiB). */
#include "tpack.h"

typedef struct {
    const unsigned char* stream;
    const unsigned char* data;
    const unsigned char* lz77;
    unsigned size;
} Case;
extern const Case tpack_cases[];
extern const unsigned tpack_case_count;

#define REG16(address) (*(volatile unsigned short*)(address))
#define TM0CNT_L REG16(0x04000100)
#define TM0CNT_H REG16(0x04000102)
#define TM1CNT_L REG16(0x04000104)
#define TM1CNT_H REG16(0x04000106)
#define WAITCNT REG16(0x04000204)
#define RESULTS ((volatile unsigned*)0x03006000)
#define DONE (*(volatile unsigned*)0x03006FF0)
#define WORK_RAM ((unsigned char*)0x02000000)
#define VIDEO ((unsigned char*)0x06000000)
#define WORK_RAM_SIZE 0x40000u
#define VIDEO_ROOM 0x18000u

static unsigned now(void) {
    unsigned high, low;
    do {
        high = TM1CNT_L;
        low = TM0CNT_L;
    } while (high != TM1CNT_L);
    return high << 16 | low;
}

static int same(const volatile unsigned char* got, const unsigned char* want, unsigned size) {
    unsigned i;
    for (i = 0; i < size; ++i) {
        if (got[i] != want[i]) return 0;
    }
    return 1;
}

/* The data's last 256 KiB (or all of it) where work RAM's repeating
 * addresses put them. */
static int inWorkRam(const unsigned char* want, unsigned size) {
    const volatile unsigned char* got = WORK_RAM;
    unsigned i = size > WORK_RAM_SIZE ? size - WORK_RAM_SIZE : 0;
    for (; i < size; ++i) {
        if (got[i % WORK_RAM_SIZE] != want[i]) return 0;
    }
    return 1;
}

static void biosLz77(const unsigned char* stream, unsigned char* to) {
    register const unsigned char* r0 __asm__("r0") = stream;
    register unsigned char* r1 __asm__("r1") = to;
    __asm__ volatile("swi 0x110000" : "+r"(r0), "+r"(r1) : : "r2", "r3", "memory");
}

int main(void) {
    unsigned i, start, idle;
    WAITCNT = 0x4317;
    TM0CNT_L = 0;
    TM1CNT_L = 0;
    TM1CNT_H = 0x84;
    TM0CNT_H = 0x80;
    start = now();
    idle = now() - start;
    RESULTS[0] = tpack_case_count;
    for (i = 0; i < tpack_case_count; ++i) {
        const Case* c = &tpack_cases[i];
        volatile unsigned* row = RESULTS + 1 + 4 * i;
        unsigned flags = 0;
        row[0] = row[1] = row[2] = 0;
        start = now();
        tpack_unpack(WORK_RAM, c->stream);
        row[0] = now() - start - idle;
        flags |= 0x10 | (inWorkRam(c->data, c->size) ? 1 : 0);
        start = now();
        biosLz77(c->lz77, WORK_RAM);
        row[2] = now() - start - idle;
        flags |= 0x40 | (inWorkRam(c->data, c->size) ? 4 : 0);
        if (c->size <= VIDEO_ROOM) {
            start = now();
            tpack_unpack_vram(VIDEO, c->stream);
            row[1] = now() - start - idle;
            flags |= 0x20 | (same(VIDEO, c->data, c->size) ? 2 : 0);
        }
        row[3] = flags;
    }
    DONE = 0x600DF00Du;
    for (;;) {
    }
}
