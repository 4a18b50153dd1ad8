// The main window driven as a user drives it: clicks and keys through the
// application object, boxes recorded instead of shown.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeySequence>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QDropEvent>
#include <QUrl>
#include <QMimeData>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPixmap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QElapsedTimer>
#include <QSpinBox>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QWheelEvent>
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

namespace {

TApplication* App() {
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
void BoxOutsideATest(const QString& caption, const QString& text) {
    ADD_FAILURE() << "box outside a test: " << caption.toStdString() << ": " << text.toStdString();
}

// Tells the application that the regional settings have changed.
void AnnounceLocaleChange() {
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

const std::vector<QString> kDefaultResults = {"101,8 km/h", "1061 m", "308,3 m", "666,4 km/h",
                                              "14,07 s"};
const std::vector<QString> kDefaultTwoStageResults = {
    "98,98 km/h", "1008 m / 1190 m", "299,2 m / 331,3 m", "635,9 km/h / 615,9 km/h",
    "13,84 s / 14,84 s"};

TEST_F(WindowTest, StartsWithDefaultsBlanksAndWelcome) {
    Open();
    EXPECT_EQ(form->windowTitle(), "Volute Ilvarine");
    EXPECT_EQ(form->objectName(), "Form1");
    EXPECT_TRUE(form->windowIcon().availableSizes().contains(QSize(32, 32)));
    ExpectDefaultFields(u',');
    for (QComboBox* motor : {form->Control<QComboBox>("Moteur1"), form->Control<QComboBox>("Moteur2")}) {
        ASSERT_EQ(motor->count(), 3);
        EXPECT_EQ(motor->itemText(0), "Chamois");
        EXPECT_EQ(motor->itemText(1), "Koudou");
        EXPECT_EQ(motor->itemText(2), "Wapiti");
        EXPECT_TRUE(motor->isEditable());
    }
    EXPECT_FALSE(form->Control<QCheckBox>("Ortho")->isChecked());
    EXPECT_FALSE(form->Control<QCheckBox>("Bietage")->isChecked());
    EXPECT_EQ(Results(),
              (std::vector<QString>{"     ", "      ", "       ", "        ", "       "}));
    EXPECT_EQ(form->Control<QStatusBar>("StatusBar1")->currentMessage(), kWelcomeText);
    // The locale the program started in, as QLocale::system() read it.
    EXPECT_EQ(form->DecimalSeparator(), ",");
    EXPECT_EQ(QString::fromStdString(form->DecimalSeparator()), QLocale::system().decimalPoint());
    EXPECT_EQ(form->Series1->Count() + form->Series2->Count() + form->Series3->Count(), 0);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(WindowTest, DefaultRunShowsTheFiveResults) {
    Open();
    Fire();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(Results(), kDefaultResults);
    EXPECT_EQ(form->Series1->Count(), 3094);
    EXPECT_EQ(form->Series2->Count(), 0);
    EXPECT_EQ(form->Series3->Count(), 3094);
    // The labels grow with their texts, left edge in place.
    EXPECT_GE(form->Control<QLabel>("LPortee")->width(), form->Control<QLabel>("LPortee")->fontMetrics().horizontalAdvance("308,3 m"));
    EXPECT_EQ(form->Control<QLabel>("LPortee")->x(), form->Control<QLabel>("LVMaxRampe")->x());
    EXPECT_GE(form->Control<QLabel>("LPortee")->x(), qRound(536 * form->Scale()));
}

TEST_F(WindowTest, DefaultTwoStageRunShowsBothStages) {
    Open();
    Tick(form->Control<QCheckBox>("Bietage"));
    ASSERT_TRUE(form->Control<QCheckBox>("Bietage")->isChecked());
    Fire();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(Results(), kDefaultTwoStageResults);
    EXPECT_EQ(form->Series1->Count(), 3018);
    EXPECT_EQ(form->Series2->Count(), 3109);
    EXPECT_EQ(form->Series3->Count(), 3388);

    // Back to one stage: the next run clears the stage-2 line and shows one
    // value per result again.
    Tick(form->Control<QCheckBox>("Bietage"));
    Fire();
    EXPECT_EQ(Results(), kDefaultResults);
    EXPECT_EQ(form->Series2->Count(), 0);
}

TEST_F(WindowTest, KeyboardOnTheButtonRunsToo) {
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
        SCOPED_TRACE(QKeySequence(key).toString().toStdString());
        Open();
        form->Control<QPushButton>("BMiseAFeu")->setFocus();
        QTest::keyClick(form->Control<QPushButton>("BMiseAFeu"), key,
                        key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        QCoreApplication::processEvents();
        EXPECT_EQ(Results(), kDefaultResults);
        EXPECT_EQ(form->Series3->Count(), 3094);
    }
    // Return in a field does not start a run.
    Open();
    form->Control<QLineEdit>("TPoids")->setFocus();
    QTest::keyClick(form->Control<QLineEdit>("TPoids"), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(form->Series3->Count(), 0);
}

TEST_F(WindowTest, EachFieldOfTheTableIsAControlOfItsKind) {
    Open();
    for (const TField& field : kFields) {
        const QString name = QString::fromUtf8(field.control.data(), field.control.size());
        const QWidget* control = form->findChild<QWidget*>(name);
        ASSERT_NE(control, nullptr) << field.control;
        if (field.kind == fkDecimal)
            EXPECT_NE(qobject_cast<const QLineEdit*>(control), nullptr) << field.control;
        else
            EXPECT_NE(qobject_cast<const QComboBox*>(control), nullptr) << field.control;
    }
}

TEST_F(WindowTest, TwoStageSwitchEnablesExactlyTheFourStage2Fields) {
    Open();
    const QList<QWidget*> inputs = {form->Control<QLineEdit>("TLongRampe"), form->Control<QLineEdit>("TAngleTir"), form->Control<QLineEdit>("TPoids"), form->Control<QLineEdit>("TCx"),
                                    form->Control<QPushButton>("BMiseAFeu"),  form->Control<QLineEdit>("TPas"),      form->Control<QLineEdit>("TS"),     form->Control<QCheckBox>("Ortho"),
                                    form->Control<QCheckBox>("Bietage"),    form->Control<QLineEdit>("TPoids2"),   form->Control<QLineEdit>("TCx2"),   form->Control<QLineEdit>("TS2"),
                                    form->Control<QLineEdit>("TMiseAFeu2"), form->Control<QComboBox>("Moteur1"),   form->Control<QComboBox>("Moteur2")};
    const QList<QWidget*> stage2 = {form->Control<QLineEdit>("TPoids2"), form->Control<QLineEdit>("TCx2"), form->Control<QLineEdit>("TS2"), form->Control<QLineEdit>("TMiseAFeu2")};
    const auto expectEnabled = [&](bool twoStage) {
        for (QWidget* w : inputs)
            EXPECT_EQ(w->isEnabled(), !stage2.contains(w) || twoStage)
                << w->objectName().toStdString() << (twoStage ? " (two stages)" : " (one stage)");
    };
    const auto texts = [&] {
        QStringList t;
        for (QWidget* w : stage2) t << static_cast<QLineEdit*>(w)->text();
        return t;
    };
    const QStringList before = texts();

    expectEnabled(false);
    Tick(form->Control<QCheckBox>("Bietage"));
    expectEnabled(true);
    // The keyboard changes the tick as well.
    form->Control<QCheckBox>("Bietage")->setFocus();
    QTest::keyClick(form->Control<QCheckBox>("Bietage"), Qt::Key_Space);
    EXPECT_FALSE(form->Control<QCheckBox>("Bietage")->isChecked());
    expectEnabled(false);
    EXPECT_EQ(texts(), before);
}

TEST_F(WindowTest, RefusedFieldChangesNothingOnScreen) {
    Open();
    Tick(form->Control<QCheckBox>("Ortho"));
    Fire();
    ASSERT_EQ(Results(), kDefaultResults);
    ASSERT_EQ(form->Series1->Count(), 3096);
    const TScreen before = Screen();

    form->Control<QLineEdit>("TPoids")->setText("9,58 kg");
    Fire();

    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, App()->Title());
    EXPECT_EQ(boxes[0].text, "'9,58 kg' n'est pas une valeur en virgule flottante correcte.");
    ExpectSameScreen(before);
    // The refused field has the focus, its text selected for retyping.
    EXPECT_EQ(QApplication::focusWidget(), form->Control<QLineEdit>("TPoids"));
    EXPECT_EQ(form->Control<QLineEdit>("TPoids")->selectedText(), "9,58 kg");

    // The window goes on: the corrected field runs again.
    form->Control<QLineEdit>("TPoids")->setText("9,58");
    Fire();
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(Results(), kDefaultResults);
}

// With several bad fields, only the first in reading order is quoted: the
// stage-2 fields come first, the ignition delay last.
struct TBadFields {
    const char* first;
    const char* second;
};
void PrintTo(const TBadFields& bad, std::ostream* out) {
    *out << bad.first << " and " << bad.second;
}

class BadFieldsTest : public WindowTest, public ::testing::WithParamInterface<TBadFields> {};

TEST_P(BadFieldsTest, OnlyTheFirstInReadingOrderIsReported) {
    Open();
    const TBadFields bad = GetParam();
    auto* first = form->findChild<QLineEdit*>(bad.first);
    auto* second = form->findChild<QLineEdit*>(bad.second);
    ASSERT_TRUE(first && second);
    second->setText("x2");
    first->setText("x1");
    Fire();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "'x1' n'est pas une valeur en virgule flottante correcte.");
    EXPECT_EQ(form->Series3->Count(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    ReadingOrder, BadFieldsTest,
    ::testing::Values(TBadFields{"TCx2", "TPas"}, TBadFields{"TPoids2", "TAngleTir"},
                      TBadFields{"TAngleTir", "TPoids"}, TBadFields{"TLongRampe", "TCx"},
                      TBadFields{"TS", "TPas"}, TBadFields{"TPas", "TMiseAFeu2"}),
    [](const ::testing::TestParamInfo<TBadFields>& info) {
        return std::string(info.param.first) + "Before" + info.param.second;
    });

TEST_F(WindowTest, EmptyFieldIsQuotedAsEmpty) {
    Open();
    form->Control<QLineEdit>("TCx")->clear();
    Fire();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "'' n'est pas une valeur en virgule flottante correcte.");
}

// The box quotes what was typed as it is: markup is text like any other.
TEST_F(WindowTest, MarkupInAFieldIsQuotedLiterally) {
    Open();
    const QString typed[] = {"<b>12</b>", "a<br>b", "&amp; &lt;", "<i>x"};
    for (const QString& text : typed) {
        boxes.clear();
        form->Control<QLineEdit>("TPoids")->setText(text);
        Fire();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text,
                  "'" + text + "' n'est pas une valeur en virgule flottante correcte.");
    }
}

// A field holds up to 32,767 characters; the box quotes the start and the end
// of a long text, and keeps what the message says after it.
TEST_F(WindowTest, LongTextIsQuotedByItsStartAndEnd) {
    Open();
    const QString digits = QString(16383, u'1') + QString(16383, u'2');
    form->Control<QLineEdit>("TAngleTir")->setText(digits);
    ASSERT_EQ(form->Control<QLineEdit>("TAngleTir")->text(), digits);
    Fire();
    ASSERT_EQ(boxes.size(), 1u);
    const QString& shown = boxes[0].text;
    EXPECT_EQ(shown.size(), 2 * kBoxTextKept + 1);
    const QString end = "' n'est pas une valeur en virgule flottante correcte.";
    EXPECT_EQ(shown, "'" + QString(kBoxTextKept - 1, u'1') + u'…' +
                         QString(kBoxTextKept - end.size(), u'2') + end);

    boxes.clear();
    form->Control<QLineEdit>("TAngleTir")->setText("85");
    form->Control<QComboBox>("Moteur1")->setEditText(QString(32766, u'k'));
    Fire();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.size(), 2 * kBoxTextKept + 1);
    EXPECT_TRUE(boxes[0].text.startsWith("'kkk")) << boxes[0].text.left(20).toStdString();
    EXPECT_TRUE(
        boxes[0].text.endsWith("k' n'est pas un moteur connu (Moteur 1) : choisissez "
                               "Chamois, Koudou ou Wapiti."))
        << boxes[0].text.right(100).toStdString();
}

TEST(BoxText, CutsOnlyLongTextsAndNeverInsideACharacter) {
    const QString limit(kBoxTextLimit, u'x');
    EXPECT_EQ(BoxText(limit), limit);
    EXPECT_EQ(BoxText(""), "");
    const QString over = QString(kBoxTextLimit - 200, u'a') + QString(201, u'b');
    EXPECT_EQ(BoxText(over), QString(kBoxTextKept, u'a') + u'…' + QString(kBoxTextKept, u'b'));

    // Characters outside the basic plane (two UTF-16 units), and letters with
    // a combining accent, cut at every offset.
    const QString units[] = {QString::fromUtf8("😀"), QString::fromUtf8("e\u0301"),
                             QString::fromUtf8("a😀")};
    for (const QString& unit : units) {
        for (int shift = 0; shift < 3; ++shift) {
            const QString text =
                QString(shift, u'-') + unit.repeated(kBoxTextLimit) + QString(shift, u'-');
            const QString cut = BoxText(text);
            SCOPED_TRACE(unit.toStdString() + " shifted by " + std::to_string(shift));
            EXPECT_LE(cut.size(), 2 * kBoxTextKept + 1);
            EXPECT_GE(cut.size(), 2 * kBoxTextKept + 1 - 2 * (unit.size() - 1));
            const qsizetype dot = cut.indexOf(u'…');
            ASSERT_NE(dot, -1);
            EXPECT_TRUE(text.startsWith(cut.left(dot)));
            EXPECT_TRUE(text.endsWith(cut.mid(dot + 1)));
            EXPECT_FALSE(cut[dot + 1].isLowSurrogate());
            EXPECT_FALSE(cut[dot - 1].isHighSurrogate());
            EXPECT_NE(cut[dot + 1].category(), QChar::Mark_NonSpacing);
        }
    }
}

// A fault during the flight: the texts typed into the fields, the same
// inputs for a plain run, the box's text.
struct TFaultCase {
    const char* name;
    std::vector<std::pair<const char*, const char*>> fields;
    TFlightInputs inputs;
    const char* message;
};

TEST_F(WindowTest, ArithmeticFaultKeepsPointsSoFarAndPreviousResults) {
    TFlightInputs overflow;
    overflow.timeStep = 1e200;
    // Light, with a long step and no rail: a division by zero once the
    // first step's points are out.
    TFlightInputs zeroDivide;
    zeroDivide.mass = 0.473;
    zeroDivide.timeStep = 0.5;
    zeroDivide.railLength = 0;
    const TFaultCase cases[] = {
        {"overflow", {{"TPas", "1e200"}}, overflow, "Débordement en virgule flottante."},
        {"zero divide",
         {{"TPoids", "0,473"}, {"TPas", "0,5"}, {"TLongRampe", "0"}},
         zeroDivide,
         "Division par zéro en virgule flottante."},
    };
    for (const TFaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        Open();
        Fire();
        ASSERT_EQ(Results(), kDefaultResults);
        for (const auto& [name, text] : c.fields) form->findChild<QLineEdit*>(name)->setText(text);
        boxes.clear();
        Fire();

        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, App()->Title());
        EXPECT_EQ(boxes[0].text, c.message);
        EXPECT_EQ(Results(), kDefaultResults);
        // The floating-point state is back to its defaults.
        EXPECT_EQ(std::fetestexcept(FE_OVERFLOW | FE_INVALID | FE_DIVBYZERO), 0);
        EXPECT_EQ(std::fegetround(), FE_TONEAREST);

        // The charts hold what the same run leaves in a plain store up to
        // the failing step.
        TFlight store;
        EXPECT_THROW(FlyInto(store, c.inputs), EMathError);
        const TLineSeries* series[] = {form->Series1, form->Series2, form->Series3};
        for (TSeriesId id : {siSeries1, siSeries2, siSeries3}) {
            const auto expected = store.Series(id).Points();
            const auto shown = series[id]->Data().Points();
            ASSERT_EQ(shown.size(), expected.size()) << "Series" << id + 1;
            for (std::size_t i = 0; i < shown.size(); ++i) {
                EXPECT_EQ(shown[i].x, expected[i].x);
                EXPECT_EQ(shown[i].y, expected[i].y);
            }
        }
        EXPECT_LT(form->Series3->Count(), 3094);
    }
    // The points before the failing step stay.
    EXPECT_EQ(form->Series1->Count(), 1);

    // The next run computes the same flight as before.
    const TFieldTexts defaults = DefaultFieldTexts(",");
    form->Control<QLineEdit>("TPoids")->setText(QString::fromStdString(defaults.mass));
    form->Control<QLineEdit>("TPas")->setText(QString::fromStdString(defaults.timeStep));
    form->Control<QLineEdit>("TLongRampe")->setText(QString::fromStdString(defaults.railLength));
    Fire();
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(Results(), kDefaultResults);
}

TEST_F(WindowTest, MathFunctionBoxComesBeforeTheInvalidOperation) {
    Open();
    // 1e18 degrees is beyond 2^53 radians: the sine loses all precision.
    form->Control<QLineEdit>("TAngleTir")->setText("1e18");
    Fire();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    EXPECT_EQ(boxes[0].text, "sin: TLOSS error");
    EXPECT_EQ(boxes[1].caption, App()->Title());
    EXPECT_EQ(boxes[1].text, "Opération en virgule flottante incorrecte.");
    EXPECT_EQ(Results()[0], "     ");
}

TEST_F(WindowTest, UnknownMotorIsReportedBeforeAnythingIsCleared) {
    Open();
    Fire();
    const TScreen before = Screen();
    // Letter case counts: the box keeps the typed text as it is.
    form->Control<QComboBox>("Moteur1")->setFocus();
    form->Control<QComboBox>("Moteur1")->lineEdit()->selectAll();
    QTest::keyClicks(form->Control<QComboBox>("Moteur1"), "chamois");
    QTest::keyClick(form->Control<QComboBox>("Moteur1"), Qt::Key_Return);
    EXPECT_EQ(form->Control<QComboBox>("Moteur1")->currentText(), "chamois");
    Fire();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.indexOf("'chamois'"), -1) << boxes[0].text.toStdString();
    ExpectSameScreen(before);
}

