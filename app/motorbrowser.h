#pragma once
// "Liste des moteurs…": every motor the window may fly, with the figures
// volute-sim --list-motors gives, and the thrust curve of the one selected.

#include <QDialog>
#include <QString>
#include <cstddef>

#include "results/series.h"

class QModelIndex;
class QPushButton;
class QSortFilterProxyModel;
class QStandardItemModel;
class QTableView;
class TChart;
class TForm1;

// The window's motors in a table sortable by any column (the numbers by
// value): the catalogue's, then those of files, each with its burn time,
// total impulse, average and peak thrust, propellant mass and source, in the
// window's decimal separator; after them in any order, greyed and not
// selectable, the motors of the motor folder that could not be read: their
// file's name, then their reason across the other columns and as a tip.
// Beneath, the selected motor's thrust against time ("Poussée", in N), with
// the time and thrust of the point under the mouse.
//
// "Utiliser en moteur 1" and "Utiliser en moteur 2" put the selected motor in
// the window's Moteur1 or Moteur2 box (the second whether or not the rocket
// has two stages). "Utiliser en moteur 1" is the default button: Enter on a
// row presses it, and so does a double click on a row. "Importer un moteur…"
// is the window's import, after which the list is read again. Tab goes from
// the table through the buttons; Escape closes. Not modal: the window stays
// usable beside it, and a motor imported from a motor box meanwhile is listed
// when the list is next activated.
class TMotorBrowser : public QDialog {
    Q_OBJECT
  public:
    // A child of the window, which lists the motors and owns the boxes.
    explicit TMotorBrowser(TForm1& form);
    // The chart goes before the points it shows.
    ~TMotorBrowser() override;

    // Lists the window's motors and skipped files again, keeping the
    // selection when its motor is still there.
    void Refresh();

    // The listed name of the selected motor; empty when none is.
    QString SelectedMotor() const;
    // Selects the motor listed under `name`; false when there is none.
    bool SelectMotor(const QString& name);

    // The selected motor into Moteur1 (`stage` 1) or Moteur2 (`stage` 2).
    void UseSelectedMotor(int stage);
    void ImportClick();

    QTableView* Table() const { return table_; }
    TChart* ThrustChart() const { return chart_; }

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void ShowSelected();
    void SpanReasons();
    QModelIndex RowOf(const QString& name) const;

    TForm1& form_;
    QStandardItemModel* model_ = nullptr;
    QSortFilterProxyModel* sorted_ = nullptr;
    QTableView* table_ = nullptr;
    TChart* chart_ = nullptr;
    QPushButton* useMotor1_ = nullptr;
    QPushButton* useMotor2_ = nullptr;
    // The selected motor's breakpoints, which the chart shows.
    TSeriesData thrust_;
    // What the list was made from: a motor imported from a motor box while
    // the list was open is listed when the list is next activated.
    std::size_t listedMotors_ = 0;
    std::size_t listedSkipped_ = 0;
};
