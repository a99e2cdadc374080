// config_save_fault_test.cpp - saves killed part way and saves onto a full disk leave a whole configuration.
#include "console/config_record.h"
#include "console/config_store.h"

#include <QtTest>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "fuzz/config_fuzz_check.h"
#include "support/files.h"
#include "tests/console/save_child_image.h"

using namespace pellimor;

namespace {

constexpr int kKills = 40;
constexpr size_t kTailBytes = 3 * 1024 * 1024; // makes a save long enough to be hit in its middle
constexpr int kWaitMs = 20000;                 // bounds every wait for the child

// The child saving generation after generation; its stdout says which save it begins.
class SavingChild {
public:
    explicit SavingChild(const std::string& folder) {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) return;
        const pid_t parent = ::getpid();
        m_pid = ::fork();
        if (m_pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent) ::_exit(127);
            ::dup2(out[1], 1);
            ::execl(CONFIG_SAVE_CHILD, CONFIG_SAVE_CHILD, folder.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        m_out = out[0];
    }
    ~SavingChild() {
        kill();
        if (m_out >= 0) ::close(m_out);
    }
    SavingChild(const SavingChild&) = delete;
    SavingChild& operator=(const SavingChild&) = delete;

    bool started() const { return m_pid > 0 && m_out >= 0; }

    // Waits until the child has begun its first save.
    bool waitForFirstSave() {
        pollfd p{m_out, POLLIN, 0};
        if (::poll(&p, 1, kWaitMs) != 1) return false;
        readOutput();
        return !m_seen.empty();
    }

    void kill() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, &m_status, 0);
        m_pid = -1;
    }

    int status() const { return m_status; }

    // The generation of the last save the child began; 0 when none.
    uint64_t lastBegun() {
        readOutput();
        const size_t end = m_seen.rfind('\n');
        if (end == std::string::npos) return 0;
        const size_t begin = m_seen.rfind('\n', end - 1);
        return std::stoull(m_seen.substr(begin == std::string::npos ? 0 : begin + 1, end));
    }

private:
    void readOutput() {
        char buf[4096];
        for (;;) {
            pollfd p{m_out, POLLIN, 0};
            if (::poll(&p, 1, 0) != 1) return;
            const ssize_t n = ::read(m_out, buf, sizeof buf);
            if (n <= 0) return;
            m_seen.append(buf, size_t(n));
        }
    }

    pid_t m_pid = -1;
    int m_out = -1;
    int m_status = 0;
    std::string m_seen;
};

std::string tailBytes() {
    std::string tail(kTailBytes, '\0');
    for (size_t i = 0; i < tail.size(); ++i)
        tail[i] = static_cast<char>(i * 131 + i / 4096);
    return tail;
}

// Writes generation gen with tail after it, through the store.
bool writeGeneration(const std::string& file, uint64_t gen, const std::string& tail) {
    if (LoadConfigImage() != 0) return false;
    if (!tail.empty()) {
        const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        const bool ok = fd >= 0 && ::write(fd, tail.data(), tail.size()) == ssize_t(tail.size());
        if (fd >= 0) ::close(fd);
        if (!ok) return false;
    }
    savechild::fillGenerationImage(g_ConfigImage, gen);
    return SaveConfigImage() == 0;
}

// Delays from the first save's start to the kill: half of them spread finely over the first
// millisecond, the others over many saves.
std::chrono::microseconds killDelay(int k) {
    return std::chrono::microseconds(k % 2 ? (k * 53) % 1000 : (k * 7919) % 40000);
}

// Whether a save's new file lies in folder.
bool hasNewFile(const std::string& folder) {
    for (const std::string& name : configfuzz::folderEntries(folder))
        if (name.rfind(".default.dat-", 0) == 0) return true;
    return false;
}

off_t fileSize(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

} // namespace

class ConfigSaveFaultTest : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TempDir> m_dir;
    std::string m_mount;