TEST_F(WindowTest, EditingTheIgnitionDelayPutsTheHintForGood) {
    Open();
    EXPECT_EQ(form->Control<QStatusBar>("StatusBar1")->currentMessage(), kWelcomeText);
    Tick(form->Control<QCheckBox>("Bietage"));
    EXPECT_EQ(form->Control<QStatusBar>("StatusBar1")->currentMessage(), kWelcomeText);
    form->Control<QLineEdit>("TMiseAFeu2")->setFocus();
    QTest::keyClick(form->Control<QLineEdit>("TMiseAFeu2"), Qt::Key_End);
    QTest::keyClicks(form->Control<QLineEdit>("TMiseAFeu2"), ",5");
    EXPECT_EQ(form->Control<QLineEdit>("TMiseAFeu2")->text(), "0,5");
    EXPECT_EQ(form->Control<QStatusBar>("StatusBar1")->currentMessage(), kIgnitionHintText);

    Tick(form->Control<QCheckBox>("Bietage"));
    Fire();
    EXPECT_EQ(form->Control<QStatusBar>("StatusBar1")->currentMessage(), kIgnitionHintText);
}

// Where each stage comes down, beside the five results; the ballistic
// landing point only for a flight with a parachute.
TEST_F(WindowTest, TheLandingRowsFollowTheWindAndTheParachutes) {
    Open();
    const auto text = [this](const char* name) { return form->Control<QLabel>(name)->text(); };
    Fire();
    EXPECT_EQ(text("LPointChute"), "308,3 m");
    EXPECT_EQ(text("LDureeVol"), "30,94 s");
    EXPECT_TRUE(form->Control<QLabel>("LSansParachute")->isHidden());
    EXPECT_EQ(Results(), kDefaultResults);

    form->Control<QLineEdit>("TParachute1")->setText("1,5");
    form->Control<QLineEdit>("TVent")->setText("4");
    Fire();
    const TFlightResults& r = *form->CurrentFlight().results;
    EXPECT_EQ(text("LPointChute"), QString::fromStdString(FormatResultValue(r.landingX1, ",")) + " m");
    EXPECT_EQ(text("LVitesseImpact"),
              QString::fromStdString(FormatResultValue(r.landingSpeed1, ",")) + " m/s");
    EXPECT_LT(r.landingSpeed1, 15.0);
    EXPECT_FALSE(form->Control<QLabel>("LSansParachute")->isHidden());
    EXPECT_EQ(text("LSansParachute"),
              QString::fromStdString(FormatResultValue(r.ballisticLandingX1, ",")) + " m");

    // A negative area is refused in the box, naming the field.
    form->Control<QLineEdit>("TParachute1")->setText("-1");
    boxes.clear();
    Fire();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "'-1' : la valeur de « Parachute Cx.S » ne peut pas être négative.");
}

// The panel has a caption and a text for each result of stage 1 in the
// results table, stage 2's in the same text, the text right of its caption.
TEST_F(WindowTest, ThePanelHasARowForEachResultOfTheTable) {
    Open();
    Tick(form->Control<QCheckBox>("Bietage"));
    form->Control<QLineEdit>("TParachute1")->setText("1,5");
    form->Control<QLineEdit>("TParachute2")->setText("0,5");
    Fire();
    ASSERT_TRUE(form->CurrentFlight().results.has_value());
    const TFlightResults& r = *form->CurrentFlight().results;
    ASSERT_TRUE(r.twoStage && r.ballistic);
    const TResultTexts texts = ResultTexts(r, ",");
    for (const TResultRow& row : kResults) {
        if (row.stage != 1) continue;
        const auto* caption = form->Control<QLabel>(std::string(row.captionControl).c_str());
        const auto* value = form->Control<QLabel>(std::string(row.textKey).c_str());
        ASSERT_TRUE(caption && value) << row.name;
        EXPECT_EQ(caption->text().toStdString(), row.caption);
        EXPECT_EQ(value->text().toStdString(), texts.*row.text);
        EXPECT_TRUE(value->text().contains(" / ") || row.name == "rail-exit-speed") << row.name;
        EXPECT_FALSE(caption->isHidden() || value->isHidden()) << row.name;
        EXPECT_GT(value->x(), caption->x() + caption->width() - 1) << row.name;
    }
}

// A flight that is not one says so on the status line and over the results;
// the next good flight gives the status line back.
TEST_F(WindowTest, WarningsShowOnTheStatusLineAndOverTheResults) {
    Open();
    QStatusBar* status = form->Control<QStatusBar>("StatusBar1");
    const QString before = status->currentMessage();
    form->Control<QComboBox>("Moteur1")->setEditText("Wapiti");
    Fire();
    const QString warning = QString::fromStdString(WarningText(fwNeverLeftRail));
    EXPECT_EQ(status->currentMessage(), warning);
    EXPECT_EQ(form->Control<QLabel>("LVMaxRampe")->toolTip(), warning);
    form->Control<QComboBox>("Moteur1")->setEditText("Chamois");
    Fire();
    EXPECT_EQ(status->currentMessage(), before);
    EXPECT_TRUE(form->Control<QLabel>("LVMaxRampe")->toolTip().isEmpty());
}

// "Calcul en direct": off, typing flies nothing; on, every readable edit
// flies the same bits a click does, a refused text is marked on its field
// with no box and the last good flight stays; the wheel steps a value.
TEST_F(WindowTest, LiveModeFliesEachEditAndMarksARefusedFieldWithoutABox) {
    Open();
    QLineEdit* angle = form->Control<QLineEdit>("TAngleTir");
    QCheckBox* live = form->Control<QCheckBox>("CalculEnDirect");
    EXPECT_FALSE(live->isChecked());
    angle->setText("80");
    QCoreApplication::processEvents();
    EXPECT_EQ(form->Series1->Count(), 0);  // nothing flown yet

    live->setChecked(true);
    QCoreApplication::processEvents();
    ASSERT_TRUE(form->CurrentFlight().results.has_value());
    TFlightInputs in;
    in.launchAngle = 80;
    TFlight clicked;
    FlyInto(clicked, in);
    const auto shown = form->Series1->Data().Points();
    const auto expected = clicked.series1.Points();
    ASSERT_EQ(shown.size(), expected.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
        ASSERT_EQ(shown[i].x, expected[i].x) << i;
        ASSERT_EQ(shown[i].y, expected[i].y) << i;
    }

    // Each keystroke flies again, results and charts together; a refused
    // text opens no box.
    const auto resultsOf = [](double launchAngle) {
        TFlightInputs flown;
        flown.launchAngle = launchAngle;
        const TResultTexts t = ResultTexts(RunFlight(flown), ",");
        return std::vector<QString>{QString::fromStdString(t.vMaxRampe),
                                    QString::fromStdString(t.altitudeMax),
                                    QString::fromStdString(t.portee),
                                    QString::fromStdString(t.vMax),
                                    QString::fromStdString(t.culmination)};
    };
    EXPECT_EQ(Results(), resultsOf(80));
    angle->selectAll();
    QTest::keyClicks(angle, "7");
    QCoreApplication::processEvents();
    EXPECT_EQ(form->CurrentFlight().inputs.launchAngle, 7.0);
    EXPECT_EQ(Results(), resultsOf(7));
    QTest::keyClicks(angle, "0");
    QCoreApplication::processEvents();
    EXPECT_EQ(Results(), resultsOf(70));
    EXPECT_EQ(form->Series1->Data().DataRange()->y.max,
              form->CurrentFlight().results->maxAltitude1);
    const std::vector<QString> good = Results();
    boxes.clear();
    QTest::keyClicks(angle, "x");
    QCoreApplication::processEvents();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(angle->toolTip(), "'70x' n'est pas une valeur en virgule flottante correcte.");
    EXPECT_FALSE(angle->styleSheet().isEmpty());
    EXPECT_TRUE(form->Control<QStatusBar>("StatusBar1")->currentMessage().startsWith(
        QStringLiteral("« Angle de tir » : '70x'")));
    EXPECT_EQ(Results(), good);
    EXPECT_EQ(form->CurrentFlight().inputs.launchAngle, 70.0);
    QTest::keyClick(angle, Qt::Key_Backspace);
    QCoreApplication::processEvents();
    EXPECT_TRUE(angle->toolTip().isEmpty());
    EXPECT_TRUE(angle->styleSheet().isEmpty());

    // The wheel steps by one unit of the last digit, ten with Shift.
    const auto wheel = [](QWidget* w, int notches, Qt::KeyboardModifiers modifiers) {
        QWheelEvent event(QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), QPoint(),
                          QPoint(0, 120 * notches), Qt::NoButton, modifiers, Qt::NoScrollPhase,
                          false);
        QCoreApplication::sendEvent(w, &event);
    };
    angle->setText("85");
    wheel(angle, 1, Qt::NoModifier);
    EXPECT_EQ(angle->text(), "86");
    wheel(angle, -1, Qt::ShiftModifier);
    EXPECT_EQ(angle->text(), "76");
    QLineEdit* mass = form->Control<QLineEdit>("TPoids");
    wheel(mass, 2, Qt::NoModifier);
    EXPECT_EQ(mass->text(), "9,60");
    QCoreApplication::processEvents();
    EXPECT_EQ(form->CurrentFlight().inputs.mass, 9.6);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(WindowTest, OrthoAddsTheTwoEqualAxesPoints) {
    Open();
    Tick(form->Control<QCheckBox>("Ortho"));
    Fire();
    ASSERT_EQ(form->Series1->Count(), 3096);
    const auto points = form->Series1->Data().Points();
    const double v = points.back().x;
    EXPECT_NEAR(v, 1060.8, 0.1);  // the maximum altitude, above the range
    EXPECT_EQ(points[3094].x, v);
    EXPECT_EQ(points[3094].y, 0.0);
    EXPECT_EQ(points[3095].y, v);
    EXPECT_EQ(PointColour(points[3094].kind), clGreen);
    EXPECT_EQ(PointColour(points[3095].kind), clGreen);
    EXPECT_EQ(Results(), kDefaultResults);

    // Ticked after a run it changes nothing until the next one.
    Tick(form->Control<QCheckBox>("Ortho"));
    EXPECT_EQ(form->Series1->Count(), 3096);
    Fire();
    EXPECT_EQ(form->Series1->Count(), 3094);
}

