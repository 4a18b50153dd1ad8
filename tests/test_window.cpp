// The main window driven as a user drives it: clicks and keys through the
// application object, boxes recorded instead of shown. Here the fields, a
// run and its results, the errors that stop one and live mode; the other
// test_window_*.cpp, test_dispersion_window.cpp and test_design_window.cpp
// hold the rest, built into the same program (window_fixture.h).

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QWheelEvent>

#include "app/motorbrowser.h"
#include "app/quitwhenshown.h"
#include "tests/window_fixture.h"

namespace {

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

// Volute --quit-when-shown, as scripts/startup-loop.sh launches it: the
// window closes itself once painted; with --motor-list, after the motor list
// has been opened, painted and closed.
TEST_F(WindowTest, QuitWhenShownClosesTheWindowOncePainted) {
    for (const bool motorList : {false, true}) {
        SCOPED_TRACE(motorList ? "--motor-list" : "");
        form = std::make_unique<TForm1>();
        new TQuitWhenShown(*form, motorList);
        form->show();
        EXPECT_TRUE(QTest::qWaitFor([this] { return !form->isVisible(); }, 20000));
        auto* browser = form->findChild<TMotorBrowser*>();
        EXPECT_EQ(browser != nullptr, motorList);
        if (browser) {
            EXPECT_FALSE(browser->isVisible());
        }
        EXPECT_TRUE(boxes.empty());
    }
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
// results table that has a row, stage 2's in the same text, the text right
// of its caption. A flight with every kind of result shows them all.
TEST_F(WindowTest, ThePanelHasARowForEachResultOfTheTable) {
    Open();
    Tick(form->Control<QCheckBox>("Bietage"));
    form->Control<QLineEdit>("TParachute1")->setText("1,5");
    form->Control<QLineEdit>("TParachute2")->setText("0,5");
    form->Control<QLineEdit>("TVentLateral")->setText("2");
    form->Control<QLineEdit>("TLatitude")->setText("45");
    form->Control<QLineEdit>("TLongitude")->setText("2");
    Fire();
    ASSERT_TRUE(form->CurrentFlight().results.has_value());
    const TFlightResults& r = *form->CurrentFlight().results;
    ASSERT_TRUE(r.twoStage && r.ballistic);
    const TResultTexts texts = ResultTexts(r, ",");
    for (const TResultRow& row : kResults) {
        if (row.stage != 1 || !row.panel) continue;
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

}  // namespace
