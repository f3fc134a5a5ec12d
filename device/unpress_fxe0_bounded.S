@ unpress_fxe0_bounded (device/unpress.h): unpress_fxe0.S assembled with
@ every read inside the crunched data's stated size.
        .equ    UNPRESS_BOUNDED, 1
        .include "unpress_fxe0.S"
