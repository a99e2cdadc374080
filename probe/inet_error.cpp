// inet_error.cpp - the map from internet-layer (WinINet) error numbers to check results.
#include "probe/checks.h"

#include <array>

namespace sondel {

namespace {

struct InetErrorRow {
    uint32_t error;
    uint8_t result;
};

constexpr std::array<InetErrorRow, 19> kInetErrorMap{{
    {12002, 9},  // ERROR_INTERNET_TIMEOUT
    {12003, 10}, // ERROR_INTERNET_EXTENDED_ERROR
    {12004, 11}, // ERROR_INTERNET_INTERNAL_ERROR
    {12005, 12}, // ERROR_INTERNET_INVALID_URL
    {12006, 13}, // ERROR_INTERNET_UNRECOGNIZED_SCHEME
    {12007, 14}, // ERROR_INTERNET_NAME_NOT_RESOLVED
    {12008, 15}, // ERROR_INTERNET_PROTOCOL_NOT_FOUND
    {12009, 16}, // ERROR_INTERNET_INVALID_OPTION
    {12013, 17}, // ERROR_INTERNET_INCORRECT_USER_NAME
    {12014, 18}, // ERROR_INTERNET_INCORRECT_PASSWORD
    {12015, 19}, // ERROR_INTERNET_LOGIN_FAILURE
    {12029, 20}, // ERROR_INTERNET_CANNOT_CONNECT
    {12030, 21}, // ERROR_INTERNET_CONNECTION_ABORTED
    {12031, 22}, // ERROR_INTERNET_CONNECTION_RESET
    {12045, 23}, // ERROR_INTERNET_INVALID_CA
    {12150, 5},  // ERROR_HTTP_HEADER_NOT_FOUND
    {12151, 6},  // ERROR_HTTP_DOWNLEVEL_SERVER
    {12152, 7},  // ERROR_HTTP_INVALID_SERVER_RESPONSE
    {12153, 8},  // ERROR_HTTP_INVALID_HEADER
}};
static_assert(kInetErrorMap.back().error == 12153, "every row of the map is filled");

constexpr uint8_t kOtherInetError = 1;

} // namespace

uint8_t MapInternetError(uint32_t error) {
    for (const InetErrorRow& row : kInetErrorMap)
        if (row.error == error) return row.result;
    return kOtherInetError;
}

} // namespace sondel
