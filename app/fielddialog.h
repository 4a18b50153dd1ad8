#pragma once
// "Terrain…": the field a dispersion's landings are judged against, kept in
// the design: none, a circle of a radius around the pad, or an area file
// (GeoJSON in longitude and latitude, or a CSV table of east and north
// metres), and keep-out files added to and removed from a list. The field
// is taken only when it reads: OK with a radius that is not a number or a
// file that is refused says why in a box naming the file, and changes
// nothing.

#include <QDialog>
#include <QString>
#include <functional>

#include "geo/field.h"

class QLineEdit;
class QListWidget;
class QRadioButton;

class TFieldDialog : public QDialog {
    Q_OBJECT
  public:
    // Reads a field as a run would (with the pad's position and the
    // decimal separator); throws its refusal.
    using TFieldReader = std::function<void(const TFieldChoice&)>;
    TFieldDialog(QWidget* parent, const TFieldChoice& choice, TFieldReader read);

    // The field taken at OK.
    const TFieldChoice& Choice() const { return choice_; }
    // The field the controls give now.
    TFieldChoice Shown() const;
    // Shows `choice` in the controls.
    void Show(const TFieldChoice& choice);
    void AddKeepOut(const QString& path);
    // Removes the current keep-out file, or the last one when none is current.
    void RemoveKeepOut();

    // Asks for a file to open: its path, or an empty text when the user
    // gives up. Tests replace the file dialog.
    using TFileChooser = std::function<QString(QWidget* parent, const QString& caption)>;
    void SetFileChooser(TFileChooser choose) { choose_ = std::move(choose); }

    void accept() override;

  private:
    QRadioButton* none_;
    QRadioButton* circle_;
    QRadioButton* area_;
    QLineEdit* radius_;
    QLineEdit* file_;
    QListWidget* keepOut_;
    TFieldChoice choice_;
    TFieldReader read_;
    TFileChooser choose_;
};
