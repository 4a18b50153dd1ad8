#pragma once
// A file written whole or not at all: QSaveFile writes a temporary file in
// the target's folder and renames it into place once complete, so that a
// failed write leaves no half file and an existing file as it was.

#include <QSaveFile>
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

    // False when the temporary file could not be created.
    bool IsOpen() const { return file_.isOpen(); }
    // The content, as a stream or as Qt's device (not both at once).
    std::ostream& Stream() { return stream_; }
    QIODevice& Device() { return file_; }
    // Renames the complete file into place; false when anything was lost.
    bool Commit();

  private:
    class TBuffer : public std::streambuf {
      public:
        explicit TBuffer(QIODevice& device) : device_(device) { setp(data_, data_ + sizeof data_); }
        int sync() override;

      protected:
        int_type overflow(int_type c) override;
        std::streamsize xsputn(const char* s, std::streamsize n) override;

      private:
        QIODevice& device_;
        char data_[1 << 16];
    };

    QSaveFile file_;
    TBuffer buffer_;
    std::ostream stream_;
};