// Started in a locale that writes decimals with a point, the window writes its
// defaults with one: the untouched window gives the default flight. The
// number rule is unchanged: a comma is refused, and the disabled stage-2
// fields are read first.
TEST_F(WindowTest, PointLocaleWritesItsDefaultsWithPoints) {
    const std::vector<std::pair<const char*, const char*>> environments[] = {
        {{"LC_ALL", "C.UTF-8"}},
        {{"LC_ALL", ""}, {"LC_NUMERIC", ""}, {"LANG", "en_US.UTF-8"}},
    };
    for (const auto& environment : environments) {
        std::vector<std::unique_ptr<TEnvGuard>> guards;
        for (const auto& [name, value] : environment)
            guards.push_back(std::make_unique<TEnvGuard>(name, value));
        SCOPED_TRACE(environment.back().second);
        boxes.clear();
        Open();
        EXPECT_EQ(form->DecimalSeparator(), ".");
        ExpectDefaultFields(u'.');

        Fire();
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(Results(), (std::vector<QString>{"101.8 km/h", "1061 m", "308.3 m", "666.4 km/h",
                                                   "14.07 s"}));
        Tick(form->Control<QCheckBox>("Bietage"));
        Fire();
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(Results()[1], "1008 m / 1190 m");
        Tick(form->Control<QCheckBox>("Bietage"));

        // A comma is refused here, in a disabled stage-2 field too, which is
        // read before the others.
        form->Control<QLineEdit>("TPoids")->setText("9,58");
        form->Control<QLineEdit>("TCx2")->setText("0,4");
        Fire();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "'0,4' n'est pas une valeur en virgule flottante correcte.");
    }
}

TEST_F(WindowTest, LocaleChangeIsReadAgain) {
    Open();
    {
        const TEnvGuard locale("LC_ALL", "en_GB.UTF-8");
        AnnounceLocaleChange();
        EXPECT_EQ(form->DecimalSeparator(), ".");
        Fire();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "'0,4' n'est pas une valeur en virgule flottante correcte.");
    }
    {
        // LC_NUMERIC decides when LC_ALL is not set.
        const TEnvGuard all("LC_ALL", "");
        const TEnvGuard numeric("LC_NUMERIC", "de_DE.UTF-8");
        const TEnvGuard lang("LANG", "en_US.UTF-8");
        AnnounceLocaleChange();
        EXPECT_EQ(form->DecimalSeparator(), ",");
    }
    AnnounceLocaleChange();
    EXPECT_EQ(form->DecimalSeparator(), ",");
    Fire();
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(Results(), kDefaultResults);
}

TEST_F(WindowTest, ErrorOfAnyHandlerIsShownAndTheProgramGoesOn) {
    Open();
    // A timer's handler: the error crosses only Qt's timer dispatch on its way
    // to the application object. (Thrown through Qt's mouse-event handling it
    // would be shown the same, but Qt, built without exceptions, would leave
    // that event's copies behind.)
    QTimer::singleShot(0, form.get(), [] { throw std::runtime_error("Panne (interne)"); });
    for (int i = 0; i < 100 && boxes.empty(); ++i) QTest::qWait(10);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, App()->Title());
    EXPECT_EQ(boxes[0].text, "Panne (interne)");
    Fire();
    EXPECT_EQ(Results(), kDefaultResults);
}

TEST_F(WindowTest, LayoutFollowsTheFontTextHeight) {
    Open();
    const double s = form->Scale();
    EXPECT_NEAR(s, QFontMetricsF(WindowFont(), form->Control<QLineEdit>("TLongRampe")).height() / 16.0, 1e-9);
    const auto scaled = [s](int x, int y, int w, int h) {
        return QRect(qRound(x * s), qRound(y * s), qRound(w * s), qRound(h * s));
    };
    EXPECT_EQ(form->Control<QLineEdit>("TLongRampe")->geometry(), scaled(144, 16, 25, 24));
    EXPECT_EQ(form->Control<QLineEdit>("TS")->geometry(), scaled(624, 16, 57, 24));
    EXPECT_EQ(form->Control<QPushButton>("BMiseAFeu")->geometry(), scaled(184, 56, 121, 25));
    EXPECT_EQ(form->Control<QComboBox>("Moteur2")->geometry(), scaled(360, 200, 145, 24));
    EXPECT_EQ(form->Control<TChart>("Trajectoire")->geometry(), scaled(8, 104, 337, 337));
    EXPECT_EQ(form->Control<TChart>("Chart1")->geometry(), scaled(8, 448, 673, 193));
    EXPECT_EQ(form->Control<QLabel>("Label13")->pos(), scaled(360, 264, 0, 0).topLeft());
    EXPECT_EQ(form->Control<QLabel>("LCulmination")->y(), qRound(392 * s));
    EXPECT_GE(form->Control<QLabel>("LCulmination")->x(), qRound(536 * s));
    EXPECT_GE(form->width(), qRound(690 * s));
    // The result texts stand in one column right of every caption of the
    // panel, and an ordinary two-stage text fits in the window.
    const std::pair<QLabel*, QLabel*> results[] = {
        {form->Control<QLabel>("Label13"), form->Control<QLabel>("LVMaxRampe")},   {form->Control<QLabel>("Label14"), form->Control<QLabel>("LAltitudeMax")},
        {form->Control<QLabel>("Label15"), form->Control<QLabel>("LPortee")},      {form->Control<QLabel>("Label16"), form->Control<QLabel>("LVMax")},
        {form->Control<QLabel>("Label17"), form->Control<QLabel>("LCulmination")},
    };
    for (const auto& [caption, value] : results) {
        EXPECT_LT(caption->geometry().right(), value->x()) << caption->objectName().toStdString();
        EXPECT_EQ(value->x(), form->Control<QLabel>("LVMaxRampe")->x());
    }
    EXPECT_LE(
        form->Control<QLabel>("LVMax")->x() + form->Control<QLabel>("LVMax")->fontMetrics().horizontalAdvance("635,9 km/h / 615,9 km/h"),
        form->centralWidget()->width());
    EXPECT_EQ(form->Control<QLineEdit>("TLongRampe")->font().family(), WindowFont().family());
    // The status line runs along the bottom at full width.
    EXPECT_EQ(form->Control<QStatusBar>("StatusBar1")->width(), form->width());
    EXPECT_EQ(form->Control<QStatusBar>("StatusBar1")->geometry().bottom(), form->height() - 1);
    EXPECT_TRUE(form->Control<QStatusBar>("StatusBar1")->isSizeGripEnabled());

    // Every caption fits before the control to its right.
    const std::pair<QLabel*, QWidget*> rows[] = {
        {form->Control<QLabel>("Label1"), form->Control<QLineEdit>("TLongRampe")}, {form->Control<QLabel>("Label3"), form->Control<QLineEdit>("TAngleTir")},
        {form->Control<QLabel>("Poids"), form->Control<QLineEdit>("TPoids")},      {form->Control<QLabel>("Label23"), form->Control<QLineEdit>("TPoids2")},
        {form->Control<QLabel>("Label7"), form->Control<QLineEdit>("TPas")},
    };
    for (const auto& [label, field] : rows)
        EXPECT_LE(label->geometry().right(), field->x()) << label->objectName().toStdString();
}

TEST_F(WindowTest, TabGoesThroughTheEnabledControlsInOrder) {
    Open();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    const auto control = [this](QWidget* w) {
        while (w && w->parentWidget() != form->centralWidget()) w = w->parentWidget();
        return w ? w->objectName() : QString();
    };
    const auto walk = [&] {
        form->Control<QLineEdit>("TLongRampe")->setFocus();
        QStringList order{control(QApplication::focusWidget())};
        for (int i = 0; i < 19; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            order << control(QApplication::focusWidget());
        }
        return order;
    };
    // The specified controls in their order, then the recovery fields.
    EXPECT_EQ(walk(), QStringList({"TLongRampe", "TAngleTir", "TPoids", "TCx", "BMiseAFeu", "TPas",
                                   "TS", "Ortho", "Bietage", "Moteur1", "Moteur2", "TParachute1",
                                   "TOuverture1", "TVent", "CalculEnDirect", "BDispersion",
                                   "TLongRampe", "TAngleTir", "TPoids", "TCx"}));
    form->Control<QCheckBox>("Bietage")->setChecked(true);
    EXPECT_EQ(walk(), QStringList({"TLongRampe", "TAngleTir", "TPoids", "TCx", "BMiseAFeu", "TPas",
                                   "TS", "Ortho", "Bietage", "TPoids2", "TCx2", "TS2", "TMiseAFeu2",
                                   "Moteur1", "Moteur2", "TParachute1", "TOuverture1",
                                   "TParachute2", "TOuverture2", "TVent"}));
}

TEST_F(WindowTest, AssistiveTechnologiesReadCaptionsAndNames) {
    Open();
    const auto text = [](QWidget* w, QAccessible::Text t) {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
        return iface ? iface->text(t) : QString("<no interface>");
    };
    // Each field is announced by its caption.
    const std::pair<QWidget*, QString> fields[] = {
        {form->Control<QLineEdit>("TLongRampe"), "Longeur de la rampe"},
        {form->Control<QLineEdit>("TAngleTir"), "Angle de tir"},
        {form->Control<QLineEdit>("TPoids"), "Masse"},
        {form->Control<QLineEdit>("TCx"), "C x"},
        {form->Control<QLineEdit>("TS"), "S"},
        {form->Control<QLineEdit>("TPas"), "Pas de calcul"},
        {form->Control<QLineEdit>("TPoids2"), "Masse 2ème étage"},
        {form->Control<QLineEdit>("TCx2"), "C x"},
        {form->Control<QLineEdit>("TS2"), "S"},
        {form->Control<QLineEdit>("TMiseAFeu2"), "Mise à feu"},
        {form->Control<QPushButton>("BMiseAFeu"), "Mise à feu !"},
        {form->Control<QCheckBox>("Ortho"), "Orthonormé"},
        {form->Control<QCheckBox>("Bietage"), "Fusée bi-étage"},
        {form->Control<QLabel>("Label13"), "Vitesse en sortie de rampe :"},
    };
    for (const auto& [w, name] : fields)
        EXPECT_EQ(text(w, QAccessible::Name), name) << w->objectName().toStdString();
    // A combo box's name is its text; its caption comes with the "labelled
    // by" relation, as it does for every field.
    const std::pair<QWidget*, QLabel*> labelled[] = {
        {form->Control<QComboBox>("Moteur1"), form->Control<QLabel>("Label8")},     {form->Control<QComboBox>("Moteur2"), form->Control<QLabel>("Label18")},
        {form->Control<QLineEdit>("TLongRampe"), form->Control<QLabel>("Label1")},  {form->Control<QLineEdit>("TCx2"), form->Control<QLabel>("Label25")},
        {form->Control<QLineEdit>("TMiseAFeu2"), form->Control<QLabel>("Label27")},
    };
    for (const auto& [w, label] : labelled) {
        const auto relations =
            QAccessible::queryAccessibleInterface(w)->relations(QAccessible::Label);
        ASSERT_EQ(relations.size(), 1) << w->objectName().toStdString();
        EXPECT_EQ(relations[0].first->object(), label) << w->objectName().toStdString();
    }

    // Every control describes itself by its name.
    for (QWidget* w : form->centralWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        EXPECT_EQ(text(w, QAccessible::Description), w->objectName());
    EXPECT_EQ(text(form->Control<QStatusBar>("StatusBar1"), QAccessible::Description), "StatusBar1");

    // Labels and the status line speak their own text.
    Fire();
    EXPECT_EQ(text(form->Control<QLabel>("LVMaxRampe"), QAccessible::Name), "101,8 km/h");
    EXPECT_EQ(text(form->Control<QStatusBar>("StatusBar1"), QAccessible::Name), kWelcomeText);
}

// The box the program shows, closed by a timer in place of a person.
struct TSeenBox {
    bool found = false;
    QString caption, text, labelText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    bool modal = false;
    Qt::TextFormat format = Qt::AutoText;
    Qt::TextFormat labelFormat = Qt::AutoText;
};
TSeenBox ShowAndClose(const QString& caption, const QString& text) {
    TSeenBox seen;
    int tries = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box && ++tries < 100) return;
        timer.stop();
        if (!box) {  // never shown as a modal box: close whatever is open
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* other = qobject_cast<QMessageBox*>(w)) other->done(0);
            return;
        }
        seen.found = true;
        seen.caption = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        seen.buttons = int(box->buttons().size());
        seen.modal = box->isModal();
        seen.format = box->textFormat();
        // The label that draws the message.
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
            seen.labelText = label->text();
            seen.labelFormat = label->textFormat();
        }
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    timer.start(10);
    ExecErrorBox(caption, text);
    return seen;
}

