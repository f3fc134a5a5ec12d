// The steps of writing a file safely that both programs share: creating a
// temporary file beside the final one under a fresh name, exclusively (the
// name is never checked first and opened after, so no file that appeared
// meanwhile, nor a link planted there, is ever opened), pushing its bytes
// to the disk before it takes its final name, and making that rename
// itself durable, so that a power loss right after a run cannot leave an
// empty or half-written file under the final name.
#pragma once

#include <cstdio>
#include <filesystem>

namespace common {

// Creates ".<name>.<8 hex digits>.tmp" beside `target` exclusively and opens
// it for binary writing; `temporary` receives its name. Returns nullptr with
// the system's error number in `error` when no such file can be created.
std::FILE* createTemporaryBeside(const std::filesystem::path& target, std::filesystem::path& temporary, int& error);

// A fresh name beside `target` with the given suffix (".bak"), not created.
std::filesystem::path freshNameBeside(const std::filesystem::path& target, const char* suffix);

// Writes the stream's buffered bytes out and asks the system to put them on
// the disk (fsync, FlushFileBuffers). False with the error number in `error`
// when either fails; a stream that cannot be synced because it is a device
// or pipe is no failure.
bool flushToDisk(std::FILE* file, int& error);

// Makes renames in the folder of `path` durable (fsync of the folder on
// POSIX systems; Windows commits a rename with the file).
void syncFolderOf(const std::filesystem::path& path);

}  // namespace common
