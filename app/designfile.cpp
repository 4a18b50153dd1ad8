// The window's rocket as a file: the menu's new, open, save and recent files
// on the design document, the question before closing on unsaved changes,
// and the files dropped on the window.

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QMenu>
#include <QMimeData>
#include <QSettings>
#include <QUrl>

#include "app/Unit1.h"
#include "app/designdocument.h"
#include "app/exports.h"
#include "app/fielddialog.h"
#include "app/fieldspanel.h"
#include "app/resultspanel.h"
#include "app/windprofiledialog.h"
#include "geo/map.h"
#include "ui_Unit1.h"

// Builds the design document over the window's fields, check boxes, motor boxes and motor list,
// then wires the file menu, the recent-files menu and drops to it. It must run after fields_
// exists, since the document keeps fields_.get(), and before any of these actions can fire, since
// every handler goes through document_.
void TForm1::SetUpDesignFiles() {
    // The document is given pointers to motors_ and decimalSeparator_, so it reads their current
    // contents when it uses them. The callbacks send flying, motor import, the wind note and the
    // rules back through this window.
    document_ = std::make_unique<TDesignDocument>(TDesignDocument::TWindow{
        .window = this,
        .fields = fields_.get(),
        .twoStage = ui.Bietage,
        .ortho = ui.Ortho,
        .motorBoxes = {ui.Moteur1, ui.Moteur2},
        .motors = &motors_,
        .decimalSeparator = &decimalSeparator_,
        .fly = [this] { BMiseAFeuClick(); },
        .importMotor = [this](
                           const QString& fileName,
                           const QByteArray& bytes) { return ImportMotorBytes(fileName, bytes); },
        .profileChanged = [this] { ShowWindProfileNote(); },
        .rulesChanged = [this] { RulesChanged(); },
    });
    // Without this the window gets no drag events, so dragEnterEvent and dropEvent below never
    // run.
    setAcceptDrops(true);
    connect(NewAction, &QAction::triggered, this, &TForm1::NewDesign);
    // An empty path means the dialog was cancelled, and nothing is opened then.
    connect(OpenAction, &QAction::triggered, this, [this] {
        const QString path = QFileDialog::getOpenFileName(
            this, QStringLiteral("Ouvrir une fusée"), LastFolder(), TDesignDocument::FileFilter());
        if (!path.isEmpty()) OpenDesign(path);
    });
    connect(SaveAction, &QAction::triggered, this, &TForm1::SaveDesign);
    connect(SaveAsAction, &QAction::triggered, this, &TForm1::SaveDesignAs);
    // The menu is rebuilt each time it is about to show, so it lists the document's recent files
    // as they are now. Each action captures its own path by value.
    connect(RecentMenu, &QMenu::aboutToShow, this, [this] {
        RecentMenu->clear();
        for (const QString& path : RecentFiles()) {
            QAction* recent = RecentMenu->addAction(QDir::toNativeSeparators(path));
            // The count is read after addAction, so it already includes the new action: the first
            // entry is named Recent1, the second Recent2, and so on.
            recent->setObjectName(QStringLiteral("Recent%1").arg(RecentMenu->actions().size()));
            connect(recent, &QAction::triggered, this, [this, path] { OpenDesign(path); });
        }
        // With no recent file, a disabled placeholder stands in so the menu never opens empty.
        if (RecentMenu->isEmpty()) {
            QAction* none = RecentMenu->addAction(QStringLiteral("(aucun fichier récent)"));
            none->setObjectName(QStringLiteral("AucunFichierRecent"));
            none->setEnabled(false);
        }
    });
    // Every edit of what a design holds marks it modified; the equal-axes
    // box is part of it too.
    connect(ui.Ortho, &QCheckBox::toggled, this, [this] { document_->SetModified(true); });
    // Titles the window once at start, before any design is opened or saved.
    document_->UpdateTitle();
    ui.LProfilVent->setToolTip(
        QStringLiteral("Le profil de vent remplace Vent et Vent latéral : laissez-les à 0"));
    // Shows or hides the profile note from the document's profile at start; an empty profile hides
    // it.
    ShowWindProfileNote();
}

// These forward to the document, which holds the path, the modified flag and the question. Each
// returns the document's answer, which is false when nothing was done.
bool TForm1::NewDesign() {
    return document_->New();
}

bool TForm1::OpenDesign(const QString& path) {
    return document_->Open(path);
}

bool TForm1::SaveDesign() {
    return document_->Save();
}

bool TForm1::SaveDesignAs() {
    return document_->SaveAs();
}

bool TForm1::SaveDesignTo(const QString& path) {
    return document_->SaveTo(path);
}

