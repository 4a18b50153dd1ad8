/*
 * Decides where a saved file goes and what stops it going there. SaveTarget follows a link,
 * WritesStraight marks a target that is neither a file nor a folder, and LinksLoop finds a loop
 * through stat's ELOOP. OutputProblem combines these with checks on the folder and returns French
 * text for the first problem found.
 */
#include "savefile/savetarget.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>

QString SaveTarget(const QString& path) {
    const QFileInfo info(path);
    if (!info.isSymLink()) return path;
    const QString canonical = info.canonicalFilePath();
    // The canonical path is empty when the link leads nowhere yet, so the link's own target is
    // used and the save can create it.
    return canonical.isEmpty() ? info.symLinkTarget() : canonical;
}

bool WritesStraight(const QString& target) {
    const QFileInfo info(target);
    return info.exists() && !info.isFile() && !info.isDir();
}

bool LinksLoop(const std::string& path) {
    struct stat info {};
    // stat follows links, so any other failure, such as a missing file, is not a loop.
    return ::stat(path.c_str(), &info) != 0 && errno == ELOOP;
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
    // Creating the temporary file and renaming it need both write and search rights on the folder.
    if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0)
        return problem(shown, "n'est pas accessible en écriture", "le dossier ");
    return {};
}
