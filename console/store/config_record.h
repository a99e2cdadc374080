// config_record.h - the item record and the configuration image: the fixed layout of default.dat.
#ifndef PELLIMOR_CONFIG_RECORD_H
#define PELLIMOR_CONFIG_RECORD_H

#include <cstddef>
#include <cstdint>

namespace pellimor {

constexpr int MAX_VIGRELS = 64;

enum VigrelKind : int32_t { KIND_WEBSITE = 0, KIND_FTP = 1, KIND_POP3 = 2, KIND_SMTP = 3, KIND_PORT = 4 };
constexpr int32_t kKindCount = 5;

// One monitored item, 3032 bytes. Texts are zero-terminated 8-bit strings within their width;
// flags are 0 or 1 (any non-zero value reads as on); numbers are little-endian.
struct VigrelRecord {
    int32_t nKind;
    char szName[256];
    char szHost[256];
    uint16_t wPort;
    uint16_t wReserved;
    uint32_t bLogon;
    char szUser[65];
    char szPassword[67];
    uint32_t nInterval;        // minutes between two checks
    char szFindText[1028];
    uint32_t bSendMail;
    char szSmtpServer[65];
    int8_t cSmtpLogon;         // one byte, not four
    char szMailTo[256];
    char szSender[65];
    char szMailAccount[65];
    char szMailPassword[68];
    uint32_t bRunOnFailure;
    char szRunTarget[260];
    uint32_t nMailInterval;    // minutes between two alert mails
    uint32_t nRunInterval;     // minutes between two launches
    int32_t nPointIndex;       // slot of the item's point, or a negative AddPoint code
    uint32_t bLogFile;
    char szLogFile[260];
    uint32_t bBeep;
    uint32_t bWarnMessage;
    uint8_t reserved[272];
};

// The whole configuration, 194404 bytes: the plain content of default.dat.
struct ConfigImage {
    uint8_t head[148];         // kept as read
    VigrelRecord records[MAX_VIGRELS];
    uint32_t nCount;           // slots in use, 0..64
    uint8_t tail[204];         // kept as read
};

constexpr size_t kConfigImageSize = 194404;

static_assert(sizeof(VigrelRecord) == 3032);
static_assert(offsetof(VigrelRecord, szName) == 4);
static_assert(offsetof(VigrelRecord, szHost) == 260);
static_assert(offsetof(VigrelRecord, wPort) == 516);
static_assert(offsetof(VigrelRecord, bLogon) == 520);
static_assert(offsetof(VigrelRecord, szUser) == 524);
static_assert(offsetof(VigrelRecord, szPassword) == 589);
static_assert(offsetof(VigrelRecord, nInterval) == 656);
static_assert(offsetof(VigrelRecord, szFindText) == 660);
static_assert(offsetof(VigrelRecord, bSendMail) == 1688);
static_assert(offsetof(VigrelRecord, szSmtpServer) == 1692);
static_assert(offsetof(VigrelRecord, cSmtpLogon) == 1757);
static_assert(offsetof(VigrelRecord, szMailTo) == 1758);
static_assert(offsetof(VigrelRecord, szSender) == 2014);
static_assert(offsetof(VigrelRecord, szMailAccount) == 2079);
static_assert(offsetof(VigrelRecord, szMailPassword) == 2144);
static_assert(offsetof(VigrelRecord, bRunOnFailure) == 2212);
static_assert(offsetof(VigrelRecord, szRunTarget) == 2216);
static_assert(offsetof(VigrelRecord, nMailInterval) == 2476);
static_assert(offsetof(VigrelRecord, nRunInterval) == 2480);
static_assert(offsetof(VigrelRecord, nPointIndex) == 2484);
static_assert(offsetof(VigrelRecord, bLogFile) == 2488);
static_assert(offsetof(VigrelRecord, szLogFile) == 2492);
static_assert(offsetof(VigrelRecord, bBeep) == 2752);
static_assert(offsetof(VigrelRecord, bWarnMessage) == 2756);
static_assert(offsetof(VigrelRecord, reserved) == 2760);
static_assert(sizeof(ConfigImage) == kConfigImageSize);
static_assert(offsetof(ConfigImage, records) == 148);
static_assert(offsetof(ConfigImage, nCount) == 194196);
static_assert(offsetof(ConfigImage, tail) == 194200);

// The store's globals, owned by the user-interface thread for the whole run.
extern ConfigImage g_ConfigImage;
extern VigrelRecord g_EditRecord;      // scratch record of the item editor
extern VigrelRecord* g_pEditRecord;    // null until the first New or Edit, then &g_EditRecord

} // namespace pellimor

#endif
