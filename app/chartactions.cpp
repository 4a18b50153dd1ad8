/*
 * Builds the window's flight and export actions and, for each of the three charts, its own copy,
 * save-image and focus actions, then gathers them into every chart's context menu. The constructor
 * makes the shared actions first, because AddChartActions puts keep, clearKept and the three
 * exports into each chart's menu and needs them to exist. Each export asks for a file through
 * AskSavePath and then calls a TForm1 save member with it; an empty answer saves nothing. The hint
 * about the chart menu is shown on the status bar once for this object, on the first FocusTaken
 * from any chart, tracked by menuHinted_.
 */
#include "app/chartactions.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QKeySequence>
#include <QSpinBox>
#include <QStatusBar>

#include "app/Unit1.h"
#include "app/exports.h"
#include "charts/chart.h"

namespace {

// An action named `name` (its text announces it).
QAction* MakeAction(QObject* parent, const QString& name, const QString& text,
                    const QKeySequence& keys, Qt::ShortcutContext context) {
    // The action is owned by `parent` and deleted with it; callers only keep the pointer.
    auto* a = new QAction(text, parent);
    a->setObjectName(name);
    a->setShortcut(keys);
    // WindowShortcut fires anywhere in the window holding the action. WidgetShortcut fires only
    // while the widget holding it has the focus, which lets each chart give Ctrl+C its own
    // meaning.
    a->setShortcutContext(context);
    a->setToolTip(text);
    return a;
}

}  // namespace

// The object is parented to the form, so it lives as long as the window. The shared actions are
// owned by the form, and the per-chart ones by this object.
TChartActions::TChartActions(TForm1& form, TChart& path, TChart& altitude, TChart& top,
                             QStatusBar& status)
    : QObject(&form), form_(form), status_(status) {
    // Keeping and clearing work wherever the focus is: no field uses these keys.
    keep = MakeAction(&form, QStringLiteral("GarderVol"), QStringLiteral("Garder ce vol"),
                      QKeySequence(Qt::CTRL | Qt::Key_G), Qt::WindowShortcut);
    // It starts disabled, so Ctrl+G and the menu entry do nothing until something enables it.
    keep->setEnabled(false);
    clearKept = MakeAction(&form, QStringLiteral("EffacerVolsGardes"),
                           QStringLiteral("Effacer les vols gardés"),
                           QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G), Qt::WindowShortcut);
    clearKept->setEnabled(false);
    // Ctrl+E works wherever the focus is: no field uses it.
    exportPoints = MakeAction(&form, QStringLiteral("ExporterPoints"),
                              QStringLiteral("Exporter les points (CSV)…"),
                              QKeySequence(Qt::CTRL | Qt::Key_E), Qt::WindowShortcut);
    // With no key and a widget context, this action is reached only from the charts' menus, where
    // AddChartActions adds it.
    exportResults = MakeAction(&form, QStringLiteral("ExporterResultats"),
                               QStringLiteral("Exporter les résultats (texte)…"), QKeySequence(),
                               Qt::WidgetShortcut);
    saveReport = MakeAction(&form, QStringLiteral("EnregistrerPlanche"),
                            QStringLiteral("Enregistrer la planche (graphiques et résultats)…"),
                            QKeySequence(), Qt::WidgetShortcut);
    // Only these three are added to the form itself, so only their keys work window-wide.
    // exportResults and saveReport live in the chart menus alone.
    form.addAction(keep);
    form.addAction(clearKept);
    form.addAction(exportPoints);
    connect(keep, &QAction::triggered, &form, &TForm1::KeepFlight);
    connect(clearKept, &QAction::triggered, &form, &TForm1::ClearKeptFlights);
    // Each export asks where to save, then saves there unless the user gives up.
    const auto askThenSave = [this](QAction* a, const QString& caption, const QString& name,
                                    const QString& filter, bool (TForm1::*save)(const QString&)) {
        // The lambda keeps caption, name, filter and save by value because it runs long after the
        // constructor returns. Using `this` as the context ends the connection when this object is
        // destroyed.
        connect(a, &QAction::triggered, this, [this, caption, name, filter, save] {
            const QString file = AskSavePath(&form_, caption, name, filter);
            // The pointer-to-member call runs the chosen TForm1 member, for example ExportPoints
            // with the path. A cancelled dialog gives an empty path and nothing runs.
            if (!file.isEmpty()) (form_.*save)(file);
        });
    };
    askThenSave(exportPoints, QStringLiteral("Exporter les points"), QStringLiteral("points.csv"),
                QStringLiteral("Fichiers CSV (*.csv)"), &TForm1::ExportPoints);
    askThenSave(exportResults, QStringLiteral("Exporter les résultats"),
                QStringLiteral("resultats.txt"), QStringLiteral("Fichiers texte (*.txt)"),
                &TForm1::ExportResults);
    askThenSave(saveReport, QStringLiteral("Enregistrer la planche"), QStringLiteral("volute.png"),
                QStringLiteral("Images PNG (*.png)"), &TForm1::SaveReport);

    // The numbers 1, 2 and 3 become the object-name suffixes and the Ctrl+digit keys. They must
    // stay distinct, or two focus actions would share one key.
    AddChartActions(path, 1);
    AddChartActions(altitude, 2);
    AddChartActions(top, 3);
}

