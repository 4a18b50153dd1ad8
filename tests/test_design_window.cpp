// The rocket as a file in the main window: save and open, the unsaved
// changes question, broken files, carried motors, dropped files.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QDropEvent>
#include <QUrl>
#include <QMimeData>
#include <QMessageBox>
#include <QProcess>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QWindow>
#include <QDialogButtonBox>
#include <QAbstractButton>
#include <algorithm>
#include <QTest>
#include <QTimer>

#include "tests/window_fixture.h"

namespace {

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
    TTempFolder files;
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
    EXPECT_EQ(form->windowTitle(), "Volute Ilvarine[*]");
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

// The application's style with the dialog buttons' order of another
// desktop: GNOME and macOS put Annuler before the button that accepts.
class TDesktopButtonOrder : public QProxyStyle {
  public:
    explicit TDesktopButtonOrder(int layout)
        : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))), layout_(layout) {}
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        if (hint == SH_DialogButtonLayout) return layout_;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }

  private:
    int layout_;
};

// The question's buttons from left to right, their texts, as it is up; then
// `answer` done to it: a click on the button of that text, or a key.
struct TQuestionSeen {
    QStringList texts;
    QString defaultText;
    QList<QMessageBox::ButtonRole> roles;
};
QMessageBox::StandardButton AskAndAnswer(QWidget* parent, QMessageBox::StandardButtons buttons,
                                         const QString& answer, TQuestionSeen& seen) {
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
        for (QAbstractButton* b : shown) {
            seen.texts << b->text();
            seen.roles << box->buttonRole(b);
        }
        if (box->defaultButton()) seen.defaultText = box->defaultButton()->text();
        if (answer == QStringLiteral("Échap"))
            QTest::keyClick(box, Qt::Key_Escape);
        else if (answer == QStringLiteral("Entrée"))
            QTest::keyClick(box, Qt::Key_Return);
        else
            for (QAbstractButton* b : shown)
                if (b->text() == answer) QTest::mouseClick(b, Qt::LeftButton);
    });
    timer.start(10);
    return AskInABox(parent, QStringLiteral("Volute"), QStringLiteral("Enregistrer ?"), buttons);
}

