// The main window's motors read from files: the motor folder at start-up
// and a .eng file imported from the motor boxes.

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include "tests/window_fixture.h"

namespace {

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
    TTempFolder elsewhere;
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

}  // namespace
