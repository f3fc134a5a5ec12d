// Prints the ARM instructions per unpacked byte of the decruncher stubs and
// of the device library, counted on the emulated handheld, FXE0, FXE2 and
// FXE3 side by side: first the stubs (moving the crunched data, decoding and
// starting the program included) on every sample program, then the device
// library (libunpress.a, unpress called from the ARM test caller on
// pressling -d output, separate output buffer) on the same programs and on
// the sample game's pictures, tiles and sounds cut out as bare data (byte
// ranges from tests/data/assets-game-src/SOURCES.md). Arguments pick
// algorithms (0, 2, 3; all by default).
//
// Targets: FXE0 at most 8 per program (aim 7); FXE2 at most 12 (aim 10)
// over the corpus; FXE3 at most 95 (aim 80) for every program and every
// kind of data, at most 65 (aim 55) over its corpus, which also holds the
// data-heavy game and the program of tables, whose block transforms its
// stub undoes. The library at most 10 % above the stub over the corpus, its
// code at most 256 bytes above the stub (unpress_fxe3's member also holds
// unpress_fxe3_bounded, the decoder assembled a second time, whose
// figures, lib3b, may be at most 10 % above unpress_fxe3's). Stub lengths: FXE0 at most 1024
// bytes (aim 600), FXE2 at most 744, FXE3 at most 2048. FXE0 and FXE2 stub
// output comes from pressling -g; FXE3 stub output is built in-process from
// the engine's stream and the stub, framed as pressling frames it.
//
// With -p it also prints, per algorithm, where the instructions go: the
// count of every basic block over the corpus, by its offset from
// 0x0C000000, the busiest first (for the stub, match them with its
// disassembly; for the library, with that of the test caller,
// build/.../tests/device/images/caller_arm.elf).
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

constexpr double fxe3Target = 95;
constexpr double fxe3CorpusTarget = 65;
constexpr double fxe0Target = 8;
constexpr double fxe2CorpusTarget = 12;
constexpr uint32_t fxe3WorkBytes = 46144;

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

// pressling -d -A algorithm of `input`; empty when pressling failed.
Bytes crunchedData(int algorithm, const Bytes& input) {
    ScratchDir dir;
    writeFile(dir.file("in"), input);
    const ProgramRun run = runPressling({"-d", "-A", std::to_string(algorithm), dir.file("in"), dir.file("out")});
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

// An input of the figures: a sample program, or a piece of the game cut
// out as bare data (library only).
struct Sample {
    std::string name;
    Bytes bytes;
    bool program;
    bool fxe3Only;  // in FXE3's corpus only (its block transforms)
};

// A byte range of the sample game, as SOURCES.md lists its layout.
Sample gamePiece(const Bytes& game, const std::string& name, uint32_t from, uint32_t to) {
    return {name, Bytes(game.begin() + from, game.begin() + to), false, false};
}

std::vector<Sample> samples() {
    std::vector<Sample> all;
    for (const char* name :
         {"newlib-libcm-arm.gxb", "newlib-libc-thumb.gxb", "newlib-cxx-arm.gxb", "newlib-libm-arm-gap.gxb"})
        all.push_back({name, dataFile(name), true, false});
    const Bytes game = dataFile("assets-game-arm.gxb");
    all.push_back({"assets-game-arm.gxb", game, true, true});
    all.push_back({"tables-arm.gxb", dataFile("tables-arm.gxb"), true, true});
    all.push_back(gamePiece(game, "game: 5 RGB555 screens", 0x012DE8, 0x0CE5E8));
    all.push_back(gamePiece(game, "game: RGB555 photograph", 0x012DE8 + 153600, 0x012DE8 + 2 * 153600));
    all.push_back(gamePiece(game, "game: 8-bit picture, tiles", 0x0CE5E8, 0x101428));
    all.push_back(gamePiece(game, "game: map, sprites", 0x101428, 0x10AA28));
    all.push_back(gamePiece(game, "game: 8-bit sounds", 0x10BE48, 0x11E00C));
    all.push_back(gamePiece(game, "game: code", 0x1C, 0x012DE8));
    return all;
}

// Instructions and output bytes of one figure.
struct Count {
    uint64_t instructions = 0;
    uint64_t bytes = 0;
    bool ran = false;
    double perByte() const { return bytes == 0 ? 0 : static_cast<double>(instructions) / static_cast<double>(bytes); }
};

Count runStub(int algorithm, const Sample& sample, std::map<uint32_t, uint64_t>* blocks, bool& allPassed) {
    const Bytes program = crunchedProgram(algorithm, sample.name, sample.bytes);
    StubRunOptions options;
    options.blockProfile = blocks;
    UnpackedProgram result;
    if (!program.empty()) result = runStubProgram(program, static_cast<uint32_t>(sample.bytes.size()), options);
    const bool exact = result.run.started && Bytes(result.block.begin() + 4, result.block.end()) == sample.bytes;
    if (!exact) std::printf("  FXE%d stub did NOT unpack %s exactly\n", algorithm, sample.name.c_str());
    allPassed = allPassed && exact;
    return {result.run.instructions, sample.bytes.size(), true};
}

// The library on `crunched` (of `algorithm`; with `bounded`, through
// unpress_fxe3_bounded, given the size).
Count runLibrary(DeviceMachine& device, int algorithm, const Sample& sample, const Bytes& crunched,
                 std::map<uint32_t, uint64_t>* blocks, bool& allPassed, bool bounded = false) {
    DeviceCall call;
    call.crunched = crunched;
    if (bounded) {
        call.entry = 3;
        call.bounded = true;
        call.crunchedSize = static_cast<uint32_t>(crunched.size());
    }
    call.capacity = static_cast<uint32_t>(sample.bytes.size());
    call.workBytes = fxe3WorkBytes;
    const DeviceResult result = device.call(call, 400000000, blocks);
    const bool exact = result.failure.empty() && result.returned == static_cast<int32_t>(sample.bytes.size()) &&
                       std::equal(sample.bytes.begin(), sample.bytes.end(), result.after.begin());
    if (!exact)
        std::printf("  FXE%d library%s did NOT unpack %s exactly\n", algorithm, bounded ? " (bounded)" : "",
                    sample.name.c_str());
    allPassed = allPassed && exact;
    return {result.instructions, sample.bytes.size(), true};
}

std::string figure(const Count& count) {
    if (!count.ran) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", count.perByte());
    return text;
}

void add(Count& total, const Count& count) {
    total.instructions += count.instructions;
    total.bytes += count.bytes;
    total.ran = total.ran || count.ran;
}

}  // namespace

