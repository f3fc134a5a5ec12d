/* show_picture: unpacks a crunched 320 x 240 RGB555 picture straight into
 * the screen buffer with the device library and shows it. The picture was
 * crunched on the PC with `pressling -d -A n photo.rgb555 photo.fxp` and is
 * embedded by picture.S; a program may as well load such files from the
 * memory card. When the data cannot be unpacked, the screen turns red. */
#include <stdint.h>

#include "display.h"
#include "unpress.h"

extern const unsigned char picture_crunched[];

/* The screen buffer, and the working memory of the most demanding format
 * (a program that knows its format needs only UNPRESS_FXEn_WORK_BYTES). */
uint16_t screen[SCREEN_WIDTH * SCREEN_HEIGHT] __attribute__((aligned(8)));
static uint32_t work[UNPRESS_WORK_BYTES / 4];

int main(void) {
    const int unpacked = unpress(picture_crunched, screen, sizeof screen, work);
    if (unpacked != (int)sizeof screen) {
        for (unsigned i = 0; i < SCREEN_WIDTH * SCREEN_HEIGHT; ++i) screen[i] = 0x7C00; /* red */
    }
    display_show(screen);
    return 0;
}
