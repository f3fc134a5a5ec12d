/*
 * Reads and tests a crunched file held in memory. readCrunchedFacts recognises the layout and
 * takes the sizes, the FXE text fields and the stub's parameter words without decoding anything.
 * testCrunchedFile runs it first, then checks the 4-byte alignment, the size limit, the FXE
 * header, the stub bytes and the parameter words, then decodes the data, and last compares the run
 * address with the unpacked program's own GXB header. Every check returns an empty string when it
 * passes or a message, and the first message ends the test.
 */
#include "driver/crunched_file_check.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "container/fxe_template.h"
#include "container/size_limit.h"
#include "container/stub_catalogue.h"
#include "decoders/crunched_data_decoder.h"
#include "driver/command_line.h"
#include "driver/gxb_header.h"
#include "streams/little_endian.h"

namespace {

// The caller must keep offset + 4 within `bytes`.
uint32_t wordAt(const std::vector<uint8_t>& bytes, size_t offset) { return readLittleEndian32(bytes.data() + offset); }

std::string textField(const std::vector<uint8_t>& file, size_t offset) {
    std::string text;
    // The text ends at the first zero byte or after fxeTextFieldSize bytes, so a field filled to
    // its end without a zero yields all of its bytes.
    for (size_t i = 0; i < static_cast<size_t>(fxeTextFieldSize) && file[offset + i] != 0; ++i) {
        text += static_cast<char>(file[offset + i]);
    }
    return text;
}

std::string checkFxeHeader(const std::vector<uint8_t>& file) {
    // Both program size words must equal the number of bytes behind the FXE header.
    const uint32_t programSize = static_cast<uint32_t>(file.size() - fxeHeaderSize);
    if (wordAt(file, fxeInfoSizeOffset) != fxeInfoSize) return "FXE header: wrong info size";
    // The signature must match the template's bytes at the same offset.
    if (std::memcmp(file.data() + fxeSignatureOffset, fxeTemplate.data() + fxeSignatureOffset, fxeSignatureSize) != 0) {
        return "FXE header: wrong signature";
    }
    if (wordAt(file, fxeProgramSizeOffset) != programSize || wordAt(file, fxeProgramSizeCopyOffset) != programSize) {
        return "FXE header: program size " + std::to_string(wordAt(file, fxeProgramSizeOffset)) + "/" +
               std::to_string(wordAt(file, fxeProgramSizeCopyOffset)) + " does not match the " +
               std::to_string(programSize) + " bytes behind the header";
    }
    if (wordAt(file, fxeFixedWordOffset) != fxeFixedWord || wordAt(file, fxeEndWordOffset) != fxeEndWord) {
        return "FXE header: wrong fixed words";
    }
    return "";
}

std::string checkStubImage(const std::vector<uint8_t>& file, const CrunchedFileFacts& facts) {
    const std::optional<StubImage> image = stubImageFor(facts.layout.algorithm, facts.layout.stubLength);
    if (!image) {
        return std::string("stub: not the ") + formatName(facts.layout.algorithm) + " stub of this version (" +
               std::to_string(facts.layout.stubLength) + " bytes)";
    }
    const uint8_t* stub = file.data() + facts.layout.headerSize;
    // The stub is compared word by word, skipping the words isParameterWord marks, since those
    // hold the per-run values that checkParameterWords tests.
    for (int32_t offset = 0; offset < image->length; offset += 4) {
        if (isParameterWord(offset)) continue;
        if (std::memcmp(stub + offset, image->bytes + offset, 4) != 0) {
            return "stub: byte at stub offset " + std::to_string(offset) + " differs from this version's " +
                   formatName(facts.layout.algorithm) + " stub";
        }
    }
    return "";
}

std::string checkParameterWords(const std::vector<uint8_t>& file, const CrunchedFileFacts& facts) {
    const size_t stub = facts.layout.headerSize;
    // For example B = 0x0C000400 and 0x100 bytes of crunched data give a data end of 0x0C000500,
    // and both end words must then hold 0x0C000508.
    const uint32_t dataEnd = facts.dataStart + static_cast<uint32_t>(facts.crunchedSize);
    if (wordAt(file, stub + dataEndWordOffset) != dataEnd) {
        return "stub: data end word " + hexAddress(wordAt(file, stub + dataEndWordOffset)) + " does not match the " +
               std::to_string(facts.crunchedSize) + " bytes of crunched data (expected " + hexAddress(dataEnd) + ")";
    }
    if (wordAt(file, stub + endWordOffset) != dataEnd + 8 || wordAt(file, stub + endWordCopyOffset) != dataEnd + 8) {
        return "stub: end words do not match the crunched data";
    }
    // The two clock words must both be 0 or both be the fast values; a mixed pair fails.
    const bool normalClock = facts.clockFrequency == 0 && facts.clockSetting == 0;
    const bool fastClock = facts.clockFrequency == fastClockFrequency && facts.clockSetting == fastClockSetting;
    if (!normalClock && !fastClock) return "stub: clock words are neither unset nor 132 MHz";
    if (facts.runAddress < facts.dataStart)
        return "stub: run address " + hexAddress(facts.runAddress) + " below the data start";
    return "";
}

// The run address must be what the cruncher derives from the program's own
// header: its data start when code and data have a gap, else B.
std::string checkRunAddress(const std::vector<uint8_t>& program, const CrunchedFileFacts& facts) {
    // Decoding the header needs gxbHeaderSize bytes, which are copied into a local array for
    // decodeGxbHeader.
    if (program.size() < static_cast<size_t>(gxbHeaderSize)) return "unpacked program shorter than a GXB header";
    uint8_t bytes[gxbHeaderSize];
    std::memcpy(bytes, program.data(), gxbHeaderSize);
    const GxbHeader header = decodeGxbHeader(bytes);
    const bool gap = header.dataStart > header.codeEnd && header.dataStart > 0;
    const uint32_t expected = gap ? static_cast<uint32_t>(header.dataStart) : facts.dataStart;
    if (facts.runAddress != expected) {
        return "stub: run address " + hexAddress(facts.runAddress) + " does not match the program's header (expected " +
               hexAddress(expected) + ")";
    }
    return "";
}

}  // namespace

