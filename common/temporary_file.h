// The steps of writing a file safely that both programs share: creating a
// temporary file beside the final one under a fresh name, exclusively (the
// name is never checked first and opened after, so no file that appeared
// meanwhile, nor a link planted there, is ever opened), pushing its bytes
// to the disk before it takes its final name, and making that rename
// itself durable, so that a power loss right after a run cannot leave an
// empty or half-written file under the final name.
//
// A temporary or backup name is ".<name>.<8 hex digits>.tmp" (or ".bak"),
// 14 bytes longer than the name it stands beside; the part taken from the
// name is shortened (never inside a UTF-8 character) so that the whole
// stays within the 255 bytes that file systems allow a name, and any name
// that the user may give an output has its temporaries.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>

namespace common {

// Creates ".<name>.<8 hex digits>.tmp" beside `target` exclusively and opens
// it for binary writing; `temporary` receives its name. Returns nullptr with
// the system's error number in `error` when no such file can be created.
std::FILE* createTemporaryBeside(const std::filesystem::path& target, std::filesystem::path& temporary, int& error);

// A fresh name beside `target` with the given suffix (".bak"), not created.
std::filesystem::path freshNameBeside(const std::filesystem::path& target, const char* suffix);

// The most bytes a name in a folder may have on the file systems we write.
inline constexpr size_t longestFileName = 255;

// Tests only: the source of the 8 hex digits of fresh names (nullptr: the
// random source), so that a test can make a name collide.
void useNameSourceForTests(uint32_t (*source)());

// Writes the stream's buffered bytes out and asks the system to put them on
// the disk (fsync, FlushFileBuffers). False with the error number in `error`
// when either fails, or when the system cannot tell what kind of file the
// stream is; a stream that is a device or pipe needs no sync.
bool flushToDisk(std::FILE* file, int& error);

// Makes renames in the folder of `path` durable (fsync of the folder on
// POSIX systems; Windows commits a rename with the file). Returns 0, or the
// system's error number when the folder could not be opened or synced; a
// file system that cannot sync folders (EINVAL) counts as done.
int syncFolderOf(const std::filesystem::path& path);

}  // namespace common
