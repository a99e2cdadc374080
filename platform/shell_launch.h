// shell_launch.h - "open" a program, document or URL the way the desktop shell does.
#ifndef PLATFORM_SHELL_LAUNCH_H
#define PLATFORM_SHELL_LAUNCH_H

#include <string>
#include <vector>

namespace platform {

// Result values keep the shell's meaning: above 32 is success.
enum ShellResult : int {
    kShellOutOfMemory = 0,
    kShellFileNotFound = 2,
    kShellPathNotFound = 3,
    kShellAccessDenied = 5,
    kShellNoAssociation = 31,
    kShellLaunched = 42
};

// Splits a parameters text into arguments: blanks separate, double quotes group (and are
// removed), a backslash before a quote makes it literal. No shell is involved.
std::vector<std::string> splitArguments(const char* params);

// Opens target: an executable file (a path, or a name found on PATH) is started directly
// with the split parameters as its arguments; any other file, or a URL, is handed to the
// desktop's opener (xdg-open). Does not wait for the program. showCmd is accepted for the
// caller's sake and has no effect here. Returns a ShellResult.
int shellOpen(const char* target, const char* params, int showCmd);

// Opens a document or URL with the desktop's opener (xdg-open), never as a program: a file
// with an execute bit is opened, not run. A target without a scheme must exist.
// Returns a ShellResult.
int openDocument(const char* target);

} // namespace platform

#endif
