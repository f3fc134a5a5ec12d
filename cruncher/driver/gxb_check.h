// The check of a GXB input's header before it is crunched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Reads the header of the GXB file at `path`, prints the gap and length
// warnings, and returns -1 on failure, 0 when code and data are continuous,
// or the data start address when there is a gap. The file is never changed:
// when it is longer than its header states, `crunchLength` receives the stated
// length (only those bytes are crunched); otherwise it receives the file length.
// A file shorter than its header states gets a warning: it would not run.
// On failure `failureReason` (when given) receives a line that says why.
int32_t checkGxbLength(const char* path, int32_t* crunchLength = nullptr, std::string* failureReason = nullptr);

// The same check of an image already in memory (`size` bytes of the file
// `path`, which names it in the messages).
int32_t checkGxbImage(const uint8_t* bytes, size_t size, const char* path, int32_t* crunchLength = nullptr,
                      std::string* failureReason = nullptr);
