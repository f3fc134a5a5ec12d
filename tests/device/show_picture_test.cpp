// The example examples/show_picture, built into a GXB program by
// scripts/build_example.sh (the photograph crunched with FXE2), runs on the
// emulated handheld until it idles: the screen buffer then holds the
// photograph byte for byte, and the display shows that buffer.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include "support/emulator/arm_machine.h"
#include "support/test_files.h"

namespace {

std::map<std::string, uint32_t> symbols() {
    std::map<std::string, uint32_t> found;
    std::ifstream file(std::string(PRESSLING_EXAMPLE_DIR) + "/show_picture.sym");
    std::string name;
    std::string address;
    while (file >> name >> address) found[name] = static_cast<uint32_t>(std::stoul(address, nullptr, 16));
    return found;
}

uint32_t wordAt(const Bytes& bytes, size_t offset) {
    return bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16 |
           static_cast<uint32_t>(bytes[offset + 3]) << 24;
}

TEST(ShowPictureExample, UnpacksThePhotographIntoTheScreenAndShowsIt) {
    const Bytes program = readFile(std::string(PRESSLING_EXAMPLE_DIR) + "/show_picture.gxb");
    const Bytes photograph = dataFile("device/photo-320x240.rgb555");
    const std::map<std::string, uint32_t> at = symbols();
    ASSERT_EQ(at.count("idle"), 1u);
    ASSERT_EQ(at.count("screen"), 1u);
    ASSERT_EQ(wordAt(program, 4), ArmMachine::ramBase);

    ArmMachine machine;
    machine.write(ArmMachine::ramBase, program);
    // The program may write its .bss (behind the file) and its stack.
    const uint32_t bssEnd = wordAt(program, 24);
    machine.allowWrites({wordAt(program, 16), bssEnd});
    machine.allowWrites({0x0C7F0000, ArmMachine::ramBase + ArmMachine::ramSize});
    constexpr uint32_t displayRegisters = 0x14000000;
    machine.mapRegisterPage(displayRegisters);
    machine.stopAddress = at.at("idle");

    const ArmRun run = machine.run(ArmMachine::ramBase);
    ASSERT_EQ(run.failure, "");
    ASSERT_TRUE(run.stopped);
    EXPECT_TRUE(machine.read(at.at("screen"), static_cast<uint32_t>(photograph.size())) == photograph);
    EXPECT_EQ(wordAt(machine.read(displayRegisters, 8), 0), at.at("screen"));
    EXPECT_EQ(wordAt(machine.read(displayRegisters, 8), 4), 0u);  // RGB555
}

}  // namespace
