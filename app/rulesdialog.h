#pragma once
// "Règles de sécurité…": the rules the Contrôles panel checks each flight
// by, kept in the design: Règles générales or a club's rule file, and a
// ceiling for the apogee. The rules listed below the choice are those it
// gives; OK with a file that does not read, or a ceiling that is not a
// number, says why in a box and changes nothing.

#include <QDialog>
#include <QString>
#include <functional>
#include <string>

#include "design/ruleschoice.h"

class QLineEdit;
class QListWidget;
class QRadioButton;

class TRulesDialog : public QDialog {
    Q_OBJECT
  public:
    TRulesDialog(QWidget* parent, const TRulesChoice& choice, std::string decimalSeparator);

    // The choice taken at OK.
    const TRulesChoice& Choice() const { return choice_; }
    // The choice the controls give now.
    TRulesChoice Shown() const;
    // The rules listed for the choice shown (a line a rule), or why they
    // do not read.
    QStringList ListedRules() const;

    // Asks for a file to open: its path, or an empty text when the user
    // gives up. Tests replace the file dialog.
    using TFileChooser = std::function<QString(QWidget* parent)>;
    void SetFileChooser(TFileChooser choose) { choose_ = std::move(choose); }
    void ChooseFile();

    void accept() override;

  private:
    void ListRules();

    QRadioButton* general_;
    QRadioButton* club_;
    QLineEdit* file_;
    QLineEdit* ceiling_;
    QListWidget* list_;
    TRulesChoice choice_;
    std::string decimalSeparator_;
    TFileChooser choose_;
};
