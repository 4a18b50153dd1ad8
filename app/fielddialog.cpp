/*
 * Runs the "Terrain" dialog: three radio buttons choose no field, a circle of a typed radius, or
 * an area file, and a list holds keep-out files. Show loads a TFieldChoice into the controls.
 * Shown reads one back, keeping only the text of the checked option. accept rejects a missing
 * radius or file, then lets the injected reader refuse the choice, and only then stores it as
 * Choice. Browsing goes through a replaceable chooser function, which by default opens a file
 * dialog in LastFolder.
 */
#include "app/fielddialog.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <exception>

#include "app/application.h"
#include "app/dialogbuttons.h"
#include "app/exports.h"

namespace {

// Used for both the field's area file and keep-out files; the second entry lets any file be
// picked.
const QString kAreaFilter = QStringLiteral("Zones (*.geojson *.json *.csv);;Tous les fichiers (*)");

}  // namespace

TFieldDialog::TFieldDialog(QWidget* parent, const TFieldChoice& choice, TFieldReader read)
    : QDialog(parent), choice_(choice), read_(std::move(read)) {
    setObjectName(QStringLiteral("Terrain"));
    setWindowTitle(QStringLiteral("Terrain"));
    none_ = new QRadioButton(QStringLiteral("&Aucun terrain"), this);
    none_->setObjectName(QStringLiteral("TerrainAucun"));
    circle_ = new QRadioButton(QStringLiteral("&Cercle autour du pas de tir, rayon (m) :"), this);
    circle_->setObjectName(QStringLiteral("TerrainCercle"));
    area_ = new QRadioButton(QStringLiteral("&Zone d'un fichier (GeoJSON ou CSV) :"), this);
    area_->setObjectName(QStringLiteral("TerrainFichier"));
    radius_ = new QLineEdit(this);
    radius_->setObjectName(QStringLiteral("RayonTerrain"));
    radius_->setAccessibleName(QStringLiteral("Rayon du terrain"));
    file_ = new QLineEdit(this);
    file_->setObjectName(QStringLiteral("FichierTerrain"));
    file_->setAccessibleName(QStringLiteral("Fichier du terrain"));
    QPushButton* browse = Button(this, QStringLiteral("&Parcourir…"), "BParcourirTerrain");
    keepOut_ = new QListWidget(this);
    keepOut_->setObjectName(QStringLiteral("ZonesInterdites"));
    keepOut_->setAccessibleName(QStringLiteral("Zones interdites"));
    QPushButton* add = Button(this, QStringLiteral("A&jouter…"), "BAjouterZone");
    QPushButton* remove = Button(this, QStringLiteral("&Retirer"), "BRetirerZone");
    // The browse and add handlers call whatever choose_ holds when clicked, so a chooser set later
    // through SetFileChooser takes effect for them; this default does not update the remembered
    // folder.
    choose_ = [](QWidget* parent, const QString& caption) {
        return QFileDialog::getOpenFileName(parent, caption, LastFolder(), kAreaFilter);
    };
    // Typing in a control chooses it.
    connect(radius_, &QLineEdit::textEdited, circle_, [this] { circle_->setChecked(true); });
    connect(file_, &QLineEdit::textEdited, area_, [this] { area_->setChecked(true); });
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString path = choose_(this, QStringLiteral("Zone du terrain"));
        // A cancelled chooser leaves the file text and the checked option untouched.
        if (path.isEmpty()) return;
        file_->setText(path);
        area_->setChecked(true);
    });
    connect(add, &QPushButton::clicked, this, [this] {
        const QString path = choose_(this, QStringLiteral("Zone interdite"));
        if (!path.isEmpty()) AddKeepOut(path);
    });
    connect(remove, &QPushButton::clicked, this, &TFieldDialog::RemoveKeepOut);

    auto* fieldBox = new QGroupBox(QStringLiteral("Terrain"), this);
    auto* grid = new QFormLayout(fieldBox);
    grid->addRow(none_);
    grid->addRow(circle_, radius_);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(file_);
    fileRow->addWidget(browse);
    grid->addRow(area_, fileRow);
    auto* keepBox = new QGroupBox(
        QStringLiteral("Zones interdites (une chute dedans compte comme hors du terrain)"), this);
    auto* keepLayout = new QVBoxLayout(keepBox);
    keepLayout->addWidget(keepOut_);
    auto* keepButtons = new QHBoxLayout;
    keepButtons->addWidget(add);
    keepButtons->addWidget(remove);
    keepButtons->addStretch();
    keepLayout->addLayout(keepButtons);
    QDialogButtonBox* buttons = OkCancelButtons(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fieldBox);
    layout->addWidget(keepBox);
    layout->addWidget(buttons);
    // Runs last because it writes to every control built above.
    Show(choice);
    resize(620, 380);
}

