// shell_launch.cpp - posix_spawn without a shell; the child is reaped by a detached waiter.
#include "platform/shell_launch.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform {

namespace {

bool hasScheme(const char* s) {
    const char* p = s;
    if (!std::isalpha(static_cast<unsigned char>(*p))) return false;
    while (std::isalnum(static_cast<unsigned char>(*p)) || *p == '+' || *p == '-' || *p == '.') ++p;
    return p[0] == ':' && p > s + 1; // "C:" style single letters are not schemes
}

bool isExecutableFile(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The executable that target names: itself when it holds a '/', else the first match on PATH.
std::string findExecutable(const char* target) {
    // A target with a slash is checked only where it points; PATH is not searched for it.
    if (std::strchr(target, '/')) return isExecutableFile(target) ? target : std::string();
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    // The loop runs while start equals the size, so a trailing colon still yields an empty entry,
    // which like any empty entry means the current directory: "/bin:" tries "/bin/x", then "./x".
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + target;
        if (isExecutableFile(candidate)) return candidate;
        start = end + 1;
    }
    return std::string();
}

int errnoToShell(int err) {
    switch (err) {
    case ENOENT: return kShellFileNotFound;
    case ENOTDIR: return kShellPathNotFound;
    case EACCES:
    case EPERM: return kShellAccessDenied;
    case ENOMEM: return kShellOutOfMemory;
    // Any other error is reported as a missing file.
    default: return kShellFileNotFound;
    }
}

int spawnDetached(const std::string& program, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // The child starts with no signals blocked and every signal at its default action, whatever
    // this process blocks or ignores.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    pid_t pid = 0;
    int err = posix_spawn(&pid, program.c_str(), nullptr, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    if (err != 0) return errnoToShell(err);
    try {
        // The detached waiter reaps the child so it does not linger as a zombie; waitpid is
        // retried when a signal interrupts it.
        std::thread([pid] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (...) {
        // No waiter: the child stays a zombie until the process ends, the launch still worked.
    }
    return kShellLaunched;
}

} // namespace

std::vector<std::string> splitArguments(const char* params) {
    std::vector<std::string> out;
    if (!params) return out;
    std::string cur;
    bool inArg = false, quoted = false;
    for (const char* p = params; *p; ++p) {
        char c = *p;
        // A backslash is an escape only before a quote: a\"b gives a"b, and any other backslash is
        // kept as it is.
        if (c == '\\' && p[1] == '"') {
            cur += '"';
            ++p;
            inArg = true;
        } else if (c == '"') {
            quoted = !quoted;
            inArg = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            // inArg is also set by quotes, so "" yields one empty argument instead of none.
            if (inArg) out.push_back(cur);
            cur.clear();
            inArg = false;
        } else {
            cur += c;
            inArg = true;
        }
    }
    if (inArg) out.push_back(cur);
    return out;
}

int shellOpen(const char* target, const char* params, int /*showCmd*/) {
    if (!target || !*target) return kShellFileNotFound;
    // A URL, or a name that finds no executable, goes to the desktop opener instead.
    if (!hasScheme(target)) {
        std::string program = findExecutable(target);
        if (!program.empty()) return spawnDetached(program, splitArguments(params));
    }
    return openDocument(target);
}

int openDocument(const char* target) {
    if (!target || !*target) return kShellFileNotFound;
    if (!hasScheme(target)) {
        struct stat st{};
        // stat's errno picks the result: a missing file gives kShellFileNotFound, a non-directory
        // in the path kShellPathNotFound.
        if (::stat(target, &st) != 0) return errnoToShell(errno);
    }
    std::string opener = findExecutable("xdg-open");
    // Without xdg-open on PATH there is no opener, reported as kShellNoAssociation.
    if (opener.empty()) return kShellNoAssociation;
    return spawnDetached(opener, {target});
}

} // namespace platform
