// log_file.h - an append-only text file shared with other writers (the item log).
#ifndef PLATFORM_LOG_FILE_H
#define PLATFORM_LOG_FILE_H

#include <cstddef>

namespace platform {

// Opens path for reading and appending, creating it empty when missing and keeping its
// content. Returns the descriptor, or -1 when it cannot be opened.
int openLogFile(const char* path);

// Appends len bytes at the end of the file in one write, so lines of several writers never
// split one another. Returns true when all bytes were written.
bool appendToLog(int fd, const char* data, size_t len);

void closeLogFile(int fd);

} // namespace platform

#endif
