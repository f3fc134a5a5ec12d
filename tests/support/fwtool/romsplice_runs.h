// Running the romsplice binary of this build in a scratch folder, and the
// fixed texts it prints.
#pragma once

#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/test_files.h"

// The exit status that -1 becomes.
constexpr int failureStatus = 255;

constexpr size_t imageBytes = 524288;
constexpr size_t biosBytes = 32768;
constexpr size_t menuLengthAt = 32768;
constexpr size_t menuAt = 32772;

ProgramRun runRomsplice(const std::vector<std::string>& arguments, const ScratchDir& dir);

// The path of the romsplice program under test.
std::string romsplicePath();

// Runs romsplice with the size of every file it writes limited to
// `limitBytes` (a multiple of 512): a write past the limit fails with
// "File too large", as a write onto a full disk fails.
ProgramRun runRomspliceWithFileSizeLimit(const std::vector<std::string>& arguments, const ScratchDir& dir,
                                         long limitBytes);

// The banner and the usage text, exactly as printed.
std::string bannerText();
std::string usageText();

// A 524288-byte firmware image holding `bios` at 0 and `menu` behind its length word.
Bytes makeImage(const Bytes& bios, const Bytes& menu);

// The 491520 bytes that the menu checksum covers in an image linked from `menu`.
Bytes menuArea(const Bytes& menu);
