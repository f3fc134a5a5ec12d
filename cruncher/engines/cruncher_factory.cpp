/*
 * Returns a new engine for algorithm numbers 0 and 2; every other number, including 1 and 3, gets
 * nullptr.
 */
#include "engines/cruncher_factory.h"

#include "engines/fxe0_cruncher.h"
#include "engines/fxe2_cruncher.h"

std::unique_ptr<Cruncher> createCruncher(int32_t algorithm, int32_t chunksPerRead) {
    switch (algorithm) {
        case 0: return std::make_unique<Fxe0Cruncher>(chunksPerRead);
        case 2: return std::make_unique<Fxe2Cruncher>(chunksPerRead);
        default: return nullptr;
    }
}