// Whatever order the desktop gives a dialog's buttons, and in a language
// written from right to left, the question reads Enregistrer, Ne pas
// enregistrer, Annuler from left to right, with the roles of Save, Discard
// and Cancel; Enter gives Enregistrer, Escape Annuler, and each button its
// own answer. Oui and Non keep their order too.
TEST_F(DesignWindowTest, TheQuestionsButtonsKeepTheirOrderOnEveryDesktop) {
    const QString style = QApplication::style()->name();
    const struct {
        const char* desktop;
        int layout;
        Qt::LayoutDirection direction;
    } desktops[] = {
        {"Windows", QDialogButtonBox::WinLayout, Qt::LeftToRight},
        {"macOS", QDialogButtonBox::MacLayout, Qt::LeftToRight},
        {"KDE", QDialogButtonBox::KdeLayout, Qt::LeftToRight},
        {"GNOME", QDialogButtonBox::GnomeLayout, Qt::LeftToRight},
        {"Android", QDialogButtonBox::AndroidLayout, Qt::LeftToRight},
        {"GNOME, de droite à gauche", QDialogButtonBox::GnomeLayout, Qt::RightToLeft},
    };
    const QStringList french = {"Enregistrer", "Ne pas enregistrer", "Annuler"};
    const QList<QMessageBox::ButtonRole> roles = {
        QMessageBox::AcceptRole, QMessageBox::DestructiveRole, QMessageBox::RejectRole};
    const std::pair<const char*, QMessageBox::StandardButton> answers[] = {
        {"Enregistrer", QMessageBox::Save},   {"Ne pas enregistrer", QMessageBox::Discard},
        {"Annuler", QMessageBox::Cancel},     {"Échap", QMessageBox::Cancel},
        {"Entrée", QMessageBox::Save},
    };
    const auto saveDiscardCancel = QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel;
    for (const auto& d : desktops) {
        SCOPED_TRACE(d.desktop);
        QApplication::setStyle(new TDesktopButtonOrder(d.layout));
        QGuiApplication::setLayoutDirection(d.direction);
        for (const auto& [answer, standard] : answers) {
            TQuestionSeen seen;
            EXPECT_EQ(AskAndAnswer(form.get(), saveDiscardCancel, QString::fromUtf8(answer), seen),
                      standard)
                << answer;
            EXPECT_EQ(seen.texts, french) << answer;
            EXPECT_EQ(seen.roles, roles);
            EXPECT_EQ(seen.defaultText, "Enregistrer");
        }
        TQuestionSeen yesNo;
        EXPECT_EQ(AskAndAnswer(form.get(), QMessageBox::Yes | QMessageBox::No,
                               QStringLiteral("Échap"), yesNo),
                  QMessageBox::No);
        EXPECT_EQ(yesNo.texts, QStringList({"Oui", "Non"}));
    }
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    QApplication::setStyle(QStyleFactory::create(style));

    // Under GNOME's order, the window's own question: each button keeps
    // its effect.
    QApplication::setStyle(new TDesktopButtonOrder(QDialogButtonBox::GnomeLayout));
    const QString path = files.filePath("gnome.volute");
    ASSERT_TRUE(form->SaveDesignTo(path));
    const struct {
        const char* answer;
        const char* mass;  // typed before the question
        bool goesOn;
        bool saves;
    } cases[] = {{"Annuler", "9", false, false},
                 {"Échap", "9", false, false},
                 {"Enregistrer", "9", true, true},
                 {"Ne pas enregistrer", "8", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        TQuestionSeen seen;
        form->SetQuestion([&](const QString&, QMessageBox::StandardButtons buttons) {
            return AskAndAnswer(form.get(), buttons, QString::fromUtf8(c.answer), seen);
        });
        const std::string before = ReadDesignFile(path.toStdString()).texts.mass;
        form->Control<QLineEdit>("TPoids")->setText(c.mass);
        EXPECT_EQ(form->NewDesign(), c.goesOn);
        EXPECT_EQ(seen.texts, french);
        EXPECT_EQ(form->Control<QLineEdit>("TPoids")->text() == c.mass, !c.goesOn);
        EXPECT_EQ(ReadDesignFile(path.toStdString()).texts.mass, c.saves ? c.mass : before);
        if (c.goesOn) {
            ASSERT_TRUE(form->OpenDesign(path));
        }
    }
    QApplication::setStyle(QStyleFactory::create(style));
}

// The title bears the unsaved mark exactly when closing would ask about
// unsaved changes: in a new window, once a field is typed in, after a save,
// after an edit of the saved rocket, in a rocket just opened, after Nouveau.
TEST_F(DesignWindowTest, TheTitleIsMarkedExactlyWhenClosingWouldAsk) {
    const QString path = files.filePath("titre.volute");
    // The title as the window shows it, and whether closing asks (the
    // question answered Annuler; a window that closes is shown again).
    const auto check = [this](const char* state, bool modified) {
        SCOPED_TRACE(state);
        const QString shown = form->windowHandle()->title();
        questions.clear();
        answer = QMessageBox::Cancel;
        const bool closed = form->close();
        const bool asks = !questions.empty();
        EXPECT_EQ(asks, modified);
        EXPECT_EQ(closed, !asks);
        EXPECT_EQ(shown.contains(u'*'), asks) << shown.toStdString();
        if (closed) {
            form->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        }
        return shown;
    };
    EXPECT_EQ(check("nouvelle fenêtre", false), "Volute Ilvarine");
    QLineEdit* mass = form->Control<QLineEdit>("TPoids");
    mass->setFocus();
    mass->selectAll();
    QTest::keyClicks(mass, "9");
    EXPECT_EQ(check("champ modifié, sans nom", true), "Volute Ilvarine*");
    ASSERT_TRUE(form->SaveDesignTo(path));
    EXPECT_EQ(check("enregistrée", false), "titre.volute — Volute Ilvarine");
    QTest::keyClicks(mass, "1");
    EXPECT_EQ(check("modifiée après l'enregistrement", true), "titre.volute* — Volute Ilvarine");
    answer = QMessageBox::Discard;
    ASSERT_TRUE(form->NewDesign());
    check("nouvelle fusée", false);
    QTest::keyClicks(mass, "2");
    check("nouvelle fusée modifiée", true);
    answer = QMessageBox::Discard;
    ASSERT_TRUE(form->OpenDesign(path));
    EXPECT_EQ(check("ouverte", false), "titre.volute — Volute Ilvarine");
    Tick(form->Control<QCheckBox>("Ortho"));
    check("case cochée dans la fusée ouverte", true);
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
         "champ.volute' : \"mass\" : '9,x' n'est pas une valeur en virgule flottante correcte"},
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
         "'Z\\u202e\\u001b[2J9' n'est pas un moteur connu"},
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

// A motor as a user imports it: comments, "0.210", no point at time 0.
constexpr char kIsardEng[] =
    "; Isard, club batch 3\n"
    "Isard 54 400 P 0.210 0.650 Club ; our maker\n"
    "0.05 900\n"
    "0.2 1100.0\n"
    "; the plateau\n"
    "1 1000\n"
    "1.8 800\n"
    "2.2 0\n";

