// Volute: the flight of a small solid-motor rocket, computed and plotted.

#include <exception>

#include "app/Unit1.h"
#include "app/application.h"
#include "locale/messages.h"

int main(int argc, char** argv) {
    RouteQtMessages();
    TApplication app(argc, argv);
    try {
        TForm1 form;
        form.show();
        app.exec();
    } catch (const std::exception& error) {
        // An error while the window is built ends the program once it has
        // been shown.
        app.ReportError(error);
    }
    return 0;
}
