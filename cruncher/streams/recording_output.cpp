#include "streams/recording_output.h"

#include <cstring>

int32_t RecordingOutput::write(const uint8_t* buffer, int32_t count) {
    const int32_t written = target.write(buffer, count);
    if (written <= 0) return written;
    const size_t end = position + static_cast<size_t>(written);
    if (image.size() < end) image.resize(end);
    std::memcpy(image.data() + position, buffer, static_cast<size_t>(written));
    position = end;
    return written;
}

int32_t RecordingOutput::seek(int32_t offset, int32_t whence) {
    const int32_t result = target.seek(offset, whence);
    const int32_t now = target.tell();
    if (now >= 0) position = static_cast<size_t>(now);
    return result;
}
