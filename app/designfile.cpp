// The window's rocket as a file: new, open, save, the recent files, the
// title's modified mark and the question before what would lose changes,
// and the files dropped on the window.

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSettings>
#include <QStringList>
#include <QUrl>
#include <cstdlib>
#include <exception>

#include "app/Unit1.h"
#include "app/application.h"
#include "app/exports.h"
#include "motors/motorfolder.h"

namespace {

constexpr int kMaxRecentFiles = 8;
const QString kDesignFilter = QStringLiteral("Fusées Volute (*.volute)");
const QString kTitle = QStringLiteral("Volute Ilvarine");

bool IsDesignFile(const QString& path) {
    return path.endsWith(QStringLiteral(".volute"), Qt::CaseInsensitive);
}

}  // namespace

void TForm1::SetUpDesignFiles() {
    ask_ = [this](const QString& text, QMessageBox::StandardButtons buttons) {
        return AskInABox(this, kTitle, text, buttons);
    };
    setAcceptDrops(true);
    connect(NewAction, &QAction::triggered, this, &TForm1::NewDesign);
    connect(OpenAction, &QAction::triggered, this, [this] {
        const QString path = QFileDialog::getOpenFileName(
            this, QStringLiteral("Ouvrir une fusée"), LastFolder(), kDesignFilter);
        if (!path.isEmpty()) OpenDesign(path);
    });
    connect(SaveAction, &QAction::triggered, this, &TForm1::SaveDesign);
    connect(SaveAsAction, &QAction::triggered, this, &TForm1::SaveDesignAs);
    connect(RecentMenu, &QMenu::aboutToShow, this, [this] {
        RecentMenu->clear();
        for (const QString& path : RecentFiles())
            connect(RecentMenu->addAction(QDir::toNativeSeparators(path)), &QAction::triggered,
                    this, [this, path] { OpenDesign(path); });
        if (RecentMenu->isEmpty())
            RecentMenu->addAction(QStringLiteral("(aucun fichier récent)"))->setEnabled(false);
    });
    // Every edit of what a design holds marks it modified; the equal-axes
    // box is part of it too.
    connect(Ortho, &QCheckBox::toggled, this, [this] { SetDesignModified(true); });
    UpdateTitle();
}

void TForm1::SetQuestion(TQuestion ask) {
    ask_ = std::move(ask);
}

TDesign TForm1::CurrentDesign() const {
    TDesign design;
    design.texts = FieldTexts();
    design.decimalSeparator = decimalSeparator_;
    design.twoStage = Bietage->isChecked();
    design.ortho = Ortho->isChecked();
    design.motors = MotorsToCarry(design.texts, motors_, carried_);
    return design;
}

void TForm1::SetDesignModified(bool modified) {
    if (loadingDesign_) return;
    designModified_ = modified;
    // Untitled, the window's own title has no mark to show.
    if (!designPath_.isEmpty()) setWindowModified(modified);
}

void TForm1::UpdateTitle() {
    // Untitled, the window keeps its own title.
    setWindowTitle(designPath_.isEmpty()
                       ? kTitle
                       : QFileInfo(designPath_).fileName() + QStringLiteral("[*] — ") + kTitle);
    setWindowModified(!designPath_.isEmpty() && designModified_);
}

bool TForm1::MaybeSave() {
    if (!designModified_) return true;
    const QString name = designPath_.isEmpty() ? QStringLiteral("la fusée sans nom")
                                               : QStringLiteral("« %1 »").arg(QFileInfo(designPath_).fileName());
    switch (ask_(QStringLiteral("Enregistrer les modifications de %1 ?").arg(name),
                 QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel)) {
        case QMessageBox::Save:
            return SaveDesign();
        case QMessageBox::Discard:
            return true;
        default:
            return false;
    }
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (!MaybeSave()) {
        event->ignore();
        return;
    }
    Settings().setValue(QStringLiteral("geometrie"), saveGeometry());
    QMainWindow::closeEvent(event);
}

void TForm1::ApplyDesign(const TDesign& design, const QString& path) {
    loadingDesign_ = true;
    // The carried motors, listed in the boxes under their names while the
    // design is open.
    for (QComboBox* box : {Moteur1, Moteur2})
        for (const QString& name : designMotorNames_) box->removeItem(box->findText(name));
    designMotorNames_.clear();
    TMergedDesign merged = MergeDesign(design, decimalSeparator_);
    carried_ = std::move(merged.motors);
    designMotors_.emplace(carried_, &motors_);
    for (const TCarriedMotor& m : carried_) {
        const QString name = QString::fromStdString(m.listedName);
        if (Moteur1->findText(name) >= 0) continue;
        for (QComboBox* box : {Moteur1, Moteur2}) box->addItem(name);
        designMotorNames_ << name;
    }
    SetFieldTexts(merged.texts);
    Bietage->setChecked(merged.twoStage);
    Ortho->setChecked(merged.ortho);
    loadingDesign_ = false;
    designPath_ = path;
    designModified_ = false;
    UpdateTitle();
}

