// Numbered open modes shared by freader and fwriter.
#pragma once

#include <cstdint>

enum OpenMode : int32_t {
    openWrite = 2,        // create, or truncate to 0 bytes
    openAppend = 4,       // create, or write at the end
    openRead = 8,         // existing file, from its start
    openReadAppend = 16,  // read, writes appended; created when missing
};
