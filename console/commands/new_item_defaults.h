// new_item_defaults.h - the seven flavours of a new item: kind and starting values of each.
#ifndef PELLIMOR_NEW_ITEM_DEFAULTS_H
#define PELLIMOR_NEW_ITEM_DEFAULTS_H

#include "console/store/config_record.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace pellimor {

enum class NewItemFlavour : int { Website, Ftp, Pop3, Smtp, TerminalServices, Telnet, CommonPort, Count };

// What a flavour sets besides the common starting values.
struct NewItemDefaults {
    int32_t nKind;
    const char* szHost;           // nullptr: left empty
    uint16_t wPort;               // 0: left zero
    bool bClearLogonTextsWhenOff; // szUser and szPassword emptied before registration when bLogon is 0
};

// Check interval and the repeat values of launches and alert mails, in minutes.
constexpr uint32_t kNewInterval = 10;
constexpr uint32_t kNewRunInterval = 20;
constexpr uint32_t kNewMailInterval = 20;

constexpr std::array<NewItemDefaults, static_cast<size_t>(NewItemFlavour::Count)> kNewItemDefaults{{
    /* Website          */ {KIND_WEBSITE, "HTTP://", 0, false},
    /* Ftp              */ {KIND_FTP, nullptr, 21, true},
    /* Pop3             */ {KIND_POP3, nullptr, 110, false},
    /* Smtp             */ {KIND_SMTP, nullptr, 25, false},
    /* TerminalServices */ {KIND_PORT, nullptr, 3389, false},
    /* Telnet           */ {KIND_PORT, nullptr, 23, false},
    /* CommonPort       */ {KIND_PORT, nullptr, 8080, false},
}};
static_assert(kNewItemDefaults.size() == static_cast<size_t>(NewItemFlavour::Count));

inline const NewItemDefaults& newItemDefaults(NewItemFlavour flavour) {
    return kNewItemDefaults[static_cast<size_t>(flavour)];
}

// Sets every byte of rec to zero, then the common starting values and the flavour's own.
void fillNewItemRecord(VigrelRecord& rec, NewItemFlavour flavour);

} // namespace pellimor

#endif
