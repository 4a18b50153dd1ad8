#include "app/resultspanel.h"

#include <QLabel>
#include <QStatusBar>
#include <QWidget>

#include "results/export.h"
#include "results/format.h"
#include "results/resulttable.h"

void FitToText(QLabel* label) {
    label->resize(label->sizeHint());
}

// Before the first run the texts are only blanks (the form description
// cannot hold a text of blanks alone); a ballistic landing point is shown
// for a flight with a parachute.
TResultsPanel::TResultsPanel(QWidget& form, QStatusBar& status,
                             std::function<void(const QLabel*)> keepInView)
    : status_(status), keepInView_(std::move(keepInView)) {
    for (const TResultRow& row : kResults) {
        if (row.stage != 1 || !row.panel) continue;
        const auto label = [&form](std::string_view name) {
            return form.findChild<QLabel*>(QString::fromUtf8(name.data(), qsizetype(name.size())));
        };
        const TRow panel{&row, label(row.captionControl), label(row.textKey)};
        Q_ASSERT(panel.caption && panel.value);
        panel.caption->setText(
            QString::fromUtf8(row.caption.data(), qsizetype(row.caption.size())));
        panel.value->setText(QString(row.blanks, u' '));
        if (row.shown != rsAlways && row.shown != rsLanding) {
            panel.caption->hide();
            panel.value->hide();
        }
        rows_.push_back(panel);
    }
}

void TResultsPanel::Show(const TFlightResults& results, const TFlightInputs& inputs,
                         const std::string& decimalSeparator) {
    const TResultTexts texts = ResultTexts(results, decimalSeparator);
    // A flight the model computes but should not be trusted as it stands
    // says so on the status line and over every result.
    const QString warnings =
        QString::fromStdString(WarningsText(results.warnings)).trimmed().replace(u'\n', u' ');
    const auto show = [&](QLabel* label, const std::string& text) {
        label->setText(QString::fromStdString(text));
        label->setToolTip(warnings);
        FitToText(label);
        keepInView_(label);
    };
    // The panel shows where the stages land after every flight; the
    // ballistic landing point only for a flight with a parachute; how far
    // and which way they land with an input of the third dimension, and
    // where on the map with the pad's position.
    const TResultsShown shown{.twoStage = results.twoStage,
                              .landing = true,
                              .ballistic = results.ballistic,
                              .space = ReportsGround(inputs),
                              .map = ReportsMap(inputs)};
    for (const TRow& row : rows_) {
        show(row.value, texts.*row.result->text);
        if (row.result->shown != rsAlways && row.result->shown != rsLanding) {
            row.caption->setVisible(Shows(*row.result, shown));
            row.value->setVisible(Shows(*row.result, shown));
        }
    }
    // The status line is left as it was for a flight without warnings, but
    // for the warnings of the flight before.
    if (!warnings.isEmpty()) {
        if (shownWarnings_.isEmpty()) statusBeforeWarnings_ = status_.currentMessage();
        status_.showMessage(warnings);
    } else if (!shownWarnings_.isEmpty() && status_.currentMessage() == shownWarnings_) {
        status_.showMessage(statusBeforeWarnings_);
    }
    shownWarnings_ = warnings;
}

std::vector<TResultsPanel::TRow> TResultsPanel::Rows(TColumn column) const {
    const auto columnOf = [](const TResultRow& row) {
        switch (row.shown) {
            case rsAlways:
                return coResults;
            case rsLanding:
            case rsBallistic:
                return coLanding;
            default:
                return coGround;
        }
    };
    std::vector<TRow> rows;
    for (const TRow& row : rows_)
        if (columnOf(*row.result) == column) rows.push_back(row);
    return rows;
}
