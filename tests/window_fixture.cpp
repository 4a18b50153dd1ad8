// The window tests' program: off screen, in a French locale, with a motor
// folder and settings of its own; a box outside a test that records boxes
// is a failure.

#include "tests/window_fixture.h"

#include <QSettings>

// A real box would wait for a person: outside the tests that record them,
// a box is a failure.
void BoxOutsideATest(const QString& caption, const QString& text) {
    ADD_FAILURE() << "box outside a test: " << caption.toStdString() << ": " << text.toStdString();
}

int main(int argc, char** argv) {
    // The tests draw off screen, in a French locale, whatever the shell says.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("LC_ALL", "fr_FR.UTF-8");
    // The user's own motors stay out of the tests.
    TTempFolder noMotors;
    qputenv("XDG_DATA_HOME", noMotors.path().toUtf8());
    // Nor do the tests touch the user's settings. Static, so that it goes
    // after the window's settings object, which writes its file at exit.
    static const TTempFolder settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    TApplication app(argc, argv);
    app.SetErrorBoxPresenter(BoxOutsideATest);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
