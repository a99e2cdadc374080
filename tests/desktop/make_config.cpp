// make_config.cpp - writes a default.dat that holds the given items, for the desktop tests.
//   desktop_make_config <folder> <item>...
//   item: <kind>:<name>:<host>:<port>:<flags>
//     kind   website, ftp, pop3, smtp or port; the item starts with the values New gives that kind
//     name   the item's name (no ':')
//     host   host name or address (a website's URL may hold ':'); empty keeps the kind's own
//     port   number; empty keeps the kind's own
//     flags  comma-separated, may be empty: warn (warning box), beep, every=<minutes>
// An existing default.dat keeps its head and tail; a missing one is made first. Exit: 0 written,
// 1 bad arguments, 2 when the load fails, 3 when the save fails.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/commands/new_item_defaults.h"
#include "console/store/config_record.h"
#include "console/store/config_store.h"
#include "console/store/record_text.h"

namespace {

using pellimor::NewItemFlavour;

struct KindRow {
    const char* word;
    NewItemFlavour flavour;
};

constexpr std::array<KindRow, 5> kKinds{{
    {"website", NewItemFlavour::Website},
    {"ftp", NewItemFlavour::Ftp},
    {"pop3", NewItemFlavour::Pop3},
    {"smtp", NewItemFlavour::Smtp},
    {"port", NewItemFlavour::CommonPort},
}};

bool bad(const std::string& item, const char* why) {
    std::fprintf(stderr, "desktop_make_config: %s: %s\n", item.c_str(), why);
    return false;
}

bool parseNumber(const std::string& text, unsigned long most, uint32_t& out) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
    const unsigned long n = std::strtoul(text.c_str(), nullptr, 10);
    if (n > most) return false;
    out = static_cast<uint32_t>(n);
    return true;
}

bool applyFlags(const std::string& item, std::string flags, pellimor::VigrelRecord& rec) {
    while (!flags.empty()) {
        const size_t comma = flags.find(',');
        const std::string flag = flags.substr(0, comma);
        flags = comma == std::string::npos ? std::string() : flags.substr(comma + 1);
        uint32_t minutes = 0;
        if (flag == "warn")
            rec.bWarnMessage = 1;
        else if (flag == "beep")
            rec.bBeep = 1;
        else if (flag.rfind("every=", 0) == 0 && parseNumber(flag.substr(6), 0xFFFFFFFFul, minutes))
            rec.nInterval = minutes;
        else
            return bad(item, "unknown flag");
    }
    return true;
}

// kind and name are the first two fields, port and flags the last two; the host is what lies between.
bool parseItem(const std::string& item, pellimor::VigrelRecord& rec) {
    const size_t kindEnd = item.find(':');
    const size_t nameEnd = kindEnd == std::string::npos ? kindEnd : item.find(':', kindEnd + 1);
    const size_t flagsStart = item.rfind(':');
    const size_t portStart = flagsStart == std::string::npos || flagsStart == 0 ? std::string::npos
                                                                                : item.rfind(':', flagsStart - 1);
    if (nameEnd == std::string::npos || portStart == std::string::npos || portStart < nameEnd)
        return bad(item, "not kind:name:host:port:flags");
    const std::string kind = item.substr(0, kindEnd);
    const KindRow* row = nullptr;
    for (const KindRow& k : kKinds)
        if (kind == k.word) row = &k;
    if (!row) return bad(item, "unknown kind");
    pellimor::fillNewItemRecord(rec, row->flavour);
    pellimor::copyField(rec.szName, item.substr(kindEnd + 1, nameEnd - kindEnd - 1).c_str());
    const std::string host = portStart > nameEnd ? item.substr(nameEnd + 1, portStart - nameEnd - 1) : std::string();
    if (!host.empty()) pellimor::copyField(rec.szHost, host.c_str());
    const std::string port = item.substr(portStart + 1, flagsStart - portStart - 1);
    uint32_t number = 0;
    if (!port.empty()) {
        if (!parseNumber(port, 65535, number)) return bad(item, "bad port");
        rec.wPort = static_cast<uint16_t>(number);
    }
    return applyFlags(item, item.substr(flagsStart + 1), rec);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc - 2 > pellimor::MAX_VIGRELS) {
        std::fprintf(stderr, "usage: %s <folder> <kind>:<name>:<host>:<port>:<flags>...\n", argv[0]);
        return 1;
    }
    pellimor::setConfigFolder(argv[1]);
    if (pellimor::LoadConfigImage() != 0) {
        std::fprintf(stderr, "load: %s\n", pellimor::configStoreError().c_str());
        return 2;
    }
    pellimor::ConfigImage& image = pellimor::g_ConfigImage;
    std::memset(image.records, 0, sizeof image.records);
    image.nCount = static_cast<uint32_t>(argc - 2);
    for (int i = 2; i < argc; ++i)
        if (!parseItem(argv[i], image.records[i - 2])) return 1;
    if (pellimor::SaveConfigImage() != 0) {
        std::fprintf(stderr, "save: %s\n", pellimor::configStoreError().c_str());
        return 3;
    }
    return 0;
}
