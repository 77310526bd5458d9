@ The Game Boy Advance's tpack decoders, ARM state, in internal work RAM
@ (sections .iwram.*: the program's start-up copies them there, as it does
@ .data), with their tables (tpack_tables.s). Each decoder has a section of
@ its own, so that a program linked with --gc-sections keeps only the one
@ it calls.
@   void tpack_unpack(void* dest, const void* stream)       bytes, for work RAM
@   void tpack_unpack_vram(void* dest, const void* stream)  16 bits at a time
@ The stream is trusted (tpack.c's tpack_decode checks one); it is 4-byte
@ aligned, the video memory's destination 2-byte aligned.
@
@ Registers: r0 where the next byte goes, r1 the stream's next 16-bit unit,
@ r2 the destination's end, r3 the bits in hand from bit 31 down, r4 16
@ less the number of them (at most 0 between tokens' parts: 16 or more in
@ hand), r5 a distance, r6 a length, r10 and r11 the two codes' tables;
@ r7-r9, r12 and lr for the moment.

    .arm

@ Drops \n bits (a register or #value, at most 16), then takes in the next
@ unit if fewer than 16 are left: no branch.
.macro TAKE n
    mov r3, r3, lsl \n
    adds r4, r4, \n
    ldrgth r12, [r1], #2
    orrgt r3, r3, r12, lsl r4
    subgt r4, r4, #16
.endm

@ The start: r2 the destination's end, 32 bits in hand; none for no data.
.macro START registers
    stmfd sp!, {\registers}
    ldr r2, [r1], #4
    movs r2, r2, lsr #8
    beq 9f
    add r2, r0, r2
    ldr r10, =tpack_first_table
    ldr r11, =tpack_distance_table
    ldrh r3, [r1], #2
    ldrh r12, [r1], #2
    orr r3, r12, r3, lsl #16
    mvn r4, #15
.endm

@ The next token's first symbol: its table entry into r8, its bits taken,
@ then on to its handler, the entry's bits 22-31 bytes after \handlers
@ (tpack_tables.cpp's Handler lists the places: a literal 0, a near byte
@ 40, a zero byte 64, a length with extra bits 84, a length beyond those
@ 132, a longer code 136, a length of 2 to 8 192). \dispatch names the
@ jump, for a longer code's second look.
.macro FIRST dispatch, handlers
    mov r7, r3, lsr #24
    ldr r8, [r10, r7, lsl #2]
    and r9, r8, #15
    TAKE r9
\dispatch:
    add pc, pc, r8, lsr #22
    nop
\handlers:
.endm

@ The handler at 84: a length of base (bits 9-21) and extra bits (4-8) into r6.
.macro LONG_LENGTH
    and r9, r8, #0x1F0
    mov r9, r9, lsr #4
    rsb r12, r9, #32
    mov r7, r3, lsr r12
    TAKE r9
    mov r6, r8, lsl #10
    add r6, r7, r6, lsr #19
.endm

@ The handler at 132, the lengths of 12,293 bytes and more: the slot from the
@ symbol (bits 4-21), its extra bits (12 to 22) read in two parts.
.macro HUGE_LENGTH
    mov r9, r8, lsl #10
    mov r9, r9, lsr #14
    sub r9, r9, #7
    movs r9, r9, lsr #1          @ the carry: the upper half of its power of two
    add r9, r9, #1               @ its extra bits
    mov r12, #1
    mov r12, r12, lsl r9
    add r6, r12, r12
    addcs r6, r6, r12
    add r6, r6, #5
    sub r9, r9, #11
    rsb r12, r9, #32
    mov r7, r3, lsr r12
    TAKE r9
    add r6, r6, r7, lsl #11
    mov r7, r3, lsr #21
    TAKE #11
    add r6, r6, r7
.endm

@ The handler at 136: a first symbol of more than 8 bits, by the 4 after them
@ in the 16 entries the escape's index (bits 4-21) names.
.macro FURTHER dispatch
    mov r7, r3, lsl #8
    mov r7, r7, lsr #28
    mov r9, r8, lsl #10
    mov r9, r9, lsr #14
    add r7, r7, r9, lsl #4
    ldr r12, =tpack_first_further
    ldr r8, [r12, r7, lsl #2]
    and r9, r8, #15
    TAKE r9
    b \dispatch
.endm

@ The distance into r5: its symbol's entry (a further look for codes of
@ more than 8 bits), then its extra bits, times 4 for a multiple of 4.
.macro DISTANCE further, found, done
    mov r7, r3, lsr #24
    ldr r8, [r11, r7, lsl #2]
    ands r9, r8, #15
    beq \further
\found:
    TAKE r9
    ands r9, r8, #0x1F0
    moveq r5, r8, lsr #10
    beq \done
    mov r9, r9, lsr #4
    rsb r12, r9, #32
    mov r7, r3, lsr r12
    TAKE r9
    tst r8, #0x200
    movne r7, r7, lsl #2
    add r5, r7, r8, lsr #10
\done:
.endm

.macro DISTANCE_FURTHER found
    mov r7, r3, lsl #8
    mov r7, r7, lsr #28
    mov r9, r8, lsr #10
    add r7, r7, r9, lsl #4
    ldr r12, =tpack_distance_further
    ldr r8, [r12, r7, lsl #2]
    and r9, r8, #15
    b \found
.endm

@ On to the next token, or out at the destination's end.
.macro NEXT next, finished
    cmp r0, r2
    blo \next
    b \finished
.endm

    .section .iwram.tpack_unpack, "ax", %progbits
    .align 2
    .global tpack_unpack
    .type tpack_unpack, %function
tpack_unpack:
    START "r4-r11, lr"
next:
    FIRST dispatch, handlers
    .org handlers + 0       @ a literal: the next 8 bits
    mov r7, r3, lsr #24
    strb r7, [r0], #1
    TAKE #8
    NEXT next, finished
    .org handlers + 40       @ the byte 1 to 15 back (bits 4-7)
    and r5, r8, #0xF0
    ldrb r7, [r0, -r5, lsr #4]
    strb r7, [r0], #1
    NEXT next, finished
    .org handlers + 64       @ a zero byte
    mov r7, #0
    strb r7, [r0], #1
    NEXT next, finished
    .org handlers + 84
    LONG_LENGTH
    b distance
    .org handlers + 132
    b hugeLength
    .org handlers + 136
    FURTHER dispatch
    .org handlers + 192       @ 2 to 8 bytes (bits 4-7), on to the distance
    and r6, r8, #0xF0
    mov r6, r6, lsr #4
distance:
    DISTANCE distanceFurther, distanceFound, copy
    sub r12, r0, r5
    cmp r6, #8
    bhi copyLong
@ Up to 8 bytes, one at a time: into the copies below by how many.
copyShort:
    rsb r9, r6, #8
    add pc, pc, r9, lsl #3
    nop
    .rept 8
    ldrb r7, [r12], #1
    strb r7, [r0], #1
    .endr
    NEXT next, finished
distanceFurther:
    DISTANCE_FURTHER distanceFound
hugeLength:
    HUGE_LENGTH
    b distance

@ More than 8 bytes: from 1 back, a filling by words of that byte; from a
@ multiple of 4 back, words (from 4 back, a filling by that word) once the
@ destination is aligned; else 4 bytes a turn.
copyLong:
    cmp r5, #1
    beq fillByte
    tst r5, #3
    beq words
bytes:
    .rept 4
    ldrb r7, [r12], #1
    strb r7, [r0], #1
    .endr
    sub r6, r6, #4
    cmp r6, #8
    bhi bytes
    b copyShort
words:
    ands r9, r0, #3
    beq wordsAligned
    rsb r9, r9, #4
    sub r6, r6, r9
alignWords:
    ldrb r7, [r12], #1
    strb r7, [r0], #1
    subs r9, r9, #1
    bne alignWords
wordsAligned:
    cmp r5, #4
    ldreq r7, [r12]
    beq fill
    subs r6, r6, #8
    blo wordsLast
wordLoop:
    ldr r7, [r12], #4
    str r7, [r0], #4
    ldr r7, [r12], #4
    str r7, [r0], #4
    subs r6, r6, #8
    bhs wordLoop
wordsLast:
    add r6, r6, #8
    b copyShort
fillByte:
    ldrb r7, [r12]
    orr r7, r7, r7, lsl #8
    orr r7, r7, r7, lsl #16
alignFill:
    tst r0, #3
    strneb r7, [r0], #1
    subne r6, r6, #1
    bne alignFill
@ r6 bytes of the word r7 repeated, from an aligned destination.
fill:
    mov r8, r7
    mov r9, r7
    mov lr, r7
    subs r6, r6, #16
    blo fillWords
fillLoop:
    stmia r0!, {r7, r8, r9, lr}
    subs r6, r6, #16
    bhs fillLoop
fillWords:
    adds r6, r6, #12
    blo fillBytes
fillWord:
    str r7, [r0], #4
    subs r6, r6, #4
    bhs fillWord
fillBytes:
    adds r6, r6, #4
    beq fillDone
fillByteLoop:
    strb r7, [r0], #1
    mov r7, r7, lsr #8
    subs r6, r6, #1
    bne fillByteLoop
fillDone:
    NEXT next, finished
finished:
9:
    ldmfd sp!, {r4-r11, lr}
    bx lr
    .size tpack_unpack, . - tpack_unpack
    .ltorg

@ Video memory takes no 8-bit writes: a byte alone goes in by reading its
@ halfword, changing its half and writing it back (the other half is
@ written later, or, past an odd size's end, stays as it was). Halfwords
@ and words go out whole where the distance and the destination allow.
.macro PUT
    bic r9, r0, #1
    ldrh r12, [r9]
    tst r0, #1
    andeq r12, r12, #0xFF00
    orreq r12, r12, r7
    andne r12, r12, #0xFF
    orrne r12, r12, r7, lsl #8
    strh r12, [r9]
    add r0, r0, #1
.endm

    .section .iwram.tpack_unpack_vram, "ax", %progbits
    .align 2
    .global tpack_unpack_vram
    .type tpack_unpack_vram, %function
tpack_unpack_vram:
    START "r4-r11, lr"
vnext:
    FIRST vdispatch, vhandlers
    .org vhandlers + 0
    mov r7, r3, lsr #24
    TAKE #8
    b vput
    .org vhandlers + 40
    and r5, r8, #0xF0
    ldrb r7, [r0, -r5, lsr #4]
    b vput
    .org vhandlers + 64
    mov r7, #0
    b vput
    .org vhandlers + 84
    LONG_LENGTH
    b vdistance
    .org vhandlers + 132
    b vhugeLength
    .org vhandlers + 136
    FURTHER vdispatch
    .org vhandlers + 192
    and r6, r8, #0xF0
    mov r6, r6, lsr #4
vdistance:
    DISTANCE vdistanceFurther, vdistanceFound, vcopy
    sub lr, r0, r5
@ An even distance: halfwords once the destination is even (from 2 back,
@ a filling); from 1 back, a filling too; else a byte at a time.
    tst r5, #1
    bne vbytes
    tst r0, #1
    beq vhalvesEven
    ldrb r7, [lr], #1
    PUT
    subs r6, r6, #1
    beq vdone
vhalvesEven:
    cmp r5, #2
    ldreqh r7, [lr]
    beq vfill
    subs r6, r6, #2
    blo vlast
vhalves:
    ldrh r7, [lr], #2
    strh r7, [r0], #2
    subs r6, r6, #2
    bhs vhalves
vlast:
    adds r6, r6, #2
    beq vdone
    ldrb r7, [lr]
    PUT
    NEXT vnext, vfinished
vbytes:
    cmp r5, #1
    beq vfillByte
vbyte:
    ldrb r7, [lr], #1
    PUT
    subs r6, r6, #1
    bne vbyte
    NEXT vnext, vfinished
@ From 1 back: the byte alone up to an even address, then halfwords of it.
vfillByte:
    ldrb r7, [lr]
    tst r0, #1
    beq vfillEven
    PUT
    subs r6, r6, #1
    beq vdone
vfillEven:
    orr r7, r7, r7, lsl #8
@ r6 bytes of the halfword r7 repeated, from an even destination.
vfill:
    subs r6, r6, #2
    blo vfillLast
vfillLoop:
    strh r7, [r0], #2
    subs r6, r6, #2
    bhs vfillLoop
vfillLast:
    adds r6, r6, #2
    beq vdone
    and r7, r7, #0xFF
    PUT
vdone:
    NEXT vnext, vfinished
vdistanceFurther:
    DISTANCE_FURTHER vdistanceFound
vhugeLength:
    HUGE_LENGTH
    b vdistance
vput:
    PUT
    NEXT vnext, vfinished
vfinished:
9:
    ldmfd sp!, {r4-r11, lr}
    bx lr
    .size tpack_unpack_vram, . - tpack_unpack_vram
    .ltorg
