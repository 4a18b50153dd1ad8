#include "app/application.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleFactory>
#include <QTextBoundaryFinder>
#include <QWidget>
#include <algorithm>
#include <cfenv>
#include <string>
#include <utility>
#include <vector>

#include "engine/errors.h"
#include "engine/flight.h"

QString ApplicationTitle(const QString& programFilePath) {
    QString name = QFileInfo(programFilePath).fileName();
    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0) name.truncate(dot);
    if (name.size() > 1) name = name.left(1) + name.mid(1).toLower();
    return name;
}

void SetFloatingPointDefaults() {
    std::fesetround(FE_TONEAREST);
    std::feclearexcept(FE_ALL_EXCEPT);
}

QString BoxText(const QString& shown) {
    // Text read from files (a motor's name, a design's key) may hold control
    // characters and bidirectional overrides, which would reorder what the
    // box reads: they are written out as \u202e and the like.
    QString text;
    text.reserve(shown.size());
    for (const QChar c : shown) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\n' && u != u'\t') || (u >= 0x7F && u <= 0x9F) ||
            (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069))
            text += QStringLiteral("\\u%1").arg(unsigned(u), 4, 16, QChar(u'0'));
        else
            text += c;
    }
    if (text.size() <= kBoxTextLimit) return text;
    // The cuts fall between characters as a reader sees them: neither half
    // of a surrogate pair nor an accent apart from its letter.
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    characters.setPosition(kBoxTextKept);
    if (!characters.isAtBoundary()) characters.toPreviousBoundary();
    const qsizetype headEnd = std::max<qsizetype>(characters.position(), 0);
    characters.setPosition(text.size() - kBoxTextKept);
    if (!characters.isAtBoundary()) characters.toNextBoundary();
    const qsizetype tailStart =
        characters.position() < 0 ? text.size() : qsizetype(characters.position());
    return text.left(headEnd) + u'…' + text.mid(tailStart);
}

bool LoadQtTranslation(QTranslator& translator, const QLocale& locale, const QString& directory) {
    return translator.load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), directory);
}

void ExecErrorBox(const QString& caption, const QString& text) {
    QMessageBox box(QMessageBox::Critical, caption, QString(), QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setWindowModality(Qt::ApplicationModal);
    box.show();
    box.raise();
    box.activateWindow();
    box.exec();
}

namespace {

// The buttons of the program's questions in one order on every desktop: the
// order QDialogButtonBox gives them under Windows (Enregistrer, Ne pas
// enregistrer, Annuler; Oui, Non), where GNOME's or macOS's order would
// reverse them. Everything else is the application's style.
class TFixedButtonOrder : public QProxyStyle {
  public:
    TFixedButtonOrder() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        if (hint == SH_DialogButtonLayout) return QDialogButtonBox::WinLayout;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

}  // namespace

QMessageBox::StandardButton AskInABox(QWidget* parent, const QString& caption, const QString& text,
                                      QMessageBox::StandardButtons buttons) {
    struct TAnswer {
        QMessageBox::StandardButton standard;
        const char16_t* text;
        QMessageBox::ButtonRole role;
        const char* name;
    };
    static constexpr TAnswer kAnswers[] = {
        {QMessageBox::Save, u"Enregistrer", QMessageBox::AcceptRole, "Enregistrer"},
        {QMessageBox::Discard, u"Ne pas enregistrer", QMessageBox::DestructiveRole,
         "NePasEnregistrer"},
        {QMessageBox::Cancel, u"Annuler", QMessageBox::RejectRole, "Annuler"},
        {QMessageBox::Yes, u"Oui", QMessageBox::YesRole, "Oui"},
        {QMessageBox::No, u"Non", QMessageBox::NoRole, "Non"},
    };
    // Outlives the box, whose buttons it places.
    TFixedButtonOrder order;
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("Question"));
    box.setTextFormat(Qt::PlainText);
    // Left to right even where Qt's texts would turn the window around.
    box.setLayoutDirection(Qt::LeftToRight);
    if (auto* row = box.findChild<QDialogButtonBox*>()) row->setStyle(&order);
    std::vector<std::pair<QAbstractButton*, QMessageBox::StandardButton>> added;
    for (const TAnswer& a : kAnswers) {
        if (!buttons.testFlag(a.standard)) continue;
        QPushButton* button = box.addButton(QString::fromUtf16(a.text), a.role);
        button->setObjectName(QString::fromLatin1(a.name));
        button->setAccessibleDescription(button->objectName());
        added.emplace_back(button, a.standard);
        // The first answer is the one Enter gives; Escape gives the last
        // (Annuler, or Non).
        if (added.size() == 1) box.setDefaultButton(button);
        box.setEscapeButton(button);
    }
    box.exec();
    for (const auto& [button, standard] : added)
        if (box.clickedButton() == button) return standard;
    return QMessageBox::NoButton;
}

TApplication::TApplication(int& argc, char** argv)
    : QApplication(argc, argv), presenter_(ExecErrorBox) {
    SetFloatingPointDefaults();
    title_ = ApplicationTitle(applicationFilePath());
    // The task-bar entry and the desktop entry go by this name.
    setApplicationName(title_);
    setDesktopFileName(QStringLiteral("volute"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/volute.png")));
    // Without a file for the user's language Qt keeps its English texts.
    if (LoadQtTranslation(qtTranslator_, QLocale::system(),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(&qtTranslator_);
}

TApplication* TApplication::Instance() {
    return qobject_cast<TApplication*>(QCoreApplication::instance());
}

void TApplication::SetErrorBoxPresenter(TErrorBoxPresenter presenter) {
    presenter_ = std::move(presenter);
}

void TApplication::ShowError(const std::exception& error) {
    const auto* exception = dynamic_cast<const Exception*>(&error);
    const std::string message = exception ? exception->Message() : std::string(error.what());
    presenter_(title_, BoxText(QString::fromStdString(ErrorBoxText(message))));
}

void TApplication::ShowFailure(const QString& text) {
    presenter_(title_, BoxText(text));
}

void TApplication::ReportError(const std::exception& error) {
    // The flags of the failed operation are cleared before anything else is
    // computed, and rounding is set back to nearest.
    if (dynamic_cast<const EMathError*>(&error)) SetFloatingPointDefaults();
    ShowError(error);
}

void TApplication::ShowMathError(std::string_view function, std::string_view kind) {
    presenter_(QFileInfo(applicationFilePath()).fileName(),
               QString::fromStdString(MathErrorText(function, kind)));
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ReportError(error);
    }
    return false;
}

void ShowErrorBox(const std::exception& error) {
    if (TApplication* app = TApplication::Instance()) {
        app->ReportError(error);
        return;
    }
    const auto* exception = dynamic_cast<const Exception*>(&error);
    const std::string message = exception ? exception->Message() : std::string(error.what());
    ExecErrorBox(QString(), BoxText(QString::fromStdString(ErrorBoxText(message))));
}

void ShowFailureBox(const QString& text) {
    if (TApplication* app = TApplication::Instance())
        app->ShowFailure(text);
    else
        ExecErrorBox(QString(), BoxText(text));
}

void ShowMathErrorBox(std::string_view function, std::string_view kind) {
    if (TApplication* app = TApplication::Instance())
        app->ShowMathError(function, kind);
    else
        ExecErrorBox(QString(), QString::fromStdString(MathErrorText(function, kind)));
}
