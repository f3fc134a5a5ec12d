#include "decoders/fxe3_decoder.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "streams/crc32.h"

// Written from docs/fxe3.md alone: it shares no code with the engine, so that
// the round-trip tests check the engine against the document.

namespace {

constexpr size_t checksumSize = 4;

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error("FXE3 decode: " + what); }

[[noreturn]] void failAt(const std::string& what, size_t pos) {
    fail(what + " (at output byte " + std::to_string(pos) + ")");
}

constexpr uint32_t topValue = 1u << 24;
// Probabilities of 11 bits in the first model (pressling 0.6.0), of 12 in
// the second; each starts at one half.
constexpr int32_t firstModelProbBits = 11;
constexpr int32_t secondModelProbBits = 12;
constexpr uint32_t secondModelFlag = 0x80;  // in byte 0
constexpr int32_t moveBits = 5;
constexpr size_t headerStart = 8;  // behind the magic and the length word
constexpr uint32_t transformsFlag = 0x10;
constexpr uint32_t rowWidthFlag = 0x20;
constexpr uint8_t pictureUp = 6;               // pixels: each channel less the pixel above's
constexpr uint8_t pictureAverage = 7;          // less the average of the pixels left and above
constexpr uint32_t blockBitsFlag = 0x40;       // a byte with the block size follows byte 1
constexpr uint32_t defaultBlockBits = 16;      // without it, blocks of 64 KB
constexpr uint32_t minBlockBits = 13;          // the smallest blocks: 8 KB
constexpr uint32_t maxTransformed = 8u << 20;  // a program with transforms is at most 8 MB

// The stream header's flags and what they announce, as the stream states
// them: filter, block size, the table and the row width.
struct TransformHeader {
    uint32_t filter = 0;
    uint32_t blockBits = defaultBlockBits;
    size_t tableAt = 0;  // where the table starts, if the flag says so
    size_t blocks = 0;   // its entries
};

// Whether a block transform code predicts pixels (and needs the row width).
bool isPictureCode(uint8_t code) { return code == pictureUp || code == pictureAverage; }

// Reads byte 0 and the block size byte, if any; the table's place and
// length follow from them. A fault found is left in `fault`.
void readTransformHeader(const uint8_t* crunched, size_t size, uint32_t length, TransformHeader& header,
                         std::string& fault) {
    header.filter = crunched[headerStart] & ~(transformsFlag | rowWidthFlag | blockBitsFlag | secondModelFlag);
    size_t at = headerStart + 2;
    if ((crunched[headerStart] & blockBitsFlag) != 0) {
        if ((crunched[headerStart] & transformsFlag) == 0) {
            fault = "block size without block transforms";
            return;
        }
        if (size < at + 1) {
            fault = "data ends in the block size";
            return;
        }
        header.blockBits = crunched[at++];
        if (header.blockBits < minBlockBits || header.blockBits > defaultBlockBits) {
            fault = "block size of 2 to the " + std::to_string(header.blockBits) + " bytes";
            return;
        }
    }
    header.tableAt = at;
    if ((crunched[headerStart] & transformsFlag) != 0) {
        header.blocks = (size_t{length} + (size_t{1} << header.blockBits) - 1) >> header.blockBits;
        if (length == 0 || length > maxTransformed)
            fault = "block transforms for a length of " + std::to_string(length);
    }
}

class RangeDecoder {
public:
    RangeDecoder(const std::vector<uint8_t>& data, size_t start, int32_t probBits)
        : data(data), in(start), probBits(probBits) {
        for (int i = 0; i < 4; ++i) code = (code << 8) | next();
        if (code >= range) fail("first code word is not below the initial range");
    }

    uint32_t bit(uint16_t& p) {
        const uint32_t bound = (range >> probBits) * p;
        uint32_t result;
        if (code < bound) {
            range = bound;
            p = static_cast<uint16_t>(p + (((1u << probBits) - p) >> moveBits));
            result = 0;
        } else {
            code -= bound;
            range -= bound;
            p = static_cast<uint16_t>(p - (p >> moveBits));
            result = 1;
        }
        normalise();
        return result;
    }

    int32_t probabilityBits() const { return probBits; }

    uint32_t direct(int32_t count) {
        uint32_t result = 0;
        for (int32_t i = 0; i < count; ++i) {
            range >>= 1;
            uint32_t b = 0;
            if (code >= range) {
                code -= range;
                b = 1;
            }
            result = (result << 1) | b;
            normalise();
        }
        return result;
    }

