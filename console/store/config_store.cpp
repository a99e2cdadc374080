// config_store.cpp - default.dat: the configuration image enciphered with RC4, read at start, replaced at
// exit.
#include "console/store/config_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "console/store/config_record.h"
#include "console/store/rc4.h"
#include "console/store/record_text.h"

#ifndef PELLIMOR_CONFIG_KEY
#error "PELLIMOR_CONFIG_KEY must be defined by the build"
#endif
static_assert(sizeof(PELLIMOR_CONFIG_KEY) > 1, "PELLIMOR_CONFIG_KEY must not be empty");

namespace pellimor {

namespace {

constexpr size_t kCopyChunk = 65536;
constexpr mode_t kNewFileMode = 0600; // the file holds passwords under a key every build shares
constexpr const char* kTempPrefix = ".default.dat-"; // .default.dat-<pid>-<n>.new

std::string s_folder;
std::string s_key;
std::string s_error;
int s_errno = 0;
std::atomic<unsigned> s_tempCounter{0};
SavePointHook s_savePointHook = nullptr;

class UniqueFd {
public:
    explicit UniqueFd(int fd = -1) : m_fd(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    int get() const { return m_fd; }
    void reset(int fd = -1) {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = fd;
    }
    // Closes the descriptor and reports the close's result (0, or -1 with errno).
    int close() {
        const int fd = m_fd;
        m_fd = -1;
        return fd >= 0 ? ::close(fd) : 0;
    }

private:
    int m_fd;
};

// Removes a file unless release() was called: the new file of a save that did not finish.
class TempFile {
public:
    explicit TempFile(std::string path) : m_path(std::move(path)) {}
    ~TempFile() { remove(); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::string& path() const { return m_path; }
    void release() { m_path.clear(); }
    void remove() {
        if (!m_path.empty()) ::unlink(m_path.c_str());
        m_path.clear();
    }

private:
    std::string m_path;
};

std::string errnoText(int e) {
    char buf[256];
    return ::strerror_r(e, buf, sizeof buf);
}

int fail(int e, const std::string& what) {
    s_errno = e;
    s_error = e ? what + ": " + errnoText(e) : what;
    return -1;
}

void reach(SavePoint point) {
    if (s_savePointHook) s_savePointHook(point);
}

// A file without any write permission bit is read-only for every user, root included.
bool isReadOnly(const struct stat& st) {
    return (st.st_mode & 0222) == 0;
}

// Writes all n bytes at the file position, or at offset at when it is given; false with errno on
// failure.
bool writeAll(int fd, const uint8_t* data, size_t n, off_t at = -1) {
    while (n > 0) {
        const ssize_t w = at < 0 ? ::write(fd, data, n) : ::pwrite(fd, data, n, at);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (w == 0) {
            errno = ENOSPC;
            return false;
        }
        data += w;
        if (at >= 0) at += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// Reads up to n bytes from the file position; the count read, or -1 with errno.
ssize_t readAll(int fd, uint8_t* data, size_t n) {
    size_t got = 0;
    while (got < n) {
        const ssize_t r = ::read(fd, data + got, n - got);
        if (r < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (r == 0) break;
        got += static_cast<size_t>(r);
    }
    return static_cast<ssize_t>(got);
}

void cipherImage(uint8_t* bytes) {
    const std::string key = configKey();
    Rc4State state;
    Rc4KeySetup(reinterpret_cast<const uint8_t*>(key.data()), key.size(), &state);
    Rc4Crypt(bytes, kConfigImageSize, &state);
}

std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseNameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string newTempPath(const std::string& folder) {
    return folder + "/" + kTempPrefix + std::to_string(::getpid()) + "-" +
           std::to_string(s_tempCounter.fetch_add(1)) + ".new";
}

// Flushes a folder's entries to disk; file systems that cannot do it are taken as done.
int syncFolder(const std::string& folder) {
    UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) return -1;
    if (::fsync(dir.get()) != 0 && errno != EINVAL && errno != EROFS) return -1;
    return 0;
}

// Folder in which saves write: that of the file a link named path leads to.
std::string saveFolderOf(const std::string& path) {
    char real[PATH_MAX];
    return folderOf(::realpath(path.c_str(), real) ? std::string(real) : path);
}

// Gives a new file the owner and group of the file it is to replace, where the saver may; true
// when it has both (also on a file system without owners, where every file has the same).
bool takeOwnerAndGroup(int fd, const struct stat& old) {
    if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) (void)!::fchown(fd, old.st_uid, old.st_gid);
    struct stat now;
    return ::fstat(fd, &now) == 0 && now.st_uid == old.st_uid && now.st_gid == old.st_gid;
}

// Writes the enciphered image over the start of target, open as fd, flushes and closes it; the bytes
// beyond the image stay. The way left when no new file with the old one's owner and group can
// stand beside it: a write that fails or is killed halfway leaves the file part new, part old.
int saveInPlace(UniqueFd& fd, const std::vector<uint8_t>& bytes, const std::string& target) {
    const size_t half = bytes.size() / 2;
    if (!writeAll(fd.get(), bytes.data(), half, 0)) return fail(errno, "Cannot write " + target);
    reach(SavePoint::InPlaceMidWrite);
    if (!writeAll(fd.get(), bytes.data() + half, bytes.size() - half, static_cast<off_t>(half)) ||
        ::fsync(fd.get()) != 0 || fd.close() != 0)
        return fail(errno, "Cannot write " + target);
    return 0;
}

// Removes the new files of saves whose process has ended (a save killed part way).
void removeStaleTempFiles(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    const size_t prefixLen = std::strlen(kTempPrefix);
    while (const dirent* e = ::readdir(dir)) {
        if (std::strncmp(e->d_name, kTempPrefix, prefixLen) != 0) continue;
        char* end = nullptr;
        const long pid = std::strtol(e->d_name + prefixLen, &end, 10);
        if (pid <= 0 || pid > INT_MAX || *end != '-' ||
            std::strcmp(end + std::strcspn(end, "."), ".new") != 0)
            continue;
        if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) ::unlinkat(::dirfd(dir), e->d_name, 0);
    }
    ::closedir(dir);
}

// Creates path as the enciphered empty configuration, whole or not at all, readable by its owner only.
// openErrno is why the existing file could not be opened, reported when path turns out to exist.
int createEmptyFile(const std::string& path, int openErrno) {
    std::vector<uint8_t> bytes(kConfigImageSize, 0);
    cipherImage(bytes.data());
    const std::string folder = folderOf(path);
    TempFile temp(newTempPath(folder));
    UniqueFd fd(::open(temp.path().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode));
    if (fd.get() < 0) {
        if (errno == EEXIST || errno == ENOENT || errno == ENOTDIR)
            return fail(openErrno, "Cannot open " + path);
        return fail(errno, "Cannot create " + path);
    }
    if (!writeAll(fd.get(), bytes.data(), bytes.size()) || ::fsync(fd.get()) != 0 || fd.close() != 0)
        return fail(errno, "Cannot create " + path);
    if (::link(temp.path().c_str(), path.c_str()) == 0)
        return syncFolder(folder) == 0 ? 0 : fail(errno, "Cannot flush " + folder);
    if (errno == EEXIST) return fail(openErrno, "Cannot open " + path);
    // A file system without hard links: create the file in place.
    UniqueFd direct(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode));
    if (direct.get() < 0) return fail(errno == EEXIST ? openErrno : errno, "Cannot create " + path);
    if (!writeAll(direct.get(), bytes.data(), bytes.size()) || ::fsync(direct.get()) != 0 ||
        direct.close() != 0) {
        const int e = errno;
        ::unlink(path.c_str());
        return fail(e, "Cannot write " + path);
    }
    return 0;
}

int refuseLoad(int e, const std::string& what) {
    std::memset(&g_ConfigImage, 0, sizeof g_ConfigImage);
    return fail(e, what);
}

} // namespace

void setConfigFolder(const std::string& folder) {
    s_folder = folder;
}

void setSavePointHook(SavePointHook hook) {
    s_savePointHook = hook;
}

void setConfigKey(const std::string& key) {
    s_key = key;
}

std::string configKey() {
    const std::string key = s_key.empty() ? std::string(PELLIMOR_CONFIG_KEY) : s_key;
    return key.substr(0, kConfigKeyLength);
}

std::string configFilePath() {
    std::string folder = s_folder;
    if (folder.empty()) {
        char exe[PATH_MAX];
        const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe);
        if (n <= 0 || static_cast<size_t>(n) >= sizeof exe) return {};
        folder = folderOf(std::string(exe, static_cast<size_t>(n)));
    }
    std::string path = folder + "/" + kConfigFileName;
    return path.size() < PATH_MAX ? path : std::string();
}

bool isConfigFilePath(const std::string& path) {
    const std::string config = configFilePath();
    if (path.empty() || config.empty()) return false;
    struct stat a, b;
    if (::stat(path.c_str(), &a) == 0 && ::stat(config.c_str(), &b) == 0)
        return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    auto canonical = [](const std::string& p) {
        char buf[PATH_MAX];
        if (!::realpath(folderOf(p).c_str(), buf)) return p;
        return std::string(buf) + "/" + baseNameOf(p);
    };
    return canonical(path) == canonical(config);
}

const std::string& configStoreError() {
    return s_error;
}

QString saveErrorText() {
    return QString::fromLatin1(kSaveErrorText).arg(QString::fromLocal8Bit(configStoreError().c_str()));
}

int configStoreErrno() {
    return s_errno;
}

int LoadConfigImage() {
    s_error.clear();
    s_errno = 0;
    const std::string path = configFilePath();
    if (path.empty()) return refuseLoad(ENAMETOOLONG, "Cannot find the program's folder");
    removeStaleTempFiles(saveFolderOf(path));

    UniqueFd fd(::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) {
        const int openErrno = errno;
        struct stat existing;
        if (::lstat(path.c_str(), &existing) == 0) return refuseLoad(openErrno, "Cannot open " + path);
        if (createEmptyFile(path, openErrno) != 0) {
            std::memset(&g_ConfigImage, 0, sizeof g_ConfigImage);
            return -1;
        }
        fd.reset(::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY));
        if (fd.get() < 0) return refuseLoad(errno, "Cannot open " + path);
    }
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) return refuseLoad(errno, "Cannot read " + path);
    if (!S_ISREG(st.st_mode)) return refuseLoad(0, path + " is not a regular file");
    if (isReadOnly(st)) return refuseLoad(EACCES, "Cannot open " + path);

    uint8_t* image = reinterpret_cast<uint8_t*>(&g_ConfigImage);
    const ssize_t got = readAll(fd.get(), image, kConfigImageSize);
    if (got < 0) return refuseLoad(errno, "Cannot read " + path);
    if (static_cast<size_t>(got) < kConfigImageSize)
        return refuseLoad(0, path + " is shorter than " + std::to_string(kConfigImageSize) + " bytes");
    cipherImage(image);
    if (g_ConfigImage.nCount > static_cast<uint32_t>(MAX_VIGRELS))
        return refuseLoad(0, path + " does not hold a configuration (damaged, or made with another key)");
    for (VigrelRecord& r : g_ConfigImage.records)
        terminateTextFields(r);
    return 0;
}

