// module_row.h - what tells the five protocol modules apart, as one row of data each.
#ifndef SONDEL_MODULE_ROW_H
#define SONDEL_MODULE_ROW_H

#include <array>
#include <cstddef>
#include <cstdint>

namespace sondel {

enum class Module : int { Web, Ftp, Pop3, Smtp, Port, Count };

enum class PathKind : uint8_t {
    None,  // the target has no path part
    Plain, // "/" then the path as held (FTP; none shows as nothing after "/")
    Web    // "/" then the path without its leading "/"
};

struct ModuleRow {
    Module module;
    const char* name;        // for traces
    uint16_t defaultPort;    // port used when 0 is given; 0: none (0 stays 0)
    const char* scheme;      // "FTP://" ...; NULL: the target is "host; port"
    PathKind path;
    const char* alertQuery;  // server-form alert: "Query : " ...; NULL: URL-form alert
    bool alertUserLine;      // server-form alert names the check's user when set
    const char* senderName;  // display name of the alert's From mailbox
    uint8_t checkingBit;     // m_bState bit of m_bChecking
    uint8_t checkNowBit;     // m_bState bit of m_bCheckNow
    uint8_t connectFailCode; // the result of a check that ended by an exception: the module's
                             // code for a failed connect
};

// The five rows, indexed by Module.
inline constexpr std::array<ModuleRow, static_cast<size_t>(Module::Count)> kModuleRows{{
    {
    /* module       */ Module::Web,
    /* name         */ "web",
    /* defaultPort  */ 80,
    /* scheme       */ "HTTP://",
    /* path         */ PathKind::Web,
    /* alertQuery   */ nullptr,
    /* alertUser    */ false,
    /* senderName   */ "Web vigrel administrator",
    /* checkingBit  */ 1u << 2,
    /* checkNowBit  */ 1u << 3,
    /* connectFail  */ 20,
    },
    {
    /* module       */ Module::Ftp,
    /* name         */ "ftp",
    /* defaultPort  */ 21,
    /* scheme       */ "FTP://",
    /* path         */ PathKind::Plain,
    /* alertQuery   */ nullptr,
    /* alertUser    */ false,
    /* senderName   */ "Ftp vigrel administrator",
    /* checkingBit  */ 1u << 0,
    /* checkNowBit  */ 1u << 1,
    /* connectFail  */ 20,
    },
    {
    /* module       */ Module::Pop3,
    /* name         */ "pop3",
    /* defaultPort  */ 110,
    /* scheme       */ "POP3://",
    /* path         */ PathKind::None,
    /* alertQuery   */ " POP3 Query : ",
    /* alertUser    */ true,
    /* senderName   */ "pop3 vigrel administrator",
    /* checkingBit  */ 1u << 0,
    /* checkNowBit  */ 1u << 1,
    /* connectFail  */ 63,
    },
    {
    /* module       */ Module::Smtp,
    /* name         */ "smtp",
    /* defaultPort  */ 25,
    /* scheme       */ "SMTP://",
    /* path         */ PathKind::None,
    /* alertQuery   */ " SMTP Query : ",
    /* alertUser    */ true,
    /* senderName   */ "smtp vigrel administrator",
    /* checkingBit  */ 1u << 0,
    /* checkNowBit  */ 1u << 1,
    /* connectFail  */ 52,
    },
    {
    /* module       */ Module::Port,
    /* name         */ "port",
    /* defaultPort  */ 0,
    /* scheme       */ nullptr,
    /* path         */ PathKind::None,
    /* alertQuery   */ "Query : ",
    /* alertUser    */ false,
    /* senderName   */ "vigrel administrator",
    /* checkingBit  */ 1u << 0,
    /* checkNowBit  */ 1u << 1,
    /* connectFail  */ 31,
    },
}};

constexpr const ModuleRow& moduleRow(Module m) { return kModuleRows[static_cast<size_t>(m)]; }

static_assert(moduleRow(Module::Port).module == Module::Port && moduleRow(Module::Web).module == Module::Web,
              "the rows stand in the order of Module");

} // namespace sondel

#endif