TDesign TForm1::CurrentDesign() const {
    return document_->Current();
}

const QString& TForm1::DesignPath() const {
    return document_->Path();
}

bool TForm1::DesignModified() const {
    return document_->Modified();
}

QStringList TForm1::RecentFiles() const {
    return document_->RecentFiles();
}

// Tests answer the unsaved-changes question through this instead of a box.
void TForm1::SetQuestion(TQuestion ask) {
    document_->SetQuestion(std::move(ask));
}

// A cancelled question ignores the event, so the window stays open and its geometry is not stored.
void TForm1::closeEvent(QCloseEvent* event) {
    if (!document_->MaybeSave()) {
        event->ignore();
        return;
    }
    Settings().setValue(QStringLiteral("geometrie"), saveGeometry());
    QMainWindow::closeEvent(event);
}

// Accepts as soon as any dropped URL names a design or a .eng file, in any letter case. Otherwise
// the event is left unaccepted and the drop is refused.
void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    for (const QUrl& url : event->mimeData()->urls()) {
        const QString path = url.toLocalFile();
        if (TDesignDocument::IsDesignFile(path) ||
            path.endsWith(QStringLiteral(".eng"), Qt::CaseInsensitive)) {
            event->acceptProposedAction();
            return;
        }
    }
}

void TForm1::dropEvent(QDropEvent* event) {
    // A dropped rocket opens, dropped motors are imported.
    for (const QUrl& url : event->mimeData()->urls()) {
        const QString path = url.toLocalFile();
        if (TDesignDocument::IsDesignFile(path)) {
            OpenDesign(path);
            // Only the first design file in a drop opens. The loop stops there, so .eng files
            // listed before it are already imported, while those after it are not.
            break;
        }
        if (path.endsWith(QStringLiteral(".eng"), Qt::CaseInsensitive)) ImportMotorFile(path);
    }
    // Accepted even when nothing in the drop was used.
    event->acceptProposedAction();
}

const std::vector<TProfileLevel>& TForm1::WindProfile() const {
    return document_->WindProfile();
}

void TForm1::SetWindProfile(std::vector<TProfileLevel> levels) {
    // FieldsEdited runs only when the document reports that the profile changed; an equal profile
    // leaves everything as it was.
    if (document_->SetWindProfile(std::move(levels))) FieldsEdited();
}

const TFieldChoice& TForm1::LandingField() const {
    return document_->Field();
}

void TForm1::SetLandingField(TFieldChoice field) {
    // A changed field calls both FieldsEdited and RulesChanged; an unchanged one calls neither.
    if (document_->SetField(std::move(field))) {
        FieldsEdited();
        RulesChanged();
    }
}

TLandingField TForm1::ReadLandingFieldOf(const TFieldChoice& field,
                                         const TFlightInputs& inputs) const {
    return ReadLandingField(field, PadOf(inputs), decimalSeparator_);
}

void TForm1::FieldClick() {
    // The lambda returns nothing, so the dialog can learn of a refusal only through an exception
    // thrown by ReadLandingFieldOf.
    TFieldDialog dialog(this, LandingField(), [this](const TFieldChoice& field) {
        // A GeoJSON area needs the pad's position: read from the fields when
        // they read, its absence said by the area's refusal otherwise.
        TFlightInputs inputs;
        // Fields that fail to read leave a default TFlightInputs, and the field is still read with
        // it.
        try {
            inputs = ReadInputs();
        } catch (const std::exception&) {
        }
        ReadLandingFieldOf(field, inputs);
    });
    // Only OK applies the choice; Annuler leaves the field as it was.
    if (dialog.exec() == QDialog::Accepted) SetLandingField(dialog.Choice());
}

void TForm1::WindProfileClick() {
    TWindProfileDialog dialog(this, WindProfile(), decimalSeparator_);
    // As for the field, only OK replaces the profile.
    if (dialog.exec() == QDialog::Accepted) SetWindProfile(dialog.Levels());
}

// While a profile is set, a note beside "Vent" says so: its levels replace
// Vent and Vent latéral, which must then be 0.
void TForm1::ShowWindProfileNote() {
    // A count of 0 hides the note, 1 gives "profil : 1 niveau", and 3 gives "profil : 3 niveaux".
    const std::size_t count = WindProfile().size();
    ui.LProfilVent->setVisible(count > 0);
    ui.LProfilVent->setText(count == 1 ? QStringLiteral("profil : 1 niveau")
                                       : QStringLiteral("profil : %1 niveaux").arg(count));
    // Resizes the label to fit its new text.
    FitToText(ui.LProfilVent);
}
