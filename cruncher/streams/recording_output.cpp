/*
 * Keeps a byte image of the output at each write's position. The copy is taken after the target
 * accepts the bytes or, while held, instead of writing them. Seeks move the copy's position with
 * the target's, and release writes the held image out from its start.
 */
#include "streams/recording_output.h"

#include <cstring>

#include "streams/stream_interfaces.h"

int32_t RecordingOutput::write(const uint8_t* buffer, int32_t count) {
    // While held, every byte counts as written; otherwise only the bytes the target took are
    // copied.
    const int32_t written = held ? count : target.write(buffer, count);
    if (written <= 0) return written;
    const size_t end = position + static_cast<size_t>(written);
    // A write past the end grows the image; bytes skipped by a seek beyond it read as zeros.
    if (image.size() < end) image.resize(end);
    std::memcpy(image.data() + position, buffer, static_cast<size_t>(written));
    position = end;
    return written;
}

int32_t RecordingOutput::seek(int32_t offset, int32_t whence) {
    if (held) {
        int64_t base = 0;
        if (whence == seekFromCurrent) base = static_cast<int64_t>(position);
        if (whence == seekFromEnd) base = static_cast<int64_t>(image.size());
        if ((whence != seekFromStart && whence != seekFromCurrent && whence != seekFromEnd) || base + offset < 0) {
            return -1;
        }
        position = static_cast<size_t>(base + offset);
        return 0;
    }
    const int32_t result = target.seek(offset, whence);
    const int32_t now = target.tell();
    // The position follows the target's own tell, so after a failed seek the copy stays where the
    // target is.
    if (now >= 0) position = static_cast<size_t>(now);
    return result;
}

int32_t RecordingOutput::tell() {
    if (held) return position > INT32_MAX ? -1 : static_cast<int32_t>(position);
    return target.tell();
}

int32_t RecordingOutput::release() {
    if (!held) return 0;
    held = false;
    // Written in pieces that the stream's count holds.
    constexpr size_t piece = 1u << 20;
    for (size_t done = 0; done < image.size(); done += piece) {
        // A 2.5 MB image goes out as two 1 MB pieces and one piece of 0.5 MB.
        const size_t count = image.size() - done < piece ? image.size() - done : piece;
        if (target.write(image.data() + done, static_cast<int32_t>(count)) != static_cast<int32_t>(count)) return -1;
    }
    position = image.size();
    return 0;
}
