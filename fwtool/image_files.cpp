#include "image_files.h"

#include <cstdio>

#include "console.h"
#include "firmware_state.h"

namespace romsplice {

int32_t loadmem(const char* path, int32_t offset, int32_t maxsize) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) fail("error: couldnt load %s.\n", path);

    long length = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) length = std::ftell(file);
    if (length < 0 || std::fseek(file, 0, SEEK_SET) != 0) fail("error: couldnt load %s.\n", path);

    if (length > maxsize) fail("error: %s longer than %d bytes.\n", path, static_cast<int>(maxsize));
    // A limit may reach past the end of the buffer (a menu of up to 491520
    // bytes behind the length word): only what fits there is accepted.
    const int32_t room = imageSize - offset;
    if (length > room) fail("error: %s longer than %d bytes.\n", path, static_cast<int>(room));

    // Anything short of the whole file counts as a failed load, so that a
    // file cut while being read is never reported as loaded.
    const size_t got = std::fread(biosmem + offset, 1, static_cast<size_t>(length), file);
    if (got == 0 || got != static_cast<size_t>(length)) fail("error: couldnt load %s.\n", path);

    say("file: %s loaded (%d bytes).\n", path, static_cast<int>(length));
    std::fclose(file);
    return static_cast<int32_t>(length);
}

int32_t savemem(const char* path, int32_t offset, int32_t size) {
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) fail("error: couldnt save %s.\n", path);

    size_t written = 0;
    if (offset >= 0 && size > 0 && size <= imageSize - offset) {
        written = std::fwrite(biosmem + offset, 1, static_cast<size_t>(size), file);
    }
    // Nothing written (a size of 0 among others): the empty file stays behind.
    // A short write or a failed close loses data, so it fails the same way.
    const bool closed = std::fclose(file) == 0;
    if (written == 0 || written != static_cast<size_t>(size) || !closed) fail("error: couldnt save %s.\n", path);

    say("file: %s saved (%d bytes).\n", path, static_cast<int>(size));
    return 1;
}

}  // namespace romsplice