private slots:
    void init() {
        m_dir = std::make_unique<testsupport::TempDir>("pellimor-save-");
        QVERIFY(!m_dir->path().empty());
        setConfigFolder(m_dir->path());
    }
    void cleanup() {
        if (!m_mount.empty()) ::umount2(m_mount.c_str(), MNT_DETACH);
        m_mount.clear();
        setConfigFolder({});
        m_dir.reset();
    }

    // Kills a child at many points of its saves; after every kill the file is the generation
    // whose save had begun last, or the one before it, whole and with its tail.
    void killedSavesLeaveOldOrNew() {
        const std::string file = m_dir->file("default.dat");
        const std::string tail = tailBytes();
        QVERIFY(writeGeneration(file, 1, tail));
        uint64_t onDisk = 1;
        int killedWhileNewFileExisted = 0;
        for (int k = 0; k < kKills; ++k) {
            SavingChild child(m_dir->path());
            QVERIFY(child.started());
            QVERIFY2(child.waitForFirstSave(), "the child did not begin a save");
            std::this_thread::sleep_for(killDelay(k));
            child.kill();
            QVERIFY2(WIFSIGNALED(child.status()), "the child ended before it was killed");
            const uint64_t begun = child.lastBegun();
            QVERIFY(begun > onDisk);

            killedWhileNewFileExisted += hasNewFile(m_dir->path()) ? 1 : 0;
            QCOMPARE(fileSize(file), off_t(kConfigImageSize + kTailBytes));
            QCOMPARE(LoadConfigImage(), 0);
            const uint64_t gen = savechild::generationOf(g_ConfigImage);
            QVERIFY2(gen == begun || gen == begun - 1,
                     qPrintable(QString("generation %1 on disk, save of %2 begun").arg(gen).arg(begun)));
            QVERIFY2(savechild::isWholeGeneration(g_ConfigImage), "the file mixes two configurations");
            QVERIFY(testsupport::readFile(file).compare(kConfigImageSize, std::string::npos, tail) == 0);
            onDisk = gen;
        }
        QVERIFY(!hasNewFile(m_dir->path())); // the loads removed what the killed saves left
        qInfo("%d of %d kills came while a new file was being written", killedWhileNewFileExisted, kKills);
    }

    // A save onto a full file system fails with the reason and leaves the old file whole.
    void fullDiskLeavesTheOldFile() {
        m_mount = m_dir->file("small");
        QCOMPARE(::mkdir(m_mount.c_str(), 0755), 0);
        if (::mount("tmpfs", m_mount.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m") != 0) {
            const int e = errno;
            m_mount.clear();
            QSKIP(qPrintable(QString("cannot mount a small tmpfs for the full-disk case (%1); needs root or "
                                     "CAP_SYS_ADMIN")
                                 .arg(QString::fromLocal8Bit(std::strerror(e)))));
        }
        setConfigFolder(m_mount);
        const std::string file = m_mount + "/default.dat";
        QVERIFY(writeGeneration(file, 1, std::string(1000, 't')));
        const std::string old = testsupport::readFile(file);

        // Fill the rest of the file system.
        const std::string filler = m_mount + "/filler";
        const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        QVERIFY(fd >= 0);
        const std::string block(4096, 'f');
        int lastErrno = 0;
        for (int i = 0; i < 1024; ++i) {
            if (::write(fd, block.data(), block.size()) < 0) {
                lastErrno = errno;
                break;
            }
        }
        ::close(fd);
        QCOMPARE(lastErrno, ENOSPC);

        savechild::fillGenerationImage(g_ConfigImage, 2);
        QCOMPARE(SaveConfigImage(), -1);
        QCOMPARE(configStoreErrno(), ENOSPC);
        QVERIFY2(configStoreError().find(std::strerror(ENOSPC)) != std::string::npos,
                 configStoreError().c_str());
        QVERIFY(testsupport::readFile(file) == old);
        QCOMPARE(LoadConfigImage(), 0);
        QCOMPARE(savechild::generationOf(g_ConfigImage), uint64_t(1));
        QVERIFY(savechild::isWholeGeneration(g_ConfigImage));

        // With room again the same save goes through.
        QCOMPARE(::unlink(filler.c_str()), 0);
        savechild::fillGenerationImage(g_ConfigImage, 2);
        QCOMPARE(SaveConfigImage(), 0);
        QCOMPARE(LoadConfigImage(), 0);
        QCOMPARE(savechild::generationOf(g_ConfigImage), uint64_t(2));
        QCOMPARE(fileSize(file), off_t(kConfigImageSize + 1000));
    }
};

QTEST_GUILESS_MAIN(ConfigSaveFaultTest)
#include "config_save_fault_test.moc"
