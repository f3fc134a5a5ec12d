/*
 * Builds a unicorn ARM engine with junk-filled RAM and a read-only system area, then runs stub
 * code from an entry point. Hooks count instructions per block, check every data access for
 * alignment and for the allowed ranges, and serve four SWI numbers. A check that trips calls fail,
 * which keeps the first message and stops the engine. run turns the outcome into an ArmRun. run
 * resets current and nameBuffer at its start, so one machine can run several times.
 */
#include "support/emulator/arm_machine.h"

#include <cstdio>
#include <stdexcept>

namespace {

constexpr uint32_t systemSize = 0x1000;
constexpr char systemName[] = "gp:\\GPMM\\GAME.FXE";

std::string hex(uint64_t value) {
    char text[24];
    // Prints at least eight hex digits; wider values print in full.
    std::snprintf(text, sizeof text, "0x%08llX", static_cast<unsigned long long>(value));
    return text;
}

void check(uc_err error, const char* what) {
    // Turns any failed engine step into an exception that names the step.
    if (error != UC_ERR_OK) throw std::runtime_error(std::string(what) + ": " + uc_strerror(error));
}

}  // namespace

ArmMachine::ArmMachine(uint32_t junkSeed) {
    check(uc_open(UC_ARCH_ARM, UC_MODE_ARM, &uc), "uc_open");
    // An ARMv4T core: ARMv5 instructions such as blx or clz are refused.
    check(uc_ctl_set_cpu_model(uc, UC_CPU_ARM_TI925T), "cpu model");
    check(uc_mem_map(uc, ramBase, ramSize, UC_PROT_ALL), "map RAM");
    // The system area is read-only, so a write into it lands in the invalid-memory hook.
    check(uc_mem_map(uc, systemBase, systemSize, UC_PROT_READ), "map system area");

    // Junk everywhere, so that a stub relying on zeroed memory fails.
    std::vector<uint8_t> junk(ramSize);
    // The seed is forced odd because an xorshift state of zero would stay zero forever.
    uint32_t state = junkSeed | 1;
    for (auto& byte : junk) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // Each byte is bits 11 to 18 of the current state.
        byte = static_cast<uint8_t>(state >> 11);
    }
    write(ramBase, junk);

    // SWI 0x0F offers a name at an odd address of the system area.
    offeredName.assign(systemName, systemName + sizeof systemName);
    // sizeof counts the terminating zero, so the offered name includes it.
    check(uc_mem_write(uc, systemBase + 1, offeredName.data(), offeredName.size()), "write name");

    // All four hooks share one handle. A begin of 1 with an end of 0 makes each hook cover the
    // whole address space.
    uc_hook hook;
    check(uc_hook_add(uc, &hook, UC_HOOK_BLOCK, reinterpret_cast<void*>(onBlock), this, 1, 0), "block hook");
    check(uc_hook_add(uc, &hook, UC_HOOK_INTR, reinterpret_cast<void*>(onInterrupt), this, 1, 0), "intr hook");
    check(uc_hook_add(uc, &hook, UC_HOOK_MEM_READ | UC_HOOK_MEM_WRITE, reinterpret_cast<void*>(onAccess), this, 1, 0),
          "memory hook");
    check(uc_hook_add(uc, &hook, UC_HOOK_MEM_INVALID, reinterpret_cast<void*>(onUnmapped), this, 1, 0),
          "invalid memory hook");
}

ArmMachine::~ArmMachine() { uc_close(uc); }

void ArmMachine::mapRegisterPage(uint32_t address) {
    // The page is also added to the allowed writes, so the access hook lets the stub store to its
    // registers.
    check(uc_mem_map(uc, address, 0x1000, UC_PROT_READ | UC_PROT_WRITE), "map register page");
    allowWrites({address, address + 0x1000});
}

void ArmMachine::write(uint32_t address, const std::vector<uint8_t>& bytes) {
    // Empty writes skip the engine and never throw.
    if (!bytes.empty()) check(uc_mem_write(uc, address, bytes.data(), bytes.size()), "write memory");
}

std::vector<uint8_t> ArmMachine::read(uint32_t address, uint32_t size) {
    std::vector<uint8_t> bytes(size);
    // A size of 0 returns an empty vector without touching the engine.
    if (size != 0) check(uc_mem_read(uc, address, bytes.data(), size), "read memory");
    return bytes;
}

uint32_t ArmMachine::reg(int id) {
    uint32_t value = 0;
    // Errors are ignored, so an unreadable register reads as 0.
    uc_reg_read(uc, id, &value);
    return value;
}

