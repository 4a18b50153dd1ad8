/*
 * Replaces a file whole by writing a hidden temporary file beside it and later renaming it over
 * the target, or removing it. TempFileBeside comes first; the name it returns goes to
 * CommitTempFile with whether the writing succeeded.
 */
#include "cli/temp_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

std::optional<std::string> TempFileBeside(const std::string& path) {
    namespace fs = std::filesystem;
    const fs::path target(path);
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::string leaf = ".";
    leaf += target.filename().string();
    leaf += ".XXXXXX";
    std::string name = (folder / leaf).string();
    const int fd = ::mkstemp(name.data());
    if (fd == -1) return std::nullopt;
    struct stat existing;
    mode_t mode;
    if (::stat(path.c_str(), &existing) == 0) {
        // An existing target's permission bits, including setuid, setgid and sticky, carry over to
        // its replacement.
        mode = existing.st_mode & 07777;
    } else {
        // The umask can only be read by setting it, so it is set to 0 and restored at once; with
        // 022 the mode becomes 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    const bool modeSet = ::fchmod(fd, mode) == 0;
    ::close(fd);
    if (!modeSet) {
        ::unlink(name.c_str());
        return std::nullopt;
    }
    return name;
}

bool CommitTempFile(const std::string& temp, const std::string& path, bool written) {
    written = written && std::rename(temp.c_str(), path.c_str()) == 0;
    if (!written) std::remove(temp.c_str());
    return written;
}
