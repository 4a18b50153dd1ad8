// The Contrôles panel: the rules every flight is checked by, written after
// each run and in live mode; Outils › Règles de sécurité… chooses them and
// the design keeps them; a rule file that no longer reads is said in the
// panel without stopping a flight.

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QTimer>

#include "app/rulesdialog.h"
#include "tests/temp_folder.h"
#include "tests/window_fixture.h"

namespace {

using TLine = std::array<QString, 4>;

QAction* ToolsAction(TForm1& form, const QString& text) {
    for (QAction* a : form.menuBar()->findChild<QMenu*>("MenuOutils")->actions())
        if (a->text() == text) return a;
    return nullptr;
}

void Type(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

}  // namespace

TEST_F(WindowTest, EveryFlightIsCheckedByTheGeneralRules) {
    Open();
    EXPECT_EQ(form->CheckRulesName(), "Règles générales");
    // Before the first flight the rules are listed without verdicts.
    ASSERT_EQ(form->CheckLines().size(), 5u);
    EXPECT_EQ(form->CheckLines()[0], (TLine{"Vitesse en sortie de rampe", "", "", ""}));

    Fire();
    const std::vector<TLine> passed = {
        {"Vitesse en sortie de rampe", "28,28 m/s", "≥ 15 m/s", "OK"},
        {"Poussée / poids au décollage", "7,989", "≥ 5", "OK"},
        {"Angle de la rampe", "85°", "≥ 60°", "OK"},
        {"Vent", "0 m/s", "≤ 9 m/s", "OK"},
        {"Vitesse à l'impact sous parachute", "—", "≤ 15 m/s", "sans objet"},
    };
    EXPECT_EQ(form->CheckLines(), passed);

    // A rail exactly at 60° passes; below it fails, as the checklist of
    // volute-sim says for the same flight.
    Type(form->Control<QLineEdit>("TAngleTir"), "60");
    Fire();
    EXPECT_EQ(form->CheckLines()[2], (TLine{"Angle de la rampe", "60°", "≥ 60°", "OK"}));
    Type(form->Control<QLineEdit>("TAngleTir"), "55");
    Fire();
    EXPECT_EQ(form->CheckLines()[2], (TLine{"Angle de la rampe", "55°", "≥ 60°", "ÉCHEC"}));
    EXPECT_TRUE(boxes.empty());

    // Live mode checks every flight it flies.
    Tick(form->Control<QCheckBox>("CalculEnDirect"));
    Type(form->Control<QLineEdit>("TVent"), "10");
    QCoreApplication::processEvents();
    EXPECT_EQ(form->CheckLines()[3], (TLine{"Vent", "10 m/s", "≤ 9 m/s", "ÉCHEC"}));
    Type(form->Control<QLineEdit>("TVent"), "9");
    QCoreApplication::processEvents();
    EXPECT_EQ(form->CheckLines()[3], (TLine{"Vent", "9 m/s", "≤ 9 m/s", "OK"}));
}

TEST_F(WindowTest, TheRulesAreChosenInOutilsAndKeptInTheDesign) {
    TTempFolder dir;
    const QString club = dir.filePath("club.json");
    WriteFile(club, R"({"format": "volute-rules", "version": 1, "name": "Règles du club",
        "rules": [{"value": "rail-exit-speed", "compare": ">=", "threshold": 110,
                   "unit": "km/h", "label": "Sortie de rampe", "source": "règlement"}]})");
    const QString broken = dir.filePath("faux.json");
    WriteFile(broken, R"({"format": "volute-rules", "version": 1, "name": "x",
        "rules": [{"value": "wind", "compare": "<=", "threshold": 9, "unit": "kg", "label": "Vent"}]})");
    Open();
    form->SetQuestion([](const QString&, QMessageBox::StandardButtons) { return QMessageBox::Discard; });
    Fire();
    QAction* action = ToolsAction(*form, "&Règles de sécurité…");
    ASSERT_NE(action, nullptr);

    // A file that does not read is refused at OK, naming it; nothing changes.
    QString listed;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TRulesDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->SetFileChooser([&](QWidget*) { return broken; });
        dialog->ChooseFile();
        listed = dialog->ListedRules().join(u'\n');
        dialog->accept();
        dialog->reject();
    });
    action->trigger();
    EXPECT_TRUE(listed.contains("faux.json")) << listed.toStdString();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.contains("faux.json")) << boxes[0].text.toStdString();
    EXPECT_TRUE(boxes[0].text.contains("« unit »")) << boxes[0].text.toStdString();
    EXPECT_EQ(form->SafetyRules(), TRulesChoice{});
    EXPECT_FALSE(form->DesignModified());
    boxes.clear();

    // The club's rules and a ceiling for the day: the panel checks the
    // flight by them at once.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TRulesDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->SetFileChooser([&](QWidget*) { return club; });
        dialog->ChooseFile();
        dialog->findChild<QLineEdit*>("Plafond")->setText("1000");
        dialog->accept();
    });
    action->trigger();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(form->SafetyRules(), (TRulesChoice{club.toStdString(), "1000"}));
    EXPECT_TRUE(form->DesignModified());
    EXPECT_EQ(form->CheckRulesName(), "Règles du club");
    const std::vector<TLine> club1 = {
        {"Sortie de rampe", "101,8 km/h", "≥ 110 km/h", "ÉCHEC"},
        {"Altitude maximale (plafond)", "1061 m", "≤ 1000 m", "ÉCHEC"},
    };
    EXPECT_EQ(form->CheckLines(), club1);

    // Saved with the design beside the rules, opened again with them.
    const QString design = dir.filePath("fusee.volute");
    ASSERT_TRUE(form->SaveDesignTo(design));
    ASSERT_TRUE(form->NewDesign());
    EXPECT_EQ(form->CheckRulesName(), "Règles générales");
    ASSERT_TRUE(form->OpenDesign(design));
    EXPECT_EQ(form->CheckLines(), club1);

    // A rule file gone since is said in the panel; the design still flies.
    QFile::remove(club);
    ASSERT_TRUE(form->NewDesign());
    ASSERT_TRUE(form->OpenDesign(design));
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(form->CheckRulesName().contains("club.json")) << form->CheckRulesName().toStdString();
    EXPECT_TRUE(form->CheckLines().empty());
    EXPECT_EQ(Results(), kDefaultResults);
}

TEST_F(WindowTest, AFieldAddsItsRuleToThePanel) {
    Open();
    form->SetLandingField({"300", "", {}});
    Fire();
    ASSERT_EQ(form->CheckLines().size(), 6u);
    // The default flight lands 308,3 m from the pad.
    EXPECT_EQ(form->CheckLines()[5], (TLine{"Chute dans le terrain", "hors du terrain", "", "ÉCHEC"}));
    form->SetLandingField({"308,5", "", {}});
    Fire();
    EXPECT_EQ(form->CheckLines()[5], (TLine{"Chute dans le terrain", "dans le terrain", "", "OK"}));
    form->SetLandingField({});
    EXPECT_EQ(form->CheckLines().size(), 5u);
}
