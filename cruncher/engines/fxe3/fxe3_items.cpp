/*
 * Replays a parse through ItemCoder, passing each item's input position, and gives its exact coded
 * size; progress is reported about every 64 KB of input.
 */
#include "engines/fxe3/fxe3_items.h"

namespace fxe3 {

void codeItems(ItemCoder& coder, const std::vector<Item>& items, const std::function<void(uint32_t)>& progress) {
    uint32_t pos = 0;
    uint32_t nextReport = 0x10000;
    for (const Item& item : items) {
        switch (item.kind) {
            case Item::literal: coder.literal(pos); break;
            case Item::match: coder.match(pos, item.dist, item.len); break;
            case Item::rep: coder.rep(pos, item.repIndex, item.len); break;
            case Item::shortRep: coder.shortRep(pos); break;
        }
        pos += item.len;
        if (progress && pos >= nextReport) {
            progress(pos);
            // A match ending at 0x10005 reports there, and the next report waits for 0x20005.
            nextReport = pos + 0x10000;
        }
    }
}

uint64_t codedSize(const uint8_t* data, const std::vector<Item>& items, const Settings& settings) {
    std::vector<uint8_t> out;
    ItemCoder coder(settings, data, out);
    codeItems(coder, items);
    coder.finish();
    return out.size();
}

}  // namespace fxe3