int main(int argc, char** argv) {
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
    const auto picked = [&](int algorithm) {
        return std::find(algorithms.begin(), algorithms.end(), algorithm) != algorithms.end();
    };
    bool allPassed = true;
    const std::vector<Sample> all = samples();
    std::map<int, std::map<uint32_t, uint64_t>> stubBlocks;
    std::map<int, std::map<uint32_t, uint64_t>> libraryBlocks;
    // [algorithm][sample], and the corpus totals (FXE0 and FXE2 without the game and the tables).
    std::map<int, std::vector<Count>> stub;
    std::map<int, std::vector<Count>> library;
    std::map<int, Count> stubCorpus;
    std::map<int, Count> libraryCorpus;
    // unpress_fxe3_bounded, beside them.
    std::vector<Count> boundedLibrary(all.size());
    Count boundedCorpus;
    DeviceMachine device(deviceCaller("arm"));
    for (int algorithm : {0, 2, 3}) {
        stub[algorithm].resize(all.size());
        library[algorithm].resize(all.size());
        if (!picked(algorithm)) continue;
        for (size_t i = 0; i < all.size(); ++i) {
            const Sample& sample = all[i];
            const bool inCorpus = sample.program && (algorithm == 3 || !sample.fxe3Only);
            if (sample.program) {
                stub[algorithm][i] =
                    runStub(algorithm, sample, profile && inCorpus ? &stubBlocks[algorithm] : nullptr, allPassed);
                if (inCorpus) add(stubCorpus[algorithm], stub[algorithm][i]);
            }
            const Bytes crunched = crunchedData(algorithm, sample.bytes);
            library[algorithm][i] = runLibrary(device, algorithm, sample, crunched,
                                               profile && inCorpus ? &libraryBlocks[algorithm] : nullptr, allPassed);
            if (inCorpus) add(libraryCorpus[algorithm], library[algorithm][i]);
            if (algorithm == 3) {
                boundedLibrary[i] = runLibrary(device, algorithm, sample, crunched, nullptr, allPassed, true);
                if (inCorpus) add(boundedCorpus, boundedLibrary[i]);
            }
        }
    }

    std::printf("ARM instructions per output byte, FXE3 target %g (aim 80) for each, corpus %g (aim 55)\n", fxe3Target,
                fxe3CorpusTarget);
    std::printf("%-28s %8s | %7s %7s %7s | %7s %7s %7s %8s | %7s\n", "program or data", "bytes", "stub0", "stub2",
                "stub3", "lib0", "lib2", "lib3", "lib3/st3", "lib3b");
    for (size_t i = 0; i < all.size(); ++i) {
        const double fxe3 = std::max(stub[3][i].perByte(), library[3][i].perByte());
        const bool fxe0Over = stub[0][i].ran && stub[0][i].perByte() > fxe0Target;
        std::string ratio = "-";
        if (stub[3][i].ran && library[3][i].ran) {
            char text[32];
            std::snprintf(text, sizeof text, "%+.1f%%", 100 * (library[3][i].perByte() / stub[3][i].perByte() - 1));
            ratio = text;
        }
        std::printf("%-28s %8zu | %7s %7s %7s | %7s %7s %7s %8s | %7s%s%s\n", all[i].name.c_str(), all[i].bytes.size(),
                    figure(stub[0][i]).c_str(), figure(stub[2][i]).c_str(), figure(stub[3][i]).c_str(),
                    figure(library[0][i]).c_str(), figure(library[2][i]).c_str(), figure(library[3][i]).c_str(),
                    ratio.c_str(), figure(boundedLibrary[i]).c_str(), fxe3 > fxe3Target ? "  (FXE3 ABOVE TARGET)" : "",
                    fxe0Over ? "  (FXE0 ABOVE TARGET)" : "");
    }
    const double corpusRatio = stubCorpus[3].ran ? libraryCorpus[3].perByte() / stubCorpus[3].perByte() - 1 : 0;
    std::printf("%-28s %8s | %7s %7s %7s | %7s %7s %7s %+7.1f%%%s%s%s\n", "corpus", "", figure(stubCorpus[0]).c_str(),
                figure(stubCorpus[2]).c_str(), figure(stubCorpus[3]).c_str(), figure(libraryCorpus[0]).c_str(),
                figure(libraryCorpus[2]).c_str(), figure(libraryCorpus[3]).c_str(), 100 * corpusRatio,
                stubCorpus[3].perByte() > fxe3CorpusTarget ? "  (FXE3 ABOVE TARGET)" : "",
                stubCorpus[2].perByte() > fxe2CorpusTarget ? "  (FXE2 ABOVE TARGET)" : "",
                corpusRatio > 0.10 ? "  (LIBRARY ABOVE TARGET +10 %)" : "");
    std::printf("(corpus: the four newlib programs; for FXE3 also the game and the tables)\n");
    if (boundedCorpus.ran) {
        const double boundedRatio = boundedCorpus.perByte() / libraryCorpus[3].perByte() - 1;
        std::printf(
            "unpress_fxe3_bounded (lib3b) over the corpus: %.2f, %+.1f %% against unpress_fxe3 (target +10 %%)%s\n",
            boundedCorpus.perByte(), 100 * boundedRatio, boundedRatio > 0.10 ? "  (ABOVE TARGET)" : "");
    }
    if (profile) {
        for (int algorithm : algorithms) {
            printProfile(stubBlocks[algorithm], stubCorpus[algorithm].instructions, stubCorpus[algorithm].bytes,
                         "FXE" + std::to_string(algorithm) + " stub");
            printProfile(libraryBlocks[algorithm], libraryCorpus[algorithm].instructions,
                         libraryCorpus[algorithm].bytes, "library FXE" + std::to_string(algorithm));
        }
    }

    const std::map<std::string, int> sizes = librarySizes();
    const int stubLengths[4] = {static_cast<int>(fxe0StubLength), 0, static_cast<int>(fxe2StubLength),
                                static_cast<int>(fxe3StubLength)};
    const int workBytes[4] = {0, 0, 3024, static_cast<int>(fxe3WorkBytes)};
    for (int algorithm : {0, 2, 3}) {
        const auto found = sizes.find("unpress_fxe" + std::to_string(algorithm));
        const int size = found == sizes.end() ? -1 : found->second;
        // FXE3's member holds the decoder twice: unpress_fxe3 and unpress_fxe3_bounded.
        const int copies = algorithm == 3 ? 2 : 1;
        std::printf("library FXE%d: %d code bytes%s (stub %d, target %d), working memory %d bytes%s\n", algorithm, size,
                    copies == 2 ? " with the bounded decoder" : "", stubLengths[algorithm],
                    copies * (stubLengths[algorithm] + 256), workBytes[algorithm],
                    size > copies * (stubLengths[algorithm] + 256) ? "  (ABOVE TARGET)" : "");
    }
    if (sizes.count("unpress") != 0) std::printf("library dispatcher unpress: %d code bytes\n", sizes.at("unpress"));
    std::printf("stub lengths: FXE0 %d bytes (target 1024), FXE2 %d bytes (target 744), FXE3 %d bytes (target 2048)\n",
                static_cast<int>(fxe0StubLength), static_cast<int>(fxe2StubLength), static_cast<int>(fxe3StubLength));
    return allPassed ? 0 : 1;
}