TEST(ErrorBox, IsAStopBoxWithOneOkButton) {
    const TSeenBox seen =
        ShowAndClose("Volute", "'x' n'est pas une valeur en virgule flottante correcte.");
    ASSERT_TRUE(seen.found);
    EXPECT_EQ(seen.caption, "Volute");
    EXPECT_EQ(seen.text, "'x' n'est pas une valeur en virgule flottante correcte.");
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_EQ(seen.buttons, 1);
    EXPECT_TRUE(seen.modal);
}

TEST(ErrorBox, ShowsMarkupAsPlainText) {
    const QString text =
        "'<b>12</b> a<br>b &amp;' n'est pas une valeur en virgule flottante "
        "correcte.";
    const TSeenBox seen = ShowAndClose("Volute", text);
    ASSERT_TRUE(seen.found);
    EXPECT_EQ(seen.format, Qt::PlainText);
    EXPECT_EQ(seen.labelFormat, Qt::PlainText);
    EXPECT_EQ(seen.text, text);
    EXPECT_EQ(seen.labelText, text);
}

// Qt's own texts come in the user's language (French here); the program's
// stay French whatever the language.
TEST(QtTexts, FollowTheUserLanguage) {
    const auto menuTexts = [](QLineEdit& field) {
        QStringList texts;
        const std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
        for (const QAction* action : menu->actions()) texts << action->text().section(u'\t', 0, 0);
        return texts;
    };
    {
        QLineEdit field;
        EXPECT_TRUE(menuTexts(field).contains("Tout sélectionner"))
            << menuTexts(field).join("|").toStdString();
    }

    QTranslator german;
    ASSERT_TRUE(LoadQtTranslation(german, QLocale(QLocale::German, QLocale::Germany),
                                  QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
    QCoreApplication::installTranslator(&german);
    {
        TForm1 form;
        EXPECT_TRUE(menuTexts(*form.Control<QLineEdit>("TPoids")).contains("Alles auswählen"))
            << menuTexts(*form.Control<QLineEdit>("TPoids")).join("|").toStdString();
        EXPECT_EQ(form.Control<QLabel>("Label13")->text(), "Vitesse en sortie de rampe :");
        EXPECT_EQ(form.Control<QPushButton>("BMiseAFeu")->text(), "Mise à feu !");
        EXPECT_EQ(form.Control<QCheckBox>("Bietage")->text(), "Fusée bi-étage");
    }
    QCoreApplication::removeTranslator(&german);

    // A language without a file leaves Qt's English texts, and nothing else.
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    QTranslator none;
    EXPECT_FALSE(LoadQtTranslation(none, QLocale(QLocale::French, QLocale::France), empty.path()));
    EXPECT_TRUE(none.isEmpty());
}

TEST(ApplicationTitle, TakesTheFileNameUpToItsFirstDot) {
    const std::pair<QString, QString> cases[] = {
        {"/usr/bin/Volute", "Volute"},
        {"/usr/bin/VOLUTE.EXE", "Volute"},
        {"volute.bin.old", "volute"},
        {"/opt/ÉCLAIR2B", "Éclair2b"},
        {"/x/.hidden", ""},
        {"V", "V"},
    };
    for (const auto& [path, title] : cases)
        EXPECT_EQ(ApplicationTitle(path), title) << path.toStdString();
    EXPECT_EQ(App()->Title(), ApplicationTitle(QCoreApplication::applicationFilePath()));
}

// ---- Motors read from files.

// A file whose first motor has a built-in's name, and a motor of its own.
constexpr char kClubFile[] =
    "; Club motors\r\n"
    "Chamois 29 124 5-7 0.05 0.12 Club\r\n"
    "0 20\r\n"
    "1 0\r\n"
    "Flat 29 124 P 1.1 1.5 Test\r\n"
    "0 100\r\n"
    "5 100\r\n"
    "5.5 0\r\n";

void WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QStringList Items(const QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
    return items;
}

// The motor folder in a temporary XDG data folder, for the test's life.
class MotorWindowTest : public WindowTest {
  protected:
    QString MotorFile(const QString& name) const { return data.path() + "/Volute/motors/" + name; }

    QTemporaryDir data;
    TEnvGuard xdg{"XDG_DATA_HOME", data.path().toUtf8()};
};

TEST_F(MotorWindowTest, ListsTheFolderMotorsAfterTheBuiltInsAndFliesThemAsVoluteSim) {
    WriteFile(MotorFile("club.eng"), kClubFile);
    WriteFile(MotorFile("broken.eng"), "Broken 29 124 P 0.1 0.2\n1 5\n2 0\n");
    Open();
    QCoreApplication::processEvents();
    // The skipped file is said once, in one box, once the window is up.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.indexOf("broken.eng, ligne 1"), -1) << boxes[0].text.toStdString();
    const QStringList listed = {"Chamois", "Koudou", "Wapiti", "Chamois (club.eng)", "Flat"};
    EXPECT_EQ(Items(form->Control<QComboBox>("Moteur1")), listed);
    EXPECT_EQ(Items(form->Control<QComboBox>("Moteur2")), listed);

    // Typed as a built-in's name is typed.
    form->Control<QComboBox>("Moteur1")->setFocus();
    form->Control<QComboBox>("Moteur1")->lineEdit()->selectAll();
    QTest::keyClicks(form->Control<QComboBox>("Moteur1"), "Flat");
    QTest::keyClick(form->Control<QComboBox>("Moteur1"), Qt::Key_Return);
    Fire();
    ASSERT_EQ(boxes.size(), 1u) << boxes.back().text.toStdString();
    const std::vector<QString> window = Results();
    EXPECT_NE(window, kDefaultResults);

    QProcess sim;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", data.path());
    sim.setProcessEnvironment(env);
    sim.start(VOLUTE_SIM, {"--json", "--motor1", "Flat", "--decimal-separator",
                           QString::fromStdString(form->DecimalSeparator())});
    ASSERT_TRUE(sim.waitForFinished(60000));
    ASSERT_EQ(sim.exitCode(), 0) << sim.readAllStandardError().toStdString();
    const QJsonObject texts =
        QJsonDocument::fromJson(sim.readAllStandardOutput()).object().value("texts").toObject();
    const std::vector<QString> cli = {
        texts.value("LVMaxRampe").toString(), texts.value("LAltitudeMax").toString(),
        texts.value("LPortee").toString(), texts.value("LVMax").toString(),
        texts.value("LCulmination").toString()};
    EXPECT_EQ(window, cli);
}

// A folder of many motors: the box gives their number and where to read
// them, whole, rather than a list cut in the middle of a name.
TEST_F(MotorWindowTest, AnUnknownMotorAmongManyIsCountedNotListed) {
    QByteArray file;
    for (int i = 1; i <= 54; ++i)
        file += "Moteur-" + QByteArray::number(i) + " 29 124 P 0.05 0.12 Club\n0 20\n1 0\n";
    WriteFile(MotorFile("club.eng"), file);
    Open();
    form->Control<QComboBox>("Moteur1")->setEditText(QStringLiteral("chamois"));
    Fire();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "'chamois' n'est pas un moteur connu (Moteur 1) : 57 moteurs sont "
                             "connus, voir volute-sim --list-motors.");
}

TEST_F(MotorWindowTest, ImportCopiesTheFileAndListsItsMotorsAtOnce) {
    QTemporaryDir elsewhere;
    const QString source = elsewhere.path() + "/club.eng";
    WriteFile(source, kClubFile);
    Open();
    QString chosen = source;
    int asked = 0;
    form->SetMotorFileChooser([&](QWidget*) {
        ++asked;
        return chosen;
    });
    const auto import = [&] {
        const std::unique_ptr<QMenu> menu(form->CreateMotorBoxMenu(form->Control<QComboBox>("Moteur2")));
        QAction* action = menu->actions().back();
        ASSERT_EQ(action->text(), "Importer un moteur…");
        action->trigger();
    };

    import();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(boxes.empty()) << boxes.front().text.toStdString();
    QFile copy(MotorFile("club.eng"));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray(kClubFile));
    const QStringList listed = {"Chamois", "Koudou", "Wapiti", "Chamois (club.eng)", "Flat"};
    EXPECT_EQ(Items(form->Control<QComboBox>("Moteur1")), listed);
    EXPECT_EQ(Items(form->Control<QComboBox>("Moteur2")), listed);

    // The same file again: already there, nothing listed twice.
    import();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.indexOf("déjà"), -1) << boxes[0].text.toStdString();
    EXPECT_EQ(Items(form->Control<QComboBox>("Moteur1")), listed);

    // Another file of the same name never overwrites the first.
    WriteFile(source, "Flat 29 124 P 0.2 0.3 Other\n0 50\n2 0\n");
    import();
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(QFileInfo::exists(MotorFile("club-2.eng")));
    ASSERT_TRUE(copy.seek(0));
    EXPECT_EQ(copy.readAll(), QByteArray(kClubFile));
    EXPECT_EQ(Items(form->Control<QComboBox>("Moteur1")).back(), "Flat (club-2.eng)");

    // A file with no good motor is not copied; its fault is named.
    const QString bad = elsewhere.path() + "/bad.eng";
    WriteFile(bad, "Bad 29 124 P 0.1 0.2 X\n1 -5\n2 0\n");
    chosen = bad;
    import();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[1].text.indexOf("bad.eng, ligne 2 : la poussée est négative"), -1)
        << boxes[1].text.toStdString();
    EXPECT_FALSE(QFileInfo::exists(MotorFile("bad.eng")));

    // Giving up in the dialog changes nothing.
    chosen.clear();
    import();
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_EQ(Items(form->Control<QComboBox>("Moteur1")).size(), 6);

    // The menu is the text's standard one with the action at its end.
    const std::unique_ptr<QMenu> menu(form->CreateMotorBoxMenu(form->Control<QComboBox>("Moteur1")));
    EXPECT_GT(menu->actions().size(), 2);
}

// ---------------------------------------------------------------- reading, comparing, exporting

void SendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button,
               Qt::MouseButtons held) {
    QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

QPoint PixelOf(const TChart& chart, double x, double y) {
    const QRect plot = chart.PlotRect();
    const TDataRange range = *chart.VisibleRange();
    const TAxisMap xMap(range.x, plot.left(), plot.right());
    const TAxisMap yMap(range.y, plot.bottom(), plot.top());
    return {static_cast<int>(std::lround(xMap.ToPixel(x))),
            static_cast<int>(std::lround(yMap.ToPixel(y)))};
}

// The read-out for the mouse on a point: the chart is zoomed first into a
// few pixels around it, so that no other point lies as near.
std::string ReadOutOn(TChart& chart, double x, double y) {
    const QPoint at = PixelOf(chart, x, y);
    SendMouse(&chart, QEvent::MouseButtonPress, at - QPoint(3, 3), Qt::LeftButton, Qt::LeftButton);
    SendMouse(&chart, QEvent::MouseButtonRelease, at + QPoint(3, 3), Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(chart.Zoomed());
    const QString text = chart.ReadOutAt(PixelOf(chart, x, y));
    chart.UndoZoom();
    return text.toStdString();
}

TEST_F(WindowTest, EventsAreMarkedAtTheirStepsAndKeptThroughARefusedField) {
    struct TCase {
        bool twoStage;
        std::vector<std::pair<double, QString>> altitude;  // time, label
        QStringList path;
    };
    const TCase cases[] = {
        {false,
         {{0.39, "Rampe"},
          {2.80, "Fin de poussée"},
          {14.07, "Culmination"},
          {30.94, "Atterrissage"}},
         {"Culmination", "Atterrissage"}},
        {true,
         {{0.40, "Rampe"},
          {2.80, "Fin de poussée"},
          {13.84, "Culmination"},
          {30.19, "Atterrissage"}},
         {"Culmination 1", "Culmination 2", "Atterrissage 1", "Atterrissage 2"}},
    };
    for (const TCase& c : cases) {
        Open();
        if (c.twoStage) Tick(form->Control<QCheckBox>("Bietage"));
        Fire();
        const auto& altitude = form->Control<TChart>("Chart1")->Markers();
        ASSERT_EQ(altitude.size(), c.altitude.size());
        for (std::size_t i = 0; i < altitude.size(); ++i) {
            EXPECT_NEAR(altitude[i].x, c.altitude[i].first, 1e-9);
            EXPECT_EQ(altitude[i].label, c.altitude[i].second);
        }
        QStringList path;
        for (const TChartMarker& m : form->Control<TChart>("Trajectoire")->Markers()) path << m.label;
        EXPECT_EQ(path, c.path);
        // The apogee mark sits on the highest point.
        EXPECT_NEAR(form->Control<TChart>("Trajectoire")->Markers()[0].y, form->Series1->Data().DataRange()->y.max,
                    1.0);

        form->Control<QLineEdit>("TPoids")->setText(QStringLiteral("lourd"));
        Fire();
        EXPECT_EQ(form->Control<TChart>("Chart1")->Markers().size(), c.altitude.size());
    }
}

TEST_F(WindowTest, TheReadOutShowsThePointUnderTheMouseInTheResultsFormat) {
    Open();
    Fire();
    const TSeriesPoint landing = form->Series1->Data()[form->Series1->Count() - 1];
    EXPECT_EQ(ReadOutOn(*form->Control<TChart>("Trajectoire"), landing.x, landing.y),
              "Distance : 308,3 m\nAltitude : -0,9067 m\ndescente, étage 1");
    const TSeriesPoint rail = form->Series1->Data()[10];
    EXPECT_EQ(ReadOutOn(*form->Control<TChart>("Trajectoire"), rail.x, rail.y),
              "Distance : 0,02725 m\nAltitude : 1,311 m\nrampe, étage 1");
    const TSeriesPoint apogee = form->Series3->Data()[1406];
    EXPECT_EQ(ReadOutOn(*form->Control<TChart>("Chart1"), apogee.x, apogee.y), "Temps : 14,07 s\nAltitude : 1061 m");

    // Above 90° the flight goes backwards: the points are stored from the
    // landing back to the rail, and read the same way.
    form->Control<QLineEdit>("TAngleTir")->setText(QStringLiteral("95"));
    Fire();
    const TSeriesPoint back = form->Series1->Data()[0];
    EXPECT_LT(back.x, 0.0);
    EXPECT_EQ(ReadOutOn(*form->Control<TChart>("Trajectoire"), back.x, back.y),
              "Distance : -308,3 m\nAltitude : -0,9067 m\ndescente, étage 1");

    // Stage 2 is named, and the read-out goes when the mouse leaves.
    Tick(form->Control<QCheckBox>("Bietage"));
    form->Control<QLineEdit>("TAngleTir")->setText(QStringLiteral("85"));
    Fire();
    const TSeriesPoint stage2 = form->Series2->Data()[2000];
    EXPECT_TRUE(ReadOutOn(*form->Control<TChart>("Trajectoire"), stage2.x, stage2.y).ends_with(", étage 2"));
    const QImage plain = form->Control<TChart>("Trajectoire")->grab().toImage();
    SendMouse(form->Control<TChart>("Trajectoire"), QEvent::MouseMove, PixelOf(*form->Control<TChart>("Trajectoire"), stage2.x, stage2.y),
              Qt::NoButton, Qt::NoButton);
    EXPECT_FALSE(form->Control<TChart>("Trajectoire")->grab().toImage() == plain);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(form->Control<TChart>("Trajectoire"), &leave);
    EXPECT_TRUE(form->Control<TChart>("Trajectoire")->grab().toImage() == plain);
}

// The pixels of the plot area in the purple of the points under a parachute.
int PurplePixels(TChart& chart) {
    const QImage image = chart.grab().toImage();
    const QRect plot = chart.PlotRect();
    int count = 0;
    for (int y = plot.top(); y <= plot.bottom(); ++y)
        for (int x = plot.left(); x <= plot.right(); ++x)
            count += image.pixel(x, y) == PixelColour(clPurple);
    return count;
}

// Under a parachute a stage's points are purple, on its path and on the
// altitude line (flat on the ground too), with a legend entry saying so and
// the read-out naming the phase; flights without one show no purple.
TEST_F(WindowTest, PointsUnderAParachuteArePurpleWithTheirLegendEntry) {
    Open();
    auto* path = form->Control<TChart>("Trajectoire");
    auto* altitude = form->Control<TChart>("Chart1");
    const struct {
        const char* parachute;
        const char* wind;
        bool purple;
    } cases[] = {{"0", "0", false}, {"0,8", "0", true}, {"0", "4", false}, {"0,8", "-3", true},
                 {"0", "0", false}};
    for (const auto& c : cases) {
        form->Control<QLineEdit>("TParachute1")->setText(c.parachute);
        form->Control<QLineEdit>("TVent")->setText(c.wind);
        Fire();
        ASSERT_TRUE(form->CurrentFlight().results.has_value()) << c.parachute;
        QCoreApplication::processEvents();
        const std::string name = std::string(c.parachute) + " m², vent " + c.wind;
        for (TChart* chart : {path, altitude}) {
            const int purple = PurplePixels(*chart);
            if (c.purple) {
                EXPECT_GT(purple, 40) << name << ' ' << chart->objectName().toStdString();
                ASSERT_EQ(chart->ColourEntries().size(), 1u) << name;
                EXPECT_EQ(chart->ColourEntries()[0].label, "Sous parachute");
                EXPECT_EQ(chart->ColourEntries()[0].tint.rgb(), PixelColour(clPurple));
                EXPECT_EQ(chart->LegendEntryRects().size(), 1u) << name;
            } else {
                EXPECT_EQ(purple, 0) << name << ' ' << chart->objectName().toStdString();
                EXPECT_TRUE(chart->ColourEntries().empty()) << name;
                EXPECT_TRUE(chart->LegendEntryRects().empty()) << name;
            }
        }
        if (!c.purple) continue;
        // The altitude line is purple to its end.
        const TSeriesData& line = form->CurrentFlight().series3;
        EXPECT_EQ(line[line.Count() - 1].kind, pkParachuteAltitude);
        // A point some way down under the parachute reads as such.
        const auto points = form->CurrentFlight().series1.Points();
        const auto first = std::find_if(points.begin(), points.end(), [](const TSeriesPoint& p) {
            return p.kind == pkParachute;
        });
        ASSERT_NE(first, points.end());
        const TSeriesPoint& under = *(first + (points.end() - first) / 2);
        const std::string text = ReadOutOn(*path, under.x, under.y);
        EXPECT_TRUE(text.ends_with("\nsous parachute, étage 1")) << text;
    }
}

TEST_F(WindowTest, KeptFlightsStayAsTheyWereKeptUnderTheCurrentOne) {
    Open();
    EXPECT_FALSE(form->KeepAction->isEnabled());  // nothing to keep yet
    Fire();
    const QImage alone = form->Control<TChart>("Trajectoire")->grab().toImage();
    // Ctrl+G keeps the flight from any field.
    QTest::keyClick(form->Control<QLineEdit>("TPoids"), Qt::Key_G, Qt::ControlModifier);
    ASSERT_EQ(form->KeptFlights().size(), 1u);
    const std::vector<TSeriesPoint> kept(form->KeptFlights()[0].flight->series1.Points().begin(),
                                         form->KeptFlights()[0].flight->series1.Points().end());
    EXPECT_EQ(kept.size(), 3094u);

    form->Control<QLineEdit>("TAngleTir")->setText(QStringLiteral("80"));
    form->Control<QComboBox>("Moteur1")->setEditText(QStringLiteral("Koudou"));
    Fire();
    EXPECT_EQ(form->KeptFlights()[0].label, "Chamois, 85°");
    ASSERT_EQ(form->Control<TChart>("Trajectoire")->KeptFlights().size(), 1u);
    EXPECT_EQ(form->Control<TChart>("Chart1")->KeptFlights()[0].label, "Chamois, 85°");
    const QString details = form->Control<TChart>("Trajectoire")->KeptFlights()[0].details;
    for (const QString& result : kDefaultResults)
        EXPECT_TRUE(details.contains(result)) << result.toStdString();

    // The kept flight's tint shows where the current flight is not.
    const QImage both = form->Control<TChart>("Trajectoire")->grab().toImage();
    const QRgb tint = form->KeptFlights()[0].tint.rgb();
    int tinted = 0;
    for (int y = 0; y < both.height(); ++y)
        for (int x = 0; x < both.width(); ++x) tinted += both.pixel(x, y) == tint;
    EXPECT_GT(tinted, 200);
    EXPECT_FALSE(both == alone);
    form->KeepAction->trigger();
    ASSERT_EQ(form->KeptFlights().size(), 2u);
    EXPECT_EQ(form->KeptFlights()[1].label, "même réglage");

    // Refused fields and faults change nothing of it.
    form->Control<QLineEdit>("TPoids")->setText(QStringLiteral("x"));
    Fire();
    form->Control<QLineEdit>("TPoids")->setText(QStringLiteral("0,473"));
    form->Control<QLineEdit>("TPas")->setText(QStringLiteral("0,5"));
    form->Control<QLineEdit>("TLongRampe")->setText(QStringLiteral("0"));
    form->Control<QComboBox>("Moteur1")->setEditText(QStringLiteral("Chamois"));
    Fire();
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_FALSE(form->KeepAction->isEnabled());  // a flight ended by a fault is not kept
    // The labels still tell the kept flights from the last complete one.
    form->RemoveKeptFlight(1);
    ASSERT_EQ(form->KeptFlights().size(), 1u);
    EXPECT_EQ(form->KeptFlights()[0].label, "Chamois, 85°");
    const auto after = form->KeptFlights()[0].flight->series1.Points();
    ASSERT_EQ(after.size(), kept.size());
    for (std::size_t i = 0; i < kept.size(); ++i) {
        ASSERT_EQ(after[i].x, kept[i].x);
        ASSERT_EQ(after[i].y, kept[i].y);
    }
    EXPECT_EQ(ResultTexts(form->KeptFlights()[0].Results(), ",").altitudeMax, "1061 m");
}

TEST_F(WindowTest, EightFlightsAreKeptAtMostAndCanBeRemovedOneByOneOrAll) {
    Open();
    for (int i = 0; i < 10; ++i) {
        form->Control<QLineEdit>("TAngleTir")->setText(QString::number(70 + i));
        Fire();
        form->KeepAction->trigger();
    }
    ASSERT_EQ(form->KeptFlights().size(), 8u);
    EXPECT_FALSE(form->KeepAction->isEnabled());
    std::vector<QRgb> tints;
    for (const TKeptFlight& k : form->KeptFlights()) tints.push_back(k.tint.rgb());
    std::sort(tints.begin(), tints.end());
    EXPECT_EQ(std::unique(tints.begin(), tints.end()), tints.end());  // one tint each
    EXPECT_EQ(form->KeptFlights()[0].label, "70°");

    // "Retirer ce vol" on the second legend entry.
    form->Control<TChart>("Trajectoire")->grab();
    const auto entries = form->Control<TChart>("Trajectoire")->LegendEntryRects();
    ASSERT_EQ(entries.size(), 8u);
    const auto menu = form->Control<TChart>("Trajectoire")->ContextMenu(entries[1].center());
    ASSERT_EQ(menu->actions().front()->text(), "Retirer ce vol");
    menu->actions().front()->trigger();
    ASSERT_EQ(form->KeptFlights().size(), 7u);
    EXPECT_EQ(form->KeptFlights()[1].label, "72°");
    EXPECT_EQ(form->Control<TChart>("Chart1")->KeptFlights().size(), 7u);
    EXPECT_TRUE(form->KeepAction->isEnabled());

    QTest::keyClick(form->Control<QLineEdit>("TPoids"), Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(form->KeptFlights().empty());
    EXPECT_TRUE(form->Control<TChart>("Trajectoire")->KeptFlights().empty());
    EXPECT_FALSE(form->ClearKeptAction->isEnabled());
}

QByteArray Slurp(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_F(WindowTest, ExportedPointsAreThoseOfVoluteSim) {
    QTemporaryDir dir;
    Open();
    Tick(form->Control<QCheckBox>("Bietage"));
    Tick(form->Control<QCheckBox>("Ortho"));
    form->Control<QLineEdit>("TAngleTir")->setText(QStringLiteral("80"));
    Fire();
    const QString window = dir.filePath(QStringLiteral("window.csv"));
    const QString sim = dir.filePath(QStringLiteral("sim.csv"));
    ASSERT_TRUE(form->ExportPoints(window));
    QProcess process;
    process.start(QStringLiteral(VOLUTE_SIM),
                  {"--two-stage", "--ortho", "--launch-angle", "80", "--points", sim});
    ASSERT_TRUE(process.waitForFinished(60000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const QByteArray expected = Slurp(sim);
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_TRUE(Slurp(window) == expected);

    // With a kept flight every line gains the flight's number.
    form->KeepAction->trigger();
    ASSERT_TRUE(form->ExportPoints(window));
    const QList<QByteArray> lines = Slurp(window).split('\n');
    EXPECT_EQ(lines.front(), "flight,series,x,y,colour");
    EXPECT_EQ(lines.size(), 2 * (expected.count('\n') - 1) + 2);
    EXPECT_EQ(lines[1], "0," + expected.split('\n')[1]);

    const QString results = dir.filePath(QStringLiteral("results.txt"));
    ASSERT_TRUE(form->ExportResults(results));
    EXPECT_TRUE(Slurp(results).startsWith("Vitesse en sortie de rampe : "));
    EXPECT_TRUE(Slurp(results).contains("\nVol gardé : même réglage\n"));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(WindowTest, PicturesAreSavedAtTheChosenSize) {
    QTemporaryDir dir;
    Open();
    Fire();
    const QString png = dir.filePath(QStringLiteral("t.png"));
    const QString svg = dir.filePath(QStringLiteral("t.svg"));
    const QString report = dir.filePath(QStringLiteral("report.png"));
    ASSERT_TRUE(form->SaveChartImage(form->Control<TChart>("Trajectoire"), png, QSize(800, 600)));
    EXPECT_EQ(QImage(png).size(), QSize(800, 600));
    ASSERT_TRUE(form->SaveChartImage(form->Control<TChart>("Chart1"), svg, QSize(1000, 300)));
    EXPECT_TRUE(Slurp(svg).contains("<svg"));
    ASSERT_TRUE(form->SaveReport(report));
    const QImage picture(report);
    EXPECT_GE(picture.width(), form->Control<TChart>("Chart1")->width());
    EXPECT_GE(picture.height(), form->Control<TChart>("Trajectoire")->height() + form->Control<TChart>("Chart1")->height());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(WindowTest, AFailedWriteShowsTheBoxAndLeavesTheFileAsItWas) {
    QTemporaryDir dir;
    Open();
    Fire();
    // No such folder.
    const QString missing = dir.filePath(QStringLiteral("absent/points.csv"));
    EXPECT_FALSE(form->ExportPoints(missing));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, App()->Title());
    EXPECT_TRUE(boxes[0].text.startsWith(
        QStringLiteral("Impossible d'enregistrer les points dans le fichier « ")))
        << boxes[0].text.toStdString();
    EXPECT_FALSE(QFileInfo::exists(missing));

    // A write that fails half way (the size limit on files) leaves the file
    // that was there and no temporary file.
    const QString existing = dir.filePath(QStringLiteral("points.csv"));
    {
        QFile file(existing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("before\n");
    }
    boxes.clear();
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = form->ExportPoints(existing);
    const bool imageWritten = form->SaveChartImage(form->Control<TChart>("Chart1"), existing, QSize(2000, 2000));
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);
    EXPECT_FALSE(imageWritten);
    EXPECT_EQ(boxes.size(), 2u);
    // The reason is said, not "Erreur inconnue".
    for (const TBox& box : boxes)
        EXPECT_TRUE(box.text.endsWith(QStringLiteral(
            " : la taille maximale d'un fichier est atteinte (limite du système).")))
            << box.text.toStdString();
    EXPECT_EQ(Slurp(existing), "before\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"points.csv"});

    // The window carries on.
    boxes.clear();
    Fire();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(Results(), kDefaultResults);
}

// A link given as the export's file stays a link, its file written through
// it; a device is written straight into, never replaced by a file.
TEST_F(WindowTest, AnExportThroughALinkOrToADeviceKeepsIt) {
    QTemporaryDir dir;
    Open();
    Fire();
    const QString real = dir.filePath(QStringLiteral("real.csv"));
    const QString link = dir.filePath(QStringLiteral("link.csv"));
    {
        QFile file(real);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("before\n");
    }
    ASSERT_TRUE(QFile::link(real, link));
    ASSERT_TRUE(form->ExportPoints(link));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(Slurp(real).startsWith("series,x,y,colour\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 2);

    ASSERT_TRUE(form->ExportPoints(QStringLiteral("/dev/null")));
    ASSERT_TRUE(form->ExportResults(QStringLiteral("/dev/null")));
    const QFileInfo null(QStringLiteral("/dev/null"));
    EXPECT_FALSE(null.isFile());
    EXPECT_TRUE(null.exists());
    EXPECT_TRUE(boxes.empty());
}

// Qt's own messages reach standard error only when asked for; critical ones
// always do.
TEST(QtMessages, AreQuietUnlessAskedFor) {
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("stderr.txt"));
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    ASSERT_NE(std::freopen(log.toLocal8Bit().constData(), "w", stderr), nullptr);
    ::unsetenv("VOLUTE_QT_MESSAGES");
    RouteQtMessages();
    qWarning("QStandardPaths: hors sujet");
    qCritical("grave");
    ::setenv("VOLUTE_QT_MESSAGES", "1", 1);
    RouteQtMessages();
    qWarning("demandé");
    ::unsetenv("VOLUTE_QT_MESSAGES");
    qInstallMessageHandler(nullptr);
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    const QByteArray seen = Slurp(log);
    EXPECT_FALSE(seen.contains("hors sujet")) << seen.toStdString();
    EXPECT_TRUE(seen.contains("grave"));
    EXPECT_TRUE(seen.contains("demandé"));
}

// The dispersion window flies the fields' flight with the tolerances typed
// beside them, and its summary and samples are volute-sim's bytes for the
// same inputs, tolerances and seed; Arrêter stops a long run at once, and the
// main window answers meanwhile.
TEST_F(WindowTest, TheDispersionWindowGivesVoluteSimsBytesAndStopsAtOnce) {
    QTemporaryDir dir;
    Open();
    form->Control<QLineEdit>("TVent")->setText("3");
    // The shortcut works from a field that has the focus.
    form->activateWindow();
    form->Control<QLineEdit>("TPoids")->setFocus();
    QTest::keyClick(form->Control<QLineEdit>("TPoids"), Qt::Key_D,
                    Qt::ControlModifier | Qt::ShiftModifier);
    TDispersionWindow* d = form->DispersionWindow();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->isVisible());
    d->findChild<QLineEdit*>("Tolerance-launch-angle")->setText("1");
    d->findChild<QLineEdit*>("Tolerance-mass")->setText("2%");
    d->findChild<QLineEdit*>("Tolerance-wind")->setText("-1..4");
    d->findChild<QLineEdit*>("Tolerance-thrust")->setText("3%");
    d->findChild<QSpinBox*>("Variantes")->setValue(600);
    d->findChild<QSpinBox*>("Graine")->setValue(7);
    ASSERT_TRUE(d->Start());
    for (int i = 0; i < 6000 && d->Running(); ++i) QTest::qWait(10);
    ASSERT_FALSE(d->Running());
    const QString json = dir.filePath(QStringLiteral("d.json"));
    const QString csv = dir.filePath(QStringLiteral("d.csv"));
    ASSERT_TRUE(d->ExportSummary(json));
    ASSERT_TRUE(d->ExportSamples(csv));
    const QStringList common = {"--dispersion", "600",   "--seed",     "7",
                                "--wind",       "3",     "--vary",     "launch-angle=1",
                                "--vary",       "mass=2%", "--vary",   "wind=-1..4",
                                "--vary",       "thrust=3%", "--decimal-separator", ","};
    QProcess sim;
    sim.start(QStringLiteral(VOLUTE_SIM),
              common + QStringList{"--json", "--samples", dir.filePath(QStringLiteral("s.csv"))});
    ASSERT_TRUE(sim.waitForFinished(60000));
    ASSERT_EQ(sim.exitCode(), 0) << sim.readAllStandardError().toStdString();
    EXPECT_TRUE(Slurp(json) == sim.readAllStandardOutput());
    EXPECT_TRUE(Slurp(csv) == Slurp(dir.filePath(QStringLiteral("s.csv"))));
    EXPECT_TRUE(d->SummaryText().startsWith(QStringLiteral("Dispersion : 600 variantes")));

    // A run of a million variants stops at Arrêter after the few chunks under
    // way, keeping what was flown; the main window flies meanwhile.
    const auto variants = [d] {
        const QString text = d->SummaryText();
        return text.section(u' ', 2, 2).toLongLong();  // "Dispersion : N variantes…"
    };
    d->findChild<QSpinBox*>("Variantes")->setValue(1'000'000);
    ASSERT_TRUE(d->Start());
    QTest::qWait(200);
    Fire();
    EXPECT_TRUE(d->Running());
    EXPECT_TRUE(form->CurrentFlight().results.has_value());
    const long long before = variants();
    d->findChild<QPushButton*>("Arreter")->click();
    EXPECT_FALSE(d->Running());
    EXPECT_LE(variants() - before, 64 * 256);  // the chunks under way, no more
    EXPECT_LT(variants(), 1'000'000);
    EXPECT_TRUE(d->SummaryText().contains(QStringLiteral("interrompue")));
    EXPECT_TRUE(boxes.empty());

    // A tolerance that does not read is said, naming the field.
    d->findChild<QLineEdit*>("Tolerance-mass")->setText("2x%");
    EXPECT_FALSE(d->Start());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Tolérance de « Masse » : '2x' n'est pas un nombre");
}

// The pictures the dispersion window exports are volute-sim --plot's bytes,
// and its stopping rule ends a long run as volute-sim --until does.
TEST_F(WindowTest, TheDispersionWindowsPicturesAndStoppingRuleAreVoluteSims) {
    QTemporaryDir dir;
    Open();
    form->DispersionClick();
    TDispersionWindow* d = form->DispersionWindow();
    d->findChild<QLineEdit*>("Tolerance-launch-angle")->setText("1");
    d->findChild<QLineEdit*>("Tolerance-mass")->setText("2%");
    d->findChild<QSpinBox*>("Variantes")->setValue(400);
    d->findChild<QSpinBox*>("Graine")->setValue(3);
    ASSERT_TRUE(d->Start());
    for (int i = 0; i < 6000 && d->Running(); ++i) QTest::qWait(10);
    ASSERT_FALSE(d->Running());
    const QStringList common = {"--dispersion", "400", "--seed", "3", "--vary", "launch-angle=1",
                                "--vary", "mass=2%", "--decimal-separator", ","};
    const auto sim = [&](const QStringList& more) {
        QProcess process;
        process.start(QStringLiteral(VOLUTE_SIM), common + more);
        EXPECT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return process.readAllStandardOutput();
    };
    for (const QString& name : {QStringLiteral("d.png"), QStringLiteral("d.svg")}) {
        ASSERT_TRUE(d->ExportPicture(dir.filePath(QStringLiteral("w-") + name)));
        sim({"--plot", dir.filePath(name)});
        const QByteArray window = Slurp(dir.filePath(QStringLiteral("w-") + name));
        EXPECT_GT(window.size(), 1000);
        EXPECT_TRUE(window == Slurp(dir.filePath(name))) << name.toStdString();
    }
    // The picture shown is the one exported: the histograms and the shares.
    EXPECT_EQ(d->Picture(), QImage::fromData(Slurp(dir.filePath(QStringLiteral("d.png")))));

    // A rule that is met stops a run of a million variants where volute-sim
    // stops it.
    d->findChild<QSpinBox*>("Variantes")->setValue(1'000'000);
    d->findChild<QLineEdit*>("Arret")->setText("apogee=4");
    ASSERT_TRUE(d->Start());
    for (int i = 0; i < 6000 && d->Running(); ++i) QTest::qWait(10);
    ASSERT_FALSE(d->Running());
    const std::string json = d->SummaryJson();
    EXPECT_NE(json.find("\"stoppedByUntil\": true"), std::string::npos) << json;
    const QStringList longer = {"--dispersion", "1000000", "--seed", "3", "--vary",
                                "launch-angle=1", "--vary", "mass=2%", "--until", "apogee=4",
                                "--json"};
    QProcess process;
    process.start(QStringLiteral(VOLUTE_SIM), longer);
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.readAllStandardOutput().toStdString(), json);
    EXPECT_TRUE(d->SummaryText().contains(QStringLiteral("arrêt par --until")));

    // A rule that does not read is said, naming what was typed.
    d->findChild<QLineEdit*>("Arret")->setText("apogee=x");
    EXPECT_FALSE(d->Start());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              "Arrêt quand « apogee=x » : la demi-largeur doit être un nombre strictement positif");
    d->findChild<QLineEdit*>("Arret")->setText("hauteur=2");
    EXPECT_FALSE(d->Start());
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(boxes[1].text.contains(QStringLiteral("RÉSULTAT parmi rail-exit-speed, apogee")))
        << boxes[1].text.toStdString();
}

// However the dispersion window goes away, its run stops as Arrêter stops it:
// no flight is flown after, and Lancer is offered when it comes back. A
// window whose run has ended closes as quietly.
TEST_F(WindowTest, TheDispersionRunStopsHoweverItsWindowGoes) {
    Open();
    form->DispersionClick();
    TDispersionWindow* d = form->DispersionWindow();
    d->findChild<QLineEdit*>("Tolerance-mass")->setText("2%");
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"Escape", [d] { QTest::keyClick(d->findChild<QLineEdit*>("Tolerance-mass"), Qt::Key_Escape); }},
        {"close", [d] { d->close(); }},
        {"reject", [d] { d->reject(); }},
        {"hide", [d] { d->hide(); }},
    };
    for (const auto& [way, goAway] : ways) {
        form->DispersionClick();
        ASSERT_TRUE(d->isVisible()) << way;
        d->findChild<QSpinBox*>("Variantes")->setValue(1'000'000);
        ASSERT_TRUE(d->Start()) << way;
        QTest::qWait(100);
        ASSERT_TRUE(d->Running()) << way;
        goAway();
        EXPECT_FALSE(d->isVisible()) << way;
        EXPECT_FALSE(d->Running()) << way;
        const QString summary = d->SummaryText();
        EXPECT_TRUE(summary.contains(QStringLiteral("interrompue"))) << way;
        QTest::qWait(150);
        EXPECT_EQ(d->SummaryText(), summary) << way;
        form->DispersionClick();
        EXPECT_TRUE(d->findChild<QPushButton*>("Lancer")->isEnabled()) << way;
        EXPECT_FALSE(d->findChild<QPushButton*>("Arreter")->isEnabled()) << way;
    }
    // A run that has ended, then the window closed twice over.
    d->findChild<QSpinBox*>("Variantes")->setValue(50);
    ASSERT_TRUE(d->Start());
    for (int i = 0; i < 6000 && d->Running(); ++i) QTest::qWait(10);
    ASSERT_FALSE(d->Running());
    QCoreApplication::processEvents();
    const QString summary = d->SummaryText();
    d->close();
    form->DispersionClick();
    QTest::keyClick(d, Qt::Key_Escape);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(d->SummaryText(), summary);
    EXPECT_TRUE(boxes.empty());
}

// Every control of the dispersion window is found by its name, as the main
// window's are: an object name, which describes it to assistive
// technologies, and the name it is announced by.
TEST_F(WindowTest, EveryControlOfTheDispersionWindowHasItsNames) {
    Open();
    form->DispersionClick();
    TDispersionWindow* d = form->DispersionWindow();
    const auto text = [](QWidget* w, QAccessible::Text t) {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
        return iface ? iface->text(t) : QString("<no interface>");
    };
    // Qt's own parts of a control (a spin box's field, a tab bar and its
    // buttons, a scroll bar, a viewport) are named by Qt or by the control
    // they belong to.
    const auto qtsOwn = [](QWidget* w) {
        const QWidget* parent = w->parentWidget();
        return w->objectName().startsWith(QStringLiteral("qt_")) ||
               qobject_cast<const QAbstractSpinBox*>(parent) ||
               qobject_cast<const QTabBar*>(parent) ||
               parent->objectName().endsWith(QStringLiteral("container"));
    };
    QStringList names;
    for (QWidget* w : d->findChildren<QWidget*>()) {
        // The captions of the form's rows name the fields beside them.
        if (auto* label = qobject_cast<QLabel*>(w); label && label->buddy()) continue;
        if (qtsOwn(w)) continue;
        const std::string kind = w->metaObject()->className();
        EXPECT_FALSE(w->objectName().isEmpty()) << kind;
        EXPECT_FALSE(text(w, QAccessible::Name).isEmpty())
            << kind << ' ' << w->objectName().toStdString();
        EXPECT_EQ(text(w, QAccessible::Description), w->objectName()) << kind;
        names << w->objectName();
    }
    for (const char* name : {"Tolerance-mass", "Tolerance-thrust", "Variantes", "Graine", "Arret",
                             "Lancer", "Arreter", "ExporterResume", "ExporterVariantes",
                             "ExporterImage", "EffacerBandes", "Progression", "Cadence", "Resume",
                             "Image", "Onglets"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(name))) << name;
    EXPECT_EQ(text(d->findChild<QLineEdit*>("Tolerance-mass"), QAccessible::Name),
              "Tolérance : Masse");
}

namespace {

// The pixels of `image` in the band's light blue: bluer than they are red,
// neither white nor a line's pure colour.
int TintedPixels(const QImage& image, const QRect& area) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            count += c.blue() - c.red() > 15 && c.red() > 120 && c.blue() < 255;
        }
    return count;
}

}  // namespace

// Once a run ends, the charts show beneath the flight the band of altitudes
// and where the flights land, with their legend entries; an edit of a field
// takes them away, and a run whose fields were edited meanwhile shows none.
TEST_F(WindowTest, DispersionBandsLieBeneathTheFlightUntilAnEdit) {
    Open();
    Fire();
    auto* altitude = form->Control<TChart>("Chart1");
    auto* path = form->Control<TChart>("Trajectoire");
    form->DispersionClick();
    TDispersionWindow* d = form->DispersionWindow();
    d->findChild<QLineEdit*>("Tolerance-launch-angle")->setText("2");
    d->findChild<QLineEdit*>("Tolerance-mass")->setText("5%");
    d->findChild<QSpinBox*>("Variantes")->setValue(300);
    ASSERT_TRUE(d->Start());
    for (int i = 0; i < 6000 && !form->DispersionBandsShown(); ++i) QTest::qWait(10);
    ASSERT_TRUE(form->DispersionBandsShown());

    const TChartBand& band = altitude->Band();
    ASSERT_GT(band.x.size(), 300u);
    for (std::size_t k = 0; k < band.x.size(); ++k) ASSERT_LE(band.low[k], band.high[k]) << k;
    EXPECT_EQ(band.low.back(), 0.0);  // until every flight is down
    ASSERT_EQ(path->Band().inner.size(), 1u);
    EXPECT_LT(path->Band().outer[0].from, path->Band().inner[0].from);
    EXPECT_LT(path->Band().inner[0].from, form->CurrentFlight().results->maxRange1);
    EXPECT_GT(path->Band().inner[0].to, form->CurrentFlight().results->maxRange1);
    EXPECT_EQ(altitude->LegendEntryRects().size(), 1u);
    EXPECT_EQ(path->LegendEntryRects().size(), 1u);

    // Beneath the flight: the red line is drawn over the tinted band, which
    // spans rows above and below it (before the apogee's mark).
    QCoreApplication::processEvents();
    const QImage image = altitude->grab().toImage();
    const TDataRange range = *altitude->VisibleRange();
    const QRect plot = altitude->PlotRect();
    const double apogeeTime = 0.75 * form->CurrentFlight().results->apogeeTime1;
    const int column = plot.left() + static_cast<int>(std::lround(
                                         (apogeeTime - range.x.min) / (range.x.max - range.x.min) *
                                         (plot.width() - 1)));
    int red = -1, tintedAbove = 0, tintedBelow = 0;
    for (int y = plot.top(); y <= plot.bottom(); ++y)
        if (image.pixelColor(column, y) == QColor(255, 0, 0)) red = y;
    ASSERT_GE(red, 0) << column;
    tintedAbove = TintedPixels(image, QRect(column, plot.top(), 1, red - plot.top()));
    tintedBelow = TintedPixels(image, QRect(column, red + 1, 1, plot.bottom() - red));
    EXPECT_GT(tintedAbove, 3);
    EXPECT_GT(tintedBelow, 3);
    EXPECT_GT(TintedPixels(path->grab().toImage(), path->PlotRect()), 20);

    // An edit of a field takes them away.
    form->Control<QLineEdit>("TAngleTir")->setText(QStringLiteral("84"));
    EXPECT_FALSE(form->DispersionBandsShown());
    QCoreApplication::processEvents();
    EXPECT_EQ(TintedPixels(altitude->grab().toImage(), altitude->PlotRect()), 0);

    // The charts flown again from the fields as the run found them; the
    // window's button clears them too.
    ASSERT_TRUE(d->Start());
    for (int i = 0; i < 6000 && !form->DispersionBandsShown(); ++i) QTest::qWait(10);
    ASSERT_TRUE(form->DispersionBandsShown());
    EXPECT_EQ(form->CurrentFlight().inputs.launchAngle, 84.0);
    d->findChild<QPushButton*>("EffacerBandes")->click();
    EXPECT_FALSE(form->DispersionBandsShown());

    // Fields edited while it ran: the run's bands are not the flight's.
    d->findChild<QSpinBox*>("Variantes")->setValue(1'000'000);
    ASSERT_TRUE(d->Start());
    form->Control<QLineEdit>("TAngleTir")->setText(QStringLiteral("83"));
    d->Stop();
    QTest::qWait(1500);
    EXPECT_FALSE(form->DispersionBandsShown());
    EXPECT_TRUE(boxes.empty());
}

// ---- The rocket as a file.

// The results that make a flight, to the bit.
std::vector<double> FlightBits(const TFlight& flight) {
    const TFlightResults& r = *flight.results;
    return {r.railExitSpeed, r.maxAltitude1, r.maxRange1, r.maxSpeed1, r.apogeeTime1,
            r.maxAltitude2, r.maxRange2, r.landingX1, r.flightTime1};
}

class DesignWindowTest : public MotorWindowTest {
  protected:
    void SetUp() override {
        MotorWindowTest::SetUp();
        Open();
        form->SetQuestion([this](const QString& text, QMessageBox::StandardButtons) {
            questions << text;
            return answer;
        });
    }
    QStringList Texts() const {
        QStringList texts;
        for (const TField& field : kFields) {
            const QString name = QString::fromUtf8(field.control.data(), qsizetype(field.control.size()));
            if (auto* edit = form->findChild<QLineEdit*>(name)) texts << edit->text();
            else texts << form->findChild<QComboBox*>(name)->currentText();
        }
        return texts;
    }
    QTemporaryDir files;
    QStringList questions;
    QMessageBox::StandardButton answer = QMessageBox::Cancel;
};

// Saved then opened, a rocket gives the same field texts and flies the same
// bits; the title names it and marks changes; volute-sim --design flies it
// the same.
TEST_F(DesignWindowTest, SaveThenOpenGivesTheSameFieldsAndTheSameFlight) {
    form->Control<QLineEdit>("TAngleTir")->setText("80");
    form->Control<QLineEdit>("TVent")->setText("2,5");
    form->Control<QLineEdit>("TParachute1")->setText("0,4");
    form->Control<QCheckBox>("Bietage")->setChecked(true);
    form->Control<QLineEdit>("TMiseAFeu2")->setText("0,5");
    EXPECT_TRUE(form->DesignModified());
    EXPECT_EQ(form->windowTitle(), "Volute Ilvarine");
    const QString path = files.filePath("fusee.volute");
    ASSERT_TRUE(form->SaveDesignTo(path));
    EXPECT_FALSE(form->DesignModified());
    EXPECT_EQ(form->windowTitle(), "fusee.volute[*] — Volute Ilvarine");
    EXPECT_EQ(form->RecentFiles().value(0), QFileInfo(path).absoluteFilePath());
    Fire();
    const QStringList texts = Texts();
    const std::vector<double> bits = FlightBits(form->CurrentFlight());

    ASSERT_TRUE(form->NewDesign());
    EXPECT_TRUE(questions.empty());  // nothing unsaved
    EXPECT_FALSE(form->Control<QCheckBox>("Bietage")->isChecked());
    EXPECT_EQ(form->Control<QLineEdit>("TAngleTir")->text(), "85");
    ASSERT_TRUE(form->OpenDesign(path));
    EXPECT_EQ(Texts(), texts);
    EXPECT_TRUE(form->Control<QCheckBox>("Bietage")->isChecked());
    EXPECT_EQ(FlightBits(form->CurrentFlight()), bits);
    EXPECT_FALSE(form->DesignModified());
    form->Control<QLineEdit>("TAngleTir")->setText("81");
    EXPECT_TRUE(form->isWindowModified());

    QProcess sim;
    sim.start(QStringLiteral(VOLUTE_SIM), {"--design", path, "--json"});
    ASSERT_TRUE(sim.waitForFinished(60000));
    ASSERT_EQ(sim.exitCode(), 0) << sim.readAllStandardError().toStdString();
    const QJsonObject json =
        QJsonDocument::fromJson(sim.readAllStandardOutput()).object()["results"].toObject();
    EXPECT_EQ(json["maxAltitude1"].toDouble(), bits[1]);
    EXPECT_EQ(json["maxRange1"].toDouble(), bits[2]);
    EXPECT_EQ(json["maxAltitude2"].toDouble(), bits[5]);
    EXPECT_TRUE(boxes.empty()) << boxes.front().text.toStdString();
}

// What would lose changes asks first: Annuler keeps everything, Ne pas
// enregistrer goes on, Enregistrer saves first.
TEST_F(DesignWindowTest, UnsavedChangesAreAskedForBeforeTheyAreLost) {
    const QString path = files.filePath("a.volute");
    ASSERT_TRUE(form->SaveDesignTo(path));
    form->Control<QLineEdit>("TPoids")->setText("9");
    answer = QMessageBox::Cancel;
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->NewDesign());
    EXPECT_EQ(form->Control<QLineEdit>("TPoids")->text(), "9");
    ASSERT_EQ(questions.size(), 2);
    EXPECT_EQ(questions[0], "Enregistrer les modifications de « a.volute » ?");
    answer = QMessageBox::Save;
    EXPECT_TRUE(form->NewDesign());
    EXPECT_EQ(ReadDesignFile(path.toStdString()).texts.mass, "9");
    form->Control<QLineEdit>("TPoids")->setText("8");
    answer = QMessageBox::Discard;
    EXPECT_TRUE(form->close());
}

// The question before changes are lost has French buttons in every language,
// "Enregistrer", "Ne pas enregistrer", "Annuler" from left to right, and each
// does what it did: saves then goes on, goes on, or stays.
TEST_F(DesignWindowTest, TheUnsavedChangesQuestionHasFrenchButtonsThatKeepTheirEffects) {
    // The program's own question, answered by a click on the button named
    // `click` (Escape for none) once it is up.
    const auto askedAndAnswered = [this](const QString& click, QStringList& seen) {
        form->SetQuestion([this, click, &seen](const QString& text,
                                               QMessageBox::StandardButtons buttons) {
            int tries = 0;
            QTimer timer;
            QObject::connect(&timer, &QTimer::timeout, [&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (!box && ++tries < 200) return;
                timer.stop();
                if (!box) return;
                QList<QAbstractButton*> shown = box->buttons();
                std::sort(shown.begin(), shown.end(), [](QAbstractButton* a, QAbstractButton* b) {
                    return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x();
                });
                for (QAbstractButton* b : shown) seen << b->text();
                if (click.isEmpty()) {
                    QTest::keyClick(box, Qt::Key_Escape);
                    return;
                }
                for (QAbstractButton* b : shown)
                    if (b->text() == click) QTest::mouseClick(b, Qt::LeftButton);
            });
            timer.start(10);
            return AskInABox(form.get(), QStringLiteral("Volute"), text, buttons);
        });
    };
    const QString path = files.filePath("a.volute");
    ASSERT_TRUE(form->SaveDesignTo(path));
    const QStringList french = {"Enregistrer", "Ne pas enregistrer", "Annuler"};
    const struct {
        const char* click;  // none: Escape
        const char* mass;   // typed before the question
        bool goesOn;
        bool saves;
    } cases[] = {{"Annuler", "9", false, false},
                 {"", "9", false, false},
                 {"Enregistrer", "9", true, true},
                 {"Ne pas enregistrer", "8", true, false}};
    for (const auto& c : cases) {
        QStringList seen;
        askedAndAnswered(QString::fromUtf8(c.click), seen);
        const std::string before = ReadDesignFile(path.toStdString()).texts.mass;
        form->Control<QLineEdit>("TPoids")->setText(c.mass);
        ASSERT_TRUE(form->DesignModified());
        EXPECT_EQ(form->NewDesign(), c.goesOn) << c.click;
        EXPECT_EQ(seen, french) << c.click;
        EXPECT_EQ(form->Control<QLineEdit>("TPoids")->text() == c.mass, !c.goesOn) << c.click;
        EXPECT_EQ(ReadDesignFile(path.toStdString()).texts.mass, c.saves ? c.mass : before)
            << c.click;
        if (c.goesOn) {
            ASSERT_TRUE(form->OpenDesign(path));
        }
    }
}

// A file that does not read leaves the window as it was, with a message
// naming the file and what was wrong; a refused write loses nothing.
TEST_F(DesignWindowTest, ABrokenFileChangesNothingAndARefusedWriteLosesNothing) {
    const QString good = files.filePath("bonne.volute");
    form->Control<QLineEdit>("TAngleTir")->setText("70");
    ASSERT_TRUE(form->SaveDesignTo(good));
    const QByteArray saved = Slurp(good);
    const std::string text = saved.toStdString();
    const struct {
        const char* name;
        QByteArray bytes;
        const char* says;
    } cases[] = {
        {"cassee.volute", "{\"format\": \"volute-design\", ", "cassee.volute"},
        {"tronquee.volute", saved.left(saved.size() / 2), "tronquee.volute"},
        {"future.volute", QByteArray::fromStdString(text).replace("\"version\": 1", "\"version\": 2"),
         "version 2"},
        {"champ.volute", QByteArray::fromStdString(text).replace("\"mass\": \"9,58\"", "\"mass\": \"9,x\""),
         "'champ.volute' : « Masse » : '9,x'"},
        {"moteur.volute", QByteArray::fromStdString(text).replace("\"motor1\": \"Chamois\"", "\"motor1\": \"Z999\""),
         "Z999"},
        // Nested deep enough to overflow the stack of whatever walks it.
        {"profonde.volute",
         "{\"format\": " + QByteArray(100000, '[') + QByteArray(100000, ']') + "}",
         "profonde.volute' : JSON trop imbriqué (plus de 32 niveaux"},
        // A name that would turn the rest of the line around is shown escaped.
        {"inverse.volute",
         QByteArray::fromStdString(text).replace("\"motor1\": \"Chamois\"",
                                                 "\"motor1\": \"Z\\u202e\\u001b[2J9\""),
         "« Z\\u202e\\u001b[2J9 »"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(files.filePath(c.name), c.bytes);
        const QStringList before = Texts();
        const QString title = form->windowTitle();
        boxes.clear();
        EXPECT_FALSE(form->OpenDesign(files.filePath(c.name)));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(boxes[0].text.startsWith("Impossible d'ouvrir la fusée : ")) << boxes[0].text.toStdString();
        EXPECT_TRUE(boxes[0].text.contains(QString::fromUtf8(c.says))) << boxes[0].text.toStdString();
        EXPECT_EQ(Texts(), before);
        EXPECT_EQ(form->windowTitle(), title);
        EXPECT_EQ(form->DesignPath(), good);
    }
    boxes.clear();
    form->Control<QLineEdit>("TAngleTir")->setText("60");
    EXPECT_FALSE(form->SaveDesignTo(files.filePath("pas/de/dossier.volute")));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(form->DesignModified());
    EXPECT_EQ(Slurp(good), saved);
}

// A file motor travels in the rocket's file: it flies on a machine whose
// motor folder lacks it, which is offered to import it.
TEST_F(DesignWindowTest, AFileMotorFliesFromTheFileOnAMachineWithoutIt) {
    const QString club = files.filePath("club.eng");
    WriteFile(club, kClubFile);
    ASSERT_TRUE(form->ImportMotorFile(club));
    form->Control<QComboBox>("Moteur1")->setEditText("Flat");
    Fire();
    const std::vector<double> bits = FlightBits(form->CurrentFlight());
    const QString path = files.filePath("flat.volute");
    ASSERT_TRUE(form->SaveDesignTo(path));

    // Another machine: an empty motor folder.
    form.reset();
    QDir(data.path()).removeRecursively();
    Open();
    form->SetQuestion([this](const QString& text, QMessageBox::StandardButtons) {
        questions << text;
        return QMessageBox::Yes;
    });
    EXPECT_EQ(form->Control<QComboBox>("Moteur1")->findText("Flat"), -1);
    ASSERT_TRUE(form->OpenDesign(path));
    EXPECT_EQ(form->Control<QComboBox>("Moteur1")->currentText(), "Flat");
    EXPECT_EQ(FlightBits(form->CurrentFlight()), bits);
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].contains("Flat")) << questions[0].toStdString();
    EXPECT_FALSE(QDir(data.path() + "/Volute/motors").entryList({"*.eng"}).isEmpty());
    EXPECT_TRUE(boxes.empty()) << boxes.front().text.toStdString();
}