void ArmMachine::setReg(int id, uint32_t value) { uc_reg_write(uc, id, &value); }

void ArmMachine::fail(const std::string& message) {
    // Only the first failure is kept, because further hooks may still fire before the engine
    // halts.
    if (current.failure.empty()) current.failure = message + " (pc " + hex(reg(UC_ARM_REG_PC)) + ")";
    uc_emu_stop(uc);
}

namespace {

bool within(const std::vector<MemoryRange>& ranges, uint32_t address, uint32_t size) {
    for (const MemoryRange& range : ranges) {
        // The end is computed in 64 bits so an access near 0xFFFFFFFF cannot wrap around. The
        // whole access must lie inside one range.
        if (address >= range.begin && uint64_t{address} + size <= range.end) return true;
    }
    return false;
}

}  // namespace

bool ArmMachine::writeAllowed(uint32_t address, uint32_t size) const { return within(writable, address, size); }

bool ArmMachine::readAllowed(uint32_t address, uint32_t size) const {
    // With no read ranges named, every read is allowed.
    if (readable.empty()) return true;
    // The system area stays readable so the stub can copy the name offered by SWI 0x0F.
    return within(readable, address, size) || within({{systemBase, systemBase + systemSize}}, address, size);
}

ArmRun ArmMachine::run(uint32_t entry) {
    // Clearing current and nameBuffer keeps results from an earlier run out of this one.
    current = ArmRun{};
    nameBuffer = 0;
    // Junk in every register but pc and sp.
    const int junkRegisters[] = {UC_ARM_REG_R0,  UC_ARM_REG_R1,  UC_ARM_REG_R2,  UC_ARM_REG_R3, UC_ARM_REG_R4,
                                 UC_ARM_REG_R5,  UC_ARM_REG_R6,  UC_ARM_REG_R7,  UC_ARM_REG_R8, UC_ARM_REG_R9,
                                 UC_ARM_REG_R10, UC_ARM_REG_R11, UC_ARM_REG_R12, UC_ARM_REG_LR};
    uint32_t junk = 0xDEADBEEF;
    for (int id : junkRegisters) {
        setReg(id, junk);
        // A linear congruential step gives each register a different junk value.
        junk = junk * 1664525u + 1013904223u;
    }
    setReg(UC_ARM_REG_SP, stackTop);

    // Neither a timeout nor a count is given; the hooks, SWI 0x05 or the stop address end the run.
    const uc_err error = uc_emu_start(uc, entry, stopAddress, 0, 0);
    // Reaching the stop address is judged by pc alone.
    current.stopped = stopAddress != 0 && reg(UC_ARM_REG_PC) == stopAddress;
    if (error != UC_ERR_OK && current.failure.empty()) {
        current.failure = std::string("CPU fault: ") + uc_strerror(error) + " at pc " + hex(reg(UC_ARM_REG_PC));
    }
    // Ending without SWI 0x05, without the stop address and without a recorded fault still counts
    // as a failure.
    if (current.failure.empty() && !current.started && !current.stopped) {
        current.failure = "the stub stopped without calling SWI 0x05";
    }
    // Any failure clears both started and stopped.
    if (!current.failure.empty()) current.started = current.stopped = false;
    return current;
}

void ArmMachine::onBlock(uc_engine*, uint64_t address, uint32_t size, void* self) {
    auto* machine = static_cast<ArmMachine*>(self);
    // The count is taken at block entry as size / 4, the number of 4-byte instructions in the
    // block.
    machine->current.instructions += size / 4;
    if (machine->blockProfile != nullptr) (*machine->blockProfile)[static_cast<uint32_t>(address)] += size / 4;
    // The count is compared after adding the block, so the run fails at the first block that takes
    // it beyond the limit.
    if (machine->current.instructions > machine->instructionLimit) {
        machine->fail("runaway: more than " + std::to_string(machine->instructionLimit) + " instructions");
    }
}

void ArmMachine::onInterrupt(uc_engine*, uint32_t number, void* self) {
    auto* machine = static_cast<ArmMachine*>(self);
    // Unicorn reports an ARM software interrupt as number 2. Every other exception fails the run.
    if (number != 2) {
        machine->fail("unexpected exception " + std::to_string(number));
        return;
    }
    // pc already points behind the SWI instruction; its low 24 bits are the number.
    const uint32_t pc = machine->reg(UC_ARM_REG_PC);
    uint32_t instruction = 0;
    // For example, the word 0xEF000005 gives SWI number 5.
    uc_mem_read(machine->uc, pc - 4, &instruction, 4);
    machine->systemCall(instruction & 0x00FFFFFF);
}

