#pragma once
// The application object: its title, the program-wide floating-point
// settings, and the error box that shows every error a handler ends with.

#include <QApplication>
#include <QLocale>
#include <QMessageBox>
#include <QString>
#include <QTranslator>
#include <exception>
#include <functional>
#include <string_view>

// The title taken from the program file's name: no directory, nothing from
// the first "." on, the first character as it is and every later letter in
// lower case ("/usr/bin/VOLUTE.EXE" gives "Volute").
QString ApplicationTitle(const QString& programFilePath);

// Rounding to nearest and every floating-point flag cleared. The core tests
// the flags itself and raises its arithmetic errors; no trap is enabled.
void SetFloatingPointDefaults();

// The text an error box shows for `text`: the whole of it up to kBoxTextLimit
// characters; past that its first and last kBoxTextKept characters with "…"
// between, never inside a character. A long message is long by the text it
// quotes: its start and its end, the full stop included, stay. Control
// characters (but line ends and tabs) and the bidirectional embeddings,
// overrides and isolates are written out as \u001b, \u202e.
constexpr qsizetype kBoxTextLimit = 400;
constexpr qsizetype kBoxTextKept = 200;
QString BoxText(const QString& text);

// Loads Qt's own texts (context menus, button captions) for `locale` from
// `directory` into `translator`. False, and the translator left empty, when
// there is no file for that language.
bool LoadQtTranslation(QTranslator& translator, const QLocale& locale, const QString& directory);

class TApplication : public QApplication {
    Q_OBJECT

  public:
    // Shows one message box: stop icon, one OK button, `caption`, `text`.
    // Returns once the box is closed.
    using TErrorBoxPresenter = std::function<void(const QString& caption, const QString& text)>;

    TApplication(int& argc, char** argv);

    // The program file's name as ApplicationTitle turns it into a title.
    QString Title() const { return title_; }

    // The error box of an error a handler ended with: captioned with the
    // title, the message with its full stop.
    void ShowError(const std::exception& error);

    // What becomes of an error a handler ends with: after an arithmetic fault
    // the floating-point state is set back to its defaults, then the error
    // box is shown.
    void ReportError(const std::exception& error);

    // The box of a mathematical function given an argument outside its
    // domain: captioned with the program file's name, "sqrt: DOMAIN error".
    void ShowMathError(std::string_view function, std::string_view kind);

    // A box for a failure the window reports itself (a file that could not
    // be written): captioned with the title, `text` as it is.
    void ShowFailure(const QString& text);

    // Replaces the way boxes are shown (tests record them instead).
    void SetErrorBoxPresenter(TErrorBoxPresenter presenter);

    // Every event goes through here; an error raised while it is handled ends
    // that handler, is shown in the error box, and the program goes on.
    bool notify(QObject* receiver, QEvent* event) override;

    static TApplication* Instance();

  private:
    QString title_;
    TErrorBoxPresenter presenter_;
    // Qt's own texts in the user's language; the program's stay French.
    QTranslator qtTranslator_;
};

// The message box presenter the program uses: a modal QMessageBox that shows
// its text as it is, never as markup.
void ExecErrorBox(const QString& caption, const QString& text);

// A question in a modal box: one button for each of `buttons` (among Save,
// Discard, Cancel, Yes and No) with its French text in every language,
// "Enregistrer", "Ne pas enregistrer", "Annuler", "Oui", "Non", the role of
// the standard button it stands for (Save accepts, Discard is destructive,
// Cancel rejects), and in that order from left to right whatever the
// desktop's order of dialog buttons or the language's direction. Enter
// chooses the first (Enregistrer, Oui), Escape or closing the box the last
// (Annuler, Non). Returns the standard button of the one chosen.
QMessageBox::StandardButton AskInABox(QWidget* parent, const QString& caption, const QString& text,
                                      QMessageBox::StandardButtons buttons);

// The one way the window shows a box: through the application object (see
// ReportError, ShowFailure, ShowMathError), or, with none, in a plain box.
void ShowErrorBox(const std::exception& error);
void ShowFailureBox(const QString& text);
void ShowMathErrorBox(std::string_view function, std::string_view kind);
