// The main window in its locale and on its screen: the decimal separator,
// the layout, the tab order, what assistive technologies read, the boxes,
// Qt's own texts and messages, the program's title.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QToolButton>
#include <functional>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include "tests/window_fixture.h"

namespace {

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
    // The specified controls in their order, then the recovery fields, then
    // the wind across the plane, the azimuth and the pad's place.
    EXPECT_EQ(walk(), QStringList({"TLongRampe", "TAngleTir", "TPoids", "TCx", "BMiseAFeu", "TPas",
                                   "TS", "Ortho", "Bietage", "Moteur1", "Moteur2", "TParachute1",
                                   "TOuverture1", "TVent", "TVentLateral", "TAzimut", "TLatitude",
                                   "TLongitude", "TAltitudePas", "CalculEnDirect"}));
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

// Every control a user acts on, in the main window, its menus, the motor
// list, the keys page and À propos, is found by its name: an object name,
// which describes it to assistive technologies, and a name or a text it is
// announced by. Each action too, by its object name and its text.
TEST_F(WindowTest, EveryControlAndActionOfTheWindowAndItsPagesHasItsNames) {
    Open();
    form->MotorListClick();
    form->ShowShortcuts();
    form->ShowAbout();
    // The menus made as they open, with and without entries.
    for (QMenu* menu : form->menuBar()->findChildren<QMenu*>()) emit menu->aboutToShow();
    Fire();
    form->KeepFlight();
    for (QMenu* menu : form->menuBar()->findChildren<QMenu*>()) emit menu->aboutToShow();
    QCoreApplication::processEvents();

    const auto text = [](QObject* o, QAccessible::Text t) {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(o);
        return iface ? iface->text(t) : QString("<no interface>");
    };
    // A control's own parts (a table's headers and scroll bars, a combo
    // box's field) are Qt's, named by the control.
    const auto isControl = [](QWidget* w) {
        return qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
               qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
               qobject_cast<QAbstractItemView*>(w) || qobject_cast<TChart*>(w);
    };
    // Qt's own controls (the menu bar's » button for the menus that do not
    // fit, and its menu) are named by Qt.
    QSet<QObject*> qtsOwn;
    for (QToolButton* button : form->findChildren<QToolButton*>())
        if (button->objectName().startsWith(QStringLiteral("qt_"))) {
            qtsOwn << button;
            if (button->menu()) qtsOwn << button->menu() << button->menu()->menuAction();
        }
    QStringList seen;
    const std::function<void(QWidget*)> walk = [&](QWidget* parent) {
        for (QWidget* w : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (qtsOwn.contains(w)) continue;
            const bool menu = qobject_cast<QMenu*>(w) || qobject_cast<QMenuBar*>(w);
            if (isControl(w) || menu) {
                const std::string kind = w->metaObject()->className();
                const QString name = text(w, QAccessible::Name);
                EXPECT_FALSE(w->objectName().isEmpty()) << kind << " « " << name.toStdString() << " »";
                EXPECT_FALSE(name.isEmpty()) << kind << ' ' << w->objectName().toStdString();
                EXPECT_EQ(text(w, QAccessible::Description), w->objectName()) << kind;
                seen << w->objectName();
            }
            if (!isControl(w)) walk(w);
        }
    };
    walk(form.get());
    for (const char* name :
         {"MenuBar", "MenuFichier", "MenuRecents", "MenuImages", "MenuCartes", "MenuVols",
          "MenuRetirer", "MenuMoteurs", "MenuOutils", "MenuAide", "Trajectoire", "Chart1",
          "VueDessus", "BMiseAFeu", "MotorTable", "ThrustChart", "BMoteur1", "BMoteur2",
          "BImporter", "BFermer", "TableRaccourcis", "Fermer", "OK"})
        EXPECT_TRUE(seen.contains(QString::fromLatin1(name))) << name;

    QStringList actions;
    for (QAction* a : form->findChildren<QAction*>()) {
        if (a->isSeparator() || qtsOwn.contains(a)) continue;
        EXPECT_FALSE(a->objectName().isEmpty()) << a->text().toStdString();
        EXPECT_FALSE(a->text().isEmpty()) << a->objectName().toStdString();
        actions << a->objectName();
    }
    for (const char* name :
         {"Nouveau", "Ouvrir", "Enregistrer", "EnregistrerSous",
          "CopierImageChart1", "ExporterPoints", "ExporterTraceGeoJson", "Quitter", "MiseAFeu",
          "GarderVol", "RetirerVol1", "ImporterMoteur", "ListeMoteurs", "OuvrirDispersion",
          "BasculerCalculEnDirect", "AllerGraphique3", "CopierGraphique2", "RaccourcisClavier",
          "AProposDeVolute"})
        EXPECT_TRUE(actions.contains(QString::fromLatin1(name))) << name;
    // The menus and the charts are announced in French.
    EXPECT_EQ(text(form->findChild<QMenu*>("MenuFichier"), QAccessible::Name), "Fichier");
    EXPECT_EQ(text(form->Control<TChart>("VueDessus"), QAccessible::Name), "Vue de dessus");
    EXPECT_EQ(text(form->findChild<QWidget*>("ThrustChart"), QAccessible::Name),
              "Courbe de poussée");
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
    TTempFolder empty;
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

// Qt's own messages reach standard error only when asked for; critical ones
// always do.
TEST(QtMessages, AreQuietUnlessAskedFor) {
    TTempFolder dir;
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

}  // namespace
