// inet.h - the internet layer: handle-based HTTP, HTTPS and FTP over libcurl, with WinINet's error numbers.
//
// DESIGN
// A session (internetOpen) holds the agent and proxy settings; a connection (internetConnect)
// the server, port, log-in and service; an HTTP request (httpOpenRequest) or an FTP file
// (ftpOpenFile) one transfer. A child copies what it needs from its parent at creation;
// closing a handle closes its children first. Handles belong to the thread that uses them:
// many threads use the layer at once, each with its own handles, and nothing is shared
// between them but the global settings below.
//
// HTTP requests run on a multi handle kept per thread; their connections are never kept
// after a transfer, so no socket survives a request's close. Their TLS contexts share one CA
// store per process (platform/trust_store.h) where libcurl's TLS library is the OpenSSL this
// layer links; elsewhere libcurl loads the CA file for each connection. An FTP connection owns its multi handle and its control
// connection, which the file open reuses and the connection's close ends (QUIT).
//
// The body is pulled: internetReadFile drives the transfer until the caller's buffer is
// full or the body ends. At most kInetBufferBytes of received data wait inside the layer;
// beyond that the transfer is paused until the caller reads.
//
// Every failing call returns false or NULL and leaves a WinINet error number in the calling
// thread's last-error value (lastInetError).
#ifndef PLATFORM_INET_H
#define PLATFORM_INET_H

#include <cstddef>
#include <cstdint>

