#pragma once
// A file written whole or not at all: QSaveFile writes a temporary file in
// the target's folder and renames it into place once complete, so that a
// failed write leaves no half file and an existing file as it was. A link is
// followed to the file it names (the link stays a link), and anything that
// is not a regular file (a device, a FIFO, standard output) is written
// straight into: renaming over it would replace it.

#include <QFileDevice>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

class TSaveFile {
  public:
    explicit TSaveFile(const std::string& path);
    ~TSaveFile();  // without Commit, the target stays as it was
    TSaveFile(const TSaveFile&) = delete;
    TSaveFile& operator=(const TSaveFile&) = delete;

    // False when the file could not be opened.
    bool IsOpen() const { return file_->isOpen(); }
    // The content, as a stream or as Qt's device (not both at once).
    std::ostream& Stream() { return stream_; }
    QIODevice& Device() { return *file_; }
    // Puts the complete file in place; false when anything was lost.
    bool Commit();
    // Why the file could not be written, after a failure: the system's
    // reason for a full disk or a size limit, else the toolkit's.
    std::string Reason() const;

  private:
    class TBuffer : public std::streambuf {
      public:
        TBuffer(QIODevice& device, int& error) : device_(device), error_(error) {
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

    bool straight_;  // written in place, not renamed over
    std::unique_ptr<QFileDevice> file_;
    int error_ = 0;  // errno of the first failure
    TBuffer buffer_;
    std::ostream stream_;
};

// What stops a file being written at `path`, checked before a long run: a
// folder that does not exist or cannot be written, or a folder given as
// the file; empty when nothing does.
std::string OutputProblem(const std::string& path);