int SaveConfigImage() {
    s_error.clear();
    s_errno = 0;
    const std::string path = configFilePath();
    if (path.empty()) return fail(ENAMETOOLONG, "Cannot find the program's folder");
    char real[PATH_MAX];
    if (!::realpath(path.c_str(), real)) return fail(errno, "Cannot open " + path);
    const std::string target(real);

    UniqueFd old(::open(target.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY));
    if (old.get() < 0) return fail(errno, "Cannot open " + target);
    struct stat st;
    if (::fstat(old.get(), &st) != 0) return fail(errno, "Cannot read " + target);
    if (!S_ISREG(st.st_mode)) return fail(0, target + " is not a regular file");
    if (isReadOnly(st)) return fail(EACCES, "Cannot open " + target);

    std::vector<uint8_t> bytes(kConfigImageSize);
    std::memcpy(bytes.data(), &g_ConfigImage, kConfigImageSize);
    cipherImage(bytes.data());

    const std::string folder = folderOf(target);
    TempFile temp(newTempPath(folder));
    UniqueFd fd(::open(temp.path().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode));
    if (fd.get() < 0) {
        if (errno != EACCES && errno != EPERM && errno != EROFS) return fail(errno, "Cannot write " + target);
        temp.release();
        return saveInPlace(old, bytes, target);
    }
    reach(SavePoint::NewFileMade);
    if (!takeOwnerAndGroup(fd.get(), st)) {
        fd.reset();
        temp.remove();
        return saveInPlace(old, bytes, target);
    }
    // Best effort: a file system without modes still takes the configuration.
    (void)::fchmod(fd.get(), st.st_mode & 07777);

    if (!writeAll(fd.get(), bytes.data(), bytes.size())) return fail(errno, "Cannot write " + target);
    reach(SavePoint::MidWrite);
    // Bytes beyond the image stay as they were.
    std::vector<uint8_t> chunk(kCopyChunk);
    for (off_t at = static_cast<off_t>(kConfigImageSize);;) {
        const ssize_t r = ::pread(old.get(), chunk.data(), chunk.size(), at);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return fail(errno, "Cannot read " + target);
        if (r == 0) break;
        if (!writeAll(fd.get(), chunk.data(), static_cast<size_t>(r)))
            return fail(errno, "Cannot write " + target);
        at += r;
    }
    if (::fsync(fd.get()) != 0) return fail(errno, "Cannot write " + target);
    reach(SavePoint::NewFileSynced);
    if (fd.close() != 0) return fail(errno, "Cannot write " + target);
    reach(SavePoint::BeforeRename);
    if (::rename(temp.path().c_str(), target.c_str()) != 0) return fail(errno, "Cannot replace " + target);
    reach(SavePoint::Renamed);
    temp.release();
    reach(SavePoint::BeforeFolderSync);
    if (syncFolder(folder) != 0) return fail(errno, "Cannot flush " + folder);
    return 0;
}

} // namespace pellimor