    uint32_t tree(uint16_t* probs, int32_t k) {
        uint32_t m = 1;
        for (int32_t i = 0; i < k; ++i) m = 2 * m + bit(probs[m]);
        return m - (1u << k);
    }

    uint32_t reverseTree(uint16_t* probs, int32_t k) {
        uint32_t m = 1;
        uint32_t result = 0;
        for (int32_t i = 0; i < k; ++i) {
            const uint32_t b = bit(probs[m]);
            m = 2 * m + b;
            result |= b << i;
        }
        return result;
    }

    uint32_t finalCode() const { return code; }
    size_t position() const { return in; }

private:
    uint32_t next() {
        if (in >= data.size()) fail("range-coded data ends early");
        return data[in++];
    }

    void normalise() {
        while (range < topValue) {
            range <<= 8;
            code = (code << 8) | next();
        }
    }

    const std::vector<uint8_t>& data;
    size_t in;
    int32_t probBits;
    uint32_t range = 0xFFFFFFFF;
    uint32_t code = 0;
};

struct LengthProbs {
    uint16_t choice;
    uint16_t choice2;
    uint16_t low[16][8];
    uint16_t mid[16][8];
    uint16_t high[256];
};

uint32_t decodeLength(RangeDecoder& rc, LengthProbs& probs, uint32_t posState) {
    if (rc.bit(probs.choice) == 0) return 2 + rc.tree(probs.low[posState], 3);
    if (rc.bit(probs.choice2) == 0) return 10 + rc.tree(probs.mid[posState], 3);
    return 18 + rc.tree(probs.high, 8);
}

struct Model {
    uint16_t isMatch[12][16];
    uint16_t isRep[12];
    uint16_t isRep0[12];
    uint16_t isRep0Long[12][16];
    uint16_t isRep1[12];
    uint16_t isRep2[12];
    uint16_t distSlot[4][64];
    uint16_t distSpecial[115];
    uint16_t align[16];
    LengthProbs matchLen;
    LengthProbs repLen;
};

template <typename T>
void fillProbs(T& object, uint16_t init) {
    uint16_t* first = reinterpret_cast<uint16_t*>(&object);
    std::fill(first, first + sizeof(T) / sizeof(uint16_t), init);
}

