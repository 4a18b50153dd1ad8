/*
 * Fills the motor list dialog from the window's motor set and its skipped files, shows the rows
 * through a sorting proxy, and draws the selected motor's thrust curve. Refresh rebuilds the
 * source model and keeps the selection by listed name, which each name cell holds under kNameRole.
 * Skipped rows lack that role, and that is how the sort, the spans and the selection tell them
 * apart. Every re-sort changes the proxy's layout, after which SpanReasons spans the skipped rows
 * again. Every selection change redraws the curve and enables or disables the two use buttons.
 */
#include "app/motorbrowser.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/Unit1.h"
#include "app/controlnames.h"
#include "charts/chart.h"
#include "motors/motorset.h"
#include "results/readout.h"

namespace {

// The columns, headed as volute-sim --list-motors heads them (the unit on a
// line of its own). A skipped motor's row holds its file's name, then the
// reason across the other columns.
enum TColumn { coName, coBurnTime, coImpulse, coAverage, coPeak, coPropellant, coSource };
// The header count, std::size(kHeadings), also sets the model's column count and the loop over a
// skipped row's cells.
const auto& kHeadings = kMotorListHeadings;

// On every cell: the value it sorts by (a number for the figures, none for a
// missing one). On the name's cell: the listed name, none on a skipped row.
constexpr int kSortRole = Qt::UserRole;
constexpr int kNameRole = Qt::UserRole + 1;

// The sort value is the text itself, so text columns sort by name with case ignored.
QStandardItem* TextItem(const QString& text) {
    auto* item = new QStandardItem(text);
    item->setData(text, kSortRole);
    item->setEditable(false);
    return item;
}

// The cell shows the figure formatted with the window's separator but sorts on the raw double, so
// "10,5" sorts after "9,8".
QStandardItem* NumberItem(double value, int decimals, const std::string& separator) {
    auto* item = new QStandardItem(QString::fromStdString(MotorFigureText(value, decimals, separator)));
    item->setData(value, kSortRole);
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    item->setEditable(false);
    return item;
}

// Sets no sort value, so the sort treats the cell as a missing figure and places it after every
// known one.
QStandardItem* NoNumberItem(const QString& text) {
    auto* item = new QStandardItem(text);
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    item->setEditable(false);
    return item;
}

// Sorts the figures by value and the texts without regard to case; the
// motors come before the skipped files, and a known figure before a missing
// one, in either order.
class TMotorSort : public QSortFilterProxyModel {
  public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

  protected:
    // The rules run in order: skipped against listed row, then missing against known value, then
    // number or text comparison.
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override {
        // A "less" that stays first when the order is descending: the sort
        // then asks lessThan(right, left).
        const bool descending = sortOrder() == Qt::DescendingOrder;
        const bool leftSkipped = !left.siblingAtColumn(coName).data(kNameRole).isValid();
        const bool rightSkipped = !right.siblingAtColumn(coName).data(kNameRole).isValid();
        // For example, ascending with a skipped left row and a listed right row returns false,
        // while the swapped call returns true, so the listed motor stays first. When descending,
        // the skipped row is "less" and so ends up last.
        if (leftSkipped != rightSkipped) return descending ? leftSkipped : rightSkipped;
        const QVariant l = left.data(kSortRole);
        const QVariant r = right.data(kSortRole);
        // The same trick for a missing sort value, such as a "—" propellant mass: it stays below
        // every known figure in both orders.
        if (l.isValid() != r.isValid()) return descending ? !l.isValid() : !r.isValid();
        // Two missing values compare equal, so their relative order is left to the sort.
        if (!l.isValid()) return false;
        // Doubles are compared numerically. Any other pairing, such as names or sources, falls
        // back to case-insensitive text.
        if (l.typeId() == QMetaType::Double && r.typeId() == QMetaType::Double)
            return l.toDouble() < r.toDouble();
        return QString::compare(l.toString(), r.toString(), Qt::CaseInsensitive) < 0;
    }
};

}  // namespace

