/* The test caller's C part: calls the decoder that the test names in the
 * call block at CALL_BLOCK, as a program for the handheld would. Built for
 * ARM and for Thumb (tests/device/CMakeLists.txt). */
#include <stdint.h>

#include "unpress.h"

#define CALL_BLOCK 0x0C0F0000u

struct call {
    uint32_t entry; /* 0, 2, 3: unpress_fxe0/2/3; 16, 18, 19: unpress_fxe0/2/3_bounded;
                       17: unpress_bounded; anything else: unpress */
    const void* crunched;
    void* out;
    uint32_t capacity;
    void* work;
    uint32_t size; /* of the crunched data, for the bounded entries */
};

int call_unpress(void) {
    const volatile struct call* call = (const volatile struct call*)CALL_BLOCK;
    switch (call->entry) {
        case 0: return unpress_fxe0(call->crunched, call->out, call->capacity, call->work);
        case 2: return unpress_fxe2(call->crunched, call->out, call->capacity, call->work);
        case 3: return unpress_fxe3(call->crunched, call->out, call->capacity, call->work);
        case 16: return unpress_fxe0_bounded(call->crunched, call->size, call->out, call->capacity, call->work);
        case 17: return unpress_bounded(call->crunched, call->size, call->out, call->capacity, call->work);
        case 18: return unpress_fxe2_bounded(call->crunched, call->size, call->out, call->capacity, call->work);
        case 19: return unpress_fxe3_bounded(call->crunched, call->size, call->out, call->capacity, call->work);
        default: return unpress(call->crunched, call->out, call->capacity, call->work);
    }
}
