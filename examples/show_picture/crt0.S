@ Start-up of the example: the GXB header (a branch over it, then the
@ code start, code end, data start, BSS start, data end and BSS end
@ addresses), BSS cleared, main called; afterwards the program idles with
@ the picture on the screen.

        .syntax unified
        .section .gxb_header, "ax"
        .arm
        .global _gxb_header
_gxb_header:
        b       _start
        .word   __code_start
        .word   __code_end
        .word   __data_start
        .word   __bss_start
        .word   __data_end
        .word   __bss_end

        .global _start
_start:
        ldr     r0, =__bss_start                @ clear .bss, 16 bytes a step
        ldr     r1, =__bss_end
        mov     r2, #0
        mov     r3, #0
        mov     r4, #0
        mov     r5, #0
1:      cmp     r0, r1
        stmialo r0!, {r2-r5}
        blo     1b
        bl      main
        .global idle
idle:   b       idle                            @ the picture stays shown
        .ltorg
