#pragma once
// "Profil de vent…": the wind by altitude as a table of levels (altitude
// above the pad, speed, the direction it blows from), rows added, removed
// and edited, opened from and saved to its CSV file, or cleared. The levels
// are taken only when the whole table reads: OK with a table that does not
// read, or a file that is refused, says why in a box and changes nothing.

#include <QDialog>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "engine/flight.h"

class QTableWidget;
class QPushButton;

class TWindProfileDialog : public QDialog {
    Q_OBJECT
  public:
    // The table shows `levels`, its numbers written with `decimalSeparator`
    // (read back with it or with a point).
    TWindProfileDialog(QWidget* parent, const std::vector<TProfileLevel>& levels,
                       std::string decimalSeparator);

    // The levels taken at OK: none for an empty table (no profile).
    const std::vector<TProfileLevel>& Levels() const { return levels_; }

    // The table's rows, each the texts of its three cells.
    std::vector<std::vector<QString>> Rows() const;
    // Shows `levels` in the table.
    void SetTable(const std::vector<TProfileLevel>& levels);
    void AddRow();
    // Removes the current row, or the last one when none is current.
    void RemoveRow();
    // Empties the table: no profile once accepted.
    void ClearTable();
    // Fills the table from a profile's CSV file; a refused file is said in
    // a box and the table stays as it was. True when the file was read.
    bool OpenFile(const QString& path);
    // Writes the table, when it reads, as a profile's CSV file through a
    // temporary file renamed into place. True when the file was written.
    bool SaveFile(const QString& path);
    // The table's levels, or, with the reason in a box, nothing.
    std::optional<std::vector<TProfileLevel>> ReadTable() const;

    // Asks for the file to open or save: its path, or an empty text when
    // the user gives up. Tests replace the file dialogs.
    using TFileChooser = std::function<QString(QWidget* parent, bool save)>;
    void SetFileChooser(TFileChooser choose) { choose_ = std::move(choose); }

    void accept() override;

  private:
    QTableWidget* table_;
    std::string decimalSeparator_;
    std::vector<TProfileLevel> levels_;
    TFileChooser choose_;
};
