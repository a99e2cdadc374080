// trust_store.cpp - the shared CA store: OpenSSL's X509_STORE, reference-counted, loaded under one lock.
#include "platform/trust_store.h"

#include <curl/curl.h>
#include <openssl/crypto.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// What tells one version of a file from another without reading it.
struct FileId {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{};
    bool operator==(const FileId& o) const {
        return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec;
    }
};

bool identify(const std::string& path, FileId* id) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    *id = {st.st_dev, st.st_ino, st.st_size, st.st_mtim};
    return true;
}

struct Holder {
    std::mutex lock;
    X509_STORE* store = nullptr; // one reference held here
    std::string path;
    FileId id;
    Clock::time_point loadedAt{};
    uint64_t loads = 0;
    std::string defaultBundle;
    bool defaultKnown = false;
};

Holder& holder() {
    static Holder* h = new Holder; // never destroyed: given-up workers may still be connecting at exit
    return *h;
}

// libcurl's built-in CA bundle, else OpenSSL's default file.
std::string defaultBundle() {
    std::string path;
#if LIBCURL_VERSION_NUM >= 0x075400
    if (CURL* e = curl_easy_init()) {
        char* info = nullptr;
        if (curl_easy_getinfo(e, CURLINFO_CAINFO, &info) == CURLE_OK && info) path = info;
        curl_easy_cleanup(e);
    }
#endif
    if (path.empty()) path = X509_get_default_cert_file();
    return path;
}

X509_STORE* loadStore(const std::string& path) {
    X509_STORE* store = X509_STORE_new();
    if (!store) return nullptr;
#if OPENSSL_VERSION_NUMBER >= 0x30000000L
    const int loaded = X509_STORE_load_file(store, path.c_str());
#else
    const int loaded = X509_STORE_load_locations(store, path.c_str(), nullptr);
#endif
    if (loaded != 1) {
        X509_STORE_free(store);
        return nullptr;
    }
    // As libcurl sets them on a store of its own: trust the first CA found in the store, and
    // accept a chain that ends at any certificate of the store.
    X509_STORE_set_flags(store, X509_V_FLAG_TRUSTED_FIRST | X509_V_FLAG_PARTIAL_CHAIN);
    return store;
}

} // namespace

bool canShareTrustStore() {
    static const bool same = [] {
        const curl_version_info_data* v = curl_version_info(CURLVERSION_NOW);
        if (!v || !v->ssl_version || std::strncmp(v->ssl_version, "OpenSSL/", 8) != 0) return false;
        const unsigned long n = OpenSSL_version_num();
        if ((n >> 28) < 3) return false; // the version texts of older releases carry letters
        char mine[32];
        std::snprintf(mine, sizeof mine, "%lu.%lu.%lu", n >> 28, (n >> 20) & 0xff, (n >> 4) & 0xff);
        const char* theirs = v->ssl_version + 8;
        const size_t len = std::strlen(mine);
        return std::strncmp(theirs, mine, len) == 0 && (theirs[len] == '\0' || theirs[len] == ' ');
    }();
    return same;
}

bool installTrustStore(void* sslContext, const std::string& caFile) {
    Holder& h = holder();
    std::lock_guard<std::mutex> g(h.lock);
    if (caFile.empty() && !h.defaultKnown) {
        h.defaultBundle = defaultBundle();
        h.defaultKnown = true;
    }
    const std::string& path = caFile.empty() ? h.defaultBundle : caFile;
    FileId id;
    if (!identify(path, &id)) return false;
    const bool fresh = h.store && h.path == path && h.id == id &&
                       Clock::now() - h.loadedAt < std::chrono::seconds(kTrustStoreMaxAgeSeconds);
    if (!fresh) {
        X509_STORE* store = loadStore(path);
        if (!store) return false;
        ++h.loads;
        if (h.store) X509_STORE_free(h.store);
        h.store = store;
        h.path = path;
        h.id = id;
        h.loadedAt = Clock::now();
    }
    SSL_CTX* ctx = static_cast<SSL_CTX*>(sslContext);
    if (X509_STORE_up_ref(h.store) != 1) return false;
    SSL_CTX_set_cert_store(ctx, h.store); // takes the new reference, frees the context's own store
    return true;
}

uint64_t trustStoreLoadsForTest() {
    Holder& h = holder();
    std::lock_guard<std::mutex> g(h.lock);
    return h.loads;
}

} // namespace platform
