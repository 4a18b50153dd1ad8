/*
 * Writes a file whole or, for a target that is not a regular file, in place. The constructor
 * resolves the target, picks a QFile or a QSaveFile and opens it unbuffered. Content then goes
 * either through the ostream, backed by TDeviceBuffer, or through Write's callback, and Commit
 * puts it in place. error_ keeps the errno of the first failure and is shared by reference with
 * the buffer, and Reason turns it into text. SaveWhole runs this whole sequence.
 */
#include "savefile/savefile.h"

#include <QFile>
#include <QSaveFile>
#include <cerrno>

#include "results/export.h"
#include "savefile/savetarget.h"

namespace {

std::unique_ptr<QFileDevice> TargetFile(const QString& target, bool straight) {
    if (straight) return std::make_unique<QFile>(target);
    return std::make_unique<QSaveFile>(target);
}

}  // namespace

// straight_ is declared before file_, so it is set before TargetFile reads it; buffer_ and stream_
// likewise come after file_ and error_.
TSaveFile::TSaveFile(const std::string& path)
    : straight_(WritesStraight(SaveTarget(QString::fromStdString(path)))),
      file_(TargetFile(SaveTarget(QString::fromStdString(path)), straight_)),
      buffer_(*file_, error_),
      stream_(&buffer_) {
    // Unbuffered: the stream buffers, and errno is that of the failed write
    // (a size limit reached), not lost in a buffer that commit() would not
    // report.
    errno = 0;
    // The loop is checked on the path as given, and ELOOP is kept so that Reason names it.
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

bool TSaveFile::Write(const std::function<bool(QIODevice&)>& write) {
    // Flushing first puts whatever was already streamed ahead of what the callback writes.
    if (!file_->isOpen() || !stream_.flush()) return false;
    errno = 0;
    if (write(*file_)) return true;
    if (error_ == 0) error_ = errno;
    stream_.setstate(std::ios::badbit);
    return false;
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
    // Cancelling makes commit fail, so a stream that lost data leaves the target as it was.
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

std::optional<std::string> SaveWhole(const std::string& path,
                                     const std::function<bool(QIODevice&)>& write) {
    TSaveFile file(path);
    if (file.Write(write) && file.Commit()) return std::nullopt;
    return file.Reason();
}

bool TDeviceBuffer::Write(const char* s, std::streamsize n) {
    errno = 0;
    if (device_.write(s, n) == n) return true;
    if (error_ == 0) error_ = errno;
    return false;
}

// Empties the buffer into the device and makes the whole 64 KiB free again; -1 when the device
// refuses the bytes.
int TDeviceBuffer::sync() {
    const qint64 n = pptr() - pbase();
    if (n > 0 && !Write(pbase(), n)) return -1;
    setp(data_, data_ + sizeof data_);
    return 0;
}

TDeviceBuffer::int_type TDeviceBuffer::overflow(int_type c) {
    if (sync() != 0) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

std::streamsize TDeviceBuffer::xsputn(const char* s, std::streamsize n) {
    // A block smaller than the room left is buffered; otherwise the buffer is flushed and the
    // block is written directly. With 100 bytes of room, 40 bytes are buffered and 100 go
    // straight.
    if (n < epptr() - pptr()) return std::streambuf::xsputn(s, n);
    if (sync() != 0) return 0;
    return Write(s, n) ? n : 0;
}
