// config_fuzz_check.h - the properties of loading and saving default.dat for any file content, shared by
// the fuzz targets and the replay of their corpora in the console's tests.
#ifndef FUZZ_CONFIG_FUZZ_CHECK_H
#define FUZZ_CONFIG_FUZZ_CHECK_H

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/store/config_record.h"
#include "console/store/config_store.h"
#include "console/store/rc4.h"
#include "console/store/record_text.h"

namespace configfuzz {

// The names in a folder but "." and "..", sorted.
inline std::vector<std::string> folderEntries(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                names.emplace_back(e->d_name);
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A folder of its own for default.dat, on a memory file system where there is one.
class Folder {
public:
    Folder() {
        std::string tmpl =
            std::string(::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/pellimor-fuzz-XXXXXX";
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        if (::mkdtemp(buf.data())) m_path = buf.data();
    }
    ~Folder() {
        if (m_path.empty()) return;
        for (const std::string& name : entries())
            ::unlink((m_path + "/" + name).c_str());
        ::rmdir(m_path.c_str());
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    const std::string& path() const { return m_path; }
    std::string file() const { return m_path + "/" + pellimor::kConfigFileName; }

    std::vector<std::string> entries() const { return folderEntries(m_path); }

private:
    std::string m_path;
};

inline bool writeBytes(const std::string& path, const uint8_t* data, size_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = true;
    for (size_t done = 0; ok && done < size;) {
        const ssize_t n = ::write(fd, data + done, size - done);
        ok = n > 0;
        done += ok ? size_t(n) : 0;
    }
    return ::close(fd) == 0 && ok;
}

inline std::string readBytes(const std::string& path) {
    std::string out;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return out;
    char buf[65536];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
        out.append(buf, size_t(n));
    ::close(fd);
    return out;
}

// The first bytes of data XORed with the keystream of the store's key (kept from call to call).
inline std::vector<uint8_t> decipher(const uint8_t* data, size_t size) {
    static std::string key;
    static std::vector<uint8_t> stream;
    if (key != pellimor::configKey() || stream.empty()) {
        key = pellimor::configKey();
        stream.assign(pellimor::kConfigImageSize, 0);
        pellimor::Rc4State st;
        pellimor::Rc4KeySetup(reinterpret_cast<const uint8_t*>(key.data()), key.size(), &st);
        pellimor::Rc4Crypt(stream.data(), stream.size(), &st);
    }
    std::vector<uint8_t> plain(data, data + size);
    for (size_t i = 0; i < plain.size() && i < stream.size(); ++i)
        plain[i] ^= stream[i];
    return plain;
}

inline const uint8_t* imageBytes() {
    return reinterpret_cast<const uint8_t*>(&pellimor::g_ConfigImage);
}

// Whether byte i of the image is the last byte of a text field.
inline bool isFieldEnd(size_t i) {
    static const std::vector<bool> ends = [] {
        std::vector<bool> e(pellimor::kConfigImageSize, false);
        for (size_t slot = 0; slot < size_t(pellimor::MAX_VIGRELS); ++slot)
            for (const pellimor::TextFieldSpec& f : pellimor::kTextFields)
                e[offsetof(pellimor::ConfigImage, records) + slot * sizeof(pellimor::VigrelRecord) +
                  f.offset + f.width - 1] = true;
        return e;
    }();
    return ends[i];
}

// default.dat holding data is loaded: refused exactly when it is short or its count is above 64 (then
// the image is zero), else the image is the deciphered file with a terminator put into every field that
// had none. The file is left as it was. Returns null, or the text of the property that failed.
inline const char* loadProperty(const Folder& folder, const uint8_t* data, size_t size) {
    using namespace pellimor;
    if (!writeBytes(folder.file(), data, size)) return "cannot write the input file";
    std::memset(&g_ConfigImage, 0x5A, sizeof g_ConfigImage);
    const int rc = LoadConfigImage();
    if (readBytes(folder.file()) != std::string(reinterpret_cast<const char*>(data), size))
        return "the load changed the file";
    if (folder.entries().size() != 1) return "the load left another file in the folder";

    const std::vector<uint8_t> plain = decipher(data, size < kConfigImageSize ? size : kConfigImageSize);
    uint32_t count = 0;
    if (plain.size() == kConfigImageSize)
        std::memcpy(&count, plain.data() + offsetof(ConfigImage, nCount), sizeof count);
    const bool valid = plain.size() == kConfigImageSize && count <= uint32_t(MAX_VIGRELS);
    if (rc != (valid ? 0 : -1)) return "the load's result does not follow from the file";
    if (rc != 0) {
        for (size_t i = 0; i < kConfigImageSize; ++i)
            if (imageBytes()[i] != 0) return "a refused load left bytes in the image";
        return configStoreError().empty() ? "a refused load gave no reason" : nullptr;
    }
    if (std::memcmp(imageBytes(), plain.data(), kConfigImageSize) != 0)
        for (size_t i = 0; i < kConfigImageSize; ++i)
            if (imageBytes()[i] != plain[i] && !(isFieldEnd(i) && imageBytes()[i] == 0))
                return "the image differs from the deciphered file";
    for (const VigrelRecord& r : g_ConfigImage.records)
        for (const TextFieldSpec& f : kTextFields)
            if (fieldLength(reinterpret_cast<const char*>(&r) + f.offset, f.width) >= f.width)
                return "a text field has no terminator";
    return nullptr;
}

// A loaded file saved and loaded again gives the same image; bytes beyond the image stay.
inline const char* roundTripProperty(const Folder& folder, const uint8_t* data, size_t size) {
    using namespace pellimor;
    if (!writeBytes(folder.file(), data, size)) return "cannot write the input file";
    if (LoadConfigImage() != 0) return nullptr; // refused: nothing to save
    static ConfigImage first;
    first = g_ConfigImage;
    if (SaveConfigImage() != 0) return "the save of a loaded file failed";
    const std::string file = readBytes(folder.file());
    std::vector<uint8_t> expected(imageBytes(), imageBytes() + kConfigImageSize);
    expected = decipher(expected.data(), expected.size());
    if (file.size() != size || std::memcmp(file.data(), expected.data(), kConfigImageSize) != 0)
        return "the saved file is not the enciphered image";
    if (std::memcmp(file.data() + kConfigImageSize, data + kConfigImageSize, size - kConfigImageSize) != 0)
        return "the save changed the bytes beyond the image";
    if (folder.entries().size() != 1) return "the save left another file in the folder";
    std::memset(&g_ConfigImage, 0x5A, sizeof g_ConfigImage);
    if (LoadConfigImage() != 0) return "the saved file does not load";
    if (std::memcmp(&first, &g_ConfigImage, sizeof first) != 0)
        return "the second load differs from the first";
    return nullptr;
}

using Property = const char* (*)(const Folder&, const uint8_t*, size_t);

// Runs a property in a folder of the process's own, which the store is set to.
inline const char* checkInOwnFolder(Property property, const uint8_t* data, size_t size) {
    static const Folder folder;
    if (folder.path().empty()) return "cannot make a folder";
    pellimor::setConfigFolder(folder.path());
    return property(folder, data, size);
}

} // namespace configfuzz

#endif
