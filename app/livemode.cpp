// Results that follow the typing: "Calcul en direct".

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QStatusBar>
#include <QTimer>
#include <QWheelEvent>
#include <cmath>
#include <exception>

#include "app/Unit1.h"
#include "app/application.h"
#include "engine/errors.h"
#include "inputs/inputs.h"

namespace {

// A field refused as typed is outlined in red; its tooltip says why.
const QString kRefusedStyle = QStringLiteral("QLineEdit { border: 2px solid #d03030; }");

}  // namespace

bool TForm1::LiveMode() const {
    return CalculEnDirect->isChecked();
}

void TForm1::SetUpLiveMode() {
    for (const TField& field : kFields) {
        QWidget* control = FieldControl(field);
        if (auto* edit = qobject_cast<QLineEdit*>(control)) {
            connect(edit, &QLineEdit::textChanged, this, &TForm1::FieldsEdited);
            edit->installEventFilter(this);  // the mouse wheel
        } else if (auto* box = qobject_cast<QComboBox*>(control)) {
            connect(box, &QComboBox::currentTextChanged, this, &TForm1::FieldsEdited);
        }
    }
    connect(Bietage, &QCheckBox::toggled, this, &TForm1::FieldsEdited);
    // The equal-axes points and live mode itself change the charts, not the
    // flight.
    for (QCheckBox* box : {Ortho, CalculEnDirect})
        connect(box, &QCheckBox::toggled, this, &TForm1::AskLiveRun);
}

void TForm1::AskLiveRun() {
    if (!LiveMode() || liveRunAsked_) return;
    // The edits made before the run starts are taken together.
    liveRunAsked_ = true;
    QTimer::singleShot(0, this, &TForm1::LiveRun);
}

void TForm1::LiveRun() {
    liveRunAsked_ = false;
    if (!LiveMode()) return;
    QString reason;
    const TField* refused = nullptr;
    try {
        FlyInto(liveFlight_, ReadInputs(), Ortho->isChecked(),
                [&reason](std::string_view function, std::string_view kind) {
                    reason = QString::fromStdString(MathErrorText(function, kind));
                });
        std::swap(flight_, liveFlight_);
        const TFlightResults& results = *flight_.results;
        lastInputs_ = flight_.inputs;
        flownEdits_ = edits_;
        MarkRefused(nullptr, QString());
        if (!liveError_.isEmpty() && StatusBar1->currentMessage() == liveError_)
            StatusBar1->showMessage(statusBeforeLiveError_);
        liveError_.clear();
        ShowResults(results);
        ShowFlights();
        return;
    } catch (const EFieldRefused& e) {
        refused = &e.Field();
        reason = QString::fromStdString(ErrorBoxText(e.Message()));
    } catch (const std::exception& e) {
        // The flight itself failed: the floating-point state is set back,
        // and the last good flight stays on screen.
        if (dynamic_cast<const EMathError*>(&e)) SetFloatingPointDefaults();
        const auto* exception = dynamic_cast<const Exception*>(&e);
        const QString message =
            QString::fromStdString(ErrorBoxText(exception ? exception->Message() : e.what()));
        reason = reason.isEmpty() ? message : reason + QStringLiteral(", puis ") + message;
    }
    MarkRefused(refused, reason);
    if (liveError_.isEmpty()) statusBeforeLiveError_ = StatusBar1->currentMessage();
    liveError_ = refused ? QStringLiteral("« %1 » : %2")
                               .arg(QString::fromUtf8(refused->caption.data(),
                                                      qsizetype(refused->caption.size())),
                                    reason)
                         : reason;
    StatusBar1->showMessage(liveError_);
}

void TForm1::MarkRefused(const TField* field, const QString& message) {
    for (const TField& f : kFields) {
        auto* edit = qobject_cast<QLineEdit*>(FieldControl(f));
        if (!edit) continue;
        const bool marked = &f == field;
        edit->setStyleSheet(marked ? kRefusedStyle : QString());
        edit->setToolTip(marked ? message : QString());
    }
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Wheel && LiveMode()) {
        auto* edit = qobject_cast<QLineEdit*>(watched);
        const auto* wheel = static_cast<QWheelEvent*>(event);
        const int notches = wheel->angleDelta().y() / 120;
        if (edit && edit->isEnabled() && notches != 0 &&
            StepField(edit, notches, wheel->modifiers() & Qt::ShiftModifier))
            return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

bool TForm1::StepField(QLineEdit* edit, int notches, bool tens) {
    const QString text = edit->text().trimmed();
    const QString separator = QString::fromStdString(decimalSeparator_);
    // A plain decimal: an optional sign, digits, at most one separator.
    const qsizetype dot = text.indexOf(separator);
    const qsizetype decimals = dot < 0 ? 0 : text.size() - dot - separator.size();
    double value;
    try {
        value = StrToFloat(text.toStdString(), decimalSeparator_);
    } catch (const std::exception&) {
        return false;
    }
    for (const QChar c : text)
        if (!c.isDigit() && c != u'-' && c != u'+' && !separator.contains(c)) return false;
    const double unit = std::pow(10.0, -static_cast<double>(decimals)) * (tens ? 10.0 : 1.0);
    QString stepped = QString::number(value + notches * unit, 'f', static_cast<int>(decimals));
    stepped.replace(u'.', separator);
    edit->setText(stepped);
    return true;
}
