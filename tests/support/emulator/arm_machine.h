// A small ARMv4T machine on the unicorn emulator, shaped like the handheld:
// 8 MB of RAM at 0x0C000000 filled with junk, and the four system calls that
// a decruncher stub makes (SWI 0x0D clock, 0x0B top of memory, 0x0F and 0x05
// to start a program). It checks every data access for alignment, every
// write against the ranges a test allows, every read against the readable
// ranges once a test has named any, and counts executed instructions.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <unicorn/unicorn.h>

struct MemoryRange {
    uint32_t begin;  // first address
    uint32_t end;    // one past the last address
};

struct ClockCall {
    uint32_t frequency;
    uint32_t setting;
    uint32_t third;  // the stub passes 3
};

struct ArmRun {
    bool started = false;          // reached SWI 0x05 with nothing wrong before
    bool stopped = false;          // reached the stop address with nothing wrong before
    std::string failure;           // what went wrong, empty otherwise
    uint32_t startAddress = 0;     // r0 at SWI 0x05
    uint32_t startBuffer = 0;      // r1 at SWI 0x05
    bool bufferHoldsName = false;  // r1 holds the bytes that SWI 0x0F offered
    std::vector<ClockCall> clockCalls;
    uint64_t instructions = 0;  // executed up to and including SWI 0x05
};

class ArmMachine {
public:
    static constexpr uint32_t ramBase = 0x0C000000;
    static constexpr uint32_t ramSize = 0x00800000;
    // Where SWI 0x0F's answer lives, outside the RAM.
    static constexpr uint32_t systemBase = 0x0E000000;

    explicit ArmMachine(uint32_t junkSeed = 0x9E3779B9u);
    ~ArmMachine();
    ArmMachine(const ArmMachine&) = delete;
    ArmMachine& operator=(const ArmMachine&) = delete;

    void write(uint32_t address, const std::vector<uint8_t>& bytes);
    std::vector<uint8_t> read(uint32_t address, uint32_t size);
    void allowWrites(MemoryRange range) { writable.push_back(range); }
    // Forgets the allowed write and read ranges, for a machine used again.
    void forgetAllowedRanges() {
        writable.clear();
        readable.clear();
    }
    // Once any range is allowed here, a data read anywhere else fails the run;
    // the system area that SWI 0x0F points into stays readable.
    void allowReads(MemoryRange range) { readable.push_back(range); }

    uint32_t memoryTop = 0x0C7F0000;        // what SWI 0x0B returns
    uint32_t stackTop = ramBase + ramSize;  // sp at the start
    uint64_t instructionLimit = 400000000;  // counted as runaway beyond this
    // When set, receives the executed instructions per basic-block address.
    std::map<uint32_t, uint64_t>* blockProfile = nullptr;
    // When not 0, the run also ends, as it should, once pc reaches it.
    uint32_t stopAddress = 0;

    // Maps a writable 4 KB page of device registers at `address`.
    void mapRegisterPage(uint32_t address);

    // Runs from `entry` until SWI 0x05 (or the stop address), a fault, a failed
    // check or the limit.
    ArmRun run(uint32_t entry);

private:
    static void onBlock(uc_engine* uc, uint64_t address, uint32_t size, void* self);
    static void onInterrupt(uc_engine* uc, uint32_t number, void* self);
    static void onAccess(uc_engine* uc, uc_mem_type type, uint64_t address, int size, int64_t value, void* self);
    static bool onUnmapped(uc_engine* uc, uc_mem_type type, uint64_t address, int size, int64_t value, void* self);

    void fail(const std::string& message);
    uint32_t reg(int id);
    void setReg(int id, uint32_t value);
    void systemCall(uint32_t number);
    bool writeAllowed(uint32_t address, uint32_t size) const;
    bool readAllowed(uint32_t address, uint32_t size) const;

    uc_engine* uc = nullptr;
    std::vector<MemoryRange> writable;
    std::vector<MemoryRange> readable;
    std::vector<uint8_t> offeredName;  // what SWI 0x0F hands out
    uint32_t nameBuffer = 0;
    ArmRun current;
};
