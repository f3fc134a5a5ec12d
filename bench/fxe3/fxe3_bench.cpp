// Usage:
//   fxe3_bench crunch infile outfile [filter lc lp pb [arrivals matchArrivals threaded depth]]
//       FXE3 crunched data of infile ("FXP3", length, stream, padding), with
//       the engine's own choice or the given filter and settings (and parse
//       options)
//   fxe3_bench check infile crunchedfile
//       decodes crunchedfile with the host decoder and compares with infile
//   fxe3_bench choose infile
//       prints the filters and settings the engine ranks best, with their
//       estimated sizes
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "decoders/fxe3_decoder.h"
#include "driver/whole_input_writer.h"
#include "engines/fxe3/fxe3_encoder.h"
#include "engines/fxe3/fxe3_internal.h"

namespace {

// Reads the whole file as raw bytes; a missing or unreadable file throws, which main turns into
// exit status 1.
std::vector<uint8_t> readAll(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(std::string("cannot open ") + path);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void writeAll(const char* path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream failed, so this single check after the write covers both
    // opening and writing.
    if (!out) throw std::runtime_error(std::string("cannot write ") + path);
}

int usage() {
    std::fprintf(stderr,
                 "usage: fxe3_bench crunch in out [filter lc lp pb [arrivals matchArrivals threaded depth]]"
                 " | check in crunched | choose in\n");
    // Status 2 marks bad arguments, apart from 1, which means a mismatch or a thrown error.
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        if (argc < 3) return usage();
        const std::string mode = argv[1];
        // The input is read before the mode is checked, so a wrong mode with an unreadable input
        // reports the read error.
        const std::vector<uint8_t> input = readAll(argv[2]);
        const uint32_t length = static_cast<uint32_t>(input.size());
        // Four arguments take the engine's own choice, eight fix the filter and the three
        // settings, and twelve add the four parse options over the defaults for this length; any
        // other count falls to usage.
        if (mode == "crunch" && (argc == 4 || argc == 8 || argc == 12)) {
            // The clock covers only the encoding, not the framing or the file write.
            const auto start = std::chrono::steady_clock::now();
            std::vector<uint8_t> stream;
            if (argc >= 8) {
                fxe3::Settings s;
                s.filter = static_cast<uint8_t>(std::atoi(argv[4]));
                s.lc = static_cast<uint8_t>(std::atoi(argv[5]));
                s.lp = static_cast<uint8_t>(std::atoi(argv[6]));
                s.pb = static_cast<uint8_t>(std::atoi(argv[7]));
                fxe3::ParseOptions options = fxe3::defaultParseOptions(length);
                if (argc == 12) {
                    options.arrivals = static_cast<uint32_t>(std::atoi(argv[8]));
                    options.matchArrivals = static_cast<uint32_t>(std::atoi(argv[9]));
                    // Any nonzero number turns the threaded finder on.
                    options.threadedFinder = std::atoi(argv[10]) != 0;
                    options.depth = static_cast<uint32_t>(std::atoi(argv[11]));
                }
                stream = fxe3::encodeWithOptions(input.data(), length, s, options);
            } else {
                stream = encodeFxe3(input.data(), length);
            }
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const std::vector<uint8_t> crunched = frameFxe3(stream, length);
            writeAll(argv[3], crunched);
            // The printed settings are read back from the stream's first two bytes: byte 0 is the
            // filter, and byte 1 packs lc in bits 0-2, lp in bits 3-4 and pb in bits 5-6, so 0x43
            // prints lc 3, lp 0, pb 2.
            std::printf("%zu bytes, filter %u lc %u lp %u pb %u, %.3f s\n", crunched.size(), stream[0], stream[1] & 7,
                        (stream[1] >> 3) & 3, (stream[1] >> 5) & 3, seconds);
            return 0;
        }
        if (mode == "check" && argc == 4) {
            // The whole crunched file, frame included, goes to the host decoder; any difference in
            // length or content prints MISMATCH.
            const std::vector<uint8_t> decoded = decodeFxe3(readAll(argv[3]));
            if (decoded != input) {
                std::printf("MISMATCH\n");
                return 1;
            }
            std::printf("ok\n");
            return 0;
        }
        if (mode == "choose" && argc == 3) {
            const std::vector<fxe3::Estimate> ranked = fxe3::rankCandidates(input.data(), length);
            // At most the first 40 candidates are printed, in the order rankCandidates returns
            // them.
            for (size_t i = 0; i < ranked.size() && i < 40; ++i) {
                const fxe3::Settings& s = ranked[i].settings;
                std::printf("filter %u lc %u lp %u pb %u  estimate %llu bytes\n", s.filter, s.lc, s.lp, s.pb,
                            static_cast<unsigned long long>(ranked[i].cost / 512));
            }
            return 0;
        }
        return usage();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fxe3_bench: %s\n", e.what());
        return 1;
    }
}