TMotorBrowser::TMotorBrowser(TForm1& form) : QDialog(&form), form_(form) {
    setObjectName(QStringLiteral("MotorBrowser"));
    setAccessibleDescription(objectName());
    setWindowTitle(QStringLiteral("Liste des moteurs"));
    setFont(WindowFont());

    model_ = new QStandardItemModel(0, std::size(kHeadings), this);
    for (int c = 0; c < int(std::size(kHeadings)); ++c)
        model_->setHorizontalHeaderItem(
            c, new QStandardItem(QString::fromUtf8(kHeadings[std::size_t(c)].data(),
                                                   qsizetype(kHeadings[std::size_t(c)].size()))
                                     .replace(" (", "\n(")));
    // The proxy sorts a view of model_ without reordering model_ itself.
    sorted_ = new TMotorSort(this);
    sorted_->setSourceModel(model_);

    table_ = new QTableView(this);
    NameControl(table_, QStringLiteral("MotorTable"), QStringLiteral("Moteurs"));
    table_->setModel(sorted_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setTabKeyNavigation(false);  // Tab leaves the table for the buttons
    table_->setWordWrap(false);
    table_->setTextElideMode(Qt::ElideMiddle);  // a long path keeps its file name
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setStretchLastSection(true);
    // The set's order first; a click on a heading sorts by it.
    table_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    table_->setSortingEnabled(true);

    chart_ = new TChart(this);
    NameControl(chart_, QStringLiteral("ThrustChart"), QStringLiteral("Courbe de poussée"));
    chart_->SetTitle(QStringLiteral("Poussée"));
    chart_->SetLeftAxisTitle(QStringLiteral("N"));
    chart_->SetDecimalSeparator(QString::fromStdString(form_.DecimalSeparator()));
    // The chart draws thrust_ directly, so ShowSelected refills thrust_ and then marks the chart
    // for redrawing.
    chart_->AddSeries(QStringLiteral("Poussee"), thrust_);
    chart_->SetReadOut([this](std::size_t, const TSeriesPoint& p) {
        return QString::fromStdString(ThrustReadOut(p.x, p.y, form_.DecimalSeparator()));
    });
    // The height scales with the window, so a scale of 1.5 gives 330 pixels.
    chart_->setMinimumHeight(static_cast<int>(std::lround(220 * form_.Scale())));

    const auto button = [this](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        NameControl(b, QString::fromLatin1(name), QString(text).remove(u'&'));
        return b;
    };
    useMotor1_ = button("BMoteur1", QStringLiteral("Utiliser en moteur &1"));
    useMotor2_ = button("BMoteur2", QStringLiteral("Utiliser en moteur &2"));
    QPushButton* import = button("BImporter", QStringLiteral("&Importer un moteur…"));
    QPushButton* close = button("BFermer", QStringLiteral("Fermer"));
    // Enter on a row, or wherever the focus is on no other button.
    useMotor1_->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(useMotor1_);
    buttons->addWidget(useMotor2_);
    buttons->addStretch(1);
    buttons->addWidget(import);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table_, 3);
    layout->addWidget(chart_, 2);
    layout->addLayout(buttons);
    setTabOrder(table_, useMotor1_);
    setTabOrder(useMotor1_, useMotor2_);
    setTabOrder(useMotor2_, import);
    setTabOrder(import, close);

    // A sort reorders the proxy's rows, and spans belong to view rows, so the spans are rebuilt
    // after each one.
    connect(sorted_, &QAbstractItemModel::layoutChanged, this, &TMotorBrowser::SpanReasons);
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TMotorBrowser::ShowSelected);
    connect(table_, &QAbstractItemView::doubleClicked, this, [this] { UseSelectedMotor(1); });
    connect(useMotor1_, &QPushButton::clicked, this, [this] { UseSelectedMotor(1); });
    connect(useMotor2_, &QPushButton::clicked, this, [this] { UseSelectedMotor(2); });
    connect(import, &QPushButton::clicked, this, &TMotorBrowser::ImportClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    const double scale = form_.Scale();
    // Scaled like the chart, so a scale of 1.5 gives 1650 by 930.
    resize(static_cast<int>(std::lround(1100 * scale)), static_cast<int>(std::lround(620 * scale)));
    Refresh();
}

TMotorBrowser::~TMotorBrowser() {
    // Deleted here rather than left to QObject, whose destructor deletes children only after
    // members like thrust_ are already destroyed.
    delete chart_;
}

void TMotorBrowser::Refresh() {
    // Read before the rows are removed, because removing them drops the selection.
    const QString selected = SelectedMotor();
    const std::string& separator = form_.DecimalSeparator();
    model_->removeRows(0, model_->rowCount());
    for (const TListedMotor& motor : form_.Motors().Motors()) {
        const TMotorSummary s = SummariseMotor(motor.model);
        const QString name =
            QString::fromUtf8(motor.model.name.data(), qsizetype(motor.model.name.size()));
        QStandardItem* nameItem = TextItem(name);
        nameItem->setData(name, kNameRole);
        QStandardItem* source =
            TextItem(QString::fromUtf8(motor.source.data(), qsizetype(motor.source.size())));
        source->setToolTip(source->text());
        // The column order matches TColumn: name, burn time, impulse, average and peak thrust,
        // propellant mass, source.
        model_->appendRow({nameItem, NumberItem(s.burnTime, 3, separator),
                           NumberItem(s.totalImpulse, 1, separator),
                           NumberItem(s.averageThrust, 1, separator),
                           NumberItem(s.peakThrust, 1, separator),
                           s.propellantMass ? NumberItem(*s.propellantMass, 4, separator)
                                            : NoNumberItem(QStringLiteral("—")),
                           source});
    }
    for (const TEngProblem& problem : form_.SkippedMotors()) {
        const QString reason = QString::fromStdString(problem.message);
        QList<QStandardItem*> row;
        for (int c = 0; c < int(std::size(kHeadings)); ++c) {
            QStandardItem* item = c == coName ? TextItem(QString::fromStdString(problem.fileName))
                                  : c == coBurnTime ? TextItem(reason)
                                                    : TextItem(QString());
            // Disabled items can be neither selected nor chosen, so SelectedMotor never returns a
            // skipped file.
            item->setEnabled(false);
            item->setToolTip(reason);
            // The reason spans the figures' columns and widens none of them.
            if (c == coBurnTime) item->setData(QSize(0, 0), Qt::SizeHintRole);
            row.append(item);
        }
        model_->appendRow(row);
    }
    // These counts are what changeEvent compares against to decide whether the list is stale.
    listedMotors_ = form_.Motors().Motors().size();
    listedSkipped_ = form_.SkippedMotors().size();
    // The source takes the room left, its path shortened in the middle.
    for (int c = coName; c < coSource; ++c) table_->resizeColumnToContents(c);
    SpanReasons();
    // When the previous motor is gone, or none was selected, ShowSelected runs directly so the
    // chart empties and the use buttons are disabled; a successful selection triggers it through
    // selectionChanged instead.
    if (!SelectMotor(selected)) ShowSelected();
}

