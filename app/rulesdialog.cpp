/*
 * Builds the safety-rules dialog: a choice between the general rules and a club's rule file, a
 * ceiling field, and a list of the rules that choice yields. ListRules rebuilds the list from
 * Shown() whenever the choice, the file name or the ceiling is settled, and lists the message of
 * any failure to read instead. accept() reads the same choice again and keeps it in choice_ only
 * when it reads, so Choice() changes only at a successful OK.
 */
#include "app/rulesdialog.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <exception>

#include "app/application.h"
#include "app/controlnames.h"
#include "app/dialogbuttons.h"
#include "app/exports.h"

namespace {

// Converts by pointer and length, so the view need not end with a null character.
QString Text(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

TRulesDialog::TRulesDialog(QWidget* parent, const TRulesChoice& choice,
                           std::string decimalSeparator)
    : QDialog(parent), choice_(choice), decimalSeparator_(std::move(decimalSeparator)) {
    setObjectName(QStringLiteral("ReglesSecurite"));
    setWindowTitle(QStringLiteral("Règles de sécurité"));
    general_ = new QRadioButton(QStringLiteral("Règles &générales"), this);
    NameControl(general_, QStringLiteral("ReglesGenerales"), QStringLiteral("Règles générales"));
    club_ = new QRadioButton(QStringLiteral("Règles d'un &club (fichier JSON) :"), this);
    NameControl(club_, QStringLiteral("ReglesClub"), QStringLiteral("Règles d'un club"));
    file_ = new QLineEdit(this);
    NameControl(file_, QStringLiteral("FichierRegles"), QStringLiteral("Fichier des règles"));
    QPushButton* browse = Button(this, QStringLiteral("&Parcourir…"), "BParcourirRegles");
    ceiling_ = new QLineEdit(this);
    NameControl(ceiling_, QStringLiteral("Plafond"), QStringLiteral("Plafond de l'apogée, en mètres"));
    ceiling_->setPlaceholderText(QStringLiteral("aucun"));
    list_ = new QListWidget(this);
    NameControl(list_, QStringLiteral("ListeRegles"), QStringLiteral("Règles appliquées"));
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    // The default chooser opens a real file dialog in LastFolder(); ChooseFile calls through
    // choose_ at click time, so SetFileChooser can replace it after construction.
    choose_ = [](QWidget* parent) {
        return QFileDialog::getOpenFileName(parent, QStringLiteral("Règles d'un club"),
                                            LastFolder(),
                                            QStringLiteral("Règles (*.json);;Tous les fichiers (*)"));
    };
    // Typing a file name selects the club option, so the name typed is the one Shown() reports.
    connect(file_, &QLineEdit::textEdited, club_, [this] { club_->setChecked(true); });
    connect(browse, &QPushButton::clicked, this, &TRulesDialog::ChooseFile);
    // The list follows the choice: a file is read once its name is complete.
    connect(general_, &QRadioButton::toggled, this, &TRulesDialog::ListRules);
    // With general_'s toggle above, which fires both when it is checked and when club_ takes over
    // within the same radio group, these three connections relist on every settled change.
    connect(file_, &QLineEdit::editingFinished, this, &TRulesDialog::ListRules);
    connect(ceiling_, &QLineEdit::editingFinished, this, &TRulesDialog::ListRules);

    auto* setBox = new QGroupBox(QStringLiteral("Règles"), this);
    auto* grid = new QFormLayout(setBox);
    grid->addRow(general_);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(file_);
    fileRow->addWidget(browse);
    grid->addRow(club_, fileRow);
    auto* ceilingRow = new QHBoxLayout;
    ceilingRow->addWidget(ceiling_);
    ceilingRow->addWidget(new QLabel(QStringLiteral("m"), this));
    ceilingRow->addStretch();
    auto* ceilingLabel = new QLabel(QStringLiteral("Pla&fond de l'apogée :"), this);
    ceilingLabel->setBuddy(ceiling_);
    grid->addRow(ceilingLabel, ceilingRow);
    auto* note = new QLabel(
        QStringLiteral("Avec un terrain (Outils › Terrain…), la chute dans le terrain est "
                       "contrôlée aussi."),
        this);
    note->setWordWrap(true);
    auto* listBox = new QGroupBox(QStringLiteral("Règles appliquées"), this);
    auto* listLayout = new QVBoxLayout(listBox);
    listLayout->addWidget(list_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(setBox);
    layout->addWidget(note);
    layout->addWidget(listBox);
    layout->addWidget(OkCancelButtons(this));

    // The fields are filled before a radio is checked, so the ListRules that general_'s toggle
    // triggers sees them; a saved choice with no file means the general rules.
    file_->setText(QString::fromStdString(choice.file));
    ceiling_->setText(QString::fromStdString(choice.ceiling));
    (choice.file.empty() ? general_ : club_)->setChecked(true);
    // Needed for the club case: checking club_ while general_ was never checked emits no toggle,
    // so nothing has listed the rules yet.
    ListRules();
    resize(560, 400);
}

TRulesChoice TRulesDialog::Shown() const {
    TRulesChoice choice;
    // The file name is kept only with the club option; the ceiling is kept with either, trimmed.
    if (club_->isChecked()) choice.file = file_->text().trimmed().toStdString();
    choice.ceiling = ceiling_->text().trimmed().toStdString();
    return choice;
}

void TRulesDialog::ChooseFile() {
    const QString path = choose_(this);
    if (path.isEmpty()) return;
    file_->setText(path);
    club_->setChecked(true);
    ListRules();
}

void TRulesDialog::ListRules() {
    list_->clear();
    const TRulesChoice shown = Shown();
    // The club option with no name yet lists a prompt instead of trying to read an empty path.
    if (club_->isChecked() && shown.file.empty()) {
        list_->addItem(QStringLiteral("Choisissez le fichier des règles."));
        return;
    }
    try {
        // The same arguments as in accept, so the list shows what OK would check.
        const TRuleSet set = RulesOfChoice(shown, false, decimalSeparator_);
        for (const TCheckRule& rule : set.rules) {
            QString line = Text(rule.label);
            // A line reads the label, then " : " and the threshold when there is one, then the
            // source in parentheses when there is one: "label : threshold (source)".
            if (const std::string threshold = CheckThresholdText(rule, decimalSeparator_);
                !threshold.empty())
                line += QStringLiteral(" : ") + Text(threshold);
            if (!rule.source.empty()) line += QStringLiteral(" (") + Text(rule.source) + u')';
            list_->addItem(line);
        }
    } catch (const std::exception& e) {
        // A set that does not read lists its message in place of rules.
        list_->addItem(QString::fromUtf8(e.what()));
    }
}

QStringList TRulesDialog::ListedRules() const {
    QStringList lines;
    // The list's lines as they stand, in order, a prompt or a failure message included.
    for (int i = 0; i < list_->count(); ++i) lines << list_->item(i)->text();
    return lines;
}

void TRulesDialog::accept() {
    const TRulesChoice shown = Shown();
    if (club_->isChecked() && shown.file.empty()) {
        ShowFailureBox(QStringLiteral("Règles de sécurité : choisissez le fichier des règles."));
        file_->setFocus();
        return;
    }
    try {
        RulesOfChoice(shown, false, decimalSeparator_);
    } catch (const std::exception& e) {
        ShowFailureBox(QString::fromUtf8(e.what()));
        // ReadCeiling is called only to learn whether the ceiling reads: if it does, the failure
        // is put on the file and focus goes there, otherwise to the ceiling field.
        bool ceilingReads = true;
        ReadCeiling(shown.ceiling, decimalSeparator_, ceilingReads);
        (ceilingReads ? file_ : ceiling_)->setFocus();
        return;
    }
    // choice_ is set only after the choice has read, so Choice() never holds one that failed.
    choice_ = shown;
    QDialog::accept();
}
