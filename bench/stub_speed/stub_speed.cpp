// Prints, for each algorithm and each program of the sample corpus, the ARM
// instructions that the decruncher stub executes per unpacked byte (moving
// the crunched data, decoding and starting the program included), counted on
// the emulated handheld. Targets, for every program: FXE0 at most 8, FXE2 at
// most 20. Ends with the two stub lengths.
#include <cstdio>
#include <string>
#include <vector>

#include "container/stub_images.h"
#include "stub_run.h"
#include "support/run_program.h"
#include "support/test_files.h"

int main() {
    const std::vector<std::string> programs{"newlib-libcm-arm.gxb", "newlib-libc-thumb.gxb", "newlib-cxx-arm.gxb",
                                            "newlib-libm-arm-gap.gxb"};
    bool allPassed = true;
    std::printf("%-26s %-5s %10s %10s %14s %10s\n", "program", "stub", "input", "crunched", "instructions",
                "per byte");
    for (int algorithm : {0, 2}) {
        uint64_t totalInstructions = 0;
        uint64_t totalBytes = 0;
        for (const std::string& name : programs) {
            ScratchDir dir;
            const Bytes input = dataFile(name);
            const ProgramRun run =
                runPressling({"-g", "-A", std::to_string(algorithm), dataPath(name), dir.file("out.gxb")});
            const Bytes program = readFile(dir.file("out.gxb"));
            const UnpackedProgram result = runStubProgram(program, static_cast<uint32_t>(input.size()));
            const bool exact = run.status == 0 && result.run.started &&
                               Bytes(result.block.begin() + 4, result.block.end()) == input;
            allPassed = allPassed && exact;
            const double perByte = static_cast<double>(result.run.instructions) / static_cast<double>(input.size());
            const double target = algorithm == 0 ? 8 : 20;
            std::printf("%-26s FXE%d %10zu %10zu %14llu %10.2f%s%s\n", name.c_str(), algorithm, input.size(),
                        program.size(), static_cast<unsigned long long>(result.run.instructions), perByte,
                        exact ? "" : "  (NOT UNPACKED EXACTLY)", perByte > target ? "  (ABOVE TARGET)" : "");
            totalInstructions += result.run.instructions;
            totalBytes += input.size();
        }
        std::printf("%-26s FXE%d %10llu %10s %14llu %10.2f  (target %d)\n", "whole corpus", algorithm,
                    static_cast<unsigned long long>(totalBytes), "",
                    static_cast<unsigned long long>(totalInstructions),
                    static_cast<double>(totalInstructions) / static_cast<double>(totalBytes), algorithm == 0 ? 8 : 20);
    }
    std::printf("stub lengths: FXE0 %d bytes, FXE2 %d bytes\n", static_cast<int>(fxe0StubLength),
                static_cast<int>(fxe2StubLength));
    return allPassed ? 0 : 1;
}
