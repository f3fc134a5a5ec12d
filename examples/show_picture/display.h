/* display.h: handing a 320 x 240 RGB555 frame to the handheld's display.
 * The register map is the one of the sample game's platform layer (the
 * project's data-heavy sample); adapt it to the platform layer of your own
 * program. */
#ifndef DISPLAY_H
#define DISPLAY_H

#include <stdint.h>

#define SCREEN_WIDTH 320
#define SCREEN_HEIGHT 240

#define DISPLAY_REGISTERS 0x14000000u
#define DISPLAY_FRAME_ADDRESS (*(volatile uint32_t*)(DISPLAY_REGISTERS + 0x0))
#define DISPLAY_MODE (*(volatile uint32_t*)(DISPLAY_REGISTERS + 0x4))
#define DISPLAY_MODE_RGB555 0u

/* Shows `frame` from the next vertical blank on. */
static inline void display_show(const uint16_t* frame) {
    DISPLAY_MODE = DISPLAY_MODE_RGB555;
    DISPLAY_FRAME_ADDRESS = (uint32_t)frame;
}

#endif