// Literal coders: the plain tree (probabilities 1 to 0xFF) and the trees by
// the bit of the byte at rep0 after a match (0x100 to 0x2FF); in the second
// model also those after a literal (0x300 to 0x4FF).
void decodeItems(RangeDecoder& rc, uint32_t length, uint32_t lc, uint32_t lp, uint32_t pb, bool secondModel,
                 std::vector<uint8_t>& out) {
    static_assert(sizeof(Model) == 2 * 1847, "the model holds 1847 probability variables");
    const uint16_t probInit = static_cast<uint16_t>(1u << (rc.probabilityBits() - 1));
    Model model;
    fillProbs(model, probInit);
    const size_t coderSize = secondModel ? 0x500 : 0x300;
    std::vector<uint16_t> literal(coderSize << (lc + lp), probInit);

    uint32_t state = 0;
    uint32_t rep0 = 0, rep1 = 0, rep2 = 0, rep3 = 0;
    const uint32_t pbMask = (1u << pb) - 1;
    const uint32_t lpMask = (1u << lp) - 1;

    while (out.size() < length) {
        const size_t pos = out.size();
        const uint32_t posState = static_cast<uint32_t>(pos) & pbMask;

        if (rc.bit(model.isMatch[state][posState]) == 0) {
            const uint32_t prev = pos == 0 ? 0 : out[pos - 1];
            const uint32_t ctx = ((static_cast<uint32_t>(pos) & lpMask) << lc) + (prev >> (8 - lc));
            uint16_t* probs = literal.data() + coderSize * ctx;
            uint32_t m = 1;
            if (state < 7 && !secondModel) {
                while (m < 0x100) m = 2 * m + rc.bit(probs[m]);
            } else {
                // The byte at rep0; in the second model also after a
                // literal, and 0 before the start (at position 0).
                uint32_t matchByte = 0;
                if (size_t{rep0} + 1 <= pos) {
                    matchByte = out[pos - rep0 - 1];
                } else if (!secondModel) {
                    failAt("matched literal reaches before the start of the output", pos);
                }
                const uint32_t trees = state < 7 ? 0x300 : 0x100;
                while (m < 0x100) {
                    const uint32_t matchBit = (matchByte >> 7) & 1;
                    matchByte <<= 1;
                    const uint32_t b = rc.bit(probs[trees + (matchBit << 8) + m]);
                    m = 2 * m + b;
                    if (b != matchBit) {
                        while (m < 0x100) m = 2 * m + rc.bit(probs[m]);
                        break;
                    }
                }
            }
            out.push_back(static_cast<uint8_t>(m - 0x100));
            state = state < 4 ? 0 : (state < 10 ? state - 3 : state - 6);
            continue;
        }

        uint32_t len;
        if (rc.bit(model.isRep[state]) == 0) {
            rep3 = rep2;
            rep2 = rep1;
            rep1 = rep0;
            len = decodeLength(rc, model.matchLen, posState);
            const uint32_t lenState = std::min<uint32_t>(len - 2, 3);
            const uint32_t slot = rc.tree(model.distSlot[lenState], 6);
            uint32_t dist;
            if (slot < 4) {
                dist = slot;
            } else {
                const int32_t bits = static_cast<int32_t>(slot >> 1) - 1;
                dist = (2 | (slot & 1)) << bits;
                if (slot < 14) {
                    dist += rc.reverseTree(model.distSpecial + dist - slot, bits);
                } else {
                    dist += rc.direct(bits - 4) << 4;
                    dist += rc.reverseTree(model.align, 4);
                }
            }
            if (dist == 0xFFFFFFFF) failAt("new distance 0xFFFFFFFF", pos);
            rep0 = dist;
            state = state < 7 ? 7 : 10;
        } else {
            if (rc.bit(model.isRep0[state]) == 0) {
                if (rc.bit(model.isRep0Long[state][posState]) == 0) {
                    if (size_t{rep0} + 1 > pos) failAt("short rep reaches before the start of the output", pos);
                    state = state < 7 ? 9 : 11;
                    out.push_back(out[pos - rep0 - 1]);
                    continue;
                }
            } else {
                uint32_t d;
                if (rc.bit(model.isRep1[state]) == 0) {
                    d = rep1;
                } else {
                    if (rc.bit(model.isRep2[state]) == 0) {
                        d = rep2;
                    } else {
                        d = rep3;
                        rep3 = rep2;
                    }
                    rep2 = rep1;
                }
                rep1 = rep0;
                rep0 = d;
            }
            len = decodeLength(rc, model.repLen, posState);
            state = state < 7 ? 8 : 11;
        }

        if (size_t{rep0} + 1 > pos) failAt("match distance reaches before the start of the output", pos);
        if (len > length - pos) failAt("match runs past the length word", pos);
        const size_t from = pos - rep0 - 1;
        for (size_t i = 0; i < len; ++i) out.push_back(out[from + i]);
    }
}

// The 16-bit pixel `back` bytes before offset i (which is at least back).
uint32_t pixelBefore(const std::vector<uint8_t>& data, size_t i, size_t back) {
    return data[i - back] | (uint32_t{data[i - back + 1]} << 8);
}

// Adds the prediction back to each whole pixel from `from` to `end`: each
// 5-bit channel modulo 32, bit 15 by exclusive or.
void undoPixels(std::vector<uint8_t>& data, size_t from, size_t end, uint8_t code, size_t width) {
    for (size_t i = from; i + 2 <= end; i += 2) {
        const uint32_t up = pixelBefore(data, i, 2 * width);
        const uint32_t left = pixelBefore(data, i, 2);
        const uint32_t prediction = code == pictureUp ? up : (up & left) + (((up ^ left) & 0x7BDE) >> 1);
        const uint32_t coded = pixelBefore(data, i, 0);
        uint32_t pixel = (coded ^ prediction) & 0x8000;
        for (uint32_t shift = 0; shift < 15; shift += 5)
            pixel |= (((coded >> shift) + (prediction >> shift)) & 31) << shift;
        data[i] = static_cast<uint8_t>(pixel);
        data[i + 1] = static_cast<uint8_t>(pixel >> 8);
    }
}

// Adds back the byte 1, 2 or 4 places before (0 before the start) in each
// block whose code says so, first block first, puts the bytes of each
// whole word (4) or halfword (5) back in order, and adds the predictions
// back to the pixels of codes 6 and 7 (rows of `width` 16-bit pixels).
void undoTransforms(std::vector<uint8_t>& data, const std::vector<uint8_t>& table, uint32_t blockBits, size_t width) {
    for (size_t b = 0; b < table.size(); ++b) {
        if (table[b] == 0) continue;
        const size_t end = std::min(data.size(), (b + 1) << blockBits);
        if (isPictureCode(table[b])) {
            undoPixels(data, b << blockBits, end, table[b], width);
            continue;
        }
        if (table[b] == 4 || table[b] == 5) {
            const size_t size = table[b] == 4 ? 4 : 2;
            for (size_t i = b << blockBits; i + size <= end; i += size)
                std::reverse(data.begin() + static_cast<std::ptrdiff_t>(i),
                             data.begin() + static_cast<std::ptrdiff_t>(i + size));
            continue;
        }
        const size_t distance = size_t{1} << (table[b] - 1);
        for (size_t i = std::max(b << blockBits, distance); i < end; ++i)
            data[i] = static_cast<uint8_t>(data[i] + data[i - distance]);
    }
}

