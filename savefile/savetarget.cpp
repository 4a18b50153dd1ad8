#include "savefile/savetarget.h"

#include <QFileInfo>

QString SaveTarget(const QString& path) {
    const QFileInfo info(path);
    if (!info.isSymLink()) return path;
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.symLinkTarget() : canonical;
}

bool WritesStraight(const QString& target) {
    const QFileInfo info(target);
    return info.exists() && !info.isFile() && !info.isDir();
}
