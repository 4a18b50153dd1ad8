/*
 * Streams text into a QSaveFile through a 64 KiB buffer that reaches the device on sync or when
 * full. Commit flushes the buffer and cancels the write if the stream has failed, so that commit
 * returns false. The destructor cancels any write still open, which is any write not committed.
 */
#include "cli/save_file.h"

TSaveFile::TSaveFile(const std::string& path)
    : file_(QString::fromStdString(path)), buffer_(file_), stream_(&buffer_) {
    if (!file_.open(QIODevice::WriteOnly)) stream_.setstate(std::ios::badbit);
}

TSaveFile::~TSaveFile() {
    if (file_.isOpen()) file_.cancelWriting();
}

bool TSaveFile::Commit() {
    if (!file_.isOpen()) return false;
    stream_.flush();
    if (!stream_) file_.cancelWriting();
    return file_.commit();
}

int TSaveFile::TBuffer::sync() {
    const qint64 n = pptr() - pbase();
    if (n > 0 && device_.write(pbase(), n) != n) return -1;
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
    // A write that would fill the buffer bypasses it: the pending bytes are written first, then
    // the whole block goes straight to the device, so the order is kept. A failed write returns 0
    // and the stream goes bad.
    if (n < epptr() - pptr()) return std::streambuf::xsputn(s, n);
    if (sync() != 0) return 0;
    return device_.write(s, n) == n ? n : 0;
}
