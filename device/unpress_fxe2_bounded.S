@ unpress_fxe2_bounded (device/unpress.h): unpress_fxe2.S assembled with
@ every read of the crunched data inside its stated size.
        .equ    UNPRESS_BOUNDED, 1
        .include "unpress_fxe2.S"
