/*
 * Reads a whole file into a string, but only after checking on the open descriptor that it is a
 * regular file within the byte limit; each failure becomes a French reason. TFd owns the
 * descriptor and closes it on every return path. OpenReason maps errno codes to text, KindOf does
 * the same for file kinds, and SizeText writes the limit for the too-large message.
 */
#include "files/readfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Any errno value not listed falls back to the general "cannot be read" reason.
std::string OpenReason(int error) {
    switch (error) {
        case ENOENT:
            return "le fichier n'existe pas";
        case EACCES:
        case EPERM:
            return "permission refusée";
        case EISDIR:
            return "c'est un dossier";
        case ELOOP:
            return "trop de niveaux de liens symboliques";
        case ENAMETOOLONG:
            return "le nom est trop long";
        case ENOTDIR:
            return "un élément du chemin n'est pas un dossier";
        default:
            return "le fichier ne peut pas être lu";
    }
}

// What a path that is not a regular file names, for people.
std::string KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "c'est un dossier";
    if (S_ISFIFO(mode)) return "ce n'est pas un fichier ordinaire (un tube nommé)";
    if (S_ISSOCK(mode)) return "ce n'est pas un fichier ordinaire (une socket)";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "ce n'est pas un fichier ordinaire (un périphérique)";
    return "ce n'est pas un fichier ordinaire";
}

// Picks the largest unit that divides exactly: 16777216 gives "16 Mio", 2048 gives "2 Kio", 1000
// gives "1000 octets", and zero gives "0 Mio".
std::string SizeText(std::size_t bytes) {
    if (bytes % (1024 * 1024) == 0) return std::to_string(bytes / (1024 * 1024)) + " Mio";
    if (bytes % 1024 == 0) return std::to_string(bytes / 1024) + " Kio";
    return std::to_string(bytes) + " octets";
}

// Owns one descriptor and closes it once on destruction; -1 stands for no descriptor, so a failed
// open is never closed. Copying is deleted so that two owners cannot close the same descriptor.
class TFd {
  public:
    explicit TFd(int fd) : fd_(fd) {}
    ~TFd() {
        if (fd_ != -1) ::close(fd_);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return fd_; }

  private:
    int fd_;
};

}  // namespace

std::variant<std::string, TReadRefusal> ReadRegularFile(const std::string& path,
                                                        std::size_t maxBytes) {
    // O_NONBLOCK: opening a FIFO with no writer returns at once instead of
    // waiting for one; the kind is then looked at on what was opened.
    const TFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.Get() == -1) return TReadRefusal{OpenReason(errno)};
    struct stat info {};
    // Calling fstat on the opened descriptor, rather than stat on the path, means the kind and
    // size checked belong to the very file that is read.
    if (::fstat(fd.Get(), &info) != 0) return TReadRefusal{OpenReason(errno)};
    if (!S_ISREG(info.st_mode)) return TReadRefusal{KindOf(info.st_mode)};
    const auto tooLarge = [&] { return TReadRefusal{"le fichier dépasse " + SizeText(maxBytes)}; };
    // This refuses an oversized file before reading any of it; the loop below keeps counting
    // because the bytes actually read may differ from st_size.
    if (static_cast<unsigned long long>(info.st_size) > maxBytes) return tooLarge();
    std::string text;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            // A read interrupted by a signal is simply retried.
            if (errno == EINTR) continue;
            return TReadRefusal{errno == EISDIR ? "c'est un dossier" : "le fichier ne peut pas être lu"};
        }
        // A file that grows while it is read is bounded all the same.
        if (text.size() + static_cast<std::size_t>(n) > maxBytes) return tooLarge();
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}