TFieldChoice TFieldDialog::Shown() const {
    TFieldChoice choice;
    // Only the checked option's text is taken: a radius typed while "Aucun terrain" is checked
    // stays in its box but is left out, and with none checked both texts stay empty.
    if (circle_->isChecked()) choice.radius = radius_->text().trimmed().toStdString();
    if (area_->isChecked()) choice.file = file_->text().trimmed().toStdString();
    // Keep-out files are kept in list order whichever option is checked, so a choice without a
    // field can still carry them.
    for (int i = 0; i < keepOut_->count(); ++i)
        choice.keepOut.push_back(keepOut_->item(i)->text().toStdString());
    return choice;
}

void TFieldDialog::Show(const TFieldChoice& choice) {
    // Both texts are restored even though only one option ends up checked, so switching options
    // shows what was typed before.
    radius_->setText(QString::fromStdString(choice.radius));
    file_->setText(QString::fromStdString(choice.file));
    (!choice.file.empty() ? area_ : !choice.radius.empty() ? circle_ : none_)->setChecked(true);
    // Cleared first so that repeated calls do not pile up entries.
    keepOut_->clear();
    for (const std::string& path : choice.keepOut) AddKeepOut(QString::fromStdString(path));
}

void TFieldDialog::AddKeepOut(const QString& path) {
    keepOut_->addItem(path);
    // Each added file becomes current, so "Retirer" with no other selection removes the file just
    // added.
    keepOut_->setCurrentRow(keepOut_->count() - 1);
}

void TFieldDialog::RemoveKeepOut() {
    // With no current row the last row is taken; an empty list gives -1, and nothing is removed.
    const int row = keepOut_->currentRow() >= 0 ? keepOut_->currentRow() : keepOut_->count() - 1;
    // takeItem hands the item to the caller, which is why it is deleted here.
    if (row >= 0) delete keepOut_->takeItem(row);
}

void TFieldDialog::accept() {
    const TFieldChoice shown = Shown();
    // Texts are trimmed in Shown, so a radius of only spaces counts as missing; these checks run
    // before the reader ever sees the choice.
    if (circle_->isChecked() && shown.radius.empty()) {
        ShowFailureBox(QStringLiteral("Terrain : donnez le rayon du cercle, en mètres."));
        radius_->setFocus();
        return;
    }
    if (area_->isChecked() && shown.file.empty()) {
        ShowFailureBox(QStringLiteral("Terrain : choisissez le fichier de la zone."));
        file_->setFocus();
        return;
    }
    try {
        // A refusal from the reader is shown in a box and the dialog stays open; with no reader,
        // or an empty choice, nothing is read.
        if (read_ && !shown.Empty()) read_(shown);
    } catch (const std::exception& e) {
        ShowFailureBox(QString::fromUtf8(e.what()));
        return;
    }
    // Stored only after every check passed, so a refused choice leaves Choice as it was.
    choice_ = shown;
    QDialog::accept();
}
