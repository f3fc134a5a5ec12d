/*
 * Runs a wrapped program's decruncher stub on an ArmMachine and checks what it unpacked.
 * runStubProgram takes addresses from the program's header words and allows writes and reads only
 * in a few areas: the output block, the moved data under the top of memory, a stack allowance and,
 * for FXE3, a working area. It then runs from the start of RAM and reads back the block.
 * expectUnpackedExactly checks the start address, the name handoff, the length word, the contents
 * and the clock calls. programPart supplies the program bytes from an FXE file.
 */
#include "support/emulator/stub_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace {

constexpr uint32_t fxeHeaderSize = 1128;

uint32_t wordAt(const std::vector<uint8_t>& bytes, size_t offset) {
    // Throws rather than read past the end of a short program.
    if (offset + 4 > bytes.size()) throw std::runtime_error("program part too short");
    return static_cast<uint32_t>(bytes[offset]) | static_cast<uint32_t>(bytes[offset + 1]) << 8 |
           static_cast<uint32_t>(bytes[offset + 2]) << 16 | static_cast<uint32_t>(bytes[offset + 3]) << 24;
}

// The algorithm's digit in the magic of the crunched data behind the stub.
char algorithmOf(const std::vector<uint8_t>& program) {
    const uint32_t stubLength = wordAt(program, 12) - ArmMachine::ramBase;
    // A program too short to reach that byte gives '?', which matches no algorithm.
    return stubLength + 4 <= program.size() ? static_cast<char>(program[stubLength + 3]) : '?';
}

}  // namespace

uint32_t stubStackAllowance(const std::vector<uint8_t>& program) {
    // For example, FXE0 gets 12 + 256 = 268 bytes.
    return 12 + (algorithmOf(program) == '2' ? 0xBC0 : 256);
}

MemoryRange fxe3WorkingArea(uint32_t runAddress, uint32_t inputSize) {
    // Starts at the first 4-aligned address after the length word and the input: run address
    // 0x0C000000 with 5 input bytes gives 0x0C00000C.
    const uint32_t begin = (runAddress + 4 + inputSize + 3) & ~3u;
    return {begin, begin + fxe3WorkingAreaSize};
}

UnpackedProgram runStubProgram(const std::vector<uint8_t>& program, uint32_t inputSize, const StubRunOptions& options) {
    const uint32_t dataStart = wordAt(program, 12);
    const uint32_t dataEnd = wordAt(program, 20);
    const uint32_t runAddress = wordAt(program, 52);
    // The moved data is the span between the two header addresses minus 4 bytes.
    const uint32_t movedSize = dataEnd - dataStart - 4;
    // The block is a 4-byte length word followed by the input.
    const uint32_t blockEnd = runAddress + 4 + inputSize;
    // FXE3 needs its working area behind the block; the others need nothing there.
    const bool fxe3 = algorithmOf(program) == '3';
    // Other algorithms get an empty range at blockEnd, which allows nothing.
    const MemoryRange working = fxe3 ? fxe3WorkingArea(runAddress, inputSize) : MemoryRange{blockEnd, blockEnd};

    ArmMachine machine(options.junkSeed);
    machine.write(ArmMachine::ramBase, program);
    machine.blockProfile = options.blockProfile;
    // tightTop puts memoryTop just above the working area plus the moved data, rounded up to 4,
    // leaving the stub no spare room.
    machine.memoryTop = options.tightTop ? (working.end + movedSize + 3) & ~3u : options.memoryTop;
    const uint32_t top = machine.memoryTop & ~3u;
    const MemoryRange output{runAddress, blockEnd};
    // The moved data is allowed only directly below memoryTop rounded down to 4.
    const MemoryRange moved{top - movedSize, top};
    const MemoryRange stack{machine.stackTop - stubStackAllowance(program), machine.stackTop};
    for (const MemoryRange& range : {output, moved, stack, working}) {
        machine.allowWrites(range);
        machine.allowReads(range);
    }
    // The program image is readable but not writable.
    machine.allowReads({ArmMachine::ramBase, ArmMachine::ramBase + static_cast<uint32_t>(program.size())});

    UnpackedProgram result;
    result.runAddress = runAddress;
    result.run = machine.run(ArmMachine::ramBase);
    // The block is read only after a clean start; after a failure it stays empty.
    if (result.run.started) result.block = machine.read(runAddress, 4 + inputSize);
    return result;
}

std::vector<uint8_t> programPart(const std::vector<uint8_t>& file, bool fxe) {
    if (!fxe) return file;
    // For an FXE file the 1128-byte header is dropped; other files pass through unchanged.
    if (file.size() < fxeHeaderSize) throw std::runtime_error("FXE file shorter than its header");
    return std::vector<uint8_t>(file.begin() + fxeHeaderSize, file.end());
}

namespace {

// Where the block first differs from the length word and `expected`, for
// readable failures on large blocks; empty when it does not.
std::string firstDifference(const std::vector<uint8_t>& block, const std::vector<uint8_t>& expected) {
    // A size mismatch is reported as such instead of comparing bytes.
    if (block.size() != expected.size() + 4) return "block of " + std::to_string(block.size()) + " bytes";
    // Comparison starts at offset 4 to skip the length word. The sizes already match, so the block
    // has enough bytes.
    const auto [at, _] = std::mismatch(expected.begin(), expected.end(), block.begin() + 4);
    if (at == expected.end()) return "";
    const size_t offset = static_cast<size_t>(at - expected.begin());
    return "input offset " + std::to_string(offset) + ": got " + std::to_string(block[4 + offset]) + ", expected " +
           std::to_string(expected[offset]);
}

}  // namespace

void expectUnpackedExactly(const UnpackedProgram& result, const std::vector<uint8_t>& input, uint32_t runAddress,
                           bool fast) {
    constexpr uint32_t fastFrequency = 132000000;
    constexpr uint32_t fastSetting = 0x24001;
    // Every later check needs a started run, so the test stops here otherwise.
    ASSERT_TRUE(result.run.started) << result.run.failure;
    EXPECT_EQ(result.run.startAddress, runAddress);
    EXPECT_TRUE(result.run.bufferHoldsName) << "SWI 0x05 did not get the name that SWI 0x0F offered";
    // Asserted so that wordAt and firstDifference below stay inside the block.
    ASSERT_EQ(result.block.size(), input.size() + 4);
    EXPECT_EQ(wordAt(result.block, 0), input.size());
    EXPECT_EQ(firstDifference(result.block, input), "");
    if (fast) {
        // Fast mode means exactly one clock call, with the fast frequency, the fast setting and 3.
        ASSERT_EQ(result.run.clockCalls.size(), 1u);
        EXPECT_EQ(result.run.clockCalls[0].frequency, fastFrequency);
        EXPECT_EQ(result.run.clockCalls[0].setting, fastSetting);
        EXPECT_EQ(result.run.clockCalls[0].third, 3u);
    } else {
        EXPECT_TRUE(result.run.clockCalls.empty()) << "the clock was set without -f";
    }
}
