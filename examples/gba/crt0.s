@ The cartridge header and the start-up: the machine starts at the ROM's
@ first word, a branch past the header; the start-up sets the stacks, copies
@ the variables into work RAM, clears the rest and calls main.
    .section .header, "ax"
    .arm
    .global start
start:
    b reset
    .fill 156, 1, 0     @ the logo: an emulator's built-in BIOS does not check it
    .ascii "TESMO SAMPLE" @ 0xA0: the title, 12 bytes
    .ascii "TSMP"       @ 0xAC: the game code
    .ascii "00"         @ 0xB0: the maker code
    .byte 0x96          @ 0xB2: fixed
    .byte 0, 0          @ 0xB3: unit code, device type
    .fill 7, 1, 0       @ 0xB5: reserved
    .byte 0             @ 0xBC: version
    @ 0xBD: the complement check, -(the sum of bytes 0xA0 to 0xBC) - 0x19,
    @ low 8 bits: change it with any byte above (header_check.cmake checks it).
    .byte 0x43
    .fill 2, 1, 0       @ 0xBE: reserved

reset:
    mov r0, #0x12       @ IRQ mode, its stack
    msr cpsr_c, r0
    ldr sp, =0x03007FA0
    mov r0, #0x1F       @ system mode, the program's stack
    msr cpsr_c, r0
    ldr sp, =0x03007F00
    ldr r0, =dataInRom
    ldr r1, =dataStart
    ldr r2, =dataEnd
copyData:
    cmp r1, r2
    ldrlo r3, [r0], #4
    strlo r3, [r1], #4
    blo copyData
    ldr r1, =bssStart
    ldr r2, =bssEnd
    mov r3, #0
clearBss:
    cmp r1, r2
    strlo r3, [r1], #4
    blo clearBss
    bl main
halt:
    b halt
    .ltorg
