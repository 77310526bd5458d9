/* Links the bytes of a file into a program as an array, the way the build
 * modules do it for an output of tesmo (EMBED in tesmo_add_assets, embed in
 * tesmo.mk): read-only data, 4-byte aligned, its name the one tesmo's C
 * header declares. Compiled once for each file, by GCC or Clang, for any
 * target they assemble for (ELF, PE, Mach-O, bare metal), with
 *   TESMO_SYMBOL  the array's name, an identifier: boss_v2_anm
 *   TESMO_FILE    the file's path, a string literal as the assembler reads
 *                 one: "build/boss.v2.anm"
 */
#if !defined(TESMO_SYMBOL) || !defined(TESMO_FILE)
#error "define TESMO_SYMBOL (an identifier) and TESMO_FILE (a string literal)"
#endif

#define TESMO_TEXT(x) #x
#define TESMO_STRING(x) TESMO_TEXT(x)
/* The name the assembler gives a C name: with a leading "_" on some targets. */
#define TESMO_NAME TESMO_STRING(__USER_LABEL_PREFIX__) TESMO_STRING(TESMO_SYMBOL)

#if defined(__APPLE__)
#define TESMO_SECTION ".const"
#elif defined(_WIN32) || defined(__CYGWIN__)
#define TESMO_SECTION ".section .rdata,\"dr\""
#else
/* A section of its own, so that a linker that drops what no one uses can. */
#define TESMO_SECTION ".section .rodata." TESMO_STRING(TESMO_SYMBOL) ",\"a\""
#endif

#if defined(__ELF__)
#define TESMO_SIZE ".type " TESMO_NAME ", %object\n.size " TESMO_NAME ", . - " TESMO_NAME "\n"
#else
#define TESMO_SIZE ""
#endif

__asm__(TESMO_SECTION "\n"
        ".balign 4\n"
        ".globl " TESMO_NAME "\n"
        TESMO_NAME ":\n"
        ".incbin \"" TESMO_FILE "\"\n"
        TESMO_SIZE
        ".text\n");
