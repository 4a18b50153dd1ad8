// The safety checklist in the window: the rules chosen in "Règles de
// sécurité…", kept in the design, and the Contrôles panel that checks every
// flight by them.

#include <QAction>
#include <QTreeWidget>
#include <exception>

#include "app/Unit1.h"
#include "app/checkspanel.h"
#include "app/designdocument.h"
#include "app/dispersionwindow.h"
#include "app/rulesdialog.h"
#include "geo/map.h"

const TRulesChoice& TForm1::SafetyRules() const {
    return document_->Rules();
}

void TForm1::SetSafetyRules(TRulesChoice rules) {
    // The rules judge the flight; they do not change it.
    document_->SetRules(std::move(rules));
}

void TForm1::RulesClick() {
    TRulesDialog dialog(this, SafetyRules(), decimalSeparator_);
    if (dialog.exec() == QDialog::Accepted) SetSafetyRules(dialog.Choice());
}

// A rule file that no longer reads (moved, or edited since the design was
// saved) leaves the panel saying why rather than stopping every flight.
void TForm1::RulesChanged() {
    // A field chosen again is read again, its files perhaps changed since.
    checkedField_.reset();
    try {
        checks_->SetRules(
            RulesOfChoice(SafetyRules(), !LandingField().Empty(), decimalSeparator_));
    } catch (const std::exception& e) {
        checks_->SetRules(std::nullopt, QString::fromUtf8(e.what()));
    }
    if (dispersion_) dispersion_->SetRules(checks_->Rules());
    ShowChecks();
}

void TForm1::ShowChecks() {
    if (!checks_->Rules() || !flight_.results) return;
    const TRuleSet& rules = *checks_->Rules();
    // The field is read with the flight's pad; a field that does not read
    // leaves its rule not applicable, as a dispersion's run would say why.
    const TLandingField* field = nullptr;
    if (!LandingField().Empty()) {
        std::optional<std::array<double, 3>> pad;
        if (const auto p = PadOf(flight_.inputs)) pad = {p->latitude, p->longitude, p->altitude};
        if (!checkedField_ || checkedField_->choice != LandingField() || checkedField_->pad != pad) {
            checkedField_ = TCheckedField{LandingField(), pad, std::nullopt};
            try {
                checkedField_->field = ReadLandingFieldOf(LandingField(), flight_.inputs);
            } catch (const std::exception&) {
            }
        }
        if (checkedField_->field) field = &*checkedField_->field;
    }
    checks_->Show(RunChecks(rules, flight_.inputs, *flight_.results, field), decimalSeparator_);
}

std::vector<std::array<QString, 4>> TForm1::CheckLines() const {
    std::vector<std::array<QString, 4>> lines;
    const QTreeWidget* tree = checks_->Lines();
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = tree->topLevelItem(i);
        lines.push_back({item->text(0), item->text(1), item->text(2), item->text(3)});
    }
    return lines;
}

QString TForm1::CheckRulesName() const {
    return checks_->Title();
}