void ArmMachine::systemCall(uint32_t number) {
    const uint32_t r0 = reg(UC_ARM_REG_R0);
    switch (number) {
        case 0x0D: {
            uint32_t words[3] = {};
            // The clock block must be word-aligned and mapped. Only mapping is checked here, not
            // the allowed read ranges.
            if ((r0 & 3) != 0 || uc_mem_read(uc, r0, words, sizeof words) != UC_ERR_OK) {
                fail("SWI 0x0D with a bad pointer " + hex(r0));
                return;
            }
            current.clockCalls.push_back(ClockCall{words[0], words[1], words[2]});
            return;
        }
        case 0x0B:
            if (r0 != 5) {
                fail("SWI 0x0B with r0 = " + hex(r0) + " instead of 5");
                return;
            }
            // memoryTop comes back in r0.
            setReg(UC_ARM_REG_R0, memoryTop);
            return;
        case 0x0F: {
            if (reg(UC_ARM_REG_R4) != 1) {
                fail("SWI 0x0F with r4 = " + hex(reg(UC_ARM_REG_R4)) + " instead of 1");
                return;
            }
            if ((r0 & 3) != 0 || !writeAllowed(r0, 256)) {
                fail("SWI 0x0F with a buffer outside the stub's stack space: " + hex(r0));
                return;
            }
            const uint32_t count = static_cast<uint32_t>(offeredName.size()) - 1;  // n: n + 1 bytes to copy
            // The count goes into the buffer's first word, and r0 then points at the name for the
            // stub to copy.
            uc_mem_write(uc, r0, &count, 4);
            // Remembered so that SWI 0x05 can check that r1 names this same buffer.
            nameBuffer = r0;
            setReg(UC_ARM_REG_R0, systemBase + 1);
            return;
        }
        case 0x05:
            current.startAddress = r0;
            current.startBuffer = reg(UC_ARM_REG_R1);
            // This is true only when r1 is the buffer that SWI 0x0F filled and that buffer now
            // starts with every byte of the offered name, terminating zero included.
            current.bufferHoldsName = nameBuffer != 0 && current.startBuffer == nameBuffer &&
                                      read(nameBuffer, static_cast<uint32_t>(offeredName.size())) == offeredName;
            current.started = true;
            // The engine stops at once, so no instruction after this SWI runs.
            uc_emu_stop(uc);
            return;
        default: fail("unexpected SWI " + hex(number)); return;
    }
}

void ArmMachine::onAccess(uc_engine*, uc_mem_type type, uint64_t address, int size, int64_t, void* self) {
    auto* machine = static_cast<ArmMachine*>(self);
    const bool isWrite = type == UC_MEM_WRITE;
    // Halfword accesses need even addresses and word accesses multiples of 4. Byte accesses are
    // never checked for alignment.
    if ((size == 2 && (address & 1) != 0) || (size == 4 && (address & 3) != 0)) {
        machine->fail(std::string("unaligned ") + (isWrite ? "write" : "read") + " of " + std::to_string(size) +
                      " bytes at " + hex(address));
        return;
    }
    // With no write ranges allowed, every write fails.
    if (isWrite && !machine->writeAllowed(static_cast<uint32_t>(address), static_cast<uint32_t>(size))) {
        machine->fail("write of " + std::to_string(size) + " bytes outside the allowed areas at " + hex(address));
    }
    if (!isWrite && !machine->readAllowed(static_cast<uint32_t>(address), static_cast<uint32_t>(size))) {
        machine->fail("read of " + std::to_string(size) + " bytes outside the readable areas at " + hex(address));
    }
}

bool ArmMachine::onUnmapped(uc_engine*, uc_mem_type type, uint64_t address, int size, int64_t, void* self) {
    auto* machine = static_cast<ArmMachine*>(self);
    // Unmapped and protection faults give the same message, chosen by the kind of access.
    const char* what = type == UC_MEM_FETCH_UNMAPPED || type == UC_MEM_FETCH_PROT   ? "fetch"
                       : type == UC_MEM_WRITE_UNMAPPED || type == UC_MEM_WRITE_PROT ? "write"
                                                                                    : "read";
    machine->fail(std::string("invalid ") + what + " of " + std::to_string(size) + " bytes at " + hex(address));
    // Returning false leaves the access unhandled, so the engine stops with an error. The message
    // from fail is already recorded, so run keeps it rather than writing its CPU-fault text.
    return false;
}
