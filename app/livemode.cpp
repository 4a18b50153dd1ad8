// Results that follow the typing: "Calcul en direct".

#include <QCheckBox>
#include <QStatusBar>
#include <QTimer>
#include <exception>

#include "app/Unit1.h"
#include "app/application.h"
#include "app/fieldspanel.h"
#include "engine/errors.h"
#include "inputs/inputs.h"
#include "ui_Unit1.h"

// Unticking the box also cancels a LiveRun still waiting in the event queue, since LiveRun checks
// it again before flying.
bool TForm1::LiveMode() const {
    return ui.CalculEnDirect->isChecked();
}

void TForm1::SetUpLiveMode() {
    // The wheel's step is allowed only while live mode is on, asked at each wheel event.
    fields_->WatchEdits([this] { return LiveMode(); });
    connect(fields_.get(), &TFieldsPanel::Edited, this, &TForm1::FieldsEdited);
    connect(ui.Bietage, &QCheckBox::toggled, this, &TForm1::FieldsEdited);
    // The equal-axes points and live mode itself change the charts, not the
    // flight.
    for (QCheckBox* box : {ui.Ortho, ui.CalculEnDirect})
        connect(box, &QCheckBox::toggled, this, &TForm1::AskLiveRun);
}

void TForm1::AskLiveRun() {
    if (!LiveMode() || liveRunAsked_) return;
    // The edits made before the run starts are taken together.
    liveRunAsked_ = true;
    QTimer::singleShot(0, this, &TForm1::LiveRun);
}

void TForm1::LiveRun() {
    // The flag is cleared first, so an edit made while this run is under way queues another run.
    liveRunAsked_ = false;
    if (!LiveMode()) return;
    QString reason;
    const TField* refused = nullptr;
    try {
        // The flight is computed into liveFlight_, so a failure leaves flight_ and the results on
        // screen untouched; math errors reported through the callback are gathered into reason.
        FlyInto(liveFlight_, ReadInputs(), ui.Ortho->isChecked(),
                [&reason](std::string_view function, std::string_view kind) {
                    reason = QString::fromStdString(MathErrorText(function, kind));
                },
                true);
        // The swap makes the new flight current, and the old one's storage serves the next run.
        std::swap(flight_, liveFlight_);
        const TFlightResults& results = *flight_.results;
        lastInputs_ = flight_.inputs;
        flownEdits_ = edits_;
        fields_->MarkRefused(nullptr, QString());
        // The message from before the error comes back only while the status line still shows the
        // live error; a message shown since then is kept.
        if (!liveError_.isEmpty() && ui.StatusBar1->currentMessage() == liveError_)
            ui.StatusBar1->showMessage(statusBeforeLiveError_);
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
        // A math error reported before the failure comes first: "reason, puis message".
        reason = reason.isEmpty() ? message : reason + QStringLiteral(", puis ") + message;
    }
    fields_->MarkRefused(refused, reason);
    // The status is saved only at the first failure in a row, so a later error never saves an
    // earlier live error as the message to restore.
    if (liveError_.isEmpty()) statusBeforeLiveError_ = ui.StatusBar1->currentMessage();
    liveError_ = refused ? QStringLiteral("« %1 » : %2")
                               .arg(QString::fromUtf8(refused->caption.data(),
                                                      qsizetype(refused->caption.size())),
                                    reason)
                         : reason;
    ui.StatusBar1->showMessage(liveError_);
}
