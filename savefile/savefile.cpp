#include "savefile/savefile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>

#include "results/export.h"
#include "savefile/savetarget.h"

namespace {

// A link that leads back to itself names no file: following it fails with
// ELOOP, and renaming over it would replace a link with a file.
bool LinksLoop(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) != 0 && errno == ELOOP;
}

}  // namespace

TSaveFile::TSaveFile(const std::string& path)
    : straight_(WritesStraight(SaveTarget(QString::fromStdString(path)))),
      file_(straight_ ? std::unique_ptr<QFileDevice>(
                            std::make_unique<QFile>(SaveTarget(QString::fromStdString(path))))
                      : std::make_unique<QSaveFile>(SaveTarget(QString::fromStdString(path)))),
      buffer_(*file_, error_),
      stream_(&buffer_) {
    // Unbuffered: the stream buffers, and errno is that of the failed write.
    errno = 0;
    if (LinksLoop(path)) {
        error_ = ELOOP;
        stream_.setstate(std::ios::badbit);
    } else if (!file_->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        error_ = errno;
        stream_.setstate(std::ios::badbit);
    }
}

TSaveFile::~TSaveFile() {
    if (!straight_ && file_->isOpen()) static_cast<QSaveFile&>(*file_).cancelWriting();
}

bool TSaveFile::Commit() {
    if (!file_->isOpen()) return false;
    stream_.flush();
    if (straight_) {
        const bool written = static_cast<bool>(stream_);
        file_->close();
        return written;
    }
    auto& save = static_cast<QSaveFile&>(*file_);
    if (!stream_) save.cancelWriting();
    errno = 0;
    const bool committed = save.commit();
    if (!committed && error_ == 0) error_ = errno;
    return committed;
}

std::string TSaveFile::Reason() const {
    if (const char* reason = WriteErrorReason(error_)) return reason;
    const QString own = file_->errorString();
    return own.isEmpty() ? std::string("erreur d'écriture") : own.toStdString();
}

bool TSaveFile::TBuffer::Write(const char* s, std::streamsize n) {
    errno = 0;
    if (device_.write(s, n) == n) return true;
    if (error_ == 0) error_ = errno;
    return false;
}

int TSaveFile::TBuffer::sync() {
    const qint64 n = pptr() - pbase();
    if (n > 0 && !Write(pbase(), n)) return -1;
    setp(data_, data_ + sizeof data_);
    return 0;
}

TSaveFile::TBuffer::int_type TSaveFile::TBuffer::overflow(int_type c) {
    if (sync() != 0) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

std::streamsize TSaveFile::TBuffer::xsputn(const char* s, std::streamsize n) {
    if (n < epptr() - pptr()) return std::streambuf::xsputn(s, n);
    if (sync() != 0) return 0;
    return Write(s, n) ? n : 0;
}

std::string OutputProblem(const std::string& path) {
    if (LinksLoop(path)) return "trop de niveaux de liens symboliques";
    const QString target = SaveTarget(QString::fromStdString(path));
    const QFileInfo info(target);
    // 'name' then what is wrong with it.
    const auto problem = [](const std::string& name, const char* what, const char* before = "") {
        std::string text(before);
        text.append("'").append(name).append("' ").append(what);
        return text;
    };
    if (info.isDir()) return problem(path, "est un dossier");
    if (WritesStraight(target)) return {};
    const QString folder = info.absolutePath();
    const std::string shown = QDir::toNativeSeparators(info.path()).toStdString();
    const QFileInfo folderInfo(folder);
    if (!folderInfo.exists()) return problem(shown, "n'existe pas", "le dossier ");
    if (!folderInfo.isDir()) return problem(shown, "n'est pas un dossier");
    if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0)
        return problem(shown, "n'est pas accessible en écriture", "le dossier ");
    return {};
}