bool TForm1::NewDesign() {
    if (!MaybeSave()) return false;
    TDesign defaults;
    defaults.texts = DefaultFieldTexts(decimalSeparator_);
    defaults.decimalSeparator = decimalSeparator_;
    ApplyDesign(defaults, QString());
    designMotors_.reset();
    BMiseAFeuClick();
    return true;
}

bool TForm1::OpenDesign(const QString& path) {
    if (!MaybeSave()) return false;
    TDesign design;
    try {
        // Named by its name, as the box names it for a refused field.
        design = ReadDesignFile(path.toStdString(), QFileInfo(path).fileName().toStdString());
        // The fields must read and the motors be there before anything of
        // the window changes.
        const TMergedDesign merged = MergeDesign(design, decimalSeparator_);
        const TDesignMotors motors(merged.motors, &motors_);
        TFlightInputs inputs = ReadFlightInputs(merged.texts, merged.twoStage, decimalSeparator_);
        for (const std::string* motor : {&inputs.motor1, &inputs.motor2}) {
            if (motor == &inputs.motor2 && !inputs.twoStage) continue;
            if (!motors.Find(*motor))
                throw EDesignRefused("'" + QFileInfo(path).fileName().toStdString() +
                                     "' : le moteur « " + *motor +
                                     " » n'est ni au catalogue, ni dans le dossier des moteurs, ni "
                                     "dans le fichier");
        }
    } catch (const EFieldRefused& e) {
        const TField& field = e.Field();
        ShowFailureBox(QStringLiteral("Impossible d'ouvrir la fusée : '%1' : « %2 » : %3")
                           .arg(QFileInfo(path).fileName(),
                                QString::fromUtf8(field.caption.data(), qsizetype(field.caption.size())),
                                QString::fromStdString(e.Message())));
        return false;
    } catch (const std::exception& e) {
        ShowFailureBox(QStringLiteral("Impossible d'ouvrir la fusée : %1")
                           .arg(QString::fromUtf8(e.what())));
        return false;
    }
    ApplyDesign(design, path);
    AddRecentFile(path);
    // Flown first, so that the question comes over the flight.
    BMiseAFeuClick();
    OfferCarriedMotors();
    return true;
}

void TForm1::OfferCarriedMotors() {
    const std::string folder = MotorFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    const std::vector<TCarriedMotor> absent = MotorsAbsentFrom(carried_, folder);
    if (absent.empty()) return;
    QStringList names;
    for (const TCarriedMotor& m : absent) names << QString::fromStdString(m.listedName);
    if (ask_(QStringLiteral("Cette fusée emporte des moteurs absents de votre dossier des "
                            "moteurs : %1. Les importer ?")
                 .arg(names.join(QStringLiteral(", "))),
             QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    for (const TCarriedMotor& m : absent)
        ImportMotorBytes(QString::fromStdString(m.motor.fileName),
                         QByteArray::fromStdString(EngText(m.motor)));
}

bool TForm1::SaveDesign() {
    return designPath_.isEmpty() ? SaveDesignAs() : SaveDesignTo(designPath_);
}

bool TForm1::SaveDesignAs() {
    const QString name =
        designPath_.isEmpty() ? QStringLiteral("fusee.volute") : QFileInfo(designPath_).fileName();
    QString path = AskSavePath(this, QStringLiteral("Enregistrer la fusée"), name, kDesignFilter);
    if (path.isEmpty()) return false;
    if (!IsDesignFile(path)) path += QStringLiteral(".volute");
    return SaveDesignTo(path);
}

bool TForm1::SaveDesignTo(const QString& path) {
    try {
        WriteDesign(path.toStdString(), CurrentDesign());
    } catch (const std::exception& e) {
        ShowFailureBox(QString::fromUtf8(e.what()));
        return false;
    }
    designPath_ = path;
    designModified_ = false;
    UpdateTitle();
    AddRecentFile(path);
    return true;
}

QStringList TForm1::RecentFiles() const {
    return Settings().value(QStringLiteral("fichiersRecents")).toStringList();
}

void TForm1::AddRecentFile(const QString& path) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QStringList recent = RecentFiles();
    recent.removeAll(absolute);
    recent.prepend(absolute);
    while (recent.size() > kMaxRecentFiles) recent.removeLast();
    Settings().setValue(QStringLiteral("fichiersRecents"), recent);
    RememberFolder(absolute);
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    for (const QUrl& url : event->mimeData()->urls()) {
        const QString path = url.toLocalFile();
        if (IsDesignFile(path) || path.endsWith(QStringLiteral(".eng"), Qt::CaseInsensitive)) {
            event->acceptProposedAction();
            return;
        }
    }
}

void TForm1::dropEvent(QDropEvent* event) {
    // A dropped rocket opens, dropped motors are imported.
    for (const QUrl& url : event->mimeData()->urls()) {
        const QString path = url.toLocalFile();
        if (IsDesignFile(path)) {
            OpenDesign(path);
            break;
        }
        if (path.endsWith(QStringLiteral(".eng"), Qt::CaseInsensitive)) ImportMotorFile(path);
    }
    event->acceptProposedAction();
}
