// files.h - temporary folders and whole-file reads and writes for the tests.
#ifndef TESTS_SUPPORT_FILES_H
#define TESTS_SUPPORT_FILES_H

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

// A fresh folder under TMPDIR (or /tmp), removed with its content on destruction unless
// PELLIMOR_KEEP_TEMP is set.
class TempDir {
public:
    // mkdtemp replaces the trailing XXXXXX in a writable buffer, hence the char copy. An unset or
    // empty TMPDIR falls back to /tmp.
    explicit TempDir(const char* prefix = "pellimor-test-") {
        const char* base = std::getenv("TMPDIR");
        std::string tmpl = std::string(base && *base ? base : "/tmp") + "/" + prefix + "XXXXXX";
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        if (::mkdtemp(buf.data())) m_path = buf.data();
        // mkdtemp creates the folder with mode 0700; this widens it to 0755.
        if (!m_path.empty()) ::chmod(m_path.c_str(), 0755);
    }
    ~TempDir() {
        // When PELLIMOR_KEEP_TEMP is set, the folder and its files stay in place.
        if (!m_path.empty() && !std::getenv("PELLIMOR_KEEP_TEMP")) {
            std::string cmd = "rm -rf '" + m_path + "'";
            if (std::system(cmd.c_str()) != 0) {
            }
        }
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return m_path; }
    // Only joins the strings; no file is created.
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A missing or unreadable file yields an empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::string& path, const std::string& text) {
    // The temporary stream is flushed and closed at the end of the statement.
    std::ofstream(path, std::ios::binary) << text;
}

inline bool fileExists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

} // namespace testsupport

#endif
