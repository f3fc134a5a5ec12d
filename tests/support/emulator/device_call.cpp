/*
 * Loads the caller image and a six-word call block into an ArmMachine and places the crunched
 * data. It then sets write and, when asked, read ranges from device_layout and the DeviceCall, and
 * runs the caller from the start of RAM. The result comes through SWI 0x05: r0 becomes the
 * returned value, and r1 equal to 1 sets registersKept. The output buffer is read before and after
 * each call.
 */
#include "support/emulator/device_call.h"

#include <stdexcept>

#include "support/test_files.h"

namespace {

// Each value is written low byte first.
std::vector<uint8_t> words(std::initializer_list<uint32_t> values) {
    std::vector<uint8_t> bytes;
    for (uint32_t value : values) {
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(value >> shift));
    }
    return bytes;
}

}  // namespace

DeviceMachine::DeviceMachine(const std::vector<uint8_t>& callerImage, uint32_t junkSeed)
    : image(callerImage), machine(std::make_unique<ArmMachine>(junkSeed)) {}

DeviceResult DeviceMachine::call(const DeviceCall& call, uint64_t instructionLimit,
                                 std::map<uint32_t, uint64_t>* profile) {
    using namespace device_layout;
    // Rounds up to a multiple of 4: 13 bytes give 16.
    const uint32_t paddedSize = static_cast<uint32_t>((call.crunched.size() + 3) & ~size_t{3});
    // Rejects calls whose areas would run into the next area: output beyond work, crunched data
    // plus 4 beyond output, or in-place data larger than the output buffer.
    if (call.capacity > work - output || call.crunched.size() > output - crunched - 4 ||
        (call.inPlace && paddedSize > call.capacity)) {
        throw std::invalid_argument("the call does not fit the device layout");
    }
    // In place, the padded data ends exactly at the end of the buffer: capacity 100 with 13 bytes
    // puts it at output + 84. The shift applies only when the data is not in place.
    const uint32_t crunchedAt =
        (call.inPlace ? output + call.capacity - paddedSize : crunched) + (call.inPlace ? 0 : call.crunchedShift);
    // The caller image is written again on every call.
    machine->write(0x0C000000, image);
    const uint32_t size = call.crunchedSize != 0 ? call.crunchedSize : static_cast<uint32_t>(call.crunched.size());
    const uint32_t workAt = work + call.workShift;
    // Call block words in order: entry (plus 16 for a bounded entry), data address, output,
    // capacity, working memory, size.
    machine->write(callBlock, words({static_cast<uint32_t>(call.entry + (call.bounded ? 16 : 0)), crunchedAt, output,
                                     call.capacity, workAt, size}));
    machine->write(crunchedAt, call.crunched);

    // allowWrites and allowReads only append, so the ranges from a previous call are dropped
    // first.
    machine->forgetAllowedRanges();
    machine->allowWrites({output, output + call.capacity});
    machine->allowWrites({workAt, workAt + call.workBytes});
    machine->allowWrites({stackBottom, ArmMachine::ramBase + ArmMachine::ramSize});
    if (call.checkReads || call.bounded) {
        machine->allowReads({ArmMachine::ramBase, ArmMachine::ramBase + static_cast<uint32_t>(image.size())});
        machine->allowReads({callBlock, callBlock + 24});
        // A bounded call may read exactly its size; an unbounded one may read up to the padding.
        machine->allowReads({crunchedAt, crunchedAt + (call.bounded ? size : paddedSize)});
        machine->allowReads({output, output + call.capacity});
        machine->allowReads({workAt, workAt + call.workBytes});
        machine->allowReads({stackBottom, ArmMachine::ramBase + ArmMachine::ramSize});
    }
    machine->instructionLimit = instructionLimit;
    machine->blockProfile = profile;

    DeviceResult result;
    // before holds whatever the buffer held, so a test can tell which bytes the call changed.
    result.before = machine->read(output, call.capacity);
    const ArmRun run = machine->run(0x0C000000);
    result.failure = run.failure;
    result.returned = static_cast<int32_t>(run.startAddress);
    result.registersKept = run.startBuffer == 1;
    result.after = machine->read(output, call.capacity);
    result.instructions = run.instructions;
    return result;
}

std::vector<uint8_t> deviceCaller(const std::string& state) {
    return readFile(std::string(PRESSLING_DEVICE_IMAGES_DIR) + "/caller_" + state + ".bin");
}
