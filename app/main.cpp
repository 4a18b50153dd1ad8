// Volute: the flight of a small solid-motor rocket, computed and plotted.
//   Volute [FICHIER.volute]   opens the rocket saved in that file

#include <QSettings>
#include <QStringList>
#include <exception>

#include "app/Unit1.h"
#include "app/application.h"
#include "app/exports.h"
#include "qtmessages/qtmessages.h"

int main(int argc, char** argv) {
    RouteQtMessages();
    TApplication app(argc, argv);
    try {
        TForm1 form;
        // Where the window was when it was last closed.
        form.restoreGeometry(Settings().value(QStringLiteral("geometrie")).toByteArray());
        form.show();
        const QStringList args = QCoreApplication::arguments();
        if (args.size() > 1) form.OpenDesign(args[1]);
        app.exec();
    } catch (const std::exception& error) {
        // An error while the window is built ends the program once it has
        // been shown.
        app.ReportError(error);
    }
    return 0;
}
