#pragma once
// What the main window's tests share: the window built and shown through the
// application object with its boxes recorded instead of shown, an
// environment variable set for a scope, a motor folder of the test's own,
// and helpers for files and the mouse. Their main() (window_fixture.cpp)
// keeps the user's motors and settings out of them.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <algorithm>
#include <cfenv>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/Unit1.h"
#include "app/application.h"
#include "app/dispersionwindow.h"
#include "charts/chart.h"
#include "design/design.h"
#include "engine/errors.h"
#include "engine/flight.h"
#include "inputs/fields.h"
#include "inputs/inputs.h"
#include "plot/axis.h"
#include "plot/plot.h"
#include "qtmessages/qtmessages.h"
#include "results/format.h"
#include "results/resulttable.h"
#include "results/series.h"
#include "tests/temp_folder.h"

inline TApplication* App() {
    return TApplication::Instance();
}

struct TBox {
    QString caption;
    QString text;
};

// Sets an environment variable for the life of the guard.
class TEnvGuard {
  public:
    TEnvGuard(const char* name, const QByteArray& value)
        : name_(name), old_(qgetenv(name)), wasSet_(qEnvironmentVariableIsSet(name)) {
        qputenv(name, value);
    }
    ~TEnvGuard() {
        if (wasSet_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }
    TEnvGuard(const TEnvGuard&) = delete;
    TEnvGuard& operator=(const TEnvGuard&) = delete;

  private:
    const char* name_;
    QByteArray old_;
    bool wasSet_;
};

// A real box would wait for a person: outside the tests that record them,
// a box is a failure.
void BoxOutsideATest(const QString& caption, const QString& text);

// Tells the application that the regional settings have changed.
inline void AnnounceLocaleChange() {
    QEvent event(QEvent::LocaleChange);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &event);
}

class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        App()->SetErrorBoxPresenter([this](const QString& caption, const QString& text) {
            boxes.push_back({caption, text});
        });
        std::feclearexcept(FE_ALL_EXCEPT);
    }
    void TearDown() override {
        form.reset();
        App()->SetErrorBoxPresenter(BoxOutsideATest);
    }

    // Builds and shows the window, under the locale the environment names.
    TForm1& Open() {
        form = std::make_unique<TForm1>();
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        return *form;
    }

    // A click on the button, as the mouse delivers it.
    void Fire() {
        QTest::mouseClick(form->Control<QPushButton>("BMiseAFeu"), Qt::LeftButton);
        QCoreApplication::processEvents();
    }

    void Tick(QCheckBox* box) {
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
    }

    // The fields' first texts, their decimals written with `separator`, and
    // the motors first chosen.
    void ExpectDefaultFields(QChar separator) const {
        const std::vector<std::pair<QLineEdit*, QString>> edits = {
            {form->Control<QLineEdit>("TLongRampe"), "6"}, {form->Control<QLineEdit>("TAngleTir"), "85"}, {form->Control<QLineEdit>("TPoids"), "9,58"},
            {form->Control<QLineEdit>("TCx"), "1"},        {form->Control<QLineEdit>("TPas"), "0,01"},    {form->Control<QLineEdit>("TS"), "0,0115"},
            {form->Control<QLineEdit>("TPoids2"), "0,48"}, {form->Control<QLineEdit>("TCx2"), "0,4"},     {form->Control<QLineEdit>("TS2"), "0,002"},
            {form->Control<QLineEdit>("TMiseAFeu2"), "0"},
        };
        for (const auto& [edit, text] : edits)
            EXPECT_EQ(edit->text(), QString(text).replace(u',', separator))
                << edit->objectName().toStdString();
        EXPECT_EQ(form->Control<QComboBox>("Moteur1")->currentText(), "Chamois");
        EXPECT_EQ(form->Control<QComboBox>("Moteur2")->currentText(), "Wapiti");
    }

    std::vector<QString> Results() const {
        return {form->Control<QLabel>("LVMaxRampe")->text(), form->Control<QLabel>("LAltitudeMax")->text(), form->Control<QLabel>("LPortee")->text(),
                form->Control<QLabel>("LVMax")->text(), form->Control<QLabel>("LCulmination")->text()};
    }

    // What a user can see of the last run: the five texts, the status line
    // and both charts as drawn now.
    struct TScreen {
        std::vector<QString> results;
        QString status;
        QImage trajectoire;
        QImage chart1;
        int counts[3];
    };
    TScreen Screen() const {
        return {Results(),
                form->Control<QStatusBar>("StatusBar1")->currentMessage(),
                form->Control<TChart>("Trajectoire")->grab().toImage(),
                form->Control<TChart>("Chart1")->grab().toImage(),
                {form->Series1->Count(), form->Series2->Count(), form->Series3->Count()}};
    }
    void ExpectSameScreen(const TScreen& before) const {
        const TScreen after = Screen();
        EXPECT_EQ(after.results, before.results);
        EXPECT_EQ(after.status, before.status);
        EXPECT_TRUE(after.trajectoire == before.trajectoire) << "Trajectoire redrawn differently";
        EXPECT_TRUE(after.chart1 == before.chart1) << "Chart1 redrawn differently";
        for (int s = 0; s < 3; ++s)
            EXPECT_EQ(after.counts[s], before.counts[s]) << "Series" << s + 1;
    }

    std::unique_ptr<TForm1> form;
    std::vector<TBox> boxes;
};

inline const std::vector<QString> kDefaultResults = {"101,8 km/h", "1061 m", "308,3 m", "666,4 km/h",
                                              "14,07 s"};
inline const std::vector<QString> kDefaultTwoStageResults = {
    "98,98 km/h", "1008 m / 1190 m", "299,2 m / 331,3 m", "635,9 km/h / 615,9 km/h",
    "13,84 s / 14,84 s"};

// A file whose first motor has a built-in's name, and a motor of its own.
inline constexpr char kClubFile[] =
    "; Club motors\r\n"
    "Chamois 29 124 5-7 0.05 0.12 Club\r\n"
    "0 20\r\n"
    "1 0\r\n"
    "Flat 29 124 P 1.1 1.5 Test\r\n"
    "0 100\r\n"
    "5 100\r\n"
    "5.5 0\r\n";

inline void WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

inline QStringList Items(const QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
    return items;
}

// The motor folder in a temporary XDG data folder, for the test's life.
class MotorWindowTest : public WindowTest {
  protected:
    QString MotorFile(const QString& name) const { return data.path() + "/Volute/motors/" + name; }

    TTempFolder data;
    TEnvGuard xdg{"XDG_DATA_HOME", data.path().toUtf8()};
};

inline void SendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button,
                      Qt::MouseButtons held) {
    QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

inline QByteArray Slurp(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
