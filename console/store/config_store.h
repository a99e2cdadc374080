// config_store.h - loading and saving the configuration image as the enciphered file default.dat.
#ifndef PELLIMOR_CONFIG_STORE_H
#define PELLIMOR_CONFIG_STORE_H

#include <QFile>
#include <QString>

#include <string>

namespace pellimor {

constexpr const char* kConfigFileName = "default.dat";
constexpr size_t kConfigKeyLength = 8; // key bytes taken from the front of the key string

// Reads default.dat into g_ConfigImage; creates it as the enciphered empty configuration when it
// is missing. Returns 0 when the image holds the configuration, -1 on failure (the image is then
// zero, an existing file is left untouched, configStoreError() tells why). Text fields without a
// terminator within their width get one in their last byte.
int LoadConfigImage();

// Writes g_ConfigImage to an existing default.dat: a new file beside it (same mode, owner and
// group, bytes beyond the image copied from the old file, flushed to disk) is renamed over the old
// one, so a failed or killed save leaves the previous file whole. Where no new file can be made in
// the folder, or it cannot get the old file's owner and group, the image is written over the start
// of default.dat itself (the bytes beyond it stay). Never creates a missing default.dat, and leaves
// a file without any write permission bit alone, also for root. Returns 0 when written, -1 on
// failure (configStoreError() tells why).
int SaveConfigImage();

// The points of a save at which a test can stop or kill the saving process.
enum class SavePoint {
    NewFileMade,      // the new file exists, still empty
    MidWrite,         // the image is in the new file, the bytes beyond it not yet
    NewFileSynced,    // the new file is whole and flushed, not yet closed
    BeforeRename,     // the new file is closed
    Renamed,          // the new file has replaced default.dat
    BeforeFolderSync, // the folder's entries are about to be flushed
    InPlaceMidWrite,  // writing over default.dat itself, part of the image written
};
using SavePointHook = void (*)(SavePoint);
// Test seam: hook is called at each of those points of every later save; null (the default)
// switches it off.
void setSavePointHook(SavePointHook hook);

// Folder of default.dat; empty (the default) means the folder of the running program.
void setConfigFolder(const std::string& folder);
// Key string of the cipher, of which the first kConfigKeyLength bytes are used; empty (the
// default) means the build setting.
void setConfigKey(const std::string& key);
// The key bytes in use (at most kConfigKeyLength).
std::string configKey();

// Path of default.dat; empty when the program's folder cannot be found.
std::string configFilePath();
// Whether path names default.dat itself (the same file, or the same name where one is missing).
bool isConfigFilePath(const std::string& path);
inline bool isConfigFilePath(const QString& path) {
    return isConfigFilePath(QFile::encodeName(path).toStdString());
}

// Reason of the last failed load or save, for the user; empty after a success.
const std::string& configStoreError();
constexpr const char* kSaveErrorText = "The configuration could not be saved: %1";
// kSaveErrorText with the reason of the last failed save (configStoreError()).
QString saveErrorText();
// errno of the last failure, 0 after a success or when the file's content was at fault.
int configStoreErrno();

} // namespace pellimor

#endif