// A rocket dropped on the window opens; a motor file dropped is imported.
TEST_F(DesignWindowTest, DroppedFilesOpenOrImport) {
    const QString club = files.filePath("club.eng");
    WriteFile(club, kClubFile);
    form->Control<QLineEdit>("TAngleTir")->setText("75");
    const QString path = files.filePath("lachee.volute");
    ASSERT_TRUE(form->SaveDesignTo(path));
    ASSERT_TRUE(form->NewDesign());
    const auto drop = [this](const QString& file) {
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(file)});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(form.get(), &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(form.get(), &dropped);
    };
    drop(path);
    EXPECT_EQ(form->DesignPath(), path);
    EXPECT_EQ(form->Control<QLineEdit>("TAngleTir")->text(), "75");
    drop(club);
    EXPECT_NE(form->Control<QComboBox>("Moteur1")->findText("Flat"), -1);
    EXPECT_TRUE(boxes.empty()) << boxes.front().text.toStdString();
}

namespace {

// Every action of the menu bar's menus and their submenus, depth first.
void MenuActions(const QMenu* menu, std::vector<QAction*>& into) {
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) continue;
        into.push_back(a);
        if (a->menu()) MenuActions(a->menu(), into);
    }
}

}  // namespace

// The menu bar shows every action the window has, with its shortcut, and no
// key means two things; Alt and a letter open a menu from the keyboard.
TEST_F(WindowTest, EveryActionIsInTheMenuBarWithItsShortcut) {
    Open();
    QStringList titles;
    std::vector<QAction*> inMenus;
    for (QAction* a : form->menuBar()->actions()) {
        titles << a->text();
        MenuActions(a->menu(), inMenus);
    }
    EXPECT_EQ(titles, (QStringList{"&Fichier", "&Vols", "&Moteurs", "&Outils", "&Aide"}));
    const auto inMenu = [&](const QAction* a) {
        return std::find(inMenus.begin(), inMenus.end(), a) != inMenus.end();
    };
    // The window's own actions, the charts' menus' and the named ones.
    for (QAction* a : form->actions()) EXPECT_TRUE(inMenu(a)) << a->text().toStdString();
    for (QAction* a : form->Control<TChart>("Trajectoire")->actions()) {
        if (!a->isSeparator() && a->shortcutContext() != Qt::WidgetShortcut) {
            EXPECT_TRUE(inMenu(a)) << a->text().toStdString();
        }
    }
    for (QAction* a : {form->NewAction, form->OpenAction, form->SaveAction, form->SaveAsAction,
                       form->QuitAction, form->ImportMotorAction, form->MotorListAction,
                       form->DispersionAction, form->LiveAction, form->ShortcutsAction,
                       form->AboutAction, form->ExportPointsAction, form->ExportResultsAction,
                       form->SaveReportAction, form->KeepAction, form->ClearKeptAction})
        EXPECT_TRUE(inMenu(a)) << a->text().toStdString();
    const auto keys = [&](const QAction* a) { return a->shortcut().toString(); };
    EXPECT_EQ(keys(form->NewAction), "Ctrl+N");
    EXPECT_EQ(keys(form->OpenAction), "Ctrl+O");
    EXPECT_EQ(keys(form->SaveAction), "Ctrl+S");
    EXPECT_EQ(keys(form->SaveAsAction), "Ctrl+Shift+S");
    EXPECT_EQ(keys(form->QuitAction), "Ctrl+Q");
    EXPECT_EQ(keys(form->DispersionAction), "Ctrl+Shift+D");

    // One meaning a key: the window's keys are all different, and none is
    // one a clicked chart takes for itself.
    std::map<QString, QString> meaning;
    for (const QAction* a : inMenus) {
        if (a->shortcut().isEmpty()) continue;
        const auto [at, fresh] = meaning.emplace(keys(a), a->text());
        EXPECT_TRUE(fresh || at->second == a->text()) << keys(a).toStdString();
    }
    for (const QAction* a : form->Control<TChart>("Chart1")->actions()) {
        if (a->shortcutContext() == Qt::WidgetShortcut && !a->shortcut().isEmpty()) {
            EXPECT_EQ(meaning.count(keys(a)), 0u) << keys(a).toStdString();
        }
    }
    // The help page lists them as they are.
    bool listed = false;
    for (const auto& [k, name] : form->ShortcutList())
        listed = listed || (k == "Ctrl+S" && name == "Fichier › Enregistrer");
    EXPECT_TRUE(listed);

    // The keyboard alone: Alt+F opens "Fichier", Alt+A "Aide".
    form->activateWindow();
    form->Control<QLineEdit>("TPoids")->setFocus();
    QTest::keyClick(form.get(), Qt::Key_F, Qt::AltModifier);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->objectName(), "MenuFichier");
    // Going down the menu leaves the status line as it was.
    QTest::keyClick(menu, Qt::Key_Down);
    EXPECT_EQ(form->Control<QStatusBar>("StatusBar1")->currentMessage(), kWelcomeText);
    QTest::keyClick(menu, Qt::Key_Escape);
    QTest::keyClick(menu, Qt::Key_Escape);
    for (const auto& [key, name] : {std::pair{Qt::Key_V, "MenuVols"}, std::pair{Qt::Key_M, "MenuMoteurs"},
                                    std::pair{Qt::Key_O, "MenuOutils"}, std::pair{Qt::Key_A, "MenuAide"}}) {
        form->Control<QLineEdit>("TPoids")->setFocus();
        QTest::keyClick(form->Control<QLineEdit>("TPoids"), key, Qt::AltModifier);
        menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr) << name;
        EXPECT_EQ(menu->objectName(), name);
        QTest::keyClick(menu, Qt::Key_Escape);
        QTest::keyClick(menu, Qt::Key_Escape);
    }
    form->AboutAction->trigger();
    auto* about = form->findChild<QMessageBox*>("APropos");
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->text(), AboutText());
    about->close();

    // "Calcul en direct" is one switch in the menu and in the window.
    form->LiveAction->trigger();
    EXPECT_TRUE(form->Control<QCheckBox>("CalculEnDirect")->isChecked());
    form->Control<QCheckBox>("CalculEnDirect")->setChecked(false);
    EXPECT_FALSE(form->LiveAction->isChecked());
    EXPECT_TRUE(AboutText().startsWith(QStringLiteral("Volute 1.")));
}

