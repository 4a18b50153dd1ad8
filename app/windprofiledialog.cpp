/*
 * Edits a wind profile as a three-column table of altitude, speed and direction the wind comes
 * from, one level a row. SetTable fills the table from levels; buttons add, remove and clear rows,
 * and open and save CSV files. ReadTable, used by both Save and OK, skips blank rows, reads every
 * other cell as a number with either separator, and checks the levels with ProfileProblem. OK
 * stores the levels only when they read; any failure shows a box and leaves the dialog open with
 * the table as it was.
 */
#include "app/windprofiledialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <charconv>
#include <exception>
#include <optional>

#include "app/application.h"
#include "app/dialogbuttons.h"
#include "app/exports.h"
#include "inputs/inputs.h"
#include "inputs/windprofile.h"

namespace {

// The column titles are also the names in ReadTable's error text, so they stay in the table's
// column order.
const QString kColumns[3] = {QStringLiteral("altitude (m)"), QStringLiteral("vitesse (m/s)"),
                             QStringLiteral("direction d'où il vient (°)")};
const QString kProfileFilter = QStringLiteral("Profils de vent (*.csv)");

// The shortest text that reads back as `value`, with `separator`.
QString NumberText(double value, const std::string& separator) {
    // Room for the longest shortest form of a double, sign and exponent included.
    char text[32];
    // Without a format, to_chars writes the shortest text that reads back to the same double, with
    // a point and no locale: 12.5 gives "12.5", 0.1 gives "0.1"; the point is then replaced by the
    // separator.
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    QString number = QString::fromLatin1(text, end - text);
    return number.replace(u'.', QString::fromStdString(separator));
}

}  // namespace

TWindProfileDialog::TWindProfileDialog(QWidget* parent, const std::vector<TProfileLevel>& levels,
                                       std::string decimalSeparator)
    : QDialog(parent), decimalSeparator_(std::move(decimalSeparator)), levels_(levels) {
    setObjectName(QStringLiteral("ProfilVent"));
    setWindowTitle(QStringLiteral("Profil de vent"));
    // No rows and exactly three columns; Rows, AddRow and ReadTable rely on that count.
    table_ = new QTableWidget(0, 3, this);
    table_->setObjectName(QStringLiteral("TableProfil"));
    table_->setHorizontalHeaderLabels({kColumns[0], kColumns[1], kColumns[2]});
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table_->setAccessibleName(QStringLiteral("Niveaux du profil de vent"));
    SetTable(levels);

    QPushButton* add = Button(this, QStringLiteral("&Ajouter une ligne"), "BAjouter");
    QPushButton* remove = Button(this, QStringLiteral("&Retirer la ligne"), "BRetirer");
    QPushButton* open = Button(this, QStringLiteral("&Ouvrir…"), "BOuvrir");
    QPushButton* save = Button(this, QStringLiteral("&Enregistrer…"), "BEnregistrer");
    QPushButton* clear = Button(this, QStringLiteral("E&ffacer"), "BEffacer");
    clear->setToolTip(QStringLiteral("Aucun profil : Vent et Vent latéral comptent de nouveau"));
    connect(add, &QPushButton::clicked, this, &TWindProfileDialog::AddRow);
    connect(remove, &QPushButton::clicked, this, &TWindProfileDialog::RemoveRow);
    connect(clear, &QPushButton::clicked, this, &TWindProfileDialog::ClearTable);
    // One chooser serves both buttons: saving asks through AskSavePath with a default name,
    // opening through an open dialog in LastFolder(); an empty path from either does nothing.
    choose_ = [](QWidget* parent, bool saving) {
        return saving ? AskSavePath(parent, QStringLiteral("Enregistrer le profil de vent"),
                                    QStringLiteral("profil-vent.csv"), kProfileFilter)
                      : QFileDialog::getOpenFileName(parent, QStringLiteral("Ouvrir un profil de vent"),
                                                     LastFolder(), kProfileFilter);
    };
    connect(open, &QPushButton::clicked, this, [this] {
        const QString path = choose_(this, false);
        if (!path.isEmpty()) OpenFile(path);
    });
    connect(save, &QPushButton::clicked, this, [this] {
        const QString path = choose_(this, true);
        if (!path.isEmpty()) SaveFile(path);
    });

    auto* rowButtons = new QHBoxLayout;
    for (QPushButton* b : {add, remove, open, save, clear}) rowButtons->addWidget(b);
    QDialogButtonBox* buttons = OkCancelButtons(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table_);
    layout->addLayout(rowButtons);
    layout->addWidget(buttons);
    resize(560, 360);
}

