// log_file.cpp - O_APPEND file: each write lands whole at the end of the file.
#include "platform/log_file.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

int openLogFile(const char* path) {
    if (!path || !*path) return -1;
    int fd;
    do {
        fd = ::open(path, O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool appendToLog(int fd, const char* data, size_t len) {
    if (fd < 0) return false;
    ssize_t n;
    do {
        n = ::write(fd, data, len);
    } while (n < 0 && errno == EINTR);
    return n == static_cast<ssize_t>(len);
}

void closeLogFile(int fd) {
    if (fd >= 0) ::close(fd);
}

} // namespace platform
