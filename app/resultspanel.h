#pragma once
// The results panel: a row of a caption and a text for each result of stage
// 1 in kResults (stage 2's shares its text), found by their names; their
// texts after a run, the landing rows beside them, the ballistic landing
// point shown only for a flight with a parachute, and a flight's warnings
// over every result and on the status line.

#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "engine/flight.h"

class QLabel;
class QStatusBar;
class QWidget;
struct TResultRow;

// A label as large as its text.
void FitToText(QLabel* label);

class TResultsPanel {
  public:
    // A row: its result in kResults, its caption and its result text.
    struct TRow {
        const TResultRow* result;
        QLabel* caption;
        QLabel* value;
    };

    // The rows among the children of `form`, their captions written and
    // their texts blank; the warnings go to `status`, and `keepInView` is
    // told of each text written, so that the window widens for it.
    TResultsPanel(QWidget& form, QStatusBar& status, std::function<void(const QLabel*)> keepInView);

    // The results' texts, written with `decimalSeparator`; `inputs` say
    // which rows of the third dimension are shown.
    void Show(const TFlightResults& results, const TFlightInputs& inputs,
              const std::string& decimalSeparator);

    // The panel's columns: the results always shown; where the stages come
    // down, beside them; how far and which way, and where on the map,
    // beside those.
    enum TColumn { coResults, coLanding, coGround };
    std::vector<TRow> Rows(TColumn column) const;

  private:
    QStatusBar& status_;
    std::function<void(const QLabel*)> keepInView_;
    // In kResults' order.
    std::vector<TRow> rows_;
    // The warnings the status line shows, and what it showed before them.
    QString shownWarnings_;
    QString statusBeforeWarnings_;
};
