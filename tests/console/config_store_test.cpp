// config_store_test.cpp - default.dat: the cipher, first start, load and save byte for byte, refused
// files, the tail, unterminated fields, failed saves, and the record text helpers.
#include "console/store/config_record.h"
#include "console/store/config_store.h"
#include "console/store/rc4.h"
#include "console/store/record_text.h"

#include <QtTest>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "fuzz/config_fuzz_check.h"
#include "support/files.h"

using namespace pellimor;
using namespace std::string_literals;

namespace {

using Bytes = std::string;

// Ciphering n zero bytes with a fresh schedule gives back the keystream itself, since x ^ 0 = x,
// so the result is the first n keystream bytes for key.
Bytes keystream(const std::string& key, size_t n) {
    Rc4State st;
    Rc4KeySetup(reinterpret_cast<const uint8_t*>(key.data()), key.size(), &st);
    Bytes out(n, '\0');
    Rc4Crypt(reinterpret_cast<uint8_t*>(out.data()), n, &st);
    return out;
}

// XORs over the shorter of the two lengths; bytes of a past the end of b stay as they are, so the
// result always has the length of a.
Bytes xorBytes(const Bytes& a, const Bytes& b) {
    Bytes out(a);
    for (size_t i = 0; i < out.size() && i < b.size(); ++i)
        out[i] = static_cast<char>(out[i] ^ b[i]);
    return out;
}

// Takes the raw bytes of the struct, padding included, so comparisons cover every byte the store
// reads or writes.
Bytes imageBytes(const ConfigImage& image) {
    return Bytes(reinterpret_cast<const char*>(&image), sizeof image);
}

// default.dat as the store writes it for image under key.
Bytes fileOf(const ConfigImage& image, const std::string& key) {
    // The key is cut to kConfigKeyLength first, as configKey() does. Ciphering is an XOR with the
    // keystream, so the same call also deciphers a file.
    return xorBytes(imageBytes(image), keystream(key.substr(0, kConfigKeyLength), kConfigImageSize));
}

// Reads two hex digits at a time, e.g. "1021" gives the bytes 0x10 and 0x21; a lone trailing digit
// is ignored because the loop needs both p[0] and p[1].
Bytes fromHex(const char* hex) {
    Bytes out;
    for (const char* p = hex; p[0] && p[1]; p += 2)
        out.push_back(static_cast<char>(std::stoi(std::string(p, 2), nullptr, 16)));
    return out;
}

// A full image of random bytes whose text fields are all terminated: a valid file's content.
std::unique_ptr<ConfigImage> randomValidImage(uint32_t seed, uint32_t count) {
    auto image = std::make_unique<ConfigImage>();
    // A seeded mt19937 gives the same image for the same seed on every run; each gen() result is
    // cut to its low byte.
    std::mt19937 gen(seed);
    uint8_t* p = reinterpret_cast<uint8_t*>(image.get());
    for (size_t i = 0; i < sizeof *image; ++i)
        p[i] = static_cast<uint8_t>(gen());
    // Random bytes leave fields without a NUL. Terminating them makes the image one that a load
    // keeps unchanged, because a load writes a terminator into unterminated fields.
    for (VigrelRecord& r : image->records)
        terminateTextFields(r);
    // The count is set after the random fill so the header holds the wanted value. Counts up to 64
    // load, while 65 is refused.
    image->nCount = count;
    return image;
}

// True only if every byte of the global image, padding included, is zero; used to see that a first
// load or a refused load cleared the image.
bool imageIsZero() {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&g_ConfigImage);
    for (size_t i = 0; i < sizeof g_ConfigImage; ++i)
        if (p[i]) return false;
    return true;
}

// Fills the image with 0x5A, so a later zero check proves that the load itself cleared it and that
// the clearing in init is not the cause.
void scribbleImage() {
    std::memset(&g_ConfigImage, 0x5A, sizeof g_ConfigImage);
}

