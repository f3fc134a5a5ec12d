// One crunching run, step by step. A run checks what it was asked (the
// algorithm, that no two files clash, that the input is not crunched
// already), gets its engine, checks the GXB image's stated length, opens
// the input and then the output (so that a missing input creates nothing),
// measures the input, writes the front (FXE header and stub), the crunched
// data (FXE3 encodes it all before the first byte is written), then
// finishes the front (the header's size fields and the stub's parameter
// words), unpacks the crunched data in memory to check it against the
// input, and commits the output under its final name; only then does the
// summary line appear. Each step that fails reports through
// driver/run_failures.h and ends the run; an output that was not committed
// is removed, so a failed run leaves every file as it was.
#pragma once

#include <cstdint>

#include "driver/command_line.h"

// Runs the crunching steps for `settings`; returns 0 when the output is
// complete, 1 after a failure.
int crunchFile(const CruncherSettings& settings);

// Tests only: the offset of a byte of the crunched data that the run
// flips once it is written, as a faulty encoder would (-1: none).
void flipCrunchedByteForTests(int32_t offset);
