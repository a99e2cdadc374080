// trust_store.h - one loaded CA store per process, handed to every TLS context of the internet layer.
//
// DESIGN
// Parsing a CA bundle costs tens of milliseconds of CPU, and under OpenSSL 3 parses that run at
// once serialise on process-wide locks; a store per thread or per connection also keeps one
// parsed copy each. So the layer loads the store once and gives every TLS context a reference
// to it (OpenSSL counts the references; a context frees its own). The holder keeps the current
// store and replaces it when the CA setting or the file changes, or when it is older than
// kTrustStoreMaxAgeSeconds; contexts still holding an older store keep it until they end.
// Loading happens under the holder's lock, so threads that start at once wait for one load.
// The verify flags are set on the store before it is shared, never on a shared one.
#ifndef PLATFORM_TRUST_STORE_H
#define PLATFORM_TRUST_STORE_H

#include <cstdint>
#include <string>

namespace platform {

// A loaded store is used for at most this long before the file is read again.
constexpr uint32_t kTrustStoreMaxAgeSeconds = 24 * 60 * 60;

// Whether libcurl's TLS library is the OpenSSL that this library links, so that its TLS
// contexts can take the shared store. Decided once per process.
bool canShareTrustStore();

// Gives sslContext (an SSL_CTX of that OpenSSL) the shared store of caFile, or of libcurl's
// default CA bundle when caFile is empty, loading it first when needed (see DESIGN). false
// when the file cannot be read or holds no certificate; the context is then left as it was.
bool installTrustStore(void* sslContext, const std::string& caFile);

// Test seam: how many times a store was loaded in this process.
uint64_t trustStoreLoadsForTest();

} // namespace platform

#endif