void TChartActions::AddChartActions(TChart& chart, int number) {
    // This action is added to the chart only, with WidgetShortcut, so Ctrl+C copies just the chart
    // that has the focus.
    QAction* copy = MakeAction(this, QStringLiteral("CopierGraphique%1").arg(number),
                               QStringLiteral("Copier l'image"), QKeySequence(Qt::CTRL | Qt::Key_C),
                               Qt::WidgetShortcut);
    // Ctrl+S saves the design everywhere; the picture is Ctrl+I.
    QAction* save = MakeAction(this, QStringLiteral("EnregistrerGraphique%1").arg(number),
                               QStringLiteral("Enregistrer l'image (PNG ou SVG)…"),
                               QKeySequence(Qt::CTRL | Qt::Key_I), Qt::WidgetShortcut);
    TChart* target = &chart;
    connect(copy, &QAction::triggered, this, [this, target] { form_.CopyChartImage(target); });
    connect(save, &QAction::triggered, this, [this, target] { SaveImageClick(*target); });
    // The keyboard's way to a chart: Ctrl+1, Ctrl+2 and Ctrl+3 give it the
    // focus; the menu key or Shift+F10 then opens its menu.
    QAction* focus =
        MakeAction(this, QStringLiteral("AllerGraphique%1").arg(number),
                   QStringLiteral("Aller au graphique %1").arg(number),
                   QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + number)), Qt::WindowShortcut);
    // The chart is the connection's context, so the connection ends when the chart is destroyed.
    connect(focus, &QAction::triggered, target,
            [target] { target->setFocus(Qt::ShortcutFocusReason); });
    // The action goes on the form, not the chart, so the shortcut works before the chart has the
    // focus.
    form_.addAction(focus);
    focusCharts.push_back(focus);

    chart.addAction(copy);
    chart.addAction(save);
    // All three menus share the same action objects, so disabling keep once greys it in every
    // menu.
    for (QAction* a : {exportPoints, exportResults, saveReport}) chart.addAction(a);
    // Each chart gets its own separator, owned by this object, between the exports and the flight
    // actions.
    auto* separator = new QAction(this);
    separator->setSeparator(true);
    chart.addAction(separator);
    chart.addAction(keep);
    chart.addAction(clearKept);
    connect(&chart, &TChart::RemoveKeptRequested, &form_, &TForm1::RemoveKeptFlight);
    connect(&chart, &TChart::FocusTaken, this, [this] {
        // The hint is shown at most once, whichever chart takes the focus first.
        if (menuHinted_) return;
        menuHinted_ = true;
        status_.showMessage(kChartMenuHintText);
    });
}

void TChartActions::SaveImageClick(TChart& chart) {
    // The suggested file name comes from the chart's title. Any title other than the two matched
    // falls back to "altitude".
    const QString fileName = chart.Title() == QStringLiteral("Trajectoire")
                                 ? QStringLiteral("trajectoire")
                             : chart.Title() == QStringLiteral("Vue de dessus")
                                 ? QStringLiteral("vue-de-dessus")
                                 : QStringLiteral("altitude");
    const QString path =
        AskSavePath(&form_, QStringLiteral("Enregistrer l'image"), fileName + QStringLiteral(".png"),
                    QStringLiteral("Images PNG (*.png);;Images SVG (*.svg)"));
    // Cancelling the file question ends here, before the size dialog opens.
    if (path.isEmpty()) return;
    // The size of the picture, the chart's own at first.
    QDialog dialog(&form_);
    dialog.setWindowTitle(QStringLiteral("Taille de l'image"));
    auto* layout = new QFormLayout(&dialog);
    auto* width = new QSpinBox(&dialog);
    auto* height = new QSpinBox(&dialog);
    for (QSpinBox* box : {width, height}) {
        // The spin boxes clamp their values, so a chart 9000 px wide starts at 8192 and one 40 px
        // high starts at 64.
        box->setRange(64, 8192);
        box->setSuffix(QStringLiteral(" px"));
    }
    width->setValue(chart.width());
    height->setValue(chart.height());
    width->setAccessibleName(QStringLiteral("Largeur de l'image"));
    height->setAccessibleName(QStringLiteral("Hauteur de l'image"));
    layout->addRow(QStringLiteral("&Largeur :"), width);
    layout->addRow(QStringLiteral("&Hauteur :"), height);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Cancel or closing the dialog saves nothing, even though a path was already chosen.
    if (dialog.exec() != QDialog::Accepted) return;
    // The sizes are read after exec returns, while the dialog and its spin boxes still exist.
    form_.SaveChartImage(&chart, path, QSize(width->value(), height->value()));
}
