/*
 * Decodes FXE0 data chunk by chunk: each 16-bit header holds a chunk length in its low 15 bits
 * and, in bit 15, whether the chunk is stored bytes or coded items. In a coded chunk, control
 * bytes and data bytes share one position in Fxe0Reader, and every read stops at the chunk end.
 * Each item is a literal or a match that copyMatch appends.
 */
#include "decoders/fxe0_decoder.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace {

[[noreturn]] void malformed(const std::string& why) { throw std::runtime_error("malformed FXE0 data: " + why); }

class Fxe0Reader {
public:
    // position is public so the decoding loop can test it against the chunk end; the vector is
    // held by reference and must outlive the reader.
    Fxe0Reader(const std::vector<uint8_t>& stream, size_t start) : position(start), bytes(stream) {}

    uint8_t byte(size_t end) {
        if (position >= end || position >= bytes.size()) malformed("read past the end of a chunk");
        return bytes[position++];
    }

    void loadControlByte(size_t end) {
        control = byte(end);
        bitsLeft = 8;
    }

    // Takes `count` bits from the control bytes; the next control byte is
    // loaded first whenever the current one has no more than `count` bits left.
    uint32_t bits(int count, size_t end) {
        uint32_t value = 0;
        // Bits stay at the top of control. Example: with 2 bits left and count 3, the 2 old bits
        // become the high bits and 1 bit comes from a new byte; with exactly count bits left, all
        // come from the old byte and the next byte is still loaded, giving 0 bits.
        if (bitsLeft <= count) {
            const int fromOld = bitsLeft;
            value = fromOld > 0 ? (control >> (8 - fromOld)) & ((1u << fromOld) - 1) : 0;
            loadControlByte(end);
            const int fromNew = count - fromOld;
            value = (value << fromNew) | take(fromNew);
            return value;
        }
        return take(count);
    }

    size_t position;

private:
    uint32_t take(int count) {
        if (count == 0) return 0;
        const uint32_t value = (control >> (8 - count)) & ((1u << count) - 1);
        control = static_cast<uint8_t>(control << count);
        bitsLeft -= count;
        return value;
    }

    const std::vector<uint8_t>& bytes;
    uint8_t control = 0;
    int bitsLeft = 0;
};

// Appends `length` bytes copied from `distance` bytes back, overlapping as
// the format means (distance 1 repeats the last byte).
void copyMatch(std::vector<uint8_t>& output, size_t distance, size_t length) {
    const size_t start = output.size();
    output.resize(start + length);
    uint8_t* to = output.data() + start;
    // Copying forward one byte at a time lets an overlapping copy repeat bytes it has just
    // written.
    const uint8_t* from = to - distance;
    for (size_t i = 0; i < length; ++i) to[i] = from[i];
}

uint32_t littleEndian32(const std::vector<uint8_t>& bytes, size_t at) {
    return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (static_cast<uint32_t>(bytes[at + 3]) << 24);
}

}  // namespace

std::vector<uint8_t> decodeFxe0(const std::vector<uint8_t>& crunched) {
    if (crunched.size() < 8) malformed("shorter than its prefix");
    if (crunched[0] != 'F' || crunched[1] != 'X' || crunched[2] != 'P' || crunched[3] != '0') malformed("bad magic");
    const uint32_t expectedLength = littleEndian32(crunched, 4);

    std::vector<uint8_t> output;
    // Never straight to what an untrusted length word claims.
    output.reserve(std::min<size_t>(expectedLength, 64 * crunched.size()));
    size_t at = 8;
    for (;;) {
        if (at + 2 > crunched.size()) malformed("missing end marker");
        const uint32_t header = crunched[at] | (crunched[at + 1] << 8);
        at += 2;
        // The end marker is tested before the header is split, so it is never read as a coded
        // chunk of 32767 bytes.
        if (header == 0xFFFF) break;
        const size_t length = header & 0x7FFF;
        const size_t end = at + length;
        if (end > crunched.size()) malformed("chunk runs past the end");
        if ((header & 0x8000) == 0) {
            output.insert(output.end(), crunched.begin() + static_cast<long>(at),
                          crunched.begin() + static_cast<long>(end));
            at = end;
            continue;
        }
        Fxe0Reader reader(crunched, at);
        reader.loadControlByte(end);
        while (reader.position < end) {
            const uint8_t data = reader.byte(end);
            if (reader.bits(1, end) == 1) {
                output.push_back(data);
                continue;
            }
            // k counts zero control bits before a 1, at most five; after five zeros no closing bit
            // is read.
            int k = 0;
            while (k < 5 && reader.bits(1, end) == 0) ++k;
            const uint32_t remainder = (static_cast<uint32_t>(data) << k) + (k > 0 ? reader.bits(k, end) : 0);
            // Example: k 1, data 0x80 and extra bit 1 give remainder 0x101 and distance 257 + 1 +
            // 256 = 514; k 0 gives distances 1 to 256 from the data byte alone.
            const size_t distance = remainder + 1 + 256 * ((1u << k) - 1);
            size_t length;
            // x of 2 or 3 is the length itself and x 1 gives 4 to 7; after x 0, y 2 or 3 gives 8
            // to 15, y 1 gives 16 to 31, and y 0 gives 32 plus data bytes, each 0xFF adding 255
            // and calling for one more.
            const uint32_t x = reader.bits(2, end);
            if (x >= 2) {
                length = x;
            } else if (x == 1) {
                length = 4 + reader.bits(2, end);
            } else {
                const uint32_t y = reader.bits(2, end);
                if (y == 0) {
                    length = 32;
                    uint8_t extra;
                    do {
                        extra = reader.byte(end);
                        length += extra;
                    } while (extra == 0xFF);
                } else if (y == 1) {
                    length = 16 + reader.bits(4, end);
                } else {
                    length = 4 * y + reader.bits(2, end);
                }
            }
            if (distance > output.size()) malformed("match reaches before the start");
            // Both checks come before copyMatch, so a bad match never grows the output.
            if (output.size() + length > expectedLength) malformed("unpacks to more than the length word");
            copyMatch(output, distance, length);
        }
        at = end;
    }
    if (output.size() != expectedLength) malformed("unpacked length differs from the length word");
    for (size_t i = at; i < crunched.size(); ++i) {
        if (crunched[i] != 0) malformed("non-zero padding");
    }
    if (crunched.size() % 4 != 0 || crunched.size() - at > 3) malformed("bad padding");
    return output;
}
