@ Start-up of the test caller on the emulated handheld: fills the
@ callee-saved registers with known values, calls call_unpress (C, ARM or
@ Thumb) and ends with SWI 0x05, r0 = what unpress returned and r1 = 1 when
@ r4 to r11 and sp came back unchanged (0 otherwise).

        .syntax unified
        .arm
        .text
        .global _start
_start:
        ldr     r4, =0x44444444
        ldr     r5, =0x55555555
        ldr     r6, =0x66666666
        ldr     r7, =0x77777777
        ldr     r8, =0x88888888
        ldr     r9, =0x99999999
        ldr     r10, =0xAAAAAAAA
        ldr     r11, =0xBBBBBBBB
        mov     r0, sp
        sub     sp, sp, #8                      @ stays 8-byte aligned
        str     r0, [sp]
        ldr     r12, =call_unpress
        mov     lr, pc
        bx      r12
        ldr     r1, [sp]
        add     sp, sp, #8
        cmp     r1, sp
        ldreq   r2, =0x44444444
        cmpeq   r4, r2
        ldreq   r2, =0x55555555
        cmpeq   r5, r2
        ldreq   r2, =0x66666666
        cmpeq   r6, r2
        ldreq   r2, =0x77777777
        cmpeq   r7, r2
        ldreq   r2, =0x88888888
        cmpeq   r8, r2
        ldreq   r2, =0x99999999
        cmpeq   r9, r2
        ldreq   r2, =0xAAAAAAAA
        cmpeq   r10, r2
        ldreq   r2, =0xBBBBBBBB
        cmpeq   r11, r2
        moveq   r1, #1
        movne   r1, #0
        svc     #0x05
1:      b       1b
        .ltorg
