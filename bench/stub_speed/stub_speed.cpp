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
// the stub's disassembly), the busiest first.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "container/stub_images.h"
#include "engines/fxe3/fxe3_encoder.h"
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

}  // namespace

int main(int argc, char** argv) {
    // Arguments, when given, pick the algorithms (0, 2, 3); all three by default.
    std::vector<int> algorithms;
    bool profile = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-p") == 0) {
            profile = true;
        } else {
            algorithms.push_back(std::atoi(argv[i]));
        }
    }
    if (algorithms.empty()) algorithms = {0, 2, 3};
    const std::vector<std::string> programs{"newlib-libcm-arm.gxb", "newlib-libc-thumb.gxb", "newlib-cxx-arm.gxb",
                                            "newlib-libm-arm-gap.gxb"};
    bool allPassed = true;
    std::printf("%-26s %-5s %10s %10s %14s %10s\n", "program", "stub", "input", "crunched", "instructions", "per byte");
    for (int algorithm : algorithms) {
        std::vector<std::string> corpus = programs;
        if (algorithm == 3) corpus.insert(corpus.end(), {"assets-game-arm.gxb", "tables-arm.gxb"});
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
        std::printf("%-26s FXE%d %10llu %10s %14llu %10.2f  (target %g)%s\n", "whole corpus", algorithm,
                    static_cast<unsigned long long>(totalBytes), "", static_cast<unsigned long long>(totalInstructions),
                    corpusPerByte, target, corpusPerByte > target ? "  (ABOVE TARGET)" : "");
        if (profile) {
            std::vector<std::pair<uint64_t, uint32_t>> busiest;
            for (const auto& [address, count] : blocks) busiest.emplace_back(count, address);
            std::sort(busiest.rbegin(), busiest.rend());
            std::printf("  FXE%d blocks, busiest first: stub offset, instructions per output byte, share\n", algorithm);
            for (const auto& [count, address] : busiest) {
                const double share = static_cast<double>(count) / static_cast<double>(totalInstructions);
                if (share < 0.001) break;
                std::printf("  0x%04x %8.3f %6.1f%%\n", address - ArmMachine::ramBase,
                            static_cast<double>(count) / static_cast<double>(totalBytes), 100 * share);
            }
        }
    }
    std::printf("stub lengths: FXE0 %d bytes (target 1024), FXE2 %d bytes (target 744), FXE3 %d bytes (target 1792)\n",
                static_cast<int>(fxe0StubLength), static_cast<int>(fxe2StubLength), static_cast<int>(fxe3StubLength));
    return allPassed ? 0 : 1;
}
