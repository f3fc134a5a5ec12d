// Prints, for each algorithm and each program of the sample corpus, the ARM
// instructions that the decruncher stub executes per unpacked byte (moving
// the crunched data, decoding and starting the program included), counted on
// the emulated handheld. Arguments pick algorithms (all by default).
// Targets: FXE0 at most 8 for every program (aim 7); FXE2 at most 12 (aim
// 10) and FXE3 at most 80 (aim 60) over the whole corpus, so their single
// programs are not flagged. FXE3's corpus also holds the data-heavy game and
// the program of tables, whose block transforms its stub undoes. Stub
// lengths: FXE0 at most 1024 bytes (aim 600), FXE2 at most 744, FXE3 at most
// 1792. FXE0 and FXE2 output comes from pressling -g; FXE3 output is built
// in-process from the engine's stream and the stub, framed as pressling
// frames it. Ends with the stub lengths. With -p it also prints, per
// algorithm, where the instructions go: the count of every basic block of
// the stub over the whole corpus, by its offset in the stub (match them with
// the stub's disassembly), the busiest first; and so for the library
// (match them with the disassembly of the test caller,
// build/.../tests/device/images/caller_arm.elf).
//
// Then the same for the device library (libunpress.a, called through
// unpress from the ARM test caller on pressling -d output of the same
// programs): instructions per unpacked byte beside the stub's, with the
// target of at most 10 % more, the library's code bytes per format beside
// the stub length (target: at most 256 more) and its working memory.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "container/stub_images.h"
#include "engines/fxe3/fxe3_encoder.h"
#include "support/emulator/device_call.h"
#include "support/emulator/gxb_wrapping.h"
#include "support/emulator/stub_run.h"
#include "support/run_program.h"
#include "support/test_files.h"

namespace {

// The GXB output of `input` with `algorithm`; empty when pressling failed.
Bytes crunchedProgram(int algorithm, const std::string& name, const Bytes& input) {
    if (algorithm == 3) {
        const uint32_t length = static_cast<uint32_t>(input.size());
        const uint32_t dataStart = static_cast<uint32_t>(input[12] | input[13] << 8 | input[14] << 16) |
                                   static_cast<uint32_t>(input[15]) << 24;
        const uint32_t codeEnd =
            static_cast<uint32_t>(input[8] | input[9] << 8 | input[10] << 16) | static_cast<uint32_t>(input[11]) << 24;
        const StubParameters parameters{static_cast<int32_t>(length), 0,
                                        static_cast<int32_t>(dataStart != codeEnd ? dataStart : 0), 0, 0};
        return wrapAsGxb(3, frameFxe3(encodeFxe3(input.data(), length), length), parameters);
    }
    ScratchDir dir;
    const ProgramRun run = runPressling({"-g", "-A", std::to_string(algorithm), dataPath(name), dir.file("out.gxb")});
    return run.status == 0 ? readFile(dir.file("out.gxb")) : Bytes{};
}

// pressling -d -A algorithm of `name`; empty when pressling failed.
Bytes crunchedData(int algorithm, const std::string& name) {
    ScratchDir dir;
    const ProgramRun run = runPressling({"-d", "-A", std::to_string(algorithm), dataPath(name), dir.file("out")});
    return run.status == 0 ? readFile(dir.file("out")) : Bytes{};
}

// The code bytes of each member of libunpress.a, from the sizes.txt that
// scripts/build_device.sh writes beside it.
std::map<std::string, int> librarySizes() {
    std::map<std::string, int> sizes;
    if (FILE* file = std::fopen((std::string(PRESSLING_DEVICE_IMAGES_DIR) + "/sizes.txt").c_str(), "r")) {
        char name[64];
        int size = 0;
        while (std::fscanf(file, "%63s %d", name, &size) == 2) sizes[name] = size;
        std::fclose(file);
    }
    return sizes;
}

// The count of every basic block, by its offset from 0x0C000000, the busiest first.
void printProfile(const std::map<uint32_t, uint64_t>& blocks, uint64_t totalInstructions, uint64_t totalBytes,
                  const std::string& what) {
    std::vector<std::pair<uint64_t, uint32_t>> busiest;
    for (const auto& [address, count] : blocks) busiest.emplace_back(count, address);
    std::sort(busiest.rbegin(), busiest.rend());
    std::printf("  %s blocks, busiest first: offset, instructions per output byte, share\n", what.c_str());
    for (const auto& [count, address] : busiest) {
        const double share = static_cast<double>(count) / static_cast<double>(totalInstructions);
        if (share < 0.001) break;
        std::printf("  0x%04x %8.3f %6.1f%%\n", address - ArmMachine::ramBase,
                    static_cast<double>(count) / static_cast<double>(totalBytes), 100 * share);
    }
}

// The sample programs of `algorithm`'s figures: FXE3's also hold the
// data-heavy game and the program of tables, for its block transforms.
std::vector<std::string> corpusOf(int algorithm) {
    std::vector<std::string> corpus{"newlib-libcm-arm.gxb", "newlib-libc-thumb.gxb", "newlib-cxx-arm.gxb",
                                    "newlib-libm-arm-gap.gxb"};
    if (algorithm == 3) corpus.insert(corpus.end(), {"assets-game-arm.gxb", "tables-arm.gxb"});
    return corpus;
}

}  // namespace