void undoArm(std::vector<uint8_t>& data) {
    for (size_t i = 0; i + 4 <= data.size(); i += 4) {
        if (data[i + 3] != 0xEB) continue;
        uint32_t v = data[i] | (uint32_t{data[i + 1]} << 8) | (uint32_t{data[i + 2]} << 16);
        v = (v - static_cast<uint32_t>(i >> 2)) & 0xFFFFFF;
        data[i] = static_cast<uint8_t>(v);
        data[i + 1] = static_cast<uint8_t>(v >> 8);
        data[i + 2] = static_cast<uint8_t>(v >> 16);
    }
}

void undoThumb(std::vector<uint8_t>& data) {
    size_t i = 0;
    while (i + 4 <= data.size()) {
        if ((data[i + 1] & 0xF8) != 0xF0 || (data[i + 3] & 0xF8) != 0xF8) {
            i += 2;
            continue;
        }
        const uint32_t high = (data[i] | (uint32_t{data[i + 1]} << 8)) & 0x7FF;
        const uint32_t low = (data[i + 2] | (uint32_t{data[i + 3]} << 8)) & 0x7FF;
        const uint32_t v = (((high << 11) | low) - static_cast<uint32_t>(i >> 1)) & 0x3FFFFF;
        data[i] = static_cast<uint8_t>(v >> 11);
        data[i + 1] = static_cast<uint8_t>((data[i + 1] & 0xF8) | ((v >> 19) & 7));
        data[i + 2] = static_cast<uint8_t>(v);
        data[i + 3] = static_cast<uint8_t>((data[i + 3] & 0xF8) | ((v >> 8) & 7));
        i += 4;
    }
}

}  // namespace

std::vector<uint8_t> decodeFxe3(const std::vector<uint8_t>& crunched) {
    if (crunched.size() < headerStart + 2) fail("shorter than the magic, the length word and the stream header");
    if (crunched[0] != 'F' || crunched[1] != 'X' || crunched[2] != 'P' || crunched[3] != '3')
        fail("magic is not \"FXP3\"");
    const uint32_t length = uint32_t{crunched[4]} | (uint32_t{crunched[5]} << 8) | (uint32_t{crunched[6]} << 16) |
                            (uint32_t{crunched[7]} << 24);
    TransformHeader header;
    std::string fault;
    readTransformHeader(crunched.data(), crunched.size(), length, header, fault);
    const uint32_t filter = header.filter;
    const uint32_t properties = crunched[9];
    const uint32_t lc = properties & 7;
    const uint32_t lp = (properties >> 3) & 3;
    const uint32_t pb = (properties >> 5) & 3;
    if (filter > 2) fail("unknown filter " + std::to_string(filter));
    if ((properties & 0x80) != 0 || lc > 4 || lp > 2 || pb > 2 || lc + lp > 4)
        fail("bad stream header byte 1 (lc, lp, pb): " + std::to_string(properties));

    // A table of block transforms, one code per block (of 64 KB, or of the
    // size the stream states), when the flag says so; a table of zeros alone
    // is not how the encoder writes it.
    if (!fault.empty()) fail(fault);
    std::vector<uint8_t> table;
    size_t streamStart = header.tableAt;
    if ((crunched[8] & transformsFlag) != 0) {
        const size_t blocks = header.blocks;
        if (crunched.size() < streamStart + blocks) fail("data ends in the block transform table");
        table.assign(crunched.begin() + static_cast<std::ptrdiff_t>(streamStart),
                     crunched.begin() + static_cast<std::ptrdiff_t>(streamStart + blocks));
        if (std::any_of(table.begin(), table.end(), [](uint8_t code) { return code > pictureAverage; }))
            fail("unknown block transform");
        if (std::all_of(table.begin(), table.end(), [](uint8_t code) { return code == 0; }))
            fail("block transform table without a transform");
        streamStart += blocks;
    }
    // The row width of picture blocks, in pixels, when the table has any.
    const bool pictures = std::any_of(table.begin(), table.end(), isPictureCode);
    if (((crunched[8] & rowWidthFlag) != 0) != pictures) fail("row width flag does not match the table");
    size_t width = 0;
    if (pictures) {
        if (crunched.size() < streamStart + 2) fail("data ends in the row width");
        width = crunched[streamStart] | (size_t{crunched[streamStart + 1]} << 8);
        if (width == 0 || width > 32767) fail("row width " + std::to_string(width));
        // A picture block begins a row or more behind the start: every
        // pixel has a pixel above.
        for (size_t b = 0; b < table.size() && (b << header.blockBits) < 2 * width; ++b) {
            if (isPictureCode(table[b])) fail("picture block within the first row");
        }
        streamStart += 2;
    }

    std::vector<uint8_t> out;
    size_t end = streamStart;
    if (length > 0) {
        // The output grows with what the stream actually produces, never
        // straight to what an untrusted length word claims.
        out.reserve(std::min<size_t>(length, 64 * crunched.size()));
        const bool secondModel = (crunched[headerStart] & secondModelFlag) != 0;
        RangeDecoder rc(crunched, streamStart, secondModel ? secondModelProbBits : firstModelProbBits);
        decodeItems(rc, length, lc, lp, pb, secondModel, out);
        if (rc.finalCode() != 0) fail("final code is not 0");
        end = rc.position();
    }
    // The CRC-32 of the unpacked program follows the range-coded data.
    if (crunched.size() < end + checksumSize) fail("data ends before the checksum");
    const size_t checksumAt = end;
    end += checksumSize;
    if (crunched.size() % 4 != 0 || crunched.size() - end > 3)
        fail("padding after the checksum is not up to a multiple of 4");
    for (size_t i = end; i < crunched.size(); ++i) {
        if (crunched[i] != 0) fail("non-zero padding byte");
    }

    undoTransforms(out, table, header.blockBits, width);
    if (filter == 1) undoArm(out);
    if (filter == 2) undoThumb(out);
    uint32_t stored = 0;
    for (size_t i = 0; i < checksumSize; ++i) stored |= uint32_t{crunched[checksumAt + i]} << (8 * i);
    if (crc32Of(out.data(), out.size()) != stored) fail("checksum of the unpacked program does not match");
    return out;
}

