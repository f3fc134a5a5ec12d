#include "engines/fxe3/fxe3_tables.h"

#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace fxe3 {

void FreeTable::operator()(uint32_t* table) const { std::free(table); }

Table allocateTable(size_t entries) {
    constexpr size_t hugePage = size_t{2} << 20;
    const size_t bytes = entries * sizeof(uint32_t);
    void* memory = nullptr;
#if defined(__linux__)
    if (bytes >= hugePage) {
        // Rounded up to whole huge pages, as aligned_alloc wants a multiple
        // of the alignment.
        memory = std::aligned_alloc(hugePage, (bytes + hugePage - 1) / hugePage * hugePage);
#ifdef MADV_HUGEPAGE
        if (memory != nullptr) madvise(memory, bytes, MADV_HUGEPAGE);
#endif
    } else {
        memory = std::malloc(bytes == 0 ? 1 : bytes);
    }
#else
    // Elsewhere (the Windows C runtime has no aligned_alloc) plain pages.
    (void)hugePage;
    memory = std::malloc(bytes == 0 ? 1 : bytes);
#endif
    if (memory == nullptr) throw std::bad_alloc();
    return Table(static_cast<uint32_t*>(memory));
}

}  // namespace fxe3
