/* Reads the converted samples linked into it: their facts, from the headers,
 * checked as the program compiles; their bytes, from the arrays. A hosted
 * build writes each array to a file for embed_test.cmake to compare. */
#include "hero.chr.h"
#include "palette.pal.h"
#include "level.scn.h"
#include "boss.v2.anm.h"
#include "2nd.chr.h"
#include "again_hero.chr.h"
#include "again_level.scn.h"
#include "again_palette.pal.h"
#include "1up.chr.h"

/* C89 has no static_assert: an array of -1 elements does not compile. */
#define CHECK(name, condition) typedef char check_##name[(condition) ? 1 : -1]

CHECK(hero_size, HERO_CHR_SIZE == 8 + 2 * 2 * 32);
CHECK(hero_depth, HERO_CHR_BYTES_PER_CHARACTER == 32 && HERO_CHR_BITS_PER_PIXEL == 4);
CHECK(hero_offset, HERO_CHR_DATA_OFFSET == 8 && HERO_CHR_WIDTH == 2 && HERO_CHR_HEIGHT == 2);
CHECK(palette_kept, PALETTE_PAL_PALETTE_COUNT == 3 && PALETTE_PAL_SLOT_MASK == 0x000B);
CHECK(level_text, LEVEL_SCN_AFFINE == 0 && LEVEL_SCN_BYTES_PER_ENTRY == 2 && LEVEL_SCN_SIZE == 8 + 4 * 2 * 2);
CHECK(boss_parts, BOSS_V2_ANM_CHARACTERS_OFFSET == 4 && BOSS_V2_ANM_MASK_OFFSET == 4 + BOSS_V2_ANM_CHARACTER_BYTES);
CHECK(boss_cells, BOSS_V2_ANM_CELLS_OFFSET < BOSS_V2_ANM_SIZE && BOSS_V2_ANM_CELL_COUNT == 3);
CHECK(second, _2ND_CHR_WIDTH == 2);
CHECK(again, AGAIN_HERO_CHR_COMPRESSION == 0x0010 && AGAIN_HERO_CHR_DATA_SIZE == 2 * 2 * 32 && AGAIN_HERO_CHR_WIDTH == 2);
/* Packed by rle, the kind's own method, and in screenblocks. */
CHECK(again_level, AGAIN_LEVEL_SCN_COMPRESSION == 0x0030 && AGAIN_LEVEL_SCN_SCREENBLOCKS == 1);
#ifdef AGAIN_PALETTE_PAL_COMPRESSION
#error "the palette is packed, though its kind is given no method"
#endif

/* Each palette at its slot: the .pal holds the palettes in use, packed. */
static const int slotIndex[16] = PALETTE_PAL_INDEX_OF_SLOT;

struct Asset {
    const char* name;
    const unsigned char* bytes;
    unsigned long size;
};

static const struct Asset assets[] = {
    {"hero.chr", hero_chr, HERO_CHR_SIZE},
    {"palette.pal", palette_pal, PALETTE_PAL_SIZE},
    {"level.scn", level_scn, LEVEL_SCN_SIZE},
    {"boss.v2.anm", boss_v2_anm, BOSS_V2_ANM_SIZE},
    {"again.chr", again_hero_chr, AGAIN_HERO_CHR_SIZE},
    {"1up.chr", _1up_chr, _1UP_CHR_SIZE},
};

/* Every byte of every asset, and the slots, read: so none is dropped. */
static unsigned long checksum(void) {
    unsigned long sum = 0;
    unsigned i, j;
    for (i = 0; i < sizeof assets / sizeof assets[0]; ++i) {
        for (j = 0; j < assets[i].size; ++j) sum = sum * 31 + assets[i].bytes[j];
    }
    for (i = 0; i < 16; ++i) sum += (unsigned long)(slotIndex[i] + 1);
    return sum;
}

#ifdef BARE_METAL
volatile unsigned long result;

void start(void);
void start(void) {
    result = checksum();
    for (;;) {
    }
}
#else
#include <stdio.h>
#include <string.h>

/* Writes each array, HEADER_SIZE bytes of it, into the folder argv[1]. */
int main(int argc, char** argv) {
    unsigned i;
    if (argc != 2) return 2;
    for (i = 0; i < sizeof assets / sizeof assets[0]; ++i) {
        char path[1024];
        FILE* file;
        if (strlen(argv[1]) + strlen(assets[i].name) + 2 > sizeof path) return 2;
        sprintf(path, "%s/%s", argv[1], assets[i].name);
        file = fopen(path, "wb");
        if (!file || fwrite(assets[i].bytes, 1, assets[i].size, file) != assets[i].size || fclose(file) != 0) return 1;
    }
    return checksum() == 0 ? 1 : 0;
}
#endif
