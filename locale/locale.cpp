#include "locale/locale.h"

#include <QLocale>
#include <QtGlobal>

QString SystemDecimalSeparator() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    // Here QLocale::system() reads the environment once and keeps what it
    // found, so a later change of the regional settings would go unseen. The
    // variables are read here, in the same order, each time.
    for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const QString name = qEnvironmentVariable(variable);
        if (!name.isEmpty()) return QLocale(name).decimalPoint();
    }
#endif
    return QLocale::system().decimalPoint();
}