std::string hexAddress(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

std::string readCrunchedFacts(const std::vector<uint8_t>& file, CrunchedFileFacts& facts) {
    const std::optional<CrunchedLayout> layout = recogniseCrunched(file.data(), file.size());
    if (!layout) {
        // A file with the FXE magic that is not recognised is reported as cut short when it is
        // smaller than the FXE header, else as foreign.
        if (hasFxeMagic(file.data(), file.size())) {
            return file.size() < static_cast<size_t>(fxeHeaderSize) ? "FXE file cut short inside its header"
                                                                    : "an FXE file that pressling did not write";
        }
        return "not a file that pressling wrote";
    }
    // The facts are reset so that nothing from an earlier file remains; a bare file keeps 0 in
    // every stub field.
    facts = CrunchedFileFacts{};
    facts.layout = *layout;
    facts.fileSize = file.size();
    facts.crunchedSize = file.size() - layout->dataOffset;
    // The unpacked size is the little-endian word after the 4-byte magic of the crunched data's
    // prefix.
    facts.unpackedSize = wordAt(file, layout->dataOffset + 4);
    if (layout->kind == CrunchedKind::fxe) {
        facts.title = textField(file, fxeTitleOffset);
        facts.author = textField(file, fxeAuthorOffset);
    }
    if (layout->kind != CrunchedKind::bare) {
        const size_t stub = layout->headerSize;
        // The crunched data follows the stub, so B is the stub's load address plus its length.
        facts.dataStart = stubLoadAddress + static_cast<uint32_t>(layout->stubLength);
        facts.runAddress = wordAt(file, stub + runAddressOffset);
        facts.clockFrequency = wordAt(file, stub + clockFrequencyOffset);
        facts.clockSetting = wordAt(file, stub + clockSettingOffset);
        facts.oversized = unpackedBlockOversized(layout->algorithm, facts.dataStart, facts.unpackedSize);
    }
    return "";
}

std::string testCrunchedFile(const std::vector<uint8_t>& file, CrunchedFileFacts& facts,
                             std::vector<uint8_t>& program) {
    std::string fault = readCrunchedFacts(file, facts);
    if (!fault.empty()) return fault;
    // The writer pads the data to a multiple of 4, so any other size means bytes were cut or
    // added.
    if (facts.crunchedSize % 4 != 0) return "crunched data is not a multiple of 4 bytes (file cut or padded)";
    // The stated length is refused before anything is decoded.
    if (facts.unpackedSize > largestProgramSize) {
        return "crunched data: states " + std::to_string(facts.unpackedSize) +
               " unpacked bytes, more than the largest program pressling handles (" +
               std::to_string(largestProgramSize) + " bytes)";
    }
    // Each check's message is kept in `fault` by the assignment inside the condition and returned
    // as it stands.
    if (facts.layout.kind == CrunchedKind::fxe && !(fault = checkFxeHeader(file)).empty()) return fault;
    if (facts.layout.kind != CrunchedKind::bare) {
        if (!(fault = checkStubImage(file, facts)).empty()) return fault;
        if (!(fault = checkParameterWords(file, facts)).empty()) return fault;
    }
    try {
        // Only the bytes from the crunched data's offset to the end of the file are decoded; a
        // decoding failure arrives as an exception whose text is returned with a prefix.
        const std::vector<uint8_t> data(file.begin() + static_cast<long>(facts.layout.dataOffset), file.end());
        program = decodeCrunchedData(data);
    } catch (const std::exception& error) {
        return std::string("crunched data: ") + error.what();
    }
    if (program.size() != facts.unpackedSize) return "crunched data: unpacked length differs from the length word";
    // The run address check needs the unpacked program's header, so it can only come after
    // decoding.
    if (facts.layout.kind != CrunchedKind::bare && !(fault = checkRunAddress(program, facts)).empty()) return fault;
    return "";
}
