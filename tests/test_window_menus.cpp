// The main window's menu bar: every action with its shortcut, and the charts'
// actions reached from the keyboard and by assistive technologies.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QTest>

#include "tests/window_fixture.h"

namespace {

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
