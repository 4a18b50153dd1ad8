// The motor boxes' motors from files: the motor folder read at start-up, and
// the import of a .eng file from the boxes' context menu.

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QStringList>
#include <QTimer>
#include <cstdlib>
#include <stdexcept>

#include "app/Unit1.h"
#include "app/application.h"
#include "motors/eng.h"
#include "motors/motorfolder.h"
#include "savefile/savefile.h"
#include "ui_Unit1.h"

namespace {

QString MotorFolderPath() {
    return QString::fromStdString(MotorFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME")));
}

// One line a problem, after `heading`.
QString ProblemsText(const QString& heading, const std::vector<TEngProblem>& problems) {
    QString text = heading;
    for (const TEngProblem& problem : problems)
        text += u'\n' + QString::fromStdString(problem.message);
    return text;
}

void ShowBox(const QString& text) {
    ShowErrorBox(std::runtime_error(text.toStdString()));
}

QString DefaultMotorFileChooser(QWidget* parent) {
    return QFileDialog::getOpenFileName(
        parent, QStringLiteral("Importer un moteur"), QDir::homePath(),
        QStringLiteral("Moteurs RASP (*.eng);;Tous les fichiers (*)"));
}

// Where a copy of `source` goes in `folder`: its own name, or "name-2.eng",
// "name-3.eng"… when a different file has the name; an existing file with
// the same bytes is the copy already there. Empty when no name is free.
struct TCopyTarget {
    QString path;
    bool alreadyThere = false;
};

TCopyTarget CopyTarget(const QDir& folder, const QString& fileName, const QByteArray& bytes) {
    const QFileInfo info(fileName);
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    // A bound on the names tried: a folder holding that many namesakes is
    // not the user's.
    for (int n = 1; n <= 1000; ++n) {
        const QString name = n == 1 ? fileName : base + u'-' + QString::number(n) + suffix;
        const QString path = folder.filePath(name);
        QFile existing(path);
        if (!existing.exists()) return {path, false};
        if (existing.size() == bytes.size() && existing.open(QIODevice::ReadOnly) &&
            existing.readAll() == bytes)
            return {path, true};
    }
    return {};
}

}  // namespace

void TForm1::ReadMotorFolder() {
    chooseMotorFile_ = DefaultMotorFileChooser;
    const QString folder = MotorFolderPath();
    if (folder.isEmpty()) return;
    TEngRead read = ReadEngFolder(folder.toStdString());
    AddMotors(std::move(read.motors));
    skippedMotors_ = read.problems;
    if (read.problems.empty()) return;
    // Said once the window is up: a box before it would stand alone.
    const QString text = ProblemsText(
        QStringLiteral("Des moteurs du dossier %1 n'ont pas pu être lus :").arg(folder),
        read.problems);
    QTimer::singleShot(0, this, [text] { ShowBox(text); });
}

void TForm1::AddMotors(std::vector<TEngMotor> motors) {
    const std::size_t from = motors_.Motors().size();
    motors_.Add(std::move(motors));
    const auto listed = motors_.Motors();
    for (std::size_t i = from; i < listed.size(); ++i) {
        const QString name = QString::fromStdString(std::string(listed[i].model.name));
        for (QComboBox* box : {ui.Moteur1, ui.Moteur2}) box->addItem(name);
    }
}

void TForm1::ConnectMotorBoxMenus() {
    for (QComboBox* box : {ui.Moteur1, ui.Moteur2}) {
        QLineEdit* edit = box->lineEdit();
        edit->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(edit, &QWidget::customContextMenuRequested, this, [this, box, edit](QPoint at) {
            QMenu* menu = CreateMotorBoxMenu(box);
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(edit->mapToGlobal(at));
        });
    }
}

QMenu* TForm1::CreateMotorBoxMenu(QComboBox* box) {
    QMenu* menu = box->lineEdit()->createStandardContextMenu();
    menu->addSeparator();
    QAction* import = menu->addAction(QStringLiteral("Importer un moteur…"));
    connect(import, &QAction::triggered, this, &TForm1::ImportMotorClick);
    return menu;
}

void TForm1::SetMotorFileChooser(TMotorFileChooser chooser) {
    chooseMotorFile_ = std::move(chooser);
}

void TForm1::ImportMotorClick() {
    const QString path = chooseMotorFile_ ? chooseMotorFile_(this) : QString();
    if (!path.isEmpty()) ImportMotorFile(path);
}

bool TForm1::ImportMotorFile(const QString& path) {
    const QString fileName = QFileInfo(path).fileName();

    // The file is checked first: one that holds no good motor is not copied.
    TEngRead read = ReadEngFile(path.toStdString());
    if (read.motors.empty()) {
        ShowBox(
            ProblemsText(QStringLiteral("Aucun moteur n'a pu être importé de %1 :").arg(fileName),
                         read.problems));
        return false;
    }
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly)) {
        ShowBox(QStringLiteral("Impossible de lire %1").arg(path));
        return false;
    }
    return ImportMotorBytes(fileName, source.read(kEngMaxFileBytes + 1));
}

bool TForm1::ImportMotorBytes(const QString& fileName, const QByteArray& bytes) {
    const QString folderPath = MotorFolderPath();
    const QDir folder(folderPath);
    if (folderPath.isEmpty() || !QDir().mkpath(folderPath)) {
        ShowBox(QStringLiteral("Impossible de créer le dossier des moteurs %1").arg(folderPath));
        return false;
    }
    const TCopyTarget target = CopyTarget(folder, fileName, bytes);
    if (target.path.isEmpty()) {
        ShowBox(QStringLiteral("Aucun nom libre pour %1 dans %2").arg(fileName, folderPath));
        return false;
    }
    if (target.alreadyThere) {
        ShowBox(QStringLiteral("Les moteurs de %1 sont déjà dans le dossier des moteurs (%2)")
                    .arg(fileName, QFileInfo(target.path).fileName()));
        return false;
    }
    // Written to a temporary file renamed into place: an existing file is
    // never left half written.
    if (SaveWhole(target.path.toStdString(),
                  [&](QIODevice& copy) { return copy.write(bytes) == bytes.size(); })) {
        ShowBox(QStringLiteral("Impossible d'écrire %1").arg(target.path));
        return false;
    }

    // The copy is what the boxes list from now on, as at the next start.
    TEngRead read = ReadEngFile(target.path.toStdString());
    AddMotors(std::move(read.motors));
    skippedMotors_.insert(skippedMotors_.end(), read.problems.begin(), read.problems.end());
    if (!read.problems.empty())
        ShowBox(
            ProblemsText(QStringLiteral("Des moteurs de %1 n'ont pas pu être lus :").arg(fileName),
                         read.problems));
    return true;
}
