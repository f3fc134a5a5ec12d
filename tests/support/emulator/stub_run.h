// Running the program part of a cruncher output (decruncher stub followed by
// the crunched data) on the emulated handheld, as the handheld loads it.
#pragma once

#include <cstdint>
#include <vector>

#include "support/emulator/arm_machine.h"

struct StubRunOptions {
    uint32_t memoryTop = 0x0C7F0000;  // what SWI 0x0B answers
    bool tightTop = false;            // answer just enough room for output (working area) and moved data instead
    uint32_t junkSeed = 0x9E3779B9u;
    // When set, receives the executed instructions per basic-block address.
    std::map<uint32_t, uint64_t>* blockProfile = nullptr;
};

struct UnpackedProgram {
    ArmRun run;
    uint32_t runAddress = 0;     // the stub's word at offset 52
    std::vector<uint8_t> block;  // 4 + inputSize bytes from runAddress after the run
};

// Bytes of stack the stub may use below the initial sp: the three clock words,
// then 256 bytes (FXE0, and FXE3 for its variables and the SWI 0x0F buffer)
// or 0xBC0 bytes of decode tables and per-length counts (FXE2).
uint32_t stubStackAllowance(const std::vector<uint8_t>& program);

// The FXE3 stub's working area: 0xB000 bytes from the end of the unpacked
// block (run address + 4 + inputSize) rounded up to a multiple of 4.
constexpr uint32_t fxe3WorkingAreaSize = 0xB000;
MemoryRange fxe3WorkingArea(uint32_t runAddress, uint32_t inputSize);

// Loads `program` at 0x0C000000, allows writes only to the output block of
// 4 + inputSize bytes, the moved crunched data below the top of memory, the
// stub's stack space and, for FXE3, its working area; reads only there and
// in the loaded program part, and runs it until it starts the unpacked
// program. A tight top of memory leaves exactly the room for the block, the
// working area and the moved data.
UnpackedProgram runStubProgram(const std::vector<uint8_t>& program, uint32_t inputSize,
                               const StubRunOptions& options = {});

// The program part of an FXE file (behind its 1128-byte header) or a GXB file.
std::vector<uint8_t> programPart(const std::vector<uint8_t>& file, bool fxe);

// The checks every stub test makes on a finished run: it reached SWI 0x05
// with the run address and the name that SWI 0x0F offered, the block holds
// the length word and exactly `input`, and the clock was set to 132 MHz
// exactly when `fast`.
void expectUnpackedExactly(const UnpackedProgram& result, const std::vector<uint8_t>& input, uint32_t runAddress,
                           bool fast);