// An imported motor is saved as its file, byte for byte, and the design
// flies the same bits where the folder lacks it; saved again, and imported
// from the design, it is still that file.
TEST_F(DesignWindowTest, AnImportedMotorIsSavedAsItsFile) {
    const QString eng = files.filePath("isard.eng");
    WriteFile(eng, kIsardEng);
    ASSERT_TRUE(form->ImportMotorFile(eng));
    form->Control<QComboBox>("Moteur1")->setEditText("Isard");
    Fire();
    const std::vector<double> bits = FlightBits(form->CurrentFlight());
    const QString path = files.filePath("isard.volute");
    ASSERT_TRUE(form->SaveDesignTo(path));
    const TDesign saved = ReadDesignFile(path.toStdString());
    ASSERT_EQ(saved.motors.size(), 1u);
    EXPECT_EQ(CarriedEngText(saved.motors[0]), kIsardEng);

    // Another machine: an empty motor folder.
    form.reset();
    QDir(data.path()).removeRecursively();
    Open();
    form->SetQuestion([](const QString&, QMessageBox::StandardButtons) { return QMessageBox::Yes; });
    ASSERT_TRUE(form->OpenDesign(path));
    EXPECT_EQ(FlightBits(form->CurrentFlight()), bits);
    EXPECT_EQ(Slurp(MotorFile("isard.eng")), QByteArray(kIsardEng));
    const QString again = files.filePath("encore.volute");
    ASSERT_TRUE(form->SaveDesignTo(again));
    EXPECT_EQ(Slurp(again), Slurp(path));
    EXPECT_TRUE(boxes.empty()) << boxes.front().text.toStdString();
}

// A design that cannot fly is refused in the box with the very text
// volute-sim --design gives: its path, then what was wrong; for a motor,
// every motor the flight could take (the catalogue's, the folder's, the
// design's).
TEST_F(DesignWindowTest, ARefusedDesignIsToldAsVoluteSimTellsIt) {
    const QString club = files.filePath("club.eng");
    WriteFile(club, kClubFile);
    ASSERT_TRUE(form->ImportMotorFile(club));
    ASSERT_TRUE(form->SaveDesignTo(files.filePath("bonne.volute")));
    const std::string separator = form->CurrentDesign().decimalSeparator;
    auto base = nlohmann::ordered_json::parse(Slurp(files.filePath("bonne.volute")).toStdString());
    base["motors"] = nlohmann::ordered_json::array(
        {{{"name", "Isard"}, {"file", "isard.eng"}, {"eng", kIsardEng}}});
    const std::string known =
        "choisissez Chamois, Koudou, Wapiti, Chamois (club.eng), Flat ou Isard.";
    const struct {
        const char* name;
        std::vector<std::pair<std::string, nlohmann::ordered_json>> changes;
        std::string says;
    } cases[] = {
        {"champ", {{"mass", "9x"}},
         "\"mass\" : '9x' n'est pas une valeur en virgule flottante correcte (séparateur "
         "décimal : « " + separator + " »)."},
        {"negatif", {{"parachute1", "-1"}},
         "\"parachute1\" : '-1' : la valeur de « Parachute Cx.S » ne peut pas être négative."},
        {"moteur", {{"motor1", "Zebulon"}},
         "'Zebulon' n'est pas un moteur connu (Moteur 1) : " + known},
        {"moteur2", {{"motor2", "Zebulon"}, {"two-stage", true}},
         "'Zebulon' n'est pas un moteur connu (Moteur 2) : " + known},
        {"cle", {{"mass", true}}, "\"mass\" attend un texte."},
        {"future", {{"version", 2}}, "version 2 : ce fichier vient d'une version plus récente de Volute."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto json = base;
        for (const auto& [key, value] : c.changes) json[key] = value;
        const QString path = files.filePath(QString(c.name) + ".volute");
        WriteFile(path, QByteArray::fromStdString(json.dump(2)));
        // Put together piece by piece: "'" + a temporary draws a false
        // -Wrestrict from g++ 12.
        std::string expected = "'";
        expected += path.toStdString();
        expected += "' : ";
        expected += c.says;

        boxes.clear();
        EXPECT_FALSE(form->OpenDesign(path));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text.toStdString(), "Impossible d'ouvrir la fusée : " + expected);

        QProcess sim;
        sim.start(QStringLiteral(VOLUTE_SIM),
                  {"--design", path, "--decimal-separator", QString::fromStdString(separator)});
        ASSERT_TRUE(sim.waitForFinished(60000));
        EXPECT_EQ(sim.exitCode(), 1);
        EXPECT_EQ(sim.readAllStandardError().toStdString(), expected + "\n");
    }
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

}  // namespace
