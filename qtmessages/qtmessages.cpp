/*
 * Reads the environment switch once, when the handler is installed. Later changes to the variable
 * go unseen.
 */
#include "qtmessages/qtmessages.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <cstdio>

namespace {

bool asked = false;

void Handle(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (!asked && type != QtCriticalMsg && type != QtFatalMsg) return;
    const QByteArray text = message.toLocal8Bit();
    std::fprintf(stderr, "%s\n", text.constData());
}

}  // namespace

void RouteQtMessages() {
    const QByteArray value = qgetenv("VOLUTE_QT_MESSAGES");
    // An empty value or "0" keeps the quiet default.
    asked = !value.isEmpty() && value != "0";
    qInstallMessageHandler(Handle);
}