// The skipped motors stay last in any order: their reasons span the rows at
// the bottom.
void TMotorBrowser::SpanReasons() {
    // Spans are rebuilt from scratch, because rows that moved in a re-sort would otherwise keep
    // stale spans.
    table_->clearSpans();
    for (int r = 0; r < sorted_->rowCount(); ++r)
        if (!sorted_->index(r, coName).data(kNameRole).isValid())
            table_->setSpan(r, coBurnTime, 1, coSource - coBurnTime + 1);
}

QString TMotorBrowser::SelectedMotor() const {
    const QModelIndexList rows = table_->selectionModel()->selectedRows(coName);
    // Reads the name role, not the shown text, so the result can be passed to SelectMotor or to
    // the motor set's Find.
    return rows.isEmpty() ? QString() : rows.front().data(kNameRole).toString();
}

QModelIndex TMotorBrowser::RowOf(const QString& name) const {
    // An empty name would otherwise match a skipped row, whose missing name role converts to an
    // empty string.
    if (name.isEmpty()) return {};
    // Searches proxy rows in their current sorted order and returns a proxy index, which is what
    // the view's selection takes.
    for (int r = 0; r < sorted_->rowCount(); ++r) {
        const QModelIndex index = sorted_->index(r, coName);
        if (index.data(kNameRole).toString() == name) return index;
    }
    return {};
}

bool TMotorBrowser::SelectMotor(const QString& name) {
    const QModelIndex index = RowOf(name);
    if (!index.isValid()) return false;
    // Sets the current row and selects the whole row in one step, replacing any earlier selection.
    table_->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    table_->scrollTo(index);
    return true;
}

void TMotorBrowser::ShowSelected() {
    const QString name = SelectedMotor();
    // Cleared first, so an empty selection or an unknown name leaves an empty chart.
    thrust_.Clear();
    if (const TMotorModel* motor = form_.Motors().Find(name.toStdString());
        motor && !name.isEmpty())
        for (const TBreakpoint& p : motor->curve.breakpoints)
            thrust_.AddPoint(p.time, p.thrust, pkBoost);
    // Undoes any zoom left from the previous curve, so the new one is shown whole.
    if (chart_->Zoomed()) chart_->UndoZoom();
    chart_->MarkDirty();
    useMotor1_->setEnabled(!name.isEmpty());
    useMotor2_->setEnabled(!name.isEmpty());
}

void TMotorBrowser::UseSelectedMotor(int stage) {
    const QString name = SelectedMotor();
    if (name.isEmpty()) return;
    // Any stage other than 1 picks Moteur2.
    auto* box = form_.Control<QComboBox>(stage == 1 ? "Moteur1" : "Moteur2");
    // findText returns -1 when the box has no such item, and that index clears the selection
    // before the edit text is set.
    box->setCurrentIndex(box->findText(name));
    box->setEditText(name);  // also over a text typed in the box since
}

void TMotorBrowser::ImportClick() {
    // New motors are appended after the existing ones, so the count before the import is the index
    // of the first new one.
    const std::size_t before = form_.Motors().Motors().size();
    form_.ImportMotorClick();
    Refresh();
    // The first motor imported is selected, its curve shown.
    const auto listed = form_.Motors().Motors();
    // Nothing is selected when the import added no motor, whether it was cancelled, refused or
    // failed.
    if (listed.size() > before) {
        const std::string_view name = listed[before].model.name;
        SelectMotor(QString::fromUtf8(name.data(), qsizetype(name.size())));
    }
}

void TMotorBrowser::changeEvent(QEvent* event) {
    // Refreshes only when the dialog becomes active and either count changed, so switching back
    // and forth without an import costs nothing.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() &&
        (listedMotors_ != form_.Motors().Motors().size() ||
         listedSkipped_ != form_.SkippedMotors().size()))
        Refresh();
    QDialog::changeEvent(event);
}
