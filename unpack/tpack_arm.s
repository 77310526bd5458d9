@ The Game Boy Advance's tpack decoders, ARM state, in internal work RAM
@ (section .iwram: the program's start-up copies it there, as it does .data).
@   void tpack_unpack(void* dest, const void* stream)       bytes, for work RAM
@   void tpack_unpack_vram(void* dest, const void* stream)  16 bits at a time
@ The stream is trusted (tpack.c's tpack_decode checks one); it is 4-byte
@ aligned, the video memory's destination 2-byte aligned.
@
@ Registers: r0 where the next byte goes, r1 the stream, r2 the destination's
@ end, r3 the control bits at the top with a 1 below them (0 once used up),
@ r4 a length, r5 a distance, r6 and r7 bytes, r12 a source; in the video
@ memory's form r8 the byte waiting for its partner at an even address.

    .section .iwram, "ax", %progbits
    .arm
    .align 2

@ The next control bit into the carry, a control byte read when none is left.
.macro BIT
    adds r3, r3, r3
    bleq refill
.endm

@ g(v) into \reg: v's bits after its leading 1, each after a 1 bit, then 0.
.macro GAMMA reg
    mov \reg, #1
1:  BIT
    bcc 2f
    BIT
    adc \reg, \reg, \reg
    b 1b
2:
.endm

@ The 4 bits of a near byte's distance into r5.
.macro NEAR
    movs r12, r3, lsl #4
    movne r5, r3, lsr #28
    movne r3, r12
    bne 3f
    mov r5, #0
    BIT
    adc r5, r5, r5
    BIT
    adc r5, r5, r5
    BIT
    adc r5, r5, r5
    BIT
    adc r5, r5, r5
3:
.endm

@ The header: r2 the destination's end; r3 empty.
.macro START
    ldr r2, [r1], #4
    add r2, r0, r2, lsr #8
    mov r3, #0
.endm

refill:
    ldrb r3, [r1], #1
    mov r3, r3, lsl #24
    orr r3, r3, #0x800000
    adds r3, r3, r3
    bx lr

    .global tpack_unpack
    .type tpack_unpack, %function
tpack_unpack:
    stmfd sp!, {r4-r7, lr}
    START
next:
    cmp r0, r2
    bhs finished
    BIT
    bcs notLiteral
    ldrb r6, [r1], #1
    strb r6, [r0], #1
    b next
notLiteral:
    BIT
    bcc match
    NEAR
    movs r6, r5
    ldrneb r6, [r0, -r5]
    strb r6, [r0], #1
    b next
match:
    GAMMA r4
    add r4, r4, #1
    GAMMA r5
    ldrb r6, [r1], #1
    sub r5, r5, #1
    orr r5, r6, r5, lsl #8
    add r5, r5, #1
    sub r12, r0, r5
    @ Distances that are multiples of 4 copy words once the destination is
    @ aligned, even ones halfwords: work RAM takes 16 bits in the time of 8.
    tst r5, #1
    bne bytes
    cmp r4, #6
    blo bytes
    tst r5, #2
    bne halves
    cmp r4, #10
    blo halves
alignWord:
    tst r0, #3
    beq aligned
    ldrb r6, [r12], #1
    strb r6, [r0], #1
    sub r4, r4, #1
    b alignWord
aligned:
    sub r4, r4, #4
words:
    ldr r6, [r12], #4
    str r6, [r0], #4
    subs r4, r4, #4
    bhs words
    add r4, r4, #4
    b tail
halves:
    tst r0, #1
    ldrneb r6, [r12], #1
    strneb r6, [r0], #1
    subne r4, r4, #1
    sub r4, r4, #2
halfLoop:
    ldrh r6, [r12], #2
    strh r6, [r0], #2
    subs r4, r4, #2
    bhs halfLoop
    add r4, r4, #2
tail:
    cmp r4, #0
    beq next
bytes:
    ldrb r6, [r12], #1
    strb r6, [r0], #1
    subs r4, r4, #1
    bne bytes
    b next
finished:
    ldmfd sp!, {r4-r7, lr}
    bx lr
    .size tpack_unpack, . - tpack_unpack

@ Video memory takes no 8-bit writes: a byte at an even address waits in r8
@ for the one after it, and the two go out as one halfword. A copy from 1
@ back repeats the last byte, which may be the one waiting.
.macro PUT reg
    tst r0, #1
    orrne r8, r8, \reg, lsl #8
    strneh r8, [r0, #-1]
    moveq r8, \reg
    add r0, r0, #1
.endm

@ The byte \back (not 0) bytes behind the destination into \reg.
.macro BEHIND reg, back
    cmp \back, #1
    bne 4f
    tst r0, #1
    andne \reg, r8, #0xFF
    bne 5f
4:  ldrb \reg, [r0, -\back]
5:
.endm

    .global tpack_unpack_vram
    .type tpack_unpack_vram, %function
tpack_unpack_vram:
    stmfd sp!, {r4-r8, lr}
    START
    mov r8, #0
vnext:
    cmp r0, r2
    bhs vfinished
    BIT
    bcs vnotLiteral
    ldrb r6, [r1], #1
    PUT r6
    b vnext
vnotLiteral:
    BIT
    bcc vmatch
    NEAR
    movs r6, r5
    beq vnear
    BEHIND r6, r5
vnear:
    PUT r6
    b vnext
vmatch:
    GAMMA r4
    add r4, r4, #1
    GAMMA r5
    ldrb r6, [r1], #1
    sub r5, r5, #1
    orr r5, r6, r5, lsl #8
    add r5, r5, #1
    sub r12, r0, r5
    @ An even distance from an even destination: whole halfwords.
    tst r5, #1
    bne vbytes
    tst r0, #1
    bne vbytes
    sub r4, r4, #2
vhalves:
    ldrh r6, [r12], #2
    strh r6, [r0], #2
    subs r4, r4, #2
    bhs vhalves
    adds r4, r4, #2
    beq vnext
    ldrb r6, [r12]
    PUT r6
    b vnext
vbytes:
    BEHIND r6, r5
    PUT r6
    subs r4, r4, #1
    bne vbytes
    b vnext
vfinished:
    @ An odd size: the last byte goes out with the byte after it as it was.
    tst r0, #1
    ldrneb r6, [r0]
    orrne r8, r8, r6, lsl #8
    strneh r8, [r0, #-1]
    ldmfd sp!, {r4-r8, lr}
    bx lr
    .size tpack_unpack_vram, . - tpack_unpack_vram
