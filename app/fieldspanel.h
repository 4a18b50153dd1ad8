#pragma once
// The launch set-up and the rocket's fields, one control a row of kFields,
// found by its name: their texts read and written, the switch of a two-stage
// rocket that enables the stage-2 fields, the marks of a field refused in
// live mode, and the mouse wheel's step on a numeric field's text.

#include <QObject>
#include <QString>
#include <functional>
#include <string>

#include "inputs/fields.h"

class QCheckBox;
class QEvent;
class QLineEdit;
class QWidget;

class TFieldsPanel : public QObject {
    Q_OBJECT

  public:
    // The fields among the children of `form`; `twoStage` is the switch.
    // Texts are read and stepped with `decimalSeparator`, which the window
    // keeps up to date.
    TFieldsPanel(QWidget& form, QCheckBox& twoStage, const std::string& decimalSeparator);

    // The control that holds a field's text: a line edit or a motor box.
    QWidget* Control(const TField& field) const;
    TFieldTexts Texts() const;
    // A motor a box does not list is typed in, as a user would.
    void SetTexts(const TFieldTexts& texts);

    // The stage-2 fields are enabled exactly while the switch is ticked.
    void FollowTwoStage();

    // Outlines `field` (none for nullptr) in red with `message` as its
    // tooltip, and takes the marks off every other field.
    void MarkRefused(const TField* field, const QString& message);

    // From now on every edit of a field's text is told by Edited(), and,
    // while `wheelSteps` says so, the mouse wheel over an enabled numeric
    // field steps its value by one unit of its last digit (ten with Shift).
    void WatchEdits(std::function<bool()> wheelSteps);

  signals:
    void Edited();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The wheel's step on a field's text; false when the text is not a
    // plain decimal number.
    bool StepField(QLineEdit* edit, int notches, bool tens) const;

    QWidget& form_;
    QCheckBox& twoStage_;
    const std::string& decimalSeparator_;
    std::function<bool()> wheelSteps_;
};
