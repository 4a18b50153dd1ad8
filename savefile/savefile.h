#pragma once
// A file written whole or not at all: QSaveFile writes a temporary file in
// the target's folder and renames it into place once complete, so that a
// failed write leaves no half file and an existing file as it was. A link is
// followed to the file it names (the link stays a link), a link loop is
// refused, and anything that is not a regular file (a device, a FIFO,
// standard output) is written straight into: renaming over it would replace
// it. Every design file, window export and volute-sim output is written
// through it.

#include <QFileDevice>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>

// A stream buffer over a device, 64 KiB at a time, that keeps the errno of
// the first write the device refuses in `error`.
class TDeviceBuffer final : public std::streambuf {
  public:
    TDeviceBuffer(QIODevice& device, int& error) : device_(device), error_(error) {
        setp(data_, data_ + sizeof data_);
    }
    int sync() override;

  protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;

  private:
    bool Write(const char* s, std::streamsize n);
    QIODevice& device_;
    int& error_;
    char data_[1 << 16];
};

class TSaveFile {
  public:
    explicit TSaveFile(const std::string& path);
    ~TSaveFile();  // without Commit, the target stays as it was
    TSaveFile(const TSaveFile&) = delete;
    TSaveFile& operator=(const TSaveFile&) = delete;

    // False when the file could not be opened.
    bool IsOpen() const { return file_->isOpen(); }
    // The content as a stream...
    std::ostream& Stream() { return stream_; }
    // ...or written into Qt's device by `write`, which says whether the
    // device took all of it (not both at once).
    bool Write(const std::function<bool(QIODevice&)>& write);
    // Puts the complete file in place; false when anything was lost.
    bool Commit();
    // Why the file could not be written, after a failure: the system's
    // reason for a full disk, a size limit or a link loop, else the
    // toolkit's.
    std::string Reason() const;

  private:
    bool straight_;  // written in place, not renamed over
    std::unique_ptr<QFileDevice> file_;
    int error_ = 0;  // errno of the first failure
    TDeviceBuffer buffer_;
    std::ostream stream_;
};

// The file at `path` filled by `write` and put in place whole: nothing when
// it is, else why it is not (and the target as it was).
std::optional<std::string> SaveWhole(const std::string& path,
                                     const std::function<bool(QIODevice&)>& write);
