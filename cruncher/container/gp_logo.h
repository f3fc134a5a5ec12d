// The default FXE icon: a round emblem inside a two-pixel frame.
#pragma once

#include "container/fxe_template.h"

// In the icon layout (column-major, bottom row first).
extern const IconImage GPlogo;