// The four ways the path of default.dat is made unusable in unopenableFileIsRefused.
enum class Unopenable { Folder, DanglingLink, LinkToFolder, ReadOnly };

} // namespace

// Registers the enum so a QTest data column can carry it.
Q_DECLARE_METATYPE(Unopenable)

class ConfigStoreTest : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TempDir> m_dir;
    // Full path of default.dat inside this test's temporary folder.
    std::string m_file;

    // The build-time key cut to the key length; the store's default key must equal it.
    const std::string kDefaultKey = std::string(PELLIMOR_CONFIG_KEY).substr(0, kConfigKeyLength);

private slots:
    // Each test gets a fresh folder, the store pointed at it, the default key restored by passing
    // an empty one, and a zeroed image, so no test sees the file or state of another.
    void init() {
        m_dir = std::make_unique<testsupport::TempDir>("pellimor-store-");
        QVERIFY(!m_dir->path().empty());
        m_file = m_dir->file("default.dat");
        setConfigFolder(m_dir->path());
        setConfigKey({});
        std::memset(&g_ConfigImage, 0, sizeof g_ConfigImage);
    }
    // Folder and key are reset before the TempDir is destroyed, so the store is not left pointing
    // at a removed folder.
    void cleanup() {
        setConfigFolder({});
        setConfigKey({});
        m_dir.reset();
    }

    // Each row gives a key and a plaintext with the expected ciphertext in hex. Keys and
    // plaintexts may hold zero bytes.
    void rc4KnownAnswers_data() {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("plain");
        QTest::addColumn<QByteArray>("cipher");
        // QByteArray is built with explicit sizes, so embedded zero bytes, as in the all-zero key,
        // are kept.
        auto row = [](const char* name, const Bytes& key, const Bytes& plain, const char* hex) {
            QTest::newRow(name) << QByteArray(key.data(), qsizetype(key.size()))
                                << QByteArray(plain.data(), qsizetype(plain.size()))
                                << QByteArray::fromStdString(fromHex(hex));
        };
        row("Key/Plaintext", "Key", "Plaintext", "bbf316e8d940af0ad3");
        row("Wiki/pedia", "Wiki", "pedia", "1021bf0420");
        row("Secret/Attack at dawn", "Secret", "Attack at dawn", "4543cb48deea40ac797757fb1333");
        row("0123456789abcdef on itself", fromHex("0123456789abcdef"), fromHex("0123456789abcdef"),
            "75b7878099e0c596");
        row("0123456789abcdef on zeros", fromHex("0123456789abcdef"), Bytes(8, '\0'), "7494c2e7104b0879");
        row("zero key on zeros", Bytes(8, '\0'), Bytes(8, '\0'), "de188941a3375d3a");
        row("ef012345 on zeros", fromHex("ef012345"), Bytes(10, '\0'), "d6a141a7ec3c38dfbd61");
        row("40-bit key keystream", fromHex("0102030405"), Bytes(32, '\0'),
            "b2396305f03dc027ccc3524a0a1118a86982944f18fc82d589c403a47a0d0919");
    }
    // Checks ciphering in one call, then that two calls on split data continue one keystream, then
    // that a fresh schedule reverses the result.
    void rc4KnownAnswers() {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, plain);
        QFETCH(QByteArray, cipher);
        Rc4State st;
        Rc4KeySetup(reinterpret_cast<const uint8_t*>(key.constData()), size_t(key.size()), &st);
        QByteArray buf = plain;
        Rc4Crypt(reinterpret_cast<uint8_t*>(buf.data()), size_t(buf.size()), &st);
        QCOMPARE(buf.toHex(), cipher.toHex());

        // The state continues the keystream: two calls give what one call gives.
        Rc4KeySetup(reinterpret_cast<const uint8_t*>(key.constData()), size_t(key.size()), &st);
        QByteArray split = plain;
        // For odd lengths the second call takes one byte more; "Plaintext" has 9 bytes and is
        // split 4 and 5.
        const size_t half = size_t(split.size()) / 2;
        Rc4Crypt(reinterpret_cast<uint8_t*>(split.data()), half, &st);
        Rc4Crypt(reinterpret_cast<uint8_t*>(split.data()) + half, size_t(split.size()) - half, &st);
        QCOMPARE(split.toHex(), cipher.toHex());

        // A fresh schedule deciphers.
        Rc4KeySetup(reinterpret_cast<const uint8_t*>(key.constData()), size_t(key.size()), &st);
        // buf still holds the ciphertext here, so this pass must give back the plaintext.
        Rc4Crypt(reinterpret_cast<uint8_t*>(buf.data()), size_t(buf.size()), &st);
        QCOMPARE(buf, plain);
    }

    // With no key set, the store's key is the build setting. A set key is cut to eight characters,
    // so "another key string" becomes "another ".
    void keyIsTheBuildSettingByDefault() {
        QCOMPARE(configKey(), kDefaultKey);
        setConfigKey("another key string");
        QCOMPARE(configKey(), std::string("another "));
    }

    // When default.dat does not exist, the load returns 0, clears the image and writes the zero
    // image ciphered. That file is exactly the keystream, because x ^ 0 = x.
    void firstStartCreatesTheKeystream() {
        scribbleImage();
        QCOMPARE(LoadConfigImage(), 0);
        QVERIFY(configStoreError().empty());
        QVERIFY(imageIsZero());
        QCOMPARE(g_ConfigImage.nCount, 0u);
        const Bytes file = testsupport::readFile(m_file);
        QCOMPARE(file.size(), kConfigImageSize);
        QVERIFY(file == keystream(kDefaultKey, kConfigImageSize));
        struct stat st;
        QCOMPARE(::stat(m_file.c_str(), &st), 0);
        QCOMPARE(st.st_mode & 0777, mode_t(0600)); // it holds passwords
        // Only default.dat is listed, so writing it left no temporary file behind.
        QCOMPARE(configfuzz::folderEntries(m_dir->path()), std::vector<std::string>{"default.dat"});
    }

    void saveThenLoadIsByteForByte() {
        QCOMPARE(LoadConfigImage(), 0);
        const auto image = randomValidImage(1, 3);
        const char name[] = "Z\xE4hler \xFF\x80 caf\xE9"; // 8-bit Latin-1 bytes
        copyField(image->records[0].szName, name);
        // All the bytes are filled first; the next line turns the last one back into the
        // terminator.
        std::memset(image->records[1].szName, 'n', sizeof image->records[1].szName);
        image->records[1].szName[255] = '\0'; // 255 characters, the longest name
        g_ConfigImage = *image;
        QCOMPARE(SaveConfigImage(), 0);
        QVERIFY(configStoreError().empty());
        // The saved file must equal the image XORed with the default key's keystream, byte for
        // byte.
        QVERIFY(testsupport::readFile(m_file) == fileOf(*image, kDefaultKey));

        // Scribbling first means the load must overwrite every byte to match.
        scribbleImage();
        QCOMPARE(LoadConfigImage(), 0);
        QVERIFY(imageBytes(g_ConfigImage) == imageBytes(*image));
        // fieldText reads the bytes as Latin-1, so each 8-bit byte comes back as the same code
        // point.
        QCOMPARE(fieldText(g_ConfigImage.records[0].szName), QString::fromLatin1(name));
        QCOMPARE(fieldText(g_ConfigImage.records[1].szName).size(), 255);
        QCOMPARE(configfuzz::folderEntries(m_dir->path()), std::vector<std::string>{"default.dat"});
    }

    // Each row is a file the load must refuse: too short, empty, a count above 64, a count of
    // 0xFFFFFFFF, and an image ciphered under another key.
    void refusedFilesAreLeftAsTheyAre_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<uint32_t>("count");
        QTest::addColumn<QByteArray>("key");
        QTest::newRow("one byte short") << int(kConfigImageSize - 1) << 0u << QByteArray();
        QTest::newRow("empty") << 0 << 0u << QByteArray();
        QTest::newRow("count 65") << int(kConfigImageSize) << 65u << QByteArray();
        // This file is 10 bytes longer than the image, so its size is not what gets it refused;
        // the count is.
        QTest::newRow("count 0xFFFFFFFF") << int(kConfigImageSize + 10) << 0xFFFFFFFFu << QByteArray();
        QTest::newRow("another key") << int(kConfigImageSize) << 2u << QByteArray("wrongkey");
    }
    void refusedFilesAreLeftAsTheyAre() {
        QFETCH(int, size);
        QFETCH(uint32_t, count);
        QFETCH(QByteArray, key);
        const auto image = randomValidImage(2, count);
        // An empty key column means the default key.
        Bytes file = fileOf(*image, key.isEmpty() ? kDefaultKey : key.toStdString());
        // Cuts the file to size, or pads it with 'T' when size is larger than the image.
        file.resize(size_t(size), 'T');
        testsupport::writeFile(m_file, file);
        scribbleImage();
        // A refused load returns -1, sets an error text, leaves the image zeroed and does not
        // rewrite the file.
        QCOMPARE(LoadConfigImage(), -1);
        QVERIFY(!configStoreError().empty());
        QVERIFY(imageIsZero());
        QVERIFY(testsupport::readFile(m_file) == file);
        QCOMPARE(configfuzz::folderEntries(m_dir->path()), std::vector<std::string>{"default.dat"});
    }

    void unopenableFileIsRefused_data() {
        QTest::addColumn<Unopenable>("kind");
        QTest::newRow("a folder") << Unopenable::Folder;
        QTest::newRow("a dangling link") << Unopenable::DanglingLink;
        QTest::newRow("a link to a folder") << Unopenable::LinkToFolder;
        QTest::newRow("a file without write permission") << Unopenable::ReadOnly; // for root too
    }
    // For each kind, both load and save must fail with an errno, leave the folder listing
    // unchanged, and write nothing through a link.
    void unopenableFileIsRefused() {
        QFETCH(Unopenable, kind);
        const std::string elsewhere = m_dir->file("elsewhere");
        if (kind == Unopenable::Folder) QCOMPARE(::mkdir(m_file.c_str(), 0755), 0);
        if (kind == Unopenable::LinkToFolder) QCOMPARE(::mkdir(elsewhere.c_str(), 0755), 0);
        if (kind == Unopenable::DanglingLink || kind == Unopenable::LinkToFolder)
            QCOMPARE(::symlink(elsewhere.c_str(), m_file.c_str()), 0);
        // The read-only file holds a valid image, so its refusal comes from the missing write
        // permission and not from its content.
        const Bytes readOnly = fileOf(*randomValidImage(9, 3), kDefaultKey);
        if (kind == Unopenable::ReadOnly) {
            testsupport::writeFile(m_file, readOnly);
            QCOMPARE(::chmod(m_file.c_str(), 0444), 0);
        }
        // The listing is taken after setup, so comparing against it shows that neither load nor
        // save adds or removes an entry.
        const std::vector<std::string> before = configfuzz::folderEntries(m_dir->path());
        scribbleImage();
        QCOMPARE(LoadConfigImage(), -1);
        QVERIFY(!configStoreError().empty());
        QVERIFY(configStoreErrno() != 0);
        QVERIFY(imageIsZero());
        QCOMPARE(configfuzz::folderEntries(m_dir->path()), before);
        // The load created nothing inside the folder that stands at the file's path.
        if (kind == Unopenable::Folder) QVERIFY(configfuzz::folderEntries(m_file).empty());
        // The load did not create the dangling link's target.
        if (kind == Unopenable::DanglingLink) QVERIFY(!testsupport::fileExists(elsewhere));
        // Nor does a save write through it.
        QCOMPARE(SaveConfigImage(), -1);
        QCOMPARE(configfuzz::folderEntries(m_dir->path()), before);
        // The link's target is either still missing or, for a folder, still empty.
        QVERIFY(!testsupport::fileExists(elsewhere) || configfuzz::folderEntries(elsewhere).empty());
        if (kind == Unopenable::ReadOnly) QVERIFY(testsupport::readFile(m_file) == readOnly);
    }

    // Bytes after the image are kept. A save rewrites the image part and leaves the tail of
    // 70,000-odd bytes intact.
    void longerFileKeepsItsTail() {
        const auto first = randomValidImage(3, 5);
        // The s suffix keeps the embedded NUL and the 0xFF byte; a plain char literal would end at
        // the NUL.
        const Bytes tail = "bytes beyond the image\0\xFF kept"s + Bytes(70000, 'x');
        testsupport::writeFile(m_file, fileOf(*first, kDefaultKey) + tail);
        QCOMPARE(LoadConfigImage(), 0);
        QVERIFY(imageBytes(g_ConfigImage) == imageBytes(*first));
        // A count of 64, the largest one the tests load, is still accepted.
        const auto second = randomValidImage(4, 64);
        g_ConfigImage = *second;
        QCOMPARE(SaveConfigImage(), 0);
        QVERIFY(testsupport::readFile(m_file) == fileOf(*second, kDefaultKey) + tail);
        QCOMPARE(LoadConfigImage(), 0);
        QVERIFY(imageBytes(g_ConfigImage) == imageBytes(*second));
    }

    // In slots 0, 40 and 63, every text field is filled with 'A' and has no terminator.
    void unterminatedFieldsGetATerminator() {
        auto image = randomValidImage(5, 1);
        for (int slot : {0, 40, 63})
            for (const TextFieldSpec& f : kTextFields)
                std::memset(reinterpret_cast<char*>(&image->records[slot]) + f.offset, 'A', f.width);
        testsupport::writeFile(m_file, fileOf(*image, kDefaultKey));
        QCOMPARE(LoadConfigImage(), 0);
        Bytes expected = imageBytes(*image);
        // The load writes a NUL into the last byte of each field and changes nothing else.
        for (int slot : {0, 40, 63})
            for (const TextFieldSpec& f : kTextFields)
                expected[offsetof(ConfigImage, records) + sizeof(VigrelRecord) * size_t(slot) + f.offset +
                         f.width - 1] = '\0';
        QVERIFY(imageBytes(g_ConfigImage) == expected);
        // The find-text field therefore reads as 1027 characters, its width less one, and the user
        // field as 64.
        QCOMPARE(fieldText(g_ConfigImage.records[0].szFindText), QString(1027, 'A'));
        QCOMPARE(fieldText(g_ConfigImage.records[0].szUser), QString(64, 'A'));
        // The file itself is not changed by the load.
        QVERIFY(testsupport::readFile(m_file) == fileOf(*image, kDefaultKey));
    }

    // After the file is unlinked, save fails with ENOENT and the folder stays empty, so a save
    // only ever replaces an existing file.
    void saveNeverCreatesAMissingFile() {
        QCOMPARE(LoadConfigImage(), 0);
        g_ConfigImage.nCount = 1;
        QCOMPARE(::unlink(m_file.c_str()), 0);
        QCOMPARE(SaveConfigImage(), -1);
        QCOMPARE(configStoreErrno(), ENOENT);
        QVERIFY(configfuzz::folderEntries(m_dir->path()).empty());
    }

    void failedWriteLeavesTheOldFile() {
        const auto old = randomValidImage(6, 7);
        const Bytes oldFile = fileOf(*old, kDefaultKey) + Bytes(1000, 't');
        testsupport::writeFile(m_file, oldFile);
        QCOMPARE(LoadConfigImage(), 0);
        // A different seed and count, so any of this image reaching the file would show.
        g_ConfigImage = *randomValidImage(7, 8);

        // No file of this process may grow beyond 100000 bytes: the new file's write fails halfway.
        rlimit saved{};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        // SIGXFSZ would end the process by default. Ignoring it makes the over-limit write fail
        // with EFBIG instead.
        const auto previousHandler = ::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        // Only the soft limit is lowered, and the hard limit stays, so the setrlimit that restores
        // the saved limit can succeed.
        small.rlim_cur = 100000;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        // The result is kept in rc, and the limit and handler are restored before any QCOMPARE can
        // return early from the test.
        const int rc = SaveConfigImage();
        ::setrlimit(RLIMIT_FSIZE, &saved);
        ::signal(SIGXFSZ, previousHandler);

        QCOMPARE(rc, -1);
        QCOMPARE(configStoreErrno(), EFBIG);
        // The error text must include the system's message for EFBIG.
        QVERIFY2(configStoreError().find(std::strerror(EFBIG)) != std::string::npos,
                 configStoreError().c_str());
        // The old file, its 1000-byte tail included, is unchanged, no temporary file remains, and
        // a reload gives the old image.
        QVERIFY(testsupport::readFile(m_file) == oldFile);
        QCOMPARE(configfuzz::folderEntries(m_dir->path()), std::vector<std::string>{"default.dat"});
        QCOMPARE(LoadConfigImage(), 0);
        QVERIFY(imageBytes(g_ConfigImage) == imageBytes(*old));
    }

    // default.dat becomes a relative link to real.dat with mode 0640. After a save the link is
    // still a link, and the target keeps its mode and holds the new bytes.
    void saveKeepsModeAndLink() {
        const std::string real = m_dir->file("real.dat");
        QCOMPARE(LoadConfigImage(), 0);
        QCOMPARE(::rename(m_file.c_str(), real.c_str()), 0);
        QCOMPARE(::symlink("real.dat", m_file.c_str()), 0);
        QCOMPARE(::chmod(real.c_str(), 0640), 0);
        g_ConfigImage = *randomValidImage(8, 2);
        QCOMPARE(SaveConfigImage(), 0);
        struct stat st;
        QCOMPARE(::lstat(m_file.c_str(), &st), 0);
        QVERIFY(S_ISLNK(st.st_mode));
        QCOMPARE(::stat(real.c_str(), &st), 0);
        // Masking with 07777 also takes in the setuid, setgid and sticky bits, so any extra bit
        // fails the compare.
        QCOMPARE(st.st_mode & 07777, mode_t(0640));
        QVERIFY(testsupport::readFile(real) == fileOf(g_ConfigImage, kDefaultKey));
    }

    void newFilesOfEndedSavesAreRemoved_data() {
        QTest::addColumn<bool>("throughLink");
        QTest::newRow("beside the file") << false;
        QTest::newRow("beside the target of a link") << true; // where saves through the link write
    }
    // A load removes a leftover ".default.dat-<pid>-<n>.new" file whose pid has ended. It keeps
    // this process's files and any name with another suffix.
    void newFilesOfEndedSavesAreRemoved() {
        QFETCH(bool, throughLink);
        QCOMPARE(LoadConfigImage(), 0);
        const std::string folder = throughLink ? m_dir->file("target") : m_dir->path();
        if (throughLink) {
            QCOMPARE(::mkdir(folder.c_str(), 0755), 0);
            QCOMPARE(::rename(m_file.c_str(), (folder + "/default.dat").c_str()), 0);
            QCOMPARE(::symlink("target/default.dat", m_file.c_str()), 0);
        }
        // A process that has ended: its pid is free once reaped.
        const pid_t gone = ::fork();
        // The child leaves through _exit, so it runs no exit handlers of its copy of the test
        // process.
        if (gone == 0) ::_exit(0);
        QVERIFY(gone > 0);
        QCOMPARE(::waitpid(gone, nullptr, 0), gone);
        // Expected to be removed: an ended pid with the .new suffix.
        const std::string stale = ".default.dat-" + std::to_string(gone) + "-0.new";
        // Expected to be kept: this process's pid, even with a counter no save used.
        const std::string live = ".default.dat-" + std::to_string(::getpid()) + "-999.new";
        // Expected to be kept: an ended pid, but the suffix is not .new.
        const std::string other = ".default.dat-" + std::to_string(gone) + "-0.kept";
        for (const std::string& n : {stale, live, other})
            testsupport::writeFile(folder + "/" + n, "partial");
        // This second load is the one that cleans the folder.
        QCOMPARE(LoadConfigImage(), 0);
        std::vector<std::string> kept{live, other, "default.dat"};
        std::sort(kept.begin(), kept.end()); // the listing is sorted, and pids differ in length
        QCOMPARE(configfuzz::folderEntries(folder), kept);
    }

    void configFilePathIsRecognised_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("same");
        QTest::newRow("the file") << "default.dat" << true;
        QTest::newRow("through dot and double slash") << ".//default.dat" << true;
        QTest::newRow("through a link") << "link.dat" << true;
        // sub/up links to "..", so this path leads back to default.dat.
        QTest::newRow("through a linked folder") << "sub/up/default.dat" << true;
        QTest::newRow("another file beside it") << "other.dat" << false;
        QTest::newRow("a missing file beside it") << "missing.dat" << false;
        QTest::newRow("the same name elsewhere") << "sub/default.dat" << false;
        QTest::newRow("empty") << "" << false;
    }
    // isConfigFilePath follows dots, doubled slashes, links and linked folders to tell whether a
    // path names the store's file. Once default.dat is removed, its own path still matches.
    void configFilePathIsRecognised() {
        QFETCH(QString, path);
        QFETCH(bool, same);
        QCOMPARE(LoadConfigImage(), 0);
        QCOMPARE(::symlink("default.dat", m_dir->file("link.dat").c_str()), 0);
        QCOMPARE(::mkdir(m_dir->file("sub").c_str(), 0755), 0);
        QCOMPARE(::symlink("..", m_dir->file("sub/up").c_str()), 0);
        testsupport::writeFile(m_dir->file("other.dat"), "x");
        testsupport::writeFile(m_dir->file("sub/default.dat"), "x");
        // An empty path is passed as it is, not turned into the folder path with a trailing slash.
        const QString full = path.isEmpty() ? path : QString::fromStdString(m_dir->path()) + "/" + path;
        QCOMPARE(isConfigFilePath(full), same);
        // Where default.dat is missing, its name is still its own.
        QCOMPARE(::unlink(m_file.c_str()), 0);
        QCOMPARE(isConfigFilePath(m_file), true);
    }

    void fieldTextIsLatin1UpToTheTerminator_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        // Text stops at the first NUL, so "\0zz" gives an empty string.
        QTest::newRow("empty") << QByteArray("\0zz", 3) << QString();
        QTest::newRow("8-bit") << QByteArray("\xE9\xFF\x80\0", 4) << QString::fromLatin1("\xE9\xFF\x80");
        // With no NUL, the text is the whole field width, 4 characters, and the XXXX placed after
        // the field is not read.
        QTest::newRow("no terminator") << QByteArray("abcd", 4) << QString("abcd");
    }
    void fieldTextIsLatin1UpToTheTerminator() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        // Non-NUL bytes sit right after the field, so any read past the field would show in the
        // result.
        struct {
            char field[4];
            char after[4];
        } s;
        std::memcpy(s.field, bytes.constData(), 4);
        std::memcpy(s.after, "XXXX", 4);
        QCOMPARE(fieldText(s.field), text);
    }

    // With a field width of 5, at most 4 characters are stored, followed by a NUL.
    void storeCutsToTheWidth_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("short") << QString("ab") << QByteArray("ab");
        QTest::newRow("exactly width - 1") << QString("abcd") << QByteArray("abcd");
        QTest::newRow("too long") << QString("abcdefgh") << QByteArray("abcd");
        QTest::newRow("8-bit") << QString::fromLatin1("\xE4\xF6\xFC\xFF\xE9")
                               << QByteArray("\xE4\xF6\xFC\xFF");
        // A character outside Latin-1 is stored as '?'; the copyField pass gets the same byte from
        // QString::toLatin1.
        QTest::newRow("beyond Latin-1") << QString::fromUtf8("\xE2\x82\xAC") << QByteArray("?");
    }
    void storeCutsToTheWidth() {
        QFETCH(QString, text);
        QFETCH(QByteArray, stored);
        struct {
            char field[5];
            char after[3];
        } s;
        // The 'X' fill shows any byte left unwritten and any write past the field.
        std::memset(&s, 'X', sizeof s);
        storeFieldText(s.field, text);
        // QByteArray(s.field) reads up to the NUL, so this also checks that a terminator was
        // written within the field.
        QCOMPARE(QByteArray(s.field), stored);
        QCOMPARE(QByteArray(s.after, 3), QByteArray("XXX"));
        std::memset(&s, 'X', sizeof s);
        // copyField, given the Latin-1 bytes, must cut the text the same way.
        copyField(s.field, text.toLatin1().constData());
        QCOMPARE(QByteArray(s.field), stored);
        QCOMPARE(QByteArray(s.after, 3), QByteArray("XXX"));
    }

    // Every input kept in the fuzz corpora of the store holds both properties of the fuzz targets.
    void fuzzCorporaHoldTheProperties_data() {
        // Rows come from every file in the two corpus folders under PELLIMOR_SOURCE_DIR; an empty
        // folder fails the data function.
        QTest::addColumn<QString>("path");
        const QString root = qEnvironmentVariable("PELLIMOR_SOURCE_DIR") + "/fuzz/corpus/";
        for (const char* target : {"config_load", "config_roundtrip"}) {
            const QDir dir(root + target);
            const QStringList names = dir.entryList(QDir::Files, QDir::Name);
            QVERIFY2(!names.isEmpty(), qPrintable("no corpus in " + dir.path()));
            for (const QString& name : names)
                QTest::newRow(qPrintable(QString(target) + "/" + name)) << dir.filePath(name);
        }
    }
    // Each corpus input runs through both properties in a new configfuzz::Folder. A property
    // returns null when it holds and otherwise a message, which becomes the failure text.
    void fuzzCorporaHoldTheProperties() {
        QFETCH(QString, path);
        const Bytes input = testsupport::readFile(path.toStdString());
        const auto* data = reinterpret_cast<const uint8_t*>(input.data());
        const configfuzz::Folder folder;
        QVERIFY(!folder.path().empty());
        // Points the store at the fuzz folder; cleanup resets it afterwards.
        setConfigFolder(folder.path());
        const char* failed = configfuzz::loadProperty(folder, data, input.size());
        QVERIFY2(!failed, failed);
        failed = configfuzz::roundTripProperty(folder, data, input.size());
        QVERIFY2(!failed, failed);
    }

    // A null source is stored as an empty string, so the first byte becomes NUL.
    void copyFieldTakesNullAsEmpty() {
        char f[8];
        std::memset(f, 'X', sizeof f);
        copyField(f, nullptr);
        QCOMPARE(f[0], '\0');
    }
};

// Runs the tests under a QCoreApplication; these store tests build no widgets.
QTEST_GUILESS_MAIN(ConfigStoreTest)
#include "config_store_test.moc"