std::vector<std::vector<QString>> TWindProfileDialog::Rows() const {
    std::vector<std::vector<QString>> rows;
    for (int r = 0; r < table_->rowCount(); ++r) {
        std::vector<QString> row;
        for (int c = 0; c < 3; ++c) {
            const QTableWidgetItem* item = table_->item(r, c);
            // A cell without an item reads as an empty text, so it counts as blank in ReadTable.
            row.push_back(item ? item->text() : QString());
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

void TWindProfileDialog::SetTable(const std::vector<TProfileLevel>& levels) {
    // Clearing first leaves the table holding exactly `levels`, in their order.
    table_->setRowCount(0);
    for (const TProfileLevel& level : levels) {
        const int r = table_->rowCount();
        table_->insertRow(r);
        int c = 0;
        // Cells follow kColumns' order: altitude, speed, direction.
        for (const double value : {level.altitude, level.speed, level.direction})
            table_->setItem(r, c++, new QTableWidgetItem(NumberText(value, decimalSeparator_)));
    }
}

void TWindProfileDialog::AddRow() {
    const int r = table_->rowCount();
    table_->insertRow(r);
    for (int c = 0; c < 3; ++c) table_->setItem(r, c, new QTableWidgetItem());
    // The new row's first cell becomes current, so RemoveRow right after removes that row.
    table_->setCurrentCell(r, 0);
}

void TWindProfileDialog::RemoveRow() {
    // The current row, or the last one when none is current; an empty table gives -1 and nothing
    // is removed.
    const int r = table_->currentRow() >= 0 ? table_->currentRow() : table_->rowCount() - 1;
    if (r >= 0) table_->removeRow(r);
}

void TWindProfileDialog::ClearTable() {
    table_->setRowCount(0);
}

std::optional<std::vector<TProfileLevel>> TWindProfileDialog::ReadTable() const {
    std::vector<TProfileLevel> levels;
    const auto rows = Rows();
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const auto& row = rows[r];
        // A row left blank is no level.
        if (row[0].trimmed().isEmpty() && row[1].trimmed().isEmpty() && row[2].trimmed().isEmpty())
            continue;
        double values[3];
        for (int c = 0; c < 3; ++c) {
            // Each cell reads with the dialog's separator or the other one; the first cell that
            // fails stops the whole read.
            const auto value = ReadEitherSeparator(row[c].toStdString(), decimalSeparator_);
            if (!value) {
                // Rows are counted from 1 as the user sees them, blank ones included: a bad speed
                // on the third row names ligne 3 and the speed column.
                ShowFailureBox(QStringLiteral("Profil de vent : ligne %1, « %2 » : '%3' n'est pas "
                                              "un nombre")
                                   .arg(r + 1)
                                   .arg(kColumns[c], row[c]));
                return std::nullopt;
            }
            values[c] = *value;
        }
        levels.push_back({values[0], values[1], values[2]});
    }
    // Checks on the levels as a whole go to ProfileProblem; a table of only blank rows reaches it
    // as an empty vector.
    if (const std::string problem = ProfileProblem(levels); !problem.empty()) {
        ShowFailureBox(QStringLiteral("Profil de vent : %1").arg(QString::fromStdString(problem)));
        return std::nullopt;
    }
    return levels;
}

bool TWindProfileDialog::OpenFile(const QString& path) {
    try {
        // SetTable runs only with levels read, so a file that fails to read leaves the table as it
        // was.
        SetTable(ReadWindProfileFile(path.toStdString()));
    } catch (const std::exception& e) {
        ShowFailureBox(QStringLiteral("Impossible d'ouvrir le profil de vent : %1")
                           .arg(QString::fromUtf8(e.what())));
        return false;
    }
    // The folder is remembered only after a successful open.
    RememberFolder(QFileInfo(path).absoluteFilePath());
    return true;
}

bool TWindProfileDialog::SaveFile(const QString& path) {
    const auto levels = ReadTable();
    if (!levels) return false;
    // Saving needs at least one level, even when the table itself reads.
    if (levels->empty()) {
        ShowFailureBox(QStringLiteral("Le profil de vent n'a aucun niveau à enregistrer"));
        return false;
    }
    const std::string text = WindProfileText(*levels);
    // The text is built before WriteSafely is called, so a table that does not read never reaches
    // the file.
    return WriteSafely(path, QStringLiteral("le profil de vent"),
                       [&text](QIODevice& device) { return WriteText(text, device); });
}

void TWindProfileDialog::accept() {
    const auto levels = ReadTable();
    if (!levels) return;
    // levels_ changes only with a table that reads, so a cancelled or failed dialog keeps the
    // levels it was given.
    levels_ = *levels;
    QDialog::accept();
}