TEST_F(WindowTest, ChartActionsAreReachedByMenuShortcutsAndAssistiveTechnologies) {
    Open();
    Fire();
    for (TChart* chart : {form->Control<TChart>("Trajectoire"), form->Control<TChart>("Chart1")}) {
        EXPECT_EQ(chart->focusPolicy(), Qt::ClickFocus);
        QStringList names;
        for (QAction* a : chart->actions())
            if (!a->isSeparator()) names << a->text() + u'|' + a->shortcut().toString();
        EXPECT_EQ(
            names,
            (QStringList{"Copier l'image|Ctrl+C", "Enregistrer l'image (PNG ou SVG)…|Ctrl+I",
                         "Exporter les points (CSV)…|Ctrl+E", "Exporter les résultats (texte)…|",
                         "Enregistrer la planche (graphiques et résultats)…|",
                         "Garder ce vol|Ctrl+G", "Effacer les vols gardés|Ctrl+Shift+G"}));
    }
    // The fields keep their own Ctrl+C.
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    form->Control<QLineEdit>("TPoids")->setFocus();
    form->Control<QLineEdit>("TPoids")->selectAll();
    QTest::keyClick(form->Control<QLineEdit>("TPoids"), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), "9,58");
    EXPECT_TRUE(clipboard->image().isNull());

    // A click gives the chart the focus, the menu's hint once, and Ctrl+C
    // copies its picture.
    SendMouse(form->Control<TChart>("Chart1"), QEvent::MouseButtonPress, form->Control<TChart>("Chart1")->PlotRect().center(),
              Qt::LeftButton, Qt::LeftButton);
    SendMouse(form->Control<TChart>("Chart1"), QEvent::MouseButtonRelease, form->Control<TChart>("Chart1")->PlotRect().center(),
              Qt::LeftButton, Qt::NoButton);
    form->Control<TChart>("Chart1")->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(form->Control<QStatusBar>("StatusBar1")->currentMessage(), kChartMenuHintText);
    QTest::keyClick(form->Control<TChart>("Chart1"), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->image().size(), form->Control<TChart>("Chart1")->size());

    // Ctrl+1 from a field reaches the path chart, the menu key opens its menu.
    form->Control<QLineEdit>("TPoids")->setFocus();
    QTest::keyClick(form->Control<QLineEdit>("TPoids"), Qt::Key_1, Qt::ControlModifier);
    EXPECT_TRUE(form->Control<TChart>("Trajectoire")->hasFocus());
    QTest::keyClick(form->Control<TChart>("Trajectoire"), Qt::Key_Menu);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(menu);
    ASSERT_NE(accessible, nullptr);
    QStringList read;
    for (int i = 0; i < accessible->childCount(); ++i)
        read << accessible->child(i)->text(QAccessible::Name);
    EXPECT_TRUE(read.contains("Garder ce vol")) << read.join(" / ").toStdString();
    EXPECT_TRUE(read.contains("Copier l'image"));
    menu->close();
}

}  // namespace

int main(int argc, char** argv) {
    // The tests draw off screen, in a French locale, whatever the shell says.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("LC_ALL", "fr_FR.UTF-8");
    // The user's own motors stay out of the tests.
    QTemporaryDir noMotors;
    qputenv("XDG_DATA_HOME", noMotors.path().toUtf8());
    // Nor do the tests touch the user's settings.
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    TApplication app(argc, argv);
    app.SetErrorBoxPresenter(BoxOutsideATest);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
