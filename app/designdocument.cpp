/*
 * Holds the open design: its path, modified flag, wind profile, field and rules choices, and the
 * motors the file carries. It moves these between the window's controls and design files. Open
 * reads and checks a file before Apply touches any control. Apply sets loading_, so SetModified
 * calls made while the controls are filled are ignored. New and Open first go through MaybeSave,
 * which asks through ask_ (replaceable by SetQuestion). Saving writes Current() and puts the
 * absolute path at the front of a recent-files list of at most eight.
 */
#include "app/designdocument.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QSettings>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <exception>

#include "app/application.h"
#include "app/exports.h"
#include "app/fieldspanel.h"
#include "motors/motorfolder.h"

namespace {

// This is the longest recent-files list kept; AddRecentFile drops the oldest entries beyond it.
constexpr int kMaxRecentFiles = 8;
const QString kDesignFilter = QStringLiteral("Fusées Volute (*.volute)");
const QString kTitle = QStringLiteral("Volute Ilvarine");

}  // namespace

TDesignDocument::TDesignDocument(TWindow window) : w_(std::move(window)) {
    // By default the question is a box over the window, captioned with kTitle. SetQuestion
    // replaces it.
    ask_ = [this](const QString& text, QMessageBox::StandardButtons buttons) {
        return AskInABox(w_.window, kTitle, text, buttons);
    };
}

// The test ignores case, so "fusee.VOLUTE" counts and SaveAs adds no second extension.
bool TDesignDocument::IsDesignFile(const QString& path) {
    return path.endsWith(QStringLiteral(".volute"), Qt::CaseInsensitive);
}

QString TDesignDocument::FileFilter() {
    return kDesignFilter;
}

void TDesignDocument::SetQuestion(TQuestion ask) {
    ask_ = std::move(ask);
}

TDesign TDesignDocument::Current() const {
    TDesign design;
    design.texts = w_.fields->Texts();
    design.decimalSeparator = *w_.decimalSeparator;
    design.twoStage = w_.twoStage->isChecked();
    design.ortho = w_.ortho->isChecked();
    design.motors = MotorsToCarry(design.texts, *w_.motors, carried_);
    design.windProfile = windProfile_;
    design.field = field_;
    design.rules = rules_;
    return design;
}

bool TDesignDocument::SetField(TFieldChoice field) {
    // An equal choice is not marked as a change and returns false.
    if (field == field_) return false;
    field_ = std::move(field);
    SetModified(true);
    return true;
}

bool TDesignDocument::SetRules(TRulesChoice rules) {
    if (rules == rules_) return false;
    rules_ = std::move(rules);
    SetModified(true);
    // rulesChanged is optional and is called only when set.
    if (w_.rulesChanged) w_.rulesChanged();
    return true;
}

bool TDesignDocument::SetWindProfile(std::vector<TProfileLevel> levels) {
    const auto same = [](const TProfileLevel& a, const TProfileLevel& b) {
        return a.altitude == b.altitude && a.speed == b.speed && a.direction == b.direction;
    };
    // The four-iterator std::equal also compares lengths, so adding or removing a level counts as
    // a change even when the shared levels match.
    if (std::equal(levels.begin(), levels.end(), windProfile_.begin(), windProfile_.end(), same))
        return false;
    windProfile_ = std::move(levels);
    SetModified(true);
    if (w_.profileChanged) w_.profileChanged();
    return true;
}

void TDesignDocument::SetModified(bool modified) {
    // While Apply fills the window, the flag and the title are left alone; Apply sets both itself
    // at the end.
    if (loading_) return;
    modified_ = modified;
    UpdateTitle();
}

void TDesignDocument::UpdateTitle() {
    // The title is marked exactly when closing would ask about unsaved
    // changes. Untitled, the window keeps its own title, with the mark's
    // place once there is something to mark.
    w_.window->setWindowTitle(
        path_.isEmpty() ? (modified_ ? kTitle + QStringLiteral("[*]") : kTitle)
                        : QFileInfo(path_).fileName() + QStringLiteral("[*] — ") + kTitle);
    w_.window->setWindowModified(modified_);
}

bool TDesignDocument::MaybeSave() {
    // With nothing unsaved there is nothing to ask.
    if (!modified_) return true;
    const QString name = path_.isEmpty()
                             ? QStringLiteral("la fusée sans nom")
                             : QStringLiteral("« %1 »").arg(QFileInfo(path_).fileName());
    switch (ask_(QStringLiteral("Enregistrer les modifications de %1 ?").arg(name),
                 QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel)) {
        case QMessageBox::Save:
            // Save may ask for a path itself. If that is cancelled or the write fails, false stops
            // the caller.
            return Save();
        case QMessageBox::Discard:
            return true;
        // Cancel, or any other answer such as NoButton from closing the box, keeps the current
        // design.
        default:
            return false;
    }
}

