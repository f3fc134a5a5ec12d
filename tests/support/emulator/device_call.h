// Calling the device library (libunpress.a) on the emulated handheld, as a
// program for the handheld calls it: a small caller (tests/device/caller,
// built for ARM and for Thumb and linked with the library) reads a call
// block, calls unpress, unpress_bounded or one of the formats' entries
// (unpress_fxe0/2/3, unpress_fxe0/2_bounded) and hands the result to
// SWI 0x05. The machine allows writes only to the output buffer, the
// declared working memory and the top 64 KB of RAM (the caller's stack), so
// that every write of the library outside them fails the run, and reads
// only there and in the crunched data.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/emulator/arm_machine.h"

struct DeviceCall {
    int entry = 1;         // 0, 2, 3: unpress_fxe0/2/3; 1: unpress
    bool bounded = false;  // unpress_bounded, unpress_fxe0/2_bounded instead
    std::vector<uint8_t> crunched;
    uint32_t capacity = 0;       // of the output buffer
    uint32_t workBytes = 0;      // working memory passed (and writable)
    bool inPlace = false;        // the crunched data ends the output buffer
    uint32_t crunchedShift = 0;  // bytes added to the crunched data's 4-aligned address
    uint32_t workShift = 0;      // bytes added to the working memory's 4-aligned address
    // Reads allowed only in the caller, its call block, the crunched data
    // (up to its padding; a bounded call exactly its bytes), the output
    // buffer, the working memory and the stack; off for damaged streams,
    // which unpress may read anywhere.
    bool checkReads = true;
    // For a bounded entry: the crunchedSize passed when not 0 (else the size
    // of `crunched`), and so the crunched bytes that may be read, whatever
    // checkReads says.
    uint32_t crunchedSize = 0;
};

struct DeviceResult {
    std::string failure;  // what the emulator caught, empty when the call returned
    int32_t returned = 0;
    bool registersKept = false;   // r4 to r11 and sp came back unchanged
    std::vector<uint8_t> before;  // the output buffer before and after the call
    std::vector<uint8_t> after;
    uint64_t instructions = 0;  // of the whole call, the caller's few included
};

// The address layout of a call.
namespace device_layout {
constexpr uint32_t callBlock = 0x0C0F0000;
constexpr uint32_t crunched = 0x0C100000;
constexpr uint32_t output = 0x0C300000;  // up to 4 MB
constexpr uint32_t work = 0x0C700000;
constexpr uint32_t stackBottom = 0x0C7F0000;
}  // namespace device_layout

// One emulated handheld with a caller image loaded, for many calls.
class DeviceMachine {
public:
    // `callerImage`: the caller's bytes, linked at 0x0C000000.
    explicit DeviceMachine(const std::vector<uint8_t>& callerImage, uint32_t junkSeed = 0x2545F491u);
    // With `profile`, counts the executed instructions per basic-block address into it.
    DeviceResult call(const DeviceCall& call, uint64_t instructionLimit = 400000000,
                      std::map<uint32_t, uint64_t>* profile = nullptr);

private:
    std::vector<uint8_t> image;
    std::unique_ptr<ArmMachine> machine;
};

// The caller images of this build: "arm" or "thumb".
std::vector<uint8_t> deviceCaller(const std::string& state);
