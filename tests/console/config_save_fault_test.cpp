// config_save_fault_test.cpp - saves killed part way or at each named point of a save, saves onto a full
// disk, and saves by a user who may not write the folder or cannot keep the file's owner or group.
#include "console/store/config_record.h"
#include "console/store/config_store.h"
#include "console/store/rc4.h"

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
#include <vector>

#include "fuzz/config_fuzz_check.h"
#include "support/files.h"
#include "tests/console/save_child_image.h"

using namespace pellimor;

namespace {

constexpr int kKills = 40;
constexpr size_t kTailBytes = 3 * 1024 * 1024; // makes a save long enough to be hit in its middle
constexpr int kWaitMs = 20000;                 // bounds every wait for the child
constexpr int kPollMs = 10;
constexpr unsigned kSaver = 4242;      // a throwaway user, and its group, that saves
constexpr unsigned kOther = 4343;      // another throwaway user and group
constexpr unsigned kOtherGroup = 4244; // a further group of the saver

// The saving child as the throwaway user can run it: a copy in a folder that it may traverse, for
// the build's own folder may not be.
const std::string& saverProgram() {
    static const testsupport::TempDir folder("pellimor-saver-");
    static const std::string copy = [] {
        const std::string path = folder.file("config_save_child");
        testsupport::writeFile(path, testsupport::readFile(CONFIG_SAVE_CHILD));
        ::chmod(path.c_str(), 0755);
        return path;
    }();
    return copy;
}

// The command of a saving child: `rounds` saves (0: until killed), stopping itself at stopAt when
// given; run as kSaver with primary group gid and the supplementary groups (a setpriv --groups
// list) when gid is given.
std::vector<std::string> childCommand(const std::string& folder, int rounds = 0,
                                      const std::string& stopAt = {}, unsigned gid = 0,
                                      const std::string& groups = {}) {
    std::vector<std::string> cmd;
    if (gid != 0)
        cmd = {"setpriv", "--reuid=" + std::to_string(kSaver), "--regid=" + std::to_string(gid),
               groups.empty() ? std::string("--clear-groups") : "--groups=" + groups};
    cmd.insert(cmd.end(),
               {gid != 0 ? saverProgram() : std::string(CONFIG_SAVE_CHILD), folder, std::to_string(rounds)});
    if (!stopAt.empty()) cmd.push_back(stopAt);
    return cmd;
}

// The child saving generation after generation; its stdout says which save it begins.
class SavingChild {
public:
    explicit SavingChild(const std::string& folder) : SavingChild(childCommand(folder)) {}
    explicit SavingChild(const std::vector<std::string>& command) {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) return;
        std::vector<char*> argv;
        for (const std::string& a : command)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const pid_t parent = ::getpid();
        m_pid = ::fork();
        if (m_pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent) ::_exit(127);
            ::dup2(out[1], 1);
            ::execvp(argv[0], argv.data());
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

    // Waits until the child has stopped itself; false when it ended or did not stop in time.
    bool waitStopped() { return waitFor(WUNTRACED) && WIFSTOPPED(m_status); }

    // Waits until the child has ended; false when it did not in time.
    bool waitEnded() {
        if (!waitFor(0)) return false;
        m_pid = -1;
        return true;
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
    bool waitFor(int options) {
        for (int waited = 0; m_pid > 0 && waited < kWaitMs; waited += kPollMs) {
            const pid_t r = ::waitpid(m_pid, &m_status, options | WNOHANG);
            if (r == m_pid) return true;
            if (r < 0) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
        }
        return false;
    }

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

// default.dat's first kConfigImageSize bytes as a save of generation gen writes them.
std::string enciphered(uint64_t gen) {
    static ConfigImage image;
    savechild::fillGenerationImage(image, gen);
    std::string bytes(reinterpret_cast<const char*>(&image), sizeof image);
    const std::string key = configKey();
    Rc4State state;
    Rc4KeySetup(reinterpret_cast<const uint8_t*>(key.data()), key.size(), &state);
    Rc4Crypt(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size(), &state);
    return bytes;
}

bool setOwnerAndMode(const std::string& path, uid_t uid, gid_t gid, mode_t mode) {
    return ::chown(path.c_str(), uid, gid) == 0 && ::chmod(path.c_str(), mode) == 0;
}

// What default.dat holds after a save was killed.
enum class Left { OldImage, NewImage, NewThenOld };

} // namespace

Q_DECLARE_METATYPE(Left)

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

