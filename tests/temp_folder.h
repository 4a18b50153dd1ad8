#pragma once
// A fresh folder of a test's own in the system's temporary folder, removed
// with all it holds when the object goes, whoever runs the tests: a folder a
// test has made unwritable or unreadable is opened up before it is removed,
// which the owner may do even when not root. A folder the test removed
// itself is not an error.

#include <stdlib.h>  // mkdtemp

#include <cerrno>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#ifdef QT_CORE_LIB
#include <QString>
#endif

class TTempFolder {
  public:
    // "<temporary folder>/<prefix>-XXXXXX", made with mkdtemp; throws when
    // it cannot be made.
    explicit TTempFolder(std::string_view prefix = "volute-test") {
        std::string pattern =
            (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
        path_ = pattern;
    }
    ~TTempFolder() { Remove(path_); }
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // The path of `name` (which may hold folders) inside the folder.
    std::filesystem::path File(std::string_view name) const { return path_ / name; }

#ifdef QT_CORE_LIB
    // The tests that drive Qt read it with QTemporaryDir's names.
    bool isValid() const {
        return std::filesystem::is_directory(path_);
    }
    QString path() const {
        return QString::fromStdString(path_.string());
    }
    QString filePath(const QString& name) const {
        return path() + u'/' + name;
    }
#endif

  private:
    static void Remove(const std::filesystem::path& at) {
        std::error_code ec;
        OpenUp(at);
        std::filesystem::remove_all(at, ec);
    }
    // `at` and every folder beneath it get their owner's rights back, so
    // that remove_all can list and empty them; links are not followed.
    static void OpenUp(const std::filesystem::path& at) {
        namespace fs = std::filesystem;
        std::error_code ec;
        if (!fs::is_directory(fs::symlink_status(at, ec))) return;
        fs::permissions(at, fs::perms::owner_all, fs::perm_options::add, ec);
        for (fs::directory_iterator it(at, ec), end; !ec && it != end; it.increment(ec))
            OpenUp(it->path());
    }

    std::filesystem::path path_;
};
