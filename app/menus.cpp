// The menu bar: every action of the window, with its shortcut shown, in the
// menus desktop programs have. The charts' menus and the shortcuts stay.

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusTipEvent>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/Unit1.h"
#include "app/application.h"
#include "app/chartactions.h"
#include "app/controlnames.h"
#include "app/exports.h"
#include "app/trackexports.h"
#include "charts/chart.h"
#include "ui_Unit1.h"

namespace {

// An entry named `name` (its text announces it).
QAction* Add(QMenu* menu, const QString& name, const QString& text, const QKeySequence& keys = {}) {
    // The entry's text is shown as given, so an "&" in it marks the Alt letter, and the object
    // name is the separate, stable name the window's controls are looked up by.
    QAction* a = menu->addAction(text);
    a->setObjectName(name);
    a->setShortcut(keys);
    // Shown in the menu, taken wherever the focus is in the window.
    a->setShortcutContext(Qt::WindowShortcut);
    return a;
}

}  // namespace

// Builds the File, Flights, Motors, Tools and Help menus in that order, which is also the order
// ShortcutList walks and lists them in.
void TForm1::SetUpMenuBar() {
    QMenuBar* bar = menuBar();
    NameControl(bar, QStringLiteral("MenuBar"), QStringLiteral("Barre des menus"));

    QMenu* file = bar->addMenu(QStringLiteral("&Fichier"));
    NameMenu(file, QStringLiteral("MenuFichier"));
    // Standard keys such as QKeySequence::New resolve to the platform's own binding, so the menu
    // shows whatever the platform uses.
    NewAction = Add(file, "Nouveau", QStringLiteral("&Nouveau"), QKeySequence::New);
    OpenAction = Add(file, "Ouvrir", QStringLiteral("&Ouvrir…"), QKeySequence::Open);
    RecentMenu = file->addMenu(QStringLiteral("Ouvrir un fichier &récent"));
    NameMenu(RecentMenu, QStringLiteral("MenuRecents"));
    SaveAction = Add(file, "Enregistrer", QStringLiteral("&Enregistrer"), QKeySequence::Save);
    // Spelled out as Ctrl+Shift+S rather than QKeySequence::SaveAs, which has no binding on some
    // platforms.
    SaveAsAction = Add(file, "EnregistrerSous", QStringLiteral("Enregistrer &sous…"),
                       QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    file->addSeparator();
    QMenu* pictures = file->addMenu(QStringLiteral("&Images des graphiques"));
    NameMenu(pictures, QStringLiteral("MenuImages"));
    // One copy entry and one save entry per chart, six in all, each named from its chart's
    // objectName, for example "CopierImage" followed by that name.
    for (const auto& [chart, name] :
         {std::pair{ui.Trajectoire, QStringLiteral("de la trajectoire")},
          std::pair{ui.Chart1, QStringLiteral("de l'altitude")},
          std::pair{ui.VueDessus, QStringLiteral("de la vue de dessus")}}) {
        // Copied into a plain pointer so the lambdas below capture the chart itself, by value.
        TChart* target = chart;
        QAction* copy = Add(pictures, QStringLiteral("CopierImage") + target->objectName(),
                            QStringLiteral("Copier l'image %1").arg(name));
        connect(copy, &QAction::triggered, this, [this, target] { CopyChartImage(target); });
        QAction* save = Add(pictures, QStringLiteral("EnregistrerImage") + target->objectName(),
                            QStringLiteral("Enregistrer l'image %1 (PNG ou SVG)…").arg(name));
        connect(save, &QAction::triggered, this,
                [this, target] { actions_->SaveImageClick(*target); });
    }
    // These actions are added by pointer, so they must already exist when this runs, and their
    // text and keys are whatever they were given.
    file->addAction(ExportPointsAction);
    file->addAction(ExportResultsAction);
    // The flight's track over the ground, and its map files.
    QMenu* maps = file->addMenu(QStringLiteral("&Trace et cartes"));
    NameMenu(maps, QStringLiteral("MenuCartes"));
    for (const auto& [kind, name] :
         {std::pair{tfCsv, "ExporterTraceCsv"}, std::pair{tfKml, "ExporterTraceKml"},
          std::pair{tfGpx, "ExporterTraceGpx"}, std::pair{tfGeoJson, "ExporterTraceGeoJson"}}) {
        // One entry per track format, four in all; the entry's text comes from TrackFileAction.
        connect(Add(maps, name, TrackFileAction(kind)), &QAction::triggered, this, [this, kind] {
            // Without computed results there is no track to write, so the user is told to fire
            // first and no file dialog opens.
            if (!flight_.results) {
                ShowFailureBox(QStringLiteral("Pas encore de vol : appuyez sur « Mise à feu ! »."));
                return;
            }
            // A format-specific objection to the current inputs stops the export before any file
            // is asked for.
            if (const QString problem = TrackFileProblem(flight_.inputs, kind); !problem.isEmpty()) {
                ShowFailureBox(problem);
                return;
            }
            // chopped(1) drops the last character of the entry text, so a text ending in "…" gives
            // the dialog title without it.
            const QString path = AskSavePath(this, TrackFileAction(kind).chopped(1),
                                             TrackFileName(kind), TrackFileFilter(kind));
            // After a dispersion of this flight, its landing zone too.
            const std::optional<TLandingZone> zone = DispersionZone();
            // An empty path means the dialog was cancelled. The landing zone is passed only when
            // there is one, and null otherwise.
            if (!path.isEmpty()) ExportTrack(flight_.inputs, kind, path, zone ? &*zone : nullptr);
        });
    }
    file->addAction(SaveReportAction);
    file->addSeparator();
    OpenMeasuredAction = Add(file, "OuvrirVolMesure", QStringLiteral("Ouvrir un vol &mesuré…"));
    connect(OpenMeasuredAction, &QAction::triggered, this, [this] {
        const QString path = QFileDialog::getOpenFileName(
            this, QStringLiteral("Ouvrir un vol mesuré"), QString(),
            QStringLiteral("Relevés d'altimètre (*.csv *.txt *.tsv);;Tous les fichiers (*)"));
        // A cancelled dialog returns an empty path and nothing is opened.
        if (!path.isEmpty()) OpenMeasuredFlight(path);
    });
    file->addSeparator();
    QuitAction =
        Add(file, "Quitter", QStringLiteral("&Quitter"), QKeySequence(Qt::CTRL | Qt::Key_Q));
    // Goes through close(), so the window's close handling runs as it does for the title bar's
    // button.
    connect(QuitAction, &QAction::triggered, this, &QWidget::close);

    QMenu* flights = bar->addMenu(QStringLiteral("&Vols"));
    NameMenu(flights, QStringLiteral("MenuVols"));
    QAction* fire =
        Add(flights, "MiseAFeu", QStringLiteral("&Mise à feu !"), QKeySequence(Qt::Key_F5));
    // F5 and the menu entry run the same slot as the fire button.
    connect(fire, &QAction::triggered, this, &TForm1::BMiseAFeuClick);
    flights->addSeparator();
    flights->addAction(KeepAction);
    QMenu* remove = flights->addMenu(QStringLiteral("&Retirer un vol gardé"));
    NameMenu(remove, QStringLiteral("MenuRetirer"));
    // Rebuilt each time it opens: one entry a kept flight, by its label.
    connect(remove, &QMenu::aboutToShow, this, [this, remove] {
        // clear() drops the entries built at the previous opening, so indexes never outlive a kept
        // flight that was removed since.
        remove->clear();
        const auto& kept = KeptFlights();
        // Each entry captures its index by value. The object names count from 1, so index 0 is
        // "RetirerVol1".
        for (int i = 0; i < static_cast<int>(kept.size()); ++i) {
            QAction* a = remove->addAction(kept[static_cast<std::size_t>(i)].label);
            a->setObjectName(QStringLiteral("RetirerVol%1").arg(i + 1));
            connect(a, &QAction::triggered, this, [this, i] { RemoveKeptFlight(i); });
        }
        // With nothing kept, a single disabled entry stands in, so the submenu still opens rather
        // than showing empty.
        if (kept.empty()) {
            QAction* none = remove->addAction(QStringLiteral("(aucun vol gardé)"));
            none->setObjectName(QStringLiteral("AucunVolGarde"));
            none->setEnabled(false);
        }
    });
    flights->addAction(ClearKeptAction);
    flights->addSeparator();
    FitCxAction = Add(flights, "AjusterCx", QStringLiteral("&Ajuster Cx"));
    // Starts disabled, so a Cx fit cannot be asked for from the menu until the action is enabled.
    FitCxAction->setEnabled(false);
    connect(FitCxAction, &QAction::triggered, this, &TForm1::FitMeasuredCx);

    QMenu* motors = bar->addMenu(QStringLiteral("&Moteurs"));
    NameMenu(motors, QStringLiteral("MenuMoteurs"));
    ImportMotorAction = Add(motors, "ImporterMoteur", QStringLiteral("&Importer un moteur…"));
    connect(ImportMotorAction, &QAction::triggered, this, &TForm1::ImportMotorClick);
    MotorListAction = Add(motors, "ListeMoteurs", QStringLiteral("&Liste des moteurs…"));
    connect(MotorListAction, &QAction::triggered, this, &TForm1::MotorListClick);

    QMenu* tools = bar->addMenu(QStringLiteral("&Outils"));
    NameMenu(tools, QStringLiteral("MenuOutils"));
    tools->addAction(DispersionAction);
    WindProfileAction = Add(tools, "OuvrirProfilVent", QStringLiteral("&Profil de vent…"));
    connect(WindProfileAction, &QAction::triggered, this, &TForm1::WindProfileClick);
    FieldAction = Add(tools, "OuvrirTerrain", QStringLiteral("&Terrain…"));
    connect(FieldAction, &QAction::triggered, this, &TForm1::FieldClick);
    RulesAction = Add(tools, "OuvrirReglesSecurite", QStringLiteral("&Règles de sécurité…"));
    connect(RulesAction, &QAction::triggered, this, &TForm1::RulesClick);
    QAction* clearBands = Add(tools, "EffacerDispersionGraphiques",
                              QStringLiteral("Effacer la dispersion des graphiques"));
    connect(clearBands, &QAction::triggered, this, &TForm1::ClearDispersionBands);
    LiveAction = Add(tools, "BasculerCalculEnDirect", QStringLiteral("&Calcul en direct"));
    LiveAction->setCheckable(true);
    // The check box and the menu entry are one switch.
    connect(LiveAction, &QAction::toggled, ui.CalculEnDirect, &QCheckBox::setChecked);
    connect(ui.CalculEnDirect, &QCheckBox::toggled, LiveAction, &QAction::setChecked);
    tools->addSeparator();
    // The chart-focus actions go after a separator at the end of Tools.
    for (QAction* a : actions_->focusCharts) tools->addAction(a);

    QMenu* help = bar->addMenu(QStringLiteral("&Aide"));
    NameMenu(help, QStringLiteral("MenuAide"));
    // HelpContents is the platform's help key, which is F1 on most desktops.
    ShortcutsAction = Add(help, "RaccourcisClavier", QStringLiteral("&Raccourcis clavier"),
                          QKeySequence::HelpContents);
    connect(ShortcutsAction, &QAction::triggered, this, &TForm1::ShowShortcuts);
    AboutAction = Add(help, "AProposDeVolute", QStringLiteral("À &propos de Volute"));
    connect(AboutAction, &QAction::triggered, this, &TForm1::ShowAbout);
}

// A menu entry under the mouse shows its status tip on the status line; the
// entries have none, and an empty tip would wipe what the line says (a
// warning of the flight, the welcome).
bool TForm1::event(QEvent* event) {
    // The type test guarantees the event is a QStatusTipEvent. Returning true marks it handled, so
    // QMainWindow never clears the status line.
    if (event->type() == QEvent::StatusTip && static_cast<QStatusTipEvent*>(event)->tip().isEmpty())
        return true;
    return QMainWindow::event(event);
}

// Returns pairs of (keys as shown to the user, where the action lives) in the order the dialog
// lists them.
std::vector<std::pair<QString, QString>> TForm1::ShortcutList() const {
    std::vector<std::pair<QString, QString>> list;
    // Every menu entry with keys, in the menus' order, named by its path.
    const std::function<void(const QMenu*, const QString&)> walk = [&](const QMenu* menu,
                                                                       const QString& path) {
        for (const QAction* a : menu->actions()) {
            // Mnemonic ampersands are stripped, so "&Fichier" and "&Nouveau" give the path
            // "Fichier › Nouveau".
            const QString name = path + QStringLiteral(" › ") + QString(a->text()).remove(u'&');
            // Submenus are entered, and leaf entries without keys are left out, so "Ouvrir un
            // fichier récent" contributes only keyed entries within it.
            if (a->menu())
                walk(a->menu(), name);
            else if (!a->shortcut().isEmpty())
                list.emplace_back(a->shortcut().toString(QKeySequence::NativeText), name);
        }
    };
    // Only top-level entries that own a menu are walked, each starting its own path.
    for (const QAction* a : menuBar()->actions())
        if (a->menu()) walk(a->menu(), QString(a->text()).remove(u'&'));
    // The keys a clicked chart takes, then the menus' own.
    for (const QAction* a : ui.Trajectoire->actions())
        if (!a->shortcut().isEmpty() && a->shortcutContext() == Qt::WidgetShortcut &&
            a->parent() != this)
            list.emplace_back(a->shortcut().toString(QKeySequence::NativeText),
                              QStringLiteral("Graphique cliqué › ") + a->text());
    // Two fixed rows that no action carries, the context-menu key and the Alt mnemonics, always
    // come last.
    list.emplace_back(QStringLiteral("Menu, Maj+F10"),
                      QStringLiteral("Graphique cliqué › son menu"));
    list.emplace_back(QStringLiteral("Alt+lettre soulignée"), QStringLiteral("Ouvrir un menu"));
    return list;
}

void TForm1::ShowShortcuts() {
    // Parented to the window and deleted on close, so each opening builds a fresh table from the
    // current shortcuts.
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("Raccourcis"));
    dialog->setAccessibleDescription(dialog->objectName());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Raccourcis clavier"));
    const auto list = ShortcutList();
    // One row per listed shortcut and two columns, the keys and then the action.
    auto* table = new QTableWidget(static_cast<int>(list.size()), 2, dialog);
    NameControl(table, QStringLiteral("TableRaccourcis"), QStringLiteral("Raccourcis clavier"));
    table->setHorizontalHeaderLabels({QStringLiteral("Touches"), QStringLiteral("Action")});
    table->verticalHeader()->hide();
    // A read-only reference, so cells cannot be edited.
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int row = 0; row < static_cast<int>(list.size()); ++row) {
        table->setItem(row, 0, new QTableWidgetItem(list[static_cast<std::size_t>(row)].first));
        table->setItem(row, 1, new QTableWidgetItem(list[static_cast<std::size_t>(row)].second));
    }
    // The keys column is sized to its text, and the action column takes the remaining width.
    table->resizeColumnsToContents();
    table->horizontalHeader()->setStretchLastSection(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
    buttons->setObjectName(QStringLiteral("Boutons"));
    // French whatever Qt's own language.
    QPushButton* close = buttons->button(QDialogButtonBox::Close);
    close->setText(QStringLiteral("Fermer"));
    NameControl(close, QStringLiteral("Fermer"), close->text());
    // Close emits rejected, and reject() closes the dialog, which then deletes itself.
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(table);
    layout->addWidget(buttons);
    dialog->resize(620, 520);
    // open() shows the dialog window-modal and returns at once, so this method does not wait for
    // it to close.
    dialog->open();
}

// Fills %1 with the build's VOLUTE_VERSION string.
QString AboutText() {
    return QStringLiteral(
               "Volute %1\n\nLe vol d'une petite fusée à moteur à poudre, à un ou deux étages, "
               "calculé et tracé : trajectoire, altitude, où elle retombe et avec quelle "
               "dispersion.\n\nLe calcul en ligne de commande : volute-sim --help.")
        .arg(QStringLiteral(VOLUTE_VERSION));
}

void TForm1::ShowAbout() {
    auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("À propos de Volute"),
                                AboutText(), QMessageBox::Ok, this);
    // The object name doubles as the accessible description, as the shortcuts dialog's does.
    box->setObjectName(QStringLiteral("APropos"));
    box->setAccessibleDescription(box->objectName());
    QAbstractButton* ok = box->button(QMessageBox::Ok);
    NameControl(ok, QStringLiteral("OK"), ok->text());
    // Deleted once closed, so repeated openings leave no boxes behind.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}