namespace platform {

struct InetHandle;

// Error numbers, as the engine's error map knows them.
enum InetError : uint32_t {
    kInetOk = 0,
    kErrorInvalidHandle = 6,
    kErrorNotEnoughMemory = 8,
    kErrorInvalidParameter = 87,
    kErrorInsufficientBuffer = 122,
    kInetTimeout = 12002,
    kInetExtendedError = 12003,
    kInetInternalError = 12004,
    kInetInvalidUrl = 12005,
    kInetUnrecognizedScheme = 12006,
    kInetNameNotResolved = 12007,
    kInetProtocolNotFound = 12008,
    kInetInvalidOption = 12009,
    kInetIncorrectUserName = 12013,
    kInetIncorrectPassword = 12014,
    kInetLoginFailure = 12015,
    kInetIncorrectHandleType = 12018,
    kInetIncorrectHandleState = 12019,
    kInetCannotConnect = 12029,
    kInetConnectionAborted = 12030,
    kInetConnectionReset = 12031,
    kInetSecCertDateInvalid = 12037,
    kInetSecCertCnInvalid = 12038,
    kInetInvalidCa = 12045,
    kInetSecurityChannelError = 12157,
    kInetSecInvalidCert = 12169,
    kHttpHeaderNotFound = 12150,
    kHttpDownlevelServer = 12151,
    kHttpInvalidServerResponse = 12152,
    kHttpInvalidHeader = 12153,
};

// internetOpen access types.
enum InetAccess : uint32_t {
    kInetOpenTypePreconfig = 0, // the system's proxy settings (the proxy environment variables)
    kInetOpenTypeDirect = 1,    // no proxy
    kInetOpenTypeProxy = 3,     // the given proxy and bypass list
};

// internetConnect services.
enum InetService : uint32_t {
    kInetServiceFtp = 1,
    kInetServiceHttp = 3,
};

// Request flags of httpOpenRequest.
constexpr uint32_t kInetFlagSecure = 0x00800000; // HTTPS, with the certificate verified in full

// ftpOpenFile access and transfer type.
constexpr uint32_t kGenericRead = 0x80000000u;
constexpr uint32_t kFtpTransferTypeBinary = 0x2;

// httpQueryInfo levels and modifier.
enum HttpQuery : uint32_t {
    kHttpQueryContentLength = 5,
    kHttpQueryLastModified = 11,
    kHttpQueryStatusCode = 19,
    kHttpQueryFlagNumber = 0x20000000, // answer as a 32-bit number instead of text
};

// At most this many received bytes wait inside the layer for the caller's read.
constexpr size_t kInetBufferBytes = 64 * 1024;

// Opens a session. proxy and bypass are used only with kInetOpenTypeProxy. flags must be 0.
// Returns the handle, or NULL.
InetHandle* internetOpen(const char* agent, uint32_t accessType, const char* proxy, const char* proxyBypass,
                         uint32_t flags);

// A connection to host:port (0: the service's default port). user NULL or empty means no user
// (HTTP: no log-in; FTP: the anonymous log-in), and the password is then not used; with a
// user, a NULL password is an empty one. HTTP contacts nobody yet; FTP connects and logs in
// before it returns (kInetLoginFailure when the server refuses the log-in). Returns the
// handle, or NULL.
InetHandle* internetConnect(InetHandle* session, const char* host, uint16_t port, const char* user,
                            const char* password, uint32_t service, uint32_t flags, uintptr_t context);

// An HTTP request on an HTTP connection. verb NULL or "GET"; object the path with its query
// (NULL: "/"); version, referrer (NULL or "") and acceptTypes (NULL) as WinINet takes them;
// flags 0 or kInetFlagSecure. Nothing is sent yet. Returns the handle, or NULL.
InetHandle* httpOpenRequest(InetHandle* connect, const char* verb, const char* object, const char* version,
                            const char* referrer, const char* const* acceptTypes, uint32_t flags,
                            uintptr_t context);

// Sends the request and waits until the final response's headers are in (redirects are
// followed, the server's authentication answered with the connection's log-in). headers
// and optional must be NULL/0. true when a response arrived, whatever its status.
bool httpSendRequest(InetHandle* request, const char* headers, uint32_t headersLength, const void* optional,
                     uint32_t optionalLength);

// Queries a header of the final response: kHttpQueryLastModified or kHttpQueryContentLength
// as text (zero-terminated; *bufferLength in: the buffer's size, out: the text's length),
// kHttpQueryStatusCode as text or, with kHttpQueryFlagNumber, as a uint32_t. index must be
// NULL or point to 0. false: kHttpHeaderNotFound when the response has no such header,
// kErrorInsufficientBuffer (and *bufferLength the size needed) when it does not fit.
bool httpQueryInfo(InetHandle* request, uint32_t infoLevel, void* buffer, uint32_t* bufferLength,
                   uint32_t* index);

// Opens a remote file on an FTP connection for reading, binary: the server accepted the
// retrieval. Nothing is read. Returns the handle, or NULL (kInetExtendedError when the
// server refuses the file).
InetHandle* ftpOpenFile(InetHandle* connect, const char* fileName, uint32_t access, uint32_t flags,
                        uintptr_t context);

// Reads up to toRead body bytes of a sent request or an open file into buffer; waits until
// toRead bytes are in or the body ends. true and *read 0 at the end of the body; a body cut
// short by the server ends there too. false on a failure (kInetTimeout after the receive
// time-out of silence, ...).
bool internetReadFile(InetHandle* file, void* buffer, uint32_t toRead, uint32_t* read);

// Closes a handle and every handle opened under it. false (kErrorInvalidHandle) for NULL.
bool internetCloseHandle(InetHandle* handle);

// The WinINet error number of the calling thread's last failing call.
uint32_t lastInetError();

// The CA file that HTTPS trusts instead of the system's store; NULL or "" for the system's.
// When it was never set, the environment variable SONDEL_CA_FILE is used if present. A new
// setting, or a change of the file, takes effect at the next connection.
void setInetCaFile(const char* path);

// Setting the environment variable SONDEL_INET_TRACE traces every transfer to stderr: libcurl's
// remarks and the header and command lines both ways, with FTP passwords and the credentials of
// authorization headers masked ("****"); no bodies.

// Test seam: the connect time-out, the receive time-out (silence of the server) and the limit
// of one whole transfer, in milliseconds; 0 restores the defaults of 60 s, 30 s and 300 s.
void setInetTimeoutsForTest(uint32_t connectMs, uint32_t idleMs, uint32_t transferMs = 0);

} // namespace platform

#endif
