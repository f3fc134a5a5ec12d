@ The crunched picture (pressling -d output), embedded as read-only data.
@ scripts/build_example.sh passes its path as PICTURE.

        .section .rodata
        .balign 4                               @ FXE2 reads it as halfwords
        .global picture_crunched
picture_crunched:
        .incbin PICTURE
        .balign 4
