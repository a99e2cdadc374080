// new_item_defaults.cpp - filling the scratch record of a new item.
#include "console/commands/new_item_defaults.h"

#include "console/store/record_text.h"

#include <cstring>

namespace pellimor {

void fillNewItemRecord(VigrelRecord& rec, NewItemFlavour flavour) {
    const NewItemDefaults& d = newItemDefaults(flavour);
    std::memset(&rec, 0, sizeof rec);
    rec.nInterval = kNewInterval;
    rec.nRunInterval = kNewRunInterval;
    rec.nMailInterval = kNewMailInterval;
    rec.nKind = d.nKind;
    if (d.szHost) copyField(rec.szHost, d.szHost);
    if (d.wPort) rec.wPort = d.wPort;
}

} // namespace pellimor
