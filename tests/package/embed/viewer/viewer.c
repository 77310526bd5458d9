/* Reads the level linked into it. A hosted build writes the array to the
 * file argv[1] for embed_test.cmake to compare. */
#include "level.scn.h"

#ifdef BARE_METAL
volatile unsigned long result;

void start(void);
void start(void) {
    unsigned long sum = 0;
    unsigned i;
    for (i = 0; i < LEVEL_SCN_SIZE; ++i) sum = sum * 31 + level_scn[i];
    result = sum;
    for (;;) {
    }
}
#else
#include <stdio.h>

int main(int argc, char** argv) {
    FILE* file;
    if (argc != 2) return 2;
    file = fopen(argv[1], "wb");
    if (!file || fwrite(level_scn, 1, LEVEL_SCN_SIZE, file) != LEVEL_SCN_SIZE || fclose(file) != 0) return 1;
    return 0;
}
#endif
