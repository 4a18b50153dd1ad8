// Volute: the flight of a small solid-motor rocket, computed and plotted.
//   Volute [FICHIER.volute]   opens the rocket saved in that file
//   --quit-when-shown         closes the window once it is painted (with
//   --motor-list              after the motor list is opened, painted and
//                             closed): the start and the end, for scripts

#include <QSettings>
#include <QStringList>
#include <exception>

#include "app/Unit1.h"
#include "app/application.h"
#include "app/exports.h"
#include "app/quitwhenshown.h"
#include "qtmessages/qtmessages.h"

int main(int argc, char** argv) {
    RouteQtMessages();
    TApplication app(argc, argv);
    try {
        TForm1 form;
        // Where the window was when it was last closed.
        form.restoreGeometry(Settings().value(QStringLiteral("geometrie")).toByteArray());
        form.show();
        QString file;
        bool quitWhenShown = false, motorList = false;
        const QStringList args = QCoreApplication::arguments();
        for (qsizetype i = 1; i < args.size(); ++i) {
            if (args[i] == QStringLiteral("--quit-when-shown"))
                quitWhenShown = true;
            else if (args[i] == QStringLiteral("--motor-list"))
                motorList = true;
            else if (file.isEmpty())
                file = args[i];
        }
        if (!file.isEmpty()) form.OpenDesign(file);
        if (quitWhenShown) new TQuitWhenShown(form, motorList);
        app.exec();
    } catch (const std::exception& error) {
        // An error while the window is built ends the program once it has
        // been shown.
        app.ReportError(error);
    }
    return 0;
}
