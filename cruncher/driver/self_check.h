// The check that every crunching run makes before its output takes its
// final name: the crunched data just written is unpacked in memory by the
// host decoders (decoders/crunched_data_decoder.h) and compared byte for
// byte with the input that was crunched. The specified formats leave no
// room for such a fault in a correct encoder; the check is there so that
// any future fault of an engine shows as a clear error, with the older
// output kept, instead of as a broken file on a memory card.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// "" when the `size` bytes of crunched data at `crunched` unpack to exactly
// the `length` bytes at `expected`, else what differs.
std::string unpacksTo(const uint8_t* crunched, size_t size, const uint8_t* expected, size_t length);
