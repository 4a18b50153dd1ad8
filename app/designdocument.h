#pragma once
// The rocket open in the window as a ".volute" design: the file's path,
// whether the fields changed since it was opened or saved, new, open, save
// and save as, the question before what would lose unsaved changes, the
// recent files, the window's title, and the file motors the design carries,
// listed in the motor boxes and flown before the folder's while it is open.

#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "design/design.h"
#include "motors/motorset.h"

class QCheckBox;
class QComboBox;
class QWidget;
class TFieldsPanel;

class TDesignDocument : public QObject {
    Q_OBJECT

  public:
    // Asks the user a question with `buttons`; tests answer it themselves.
    using TQuestion = std::function<QMessageBox::StandardButton(const QString& text,
                                                                QMessageBox::StandardButtons)>;

    // What of the window a design fills and reads.
    struct TWindow {
        QWidget* window;  // titled after the file, marked while modified
        TFieldsPanel* fields;
        QCheckBox* twoStage;
        QCheckBox* ortho;
        std::array<QComboBox*, 2> motorBoxes;
        const TMotorSet* motors;  // the catalogue's and the motor folder's
        const std::string* decimalSeparator;
        // Flies the fields (once a design is opened or a new one made).
        std::function<void()> fly;
        // Copies a .eng text into the motor folder under a file name.
        std::function<bool(const QString& fileName, const QByteArray& bytes)> importMotor;
        // The wind profile changed (a design opened, a new one, an edit).
        std::function<void()> profileChanged;
        // The safety rules changed (a design opened, a new one, a choice).
        std::function<void()> rulesChanged;
    };

    explicit TDesignDocument(TWindow window);

    // "Nouveau" sets the fields back to their first texts, "Ouvrir" fills
    // them from a file and flies it (a file that does not read, or whose
    // fields or motors do not, is refused in a box and the window stays as
    // it was), "Enregistrer" writes them, with the file motors they name,
    // through a temporary file. What would lose unsaved changes asks first;
    // each returns false when nothing was done.
    bool New();
    bool Open(const QString& path);
    bool Save();
    bool SaveAs();
    bool SaveTo(const QString& path);
    // Asks whether to save unsaved changes; false when the user cancels.
    bool MaybeSave();

    TDesign Current() const;
    const QString& Path() const { return path_; }
    bool Modified() const { return modified_; }
    // Ignored while a design is being put into the fields.
    void SetModified(bool modified);
    // The window's title: its own, or the file's name, marked while modified.
    void UpdateTitle();
    // The files opened or saved last, the latest first.
    QStringList RecentFiles() const;
    void SetQuestion(TQuestion ask);
    // The wind by altitude the design flies; none for an empty one.
    const std::vector<TProfileLevel>& WindProfile() const { return windProfile_; }
    // Marks the design modified when the profile changes; true then.
    bool SetWindProfile(std::vector<TProfileLevel> levels);
    // The field of the design's dispersions ("Terrain…"); none for an empty
    // one. Its files as chosen, or as the design file names them joined to
    // its folder.
    const TFieldChoice& Field() const { return field_; }
    // Marks the design modified when the field changes; true then.
    bool SetField(TFieldChoice field);
    // The safety rules the Contrôles panel checks each flight by ("Règles de
    // sécurité…"); a relative rule file as for the field.
    const TRulesChoice& Rules() const { return rules_; }
    // Marks the design modified when the rules change; true then.
    bool SetRules(TRulesChoice rules);
    // The carried motors before the window's, while a design carries some.
    const TDesignMotors* Motors() const { return motors_ ? &*motors_ : nullptr; }

    static bool IsDesignFile(const QString& path);
    // The file dialogs' filter of design files.
    static QString FileFilter();

  private:
    void Apply(const TDesign& design, const QString& path);
    void AddRecentFile(const QString& path);
    // Offers to import the carried motors the motor folder lacks.
    void OfferCarriedMotors();

    TWindow w_;
    QString path_;
    bool modified_ = false;
    bool loading_ = false;
    std::vector<TCarriedMotor> carried_;
    std::vector<TProfileLevel> windProfile_;
    TFieldChoice field_;
    TRulesChoice rules_;
    std::optional<TDesignMotors> motors_;
    QStringList motorNames_;  // added to the boxes for the carried motors
    TQuestion ask_;
};