void TDesignDocument::Apply(const TDesign& design, const QString& path) {
    // loading_ is set first, so any call below that would mark the design modified is ignored.
    loading_ = true;
    // The carried motors, listed in the boxes under their names while the
    // design is open.
    for (QComboBox* box : w_.motorBoxes)
        for (const QString& name : motorNames_) box->removeItem(box->findText(name));
    motorNames_.clear();
    TMergedDesign merged = MergeDesign(design, *w_.decimalSeparator);
    carried_ = std::move(merged.motors);
    // This replaces any earlier value of motors_.
    motors_.emplace(carried_, w_.motors);
    for (const TCarriedMotor& m : carried_) {
        const QString name = QString::fromStdString(m.listedName);
        // Only the first box is checked. A carried motor it already lists is neither added nor
        // remembered in motorNames_, so it is not removed when the next design is applied.
        if (w_.motorBoxes[0]->findText(name) >= 0) continue;
        for (QComboBox* box : w_.motorBoxes) box->addItem(name);
        motorNames_ << name;
    }
    w_.fields->SetTexts(merged.texts);
    w_.twoStage->setChecked(merged.twoStage);
    w_.ortho->setChecked(merged.ortho);
    windProfile_ = std::move(merged.windProfile);
    field_ = std::move(merged.field);
    rules_ = std::move(merged.rules);
    if (w_.profileChanged) w_.profileChanged();
    if (w_.rulesChanged) w_.rulesChanged();
    // loading_ is cleared before the path and flag are set, so the title shows the new design
    // unmodified.
    loading_ = false;
    path_ = path;
    modified_ = false;
    UpdateTitle();
}

bool TDesignDocument::New() {
    if (!MaybeSave()) return false;
    TDesign defaults;
    defaults.texts = DefaultFieldTexts(*w_.decimalSeparator);
    defaults.decimalSeparator = *w_.decimalSeparator;
    Apply(defaults, QString());
    // motors_ is emptied after Apply filled it, so a new design has no carried-motor set.
    motors_.reset();
    w_.fly();
    return true;
}

bool TDesignDocument::Open(const QString& path) {
    if (!MaybeSave()) return false;
    const std::string& separator = *w_.decimalSeparator;
    TDesign design;
    try {
        // Any std::exception from reading or from the refusal check is caught below. The window,
        // path and flag are then left unchanged.
        design = ReadDesignFile(path.toStdString());
        // The fields must read and the motors be there before anything of
        // the window changes.
        if (const auto refusal = DesignRefusal(path.toStdString(), MergeDesign(design, separator),
                                               separator, w_.motors))
            throw EDesignRefused(*refusal);
    } catch (const std::exception& e) {
        ShowFailureBox(
            QStringLiteral("Impossible d'ouvrir la fusée : %1").arg(QString::fromUtf8(e.what())));
        return false;
    }
    Apply(design, path);
    // The file is recorded only after Apply succeeds.
    AddRecentFile(path);
    // Flown first, so that the question comes over the flight.
    w_.fly();
    OfferCarriedMotors();
    return true;
}

void TDesignDocument::OfferCarriedMotors() {
    // std::getenv returns null for an unset variable; both results are passed on as they are.
    const std::string folder = MotorFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    const std::vector<TCarriedMotor> absent = MotorsAbsentFrom(carried_, folder);
    // When no carried motor is absent, no question is asked.
    if (absent.empty()) return;
    QStringList names;
    for (const TCarriedMotor& m : absent) names << QString::fromStdString(m.listedName);
    if (ask_(QStringLiteral("Cette fusée emporte des moteurs absents de votre dossier des "
                            "moteurs : %1. Les importer ?")
                 .arg(names.join(QStringLiteral(", "))),
             QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // Each absent motor is imported under its file name, with the text CarriedEngText makes for
    // it.
    for (const TCarriedMotor& m : absent)
        w_.importMotor(QString::fromStdString(m.motor.fileName),
                       QByteArray::fromStdString(CarriedEngText(m)));
}

bool TDesignDocument::Save() {
    // An untitled design goes through SaveAs, which asks for a path.
    return path_.isEmpty() ? SaveAs() : SaveTo(path_);
}

bool TDesignDocument::SaveAs() {
    const QString name =
        path_.isEmpty() ? QStringLiteral("fusee.volute") : QFileInfo(path_).fileName();
    QString path =
        AskSavePath(w_.window, QStringLiteral("Enregistrer la fusée"), name, kDesignFilter);
    if (path.isEmpty()) return false;
    // "fusee" becomes "fusee.volute", while "fusee.VOLUTE" is kept as it is.
    if (!IsDesignFile(path)) path += QStringLiteral(".volute");
    return SaveTo(path);
}

bool TDesignDocument::SaveTo(const QString& path) {
    try {
        // Current() is taken at write time, so the file holds the controls as they are now.
        WriteDesign(path.toStdString(), Current());
    } catch (const std::exception& e) {
        // On failure, path_, the modified flag and the recent files stay as they were.
        ShowFailureBox(QString::fromUtf8(e.what()));
        return false;
    }
    path_ = path;
    modified_ = false;
    UpdateTitle();
    AddRecentFile(path);
    return true;
}

QStringList TDesignDocument::RecentFiles() const {
    return Settings().value(QStringLiteral("fichiersRecents")).toStringList();
}

void TDesignDocument::AddRecentFile(const QString& path) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QStringList recent = RecentFiles();
    // Absolute paths are compared, so a file reopened by a relative path moves to the front
    // instead of appearing twice. A ninth path pushes the oldest off the end.
    recent.removeAll(absolute);
    recent.prepend(absolute);
    while (recent.size() > kMaxRecentFiles) recent.removeLast();
    Settings().setValue(QStringLiteral("fichiersRecents"), recent);
    RememberFolder(absolute);
}
