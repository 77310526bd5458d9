/* The tpack test program: its code and the cases in the cartridge's ROM;
 * its variables and the decoders (.iwram) in internal work RAM, copied
 * there by the start-up as .data is. */
ENTRY(start)

MEMORY {
    rom (rx) : ORIGIN = 0x08000000, LENGTH = 32M
    iwram (rwx) : ORIGIN = 0x03000000, LENGTH = 32K
}

SECTIONS {
    .text : {
        KEEP(*(.header))
        *(.text .text.*)
        *(.rodata .rodata.*)
        . = ALIGN(4);
    } > rom
    .data : ALIGN(4) {
        dataStart = .;
        *(.iwram .iwram.*)
        *(.data .data.*)
        . = ALIGN(4);
        dataEnd = .;
    } > iwram AT > rom
    dataInRom = LOADADDR(.data);
    .bss (NOLOAD) : ALIGN(4) {
        bssStart = .;
        *(.bss .bss.* COMMON)
        . = ALIGN(4);
        bssEnd = .;
    } > iwram
    /DISCARD/ : { *(.ARM.exidx* .ARM.attributes .comment) }
}