    void killedAtEachPointOfASave_data() {
        QTest::addColumn<QString>("point");
        QTest::addColumn<Left>("left");
        QTest::addColumn<bool>("leavesNewFile");
        QTest::newRow("new file made") << "new-file-made" << Left::OldImage << true;
        QTest::newRow("mid-write") << "mid-write" << Left::OldImage << true;
        QTest::newRow("new file flushed") << "new-file-synced" << Left::OldImage << true;
        QTest::newRow("before the rename") << "before-rename" << Left::OldImage << true;
        QTest::newRow("after the rename") << "renamed" << Left::NewImage << false;
        QTest::newRow("before the folder's flush") << "before-folder-sync" << Left::NewImage << false;
        QTest::newRow("in place, mid-write") << "in-place-mid-write" << Left::NewThenOld << false;
    }
    // Stops a save at a named point and kills it there: default.dat is the old or the new
    // configuration, whole and with its tail. Only a save written in place (the saver may not write
    // the folder) can leave it part new, part old: never shorter, never without its tail.
    void killedAtEachPointOfASave() {
        QFETCH(QString, point);
        QFETCH(Left, left);
        QFETCH(bool, leavesNewFile);
        const bool inPlace = left == Left::NewThenOld;
        if (inPlace && ::geteuid() != 0)
            QSKIP(
                "a save in place runs under a throwaway uid that may not write the folder; that needs root");
        const std::string file = m_dir->file("default.dat");
        const std::string tail = tailBytes();
        QVERIFY(writeGeneration(file, 1, tail));
        if (inPlace) QVERIFY(setOwnerAndMode(file, kSaver, kSaver, 0600));
        const std::string old = testsupport::readFile(file);

        SavingChild child(childCommand(m_dir->path(), 1, point.toStdString(), inPlace ? kSaver : 0));
        QVERIFY(child.started());
        QVERIFY2(child.waitStopped(), "the save did not stop at the point");
        QCOMPARE(child.lastBegun(), uint64_t(2));
        child.kill();
        QCOMPARE(hasNewFile(m_dir->path()), leavesNewFile);

        const std::string now = testsupport::readFile(file);
        QCOMPARE(now.size(), old.size());
        QVERIFY(now.compare(kConfigImageSize, std::string::npos, tail) == 0);
        if (left == Left::NewThenOld) {
            const std::string fresh = enciphered(2);
            size_t cut = 0;
            while (cut < kConfigImageSize && now[cut] == fresh[cut])
                ++cut;
            QVERIFY2(cut > 0 && cut < kConfigImageSize, "the kill did not come in the middle of the write");
            QVERIFY2(now.compare(cut, kConfigImageSize - cut, old, cut, kConfigImageSize - cut) == 0,
                     "bytes the write had not reached changed");
            (void)LoadConfigImage();
        } else {
            QCOMPARE(LoadConfigImage(), 0);
            QCOMPARE(savechild::generationOf(g_ConfigImage), uint64_t(left == Left::OldImage ? 1 : 2));
            QVERIFY2(savechild::isWholeGeneration(g_ConfigImage), "the file mixes two configurations");
        }
        QVERIFY(!hasNewFile(m_dir->path())); // the load removed what the killed save left
    }

    void savesByAnotherUser_data() {
        QTest::addColumn<uint>("folderOwner");
        QTest::addColumn<uint>("folderGroup");
        QTest::addColumn<uint>("folderMode");
        QTest::addColumn<uint>("fileOwner");
        QTest::addColumn<uint>("fileGroup");
        QTest::addColumn<uint>("fileMode");
        QTest::addColumn<uint>("saverGroup");
        QTest::addColumn<QString>("saverGroups");
        QTest::addColumn<bool>("inPlace");
        QTest::newRow("folder not writable")
            << 0u << 0u << 0755u << kSaver << kSaver << 0600u << kSaver << "" << true;
        QTest::newRow("another owner's file in a shared folder")
            << 0u << kSaver << 0775u << kOther << kSaver << 0660u << kOtherGroup << QString::number(kSaver)
            << true;
        QTest::newRow("own file of a group the saver is not in")
            << kSaver << kSaver << 0755u << kSaver << kOther << 0640u << kSaver << "" << true;
        QTest::newRow("own file of a group the saver is in")
            << kSaver << kSaver << 0755u << kSaver << kOther << 0640u << kSaver << QString::number(kOther)
            << false;
    }
    // A user who may write default.dat but not its folder, or whose new file could not have the
    // old one's owner and group, saves over default.dat itself; the file keeps its owner, group,
    // mode and tail. Otherwise the new file replaces it.
    void savesByAnotherUser() {
        QFETCH(uint, folderOwner);
        QFETCH(uint, folderGroup);
        QFETCH(uint, folderMode);
        QFETCH(uint, fileOwner);
        QFETCH(uint, fileGroup);
        QFETCH(uint, fileMode);
        QFETCH(uint, saverGroup);
        QFETCH(QString, saverGroups);
        QFETCH(bool, inPlace);
        if (::geteuid() != 0) QSKIP("the saver runs under a throwaway uid and gid; that needs root");
        const std::string folder = m_dir->file("app");
        QCOMPARE(::mkdir(folder.c_str(), 0755), 0);
        setConfigFolder(folder);
        const std::string file = folder + "/default.dat";
        const std::string tail(1000, 't');
        QVERIFY(writeGeneration(file, 1, tail));
        QVERIFY(setOwnerAndMode(file, fileOwner, fileGroup, fileMode));
        QVERIFY(setOwnerAndMode(folder, folderOwner, folderGroup, folderMode));
        struct stat before;
        QCOMPARE(::stat(file.c_str(), &before), 0);

        SavingChild child(childCommand(folder, 1, {}, saverGroup, saverGroups.toStdString()));
        QVERIFY(child.started());
        QVERIFY2(child.waitEnded(), "the save did not end");
        QVERIFY2(WIFEXITED(child.status()) && WEXITSTATUS(child.status()) == 0,
                 qPrintable(QString("the saving child ended with status %1").arg(child.status())));

        struct stat after;
        QCOMPARE(::stat(file.c_str(), &after), 0);
        QCOMPARE(uint(after.st_uid), fileOwner);
        QCOMPARE(uint(after.st_gid), fileGroup);
        QCOMPARE(uint(after.st_mode & 07777), fileMode);
        QCOMPARE(after.st_ino == before.st_ino, inPlace);
        QCOMPARE(configfuzz::folderEntries(folder), std::vector<std::string>{"default.dat"});
        QCOMPARE(LoadConfigImage(), 0);
        QCOMPARE(savechild::generationOf(g_ConfigImage), uint64_t(2));
        QVERIFY(savechild::isWholeGeneration(g_ConfigImage));
        QVERIFY(testsupport::readFile(file).compare(kConfigImageSize, std::string::npos, tail) == 0);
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