bool isFirstFxe3Model(const uint8_t* crunched, size_t size) {
    return size > headerStart && (crunched[headerStart] & secondModelFlag) == 0;
}

std::string describeFxe3Choices(const uint8_t* crunched, size_t size) {
    if (size < headerStart + 2) return "?";
    const uint32_t length = uint32_t{crunched[4]} | (uint32_t{crunched[5]} << 8) | (uint32_t{crunched[6]} << 16) |
                            (uint32_t{crunched[7]} << 24);
    TransformHeader header;
    std::string fault;
    readTransformHeader(crunched, size, length, header, fault);
    const uint32_t filter = header.filter;
    const uint32_t properties = crunched[9];
    if (filter > 2) return "?";
    static const char* const filters[] = {"none", "ARM", "Thumb"};
    std::string text = std::string("filter ") + filters[filter] + ", lc " + std::to_string(properties & 7) + " lp " +
                       std::to_string((properties >> 3) & 3) + " pb " + std::to_string((properties >> 5) & 3);
    // Streams of pressling 0.6.0 say so: a different model.
    if ((crunched[headerStart] & secondModelFlag) == 0) text += ", first model";
    if ((crunched[8] & transformsFlag) == 0) return text + ", no transforms";
    const size_t blocks = header.blocks;
    if (!fault.empty() || size < header.tableAt + blocks) return text + ", transforms ?";
    size_t counts[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (size_t b = 0; b < blocks; ++b) ++counts[std::min<size_t>(crunched[header.tableAt + b], 8)];
    std::string width = "?";
    if (size >= header.tableAt + blocks + 2) {
        const size_t at = header.tableAt + blocks;
        width = std::to_string(crunched[at] | (size_t{crunched[at + 1]} << 8));
    }
    const std::string names[] = {"none",
                                 "delta 1",
                                 "delta 2",
                                 "delta 4",
                                 "words reversed",
                                 "halfwords reversed",
                                 "pixels from above (rows of " + width + ")",
                                 "pixels from left and above (rows of " + width + ")",
                                 "?"};
    text += ", blocks of " + std::to_string((size_t{1} << header.blockBits) >> 10) + " KB:";
    const char* separator = " ";
    for (size_t code = 0; code < 9; ++code) {
        if (counts[code] == 0) continue;
        text += separator + std::to_string(counts[code]) + " " + names[code];
        separator = ", ";
    }
    return text;
}
