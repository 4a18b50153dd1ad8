/*
 * Binds the form's controls named in kFields to TFieldTexts. Texts reads each line edit or combo
 * box through the field's member pointer, and SetTexts writes back through the same pointer.
 * Controls are looked up by object name in the form on each access. WatchEdits forwards edits to
 * Edited and installs this object as a filter on the line edits. From then on, when wheelSteps
 * says so, the mouse wheel steps fields that hold a plain decimal.
 */
#include "app/fieldspanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QWheelEvent>
#include <cmath>
#include <exception>

#include "inputs/inputs.h"

namespace {

// A field refused as typed is outlined in red; its tooltip says why.
const QString kRefusedStyle = QStringLiteral("QLineEdit { border: 2px solid #d03030; }");

}  // namespace

TFieldsPanel::TFieldsPanel(QWidget& form, QCheckBox& twoStage, const std::string& decimalSeparator)
    : form_(form), twoStage_(twoStage), decimalSeparator_(decimalSeparator) {}

QWidget* TFieldsPanel::Control(const TField& field) const {
    auto* control = form_.findChild<QWidget*>(
        QString::fromUtf8(field.control.data(), qsizetype(field.control.size())));
    Q_ASSERT(control);
    return control;
}

TFieldTexts TFieldsPanel::Texts() const {
    TFieldTexts texts;
    for (const TField& field : kFields) {
        const QWidget* control = Control(field);
        // A control that is neither a line edit nor a combo box leaves its text at the default.
        if (const auto* edit = qobject_cast<const QLineEdit*>(control))
            texts.*field.text = edit->text().toStdString();
        else if (const auto* box = qobject_cast<const QComboBox*>(control))
            texts.*field.text = box->currentText().toStdString();
    }
    return texts;
}

void TFieldsPanel::SetTexts(const TFieldTexts& texts) {
    for (const TField& field : kFields) {
        const QString text = QString::fromStdString(texts.*field.text);
        QWidget* control = Control(field);
        if (auto* edit = qobject_cast<QLineEdit*>(control)) {
            edit->setText(text);
        } else if (auto* box = qobject_cast<QComboBox*>(control)) {
            // Text matching an item selects that item; any other text goes into the box's edit
            // text.
            const int at = box->findText(text);
            if (at >= 0)
                box->setCurrentIndex(at);
            else
                box->setEditText(text);
        }
    }
}

void TFieldsPanel::FollowTwoStage() {
    const bool twoStage = twoStage_.isChecked();
    // The six second-stage fields are enabled only while the two-stage box is checked.
    for (const char* name : {"TPoids2", "TCx2", "TS2", "TMiseAFeu2", "TParachute2", "TOuverture2"})
        form_.findChild<QLineEdit*>(QString::fromLatin1(name))->setEnabled(twoStage);
}

void TFieldsPanel::MarkRefused(const TField* field, const QString& message) {
    for (const TField& f : kFields) {
        auto* edit = qobject_cast<QLineEdit*>(Control(f));
        if (!edit) continue;
        // Matched by address, so `field` must point into kFields; a null field clears every
        // outline and tooltip.
        const bool marked = &f == field;
        edit->setStyleSheet(marked ? kRefusedStyle : QString());
        edit->setToolTip(marked ? message : QString());
    }
}

void TFieldsPanel::WatchEdits(std::function<bool()> wheelSteps) {
    wheelSteps_ = std::move(wheelSteps);
    for (const TField& field : kFields) {
        QWidget* control = Control(field);
        if (auto* edit = qobject_cast<QLineEdit*>(control)) {
            connect(edit, &QLineEdit::textChanged, this, &TFieldsPanel::Edited);
            edit->installEventFilter(this);  // the mouse wheel
        } else if (auto* box = qobject_cast<QComboBox*>(control)) {
            connect(box, &QComboBox::currentTextChanged, this, &TFieldsPanel::Edited);
        }
    }
}

bool TFieldsPanel::eventFilter(QObject* watched, QEvent* event) {
    // The predicate is asked on each wheel event, so stepping can be switched on or off without
    // reinstalling the filter.
    if (event->type() == QEvent::Wheel && wheelSteps_ && wheelSteps_()) {
        auto* edit = qobject_cast<QLineEdit*>(watched);
        const auto* wheel = static_cast<QWheelEvent*>(event);
        // A standard wheel notch is 120: y = 240 gives 2 steps up and y = -120 gives 1 step down,
        // while smaller deltas give 0 and the event passes on.
        const int notches = wheel->angleDelta().y() / 120;
        // Returning true consumes the event so the form does not scroll; a disabled field or text
        // that is refused passes the event on.
        if (edit && edit->isEnabled() && notches != 0 &&
            StepField(edit, notches, wheel->modifiers() & Qt::ShiftModifier))
            return true;
    }
    return QObject::eventFilter(watched, event);
}

bool TFieldsPanel::StepField(QLineEdit* edit, int notches, bool tens) const {
    const QString text = edit->text().trimmed();
    const QString separator = QString::fromStdString(decimalSeparator_);
    // A plain decimal: an optional sign, digits, at most one separator.
    const qsizetype dot = text.indexOf(separator);
    // Decimals are counted after the first separator: "12,50" with "," gives dot = 2 and 5 - 2 - 1
    // = 2 decimals.
    const qsizetype decimals = dot < 0 ? 0 : text.size() - dot - separator.size();
    double value;
    try {
        value = StrToFloat(text.toStdString(), decimalSeparator_);
    } catch (const std::exception&) {
        return false;
    }
    // Whatever StrToFloat accepts, a text with any character other than digits, signs or the
    // separator is not stepped, for example an exponent.
    for (const QChar c : text)
        if (!c.isDigit() && c != u'-' && c != u'+' && !separator.contains(c)) return false;
    // One step is one unit of the last decimal shown, ten times that with Shift: "12,50" becomes
    // "12,51", or "12,60" with Shift, and "7" becomes "-13" with Shift and 2 notches down.
    const double unit = std::pow(10.0, -static_cast<double>(decimals)) * (tens ? 10.0 : 1.0);
    QString stepped = QString::number(value + notches * unit, 'f', static_cast<int>(decimals));
    // QString::number always writes '.', so it is swapped for the form's separator and the text
    // reads back the same way.
    stepped.replace(u'.', separator);
    // setText emits textChanged, so a stepped field reaches Edited just as typing would.
    edit->setText(stepped);
    return true;
}
