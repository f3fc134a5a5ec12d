// Large uint32_t tables of the FXE3 engine's match finders, on huge pages
// where the system offers them: fewer page faults and TLB misses in tables
// that are read at random.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace fxe3 {

struct FreeTable {
    void operator()(uint32_t* table) const;
};
using Table = std::unique_ptr<uint32_t[], FreeTable>;

// A table of `entries` uninitialised entries; throws std::bad_alloc.
Table allocateTable(size_t entries);

}  // namespace fxe3