int main(int argc, char** argv) {
    // Arguments, when given, pick the algorithms (0, 2, 3); all three by default.
    std::vector<int> algorithms;
    std::map<int, double> stubPerByte;
    bool profile = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-p") == 0) {
            profile = true;
        } else {
            algorithms.push_back(std::atoi(argv[i]));
        }
    }
    if (algorithms.empty()) algorithms = {0, 2, 3};
    bool allPassed = true;
    std::printf("%-26s %-5s %10s %10s %14s %10s\n", "program", "stub", "input", "crunched", "instructions", "per byte");
    for (int algorithm : algorithms) {
        const std::vector<std::string> corpus = corpusOf(algorithm);
        const double target = algorithm == 0 ? 8 : algorithm == 2 ? 12 : 80;
        uint64_t totalInstructions = 0;
        uint64_t totalBytes = 0;
        std::map<uint32_t, uint64_t> blocks;
        StubRunOptions options;
        if (profile) options.blockProfile = &blocks;
        for (const std::string& name : corpus) {
            const Bytes input = dataFile(name);
            const Bytes program = crunchedProgram(algorithm, name, input);
            UnpackedProgram result;
            if (!program.empty()) result = runStubProgram(program, static_cast<uint32_t>(input.size()), options);
            const bool exact = result.run.started && Bytes(result.block.begin() + 4, result.block.end()) == input;
            allPassed = allPassed && exact;
            const double perByte = static_cast<double>(result.run.instructions) / static_cast<double>(input.size());
            std::printf("%-26s FXE%d %10zu %10zu %14llu %10.2f%s%s\n", name.c_str(), algorithm, input.size(),
                        program.size(), static_cast<unsigned long long>(result.run.instructions), perByte,
                        exact ? "" : "  (NOT UNPACKED EXACTLY)",
                        algorithm == 0 && perByte > target ? "  (ABOVE TARGET)" : "");
            totalInstructions += result.run.instructions;
            totalBytes += input.size();
        }
        const double corpusPerByte = static_cast<double>(totalInstructions) / static_cast<double>(totalBytes);
        stubPerByte[algorithm] = corpusPerByte;
        std::printf("%-26s FXE%d %10llu %10s %14llu %10.2f  (target %g)%s\n", "whole corpus", algorithm,
                    static_cast<unsigned long long>(totalBytes), "", static_cast<unsigned long long>(totalInstructions),
                    corpusPerByte, target, corpusPerByte > target ? "  (ABOVE TARGET)" : "");
        if (profile) printProfile(blocks, totalInstructions, totalBytes, "FXE" + std::to_string(algorithm) + " stub");
    }

    std::printf("\ndevice library (unpress from ARM code, separate output buffer)\n");
    std::printf("%-26s %-5s %10s %10s %14s %10s %10s\n", "program", "lib", "input", "crunched", "instructions",
                "per byte", "stub");
    DeviceMachine device(deviceCaller("arm"));
    for (int algorithm : algorithms) {
        uint64_t totalInstructions = 0;
        uint64_t totalBytes = 0;
        std::map<uint32_t, uint64_t> blocks;
        for (const std::string& name : corpusOf(algorithm)) {
            const Bytes input = dataFile(name);
            DeviceCall call;
            call.crunched = crunchedData(algorithm, name);
            call.capacity = static_cast<uint32_t>(input.size());
            call.workBytes = 46144;
            const DeviceResult result = device.call(call, 400000000, profile ? &blocks : nullptr);
            const bool exact = result.failure.empty() && result.returned == static_cast<int32_t>(input.size()) &&
                               std::equal(input.begin(), input.end(), result.after.begin());
            allPassed = allPassed && exact;
            std::printf("%-26s FXE%d %10zu %10zu %14llu %10.2f%s\n", name.c_str(), algorithm, input.size(),
                        call.crunched.size(), static_cast<unsigned long long>(result.instructions),
                        static_cast<double>(result.instructions) / static_cast<double>(input.size()),
                        exact ? "" : "  (NOT UNPACKED EXACTLY)");
            totalInstructions += result.instructions;
            totalBytes += input.size();
        }
        const double perByte = static_cast<double>(totalInstructions) / static_cast<double>(totalBytes);
        const double ratio = perByte / stubPerByte[algorithm];
        std::printf("%-26s FXE%d %10llu %10s %14llu %10.2f %10.2f  (%+.1f %% against the stub, target +10 %%)%s\n",
                    "whole corpus", algorithm, static_cast<unsigned long long>(totalBytes), "",
                    static_cast<unsigned long long>(totalInstructions), perByte, stubPerByte[algorithm],
                    100 * (ratio - 1), ratio > 1.10 ? "  (ABOVE TARGET)" : "");
        if (profile) printProfile(blocks, totalInstructions, totalBytes, "library FXE" + std::to_string(algorithm));
    }
    const std::map<std::string, int> sizes = librarySizes();
    const int stubLengths[4] = {static_cast<int>(fxe0StubLength), 0, static_cast<int>(fxe2StubLength),
                                static_cast<int>(fxe3StubLength)};
    const int workBytes[4] = {0, 0, 3024, 46144};
    for (int algorithm : {0, 2, 3}) {
        const auto found = sizes.find("unpress_fxe" + std::to_string(algorithm));
        const int size = found == sizes.end() ? -1 : found->second;
        std::printf("library FXE%d: %d code bytes (stub %d, target %d), working memory %d bytes%s\n", algorithm, size,
                    stubLengths[algorithm], stubLengths[algorithm] + 256, workBytes[algorithm],
                    size > stubLengths[algorithm] + 256 ? "  (ABOVE TARGET)" : "");
    }
    if (sizes.count("unpress") != 0) std::printf("library dispatcher unpress: %d code bytes\n", sizes.at("unpress"));
    std::printf("stub lengths: FXE0 %d bytes (target 1024), FXE2 %d bytes (target 744), FXE3 %d bytes (target 1792)\n",
                static_cast<int>(fxe0StubLength), static_cast<int>(fxe2StubLength), static_cast<int>(fxe3StubLength));
    return allPassed ? 0 : 1;
}
