// url_split_fuzz.cpp - the web address splitter on arbitrary text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_require.h"
#include "platform/url_split.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The bytes are copied into a std::string so that c_str() hands splitUrl a zero-terminated
    // text; a zero byte inside the input ends the text early.
    const std::string text(reinterpret_cast<const char*>(data), size);
    platform::UrlParts parts;
    // These sentinel values let the failure branch check that splitUrl leaves every field of parts
    // as it was when it does not return Ok.
    parts.server = "untouched";
    parts.object = "untouched";
    parts.port = 1;
    const platform::UrlSplit r = platform::splitUrl(text.c_str(), &parts);
    if (r == platform::UrlSplit::Ok) {
        FUZZ_REQUIRE(!parts.server.empty());
        FUZZ_REQUIRE(!parts.object.empty() && parts.object.front() == '/');
        FUZZ_REQUIRE(parts.port != 0);
        FUZZ_REQUIRE(parts.object.find('#') == std::string::npos); // the fragment is dropped
    } else {
        FUZZ_REQUIRE(parts.server == "untouched" && parts.object == "untouched" && parts.port == 1);
    }
    // A null text must be refused as Invalid before anything is read through the pointer.
    FUZZ_REQUIRE(platform::splitUrl(nullptr, &parts) == platform::UrlSplit::Invalid);
    return 0;
}
