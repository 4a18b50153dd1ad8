// The window laid out for the screen it opens on: the form description's
// places are those of a design screen, scaled by the window font's height.

#include <QCheckBox>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <algorithm>

#include "app/Unit1.h"
#include "app/checkspanel.h"
#include "app/resultspanel.h"
#include "ui_Unit1.h"

namespace {

// The window is laid out for a screen on which the window font's text is
// this many pixels high.
constexpr double kDesignTextHeight = 16.0;
// The window font's character height on the design screen.
constexpr int kDesignFontPixels = 13;
// The window's place on the design screen.
constexpr QPoint kDesignWindowPosition(222, 27);
// The least room between a caption and its field, on the design screen.
constexpr int kDesignCaptionGap = 3;
// The status line's height on the design screen.
constexpr int kDesignStatusHeight = 19;
// The left edge of the result texts, and the room kept right of the widest
// of them, on the design screen.
constexpr int kDesignResultColumn = 536;
constexpr int kDesignResultMargin = 8;
// The widest result text of an ordinary two-stage run.
const QString kWidestUsualResult = QStringLiteral("9999 km/h / 9999 km/h");
// The left edge of the landing results on the design screen, and the widest
// of their ordinary texts.
constexpr int kDesignLandingColumn = 830;
const QString kWidestUsualLanding = QStringLiteral("9999 m/s / 9999 m/s");
// The same for how far and which way the stages land, and where on the map.
constexpr int kDesignGroundColumn = 1130;
const QString kWidestUsualGround = QStringLiteral("-122,1234567° / -122,1234567°");

// Puts the result texts of `rows` in one column right of their captions, no
// further left than `designColumn`; returns the column's right edge for
// `widest`.
int PlaceResultColumn(const std::vector<TResultsPanel::TRow>& rows, int designColumn,
                      const QString& widest, double scale) {
    const auto scaled = [scale](int designPixels) { return qRound(designPixels * scale); };
    int column = scaled(designColumn);
    for (const TResultsPanel::TRow& row : rows)
        column =
            std::max(column, row.caption->x() + row.caption->width() + scaled(kDesignCaptionGap));
    for (const TResultsPanel::TRow& row : rows) row.value->move(column, row.value->y());
    return column + rows[0].value->fontMetrics().horizontalAdvance(widest) +
           scaled(kDesignResultMargin);
}

}  // namespace

QFont WindowFont() {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setStyleHint(QFont::SansSerif);
    // Pixels here are Qt's device-independent pixels: on a screen of higher
    // resolution Qt multiplies them by the screen's pixel ratio.
    font.setPixelSize(kDesignFontPixels);
    return font;
}

void TForm1::PlaceControls() {
    scale_ = QFontMetricsF(centralWidget()->font(), centralWidget()).height() / kDesignTextHeight;
    const auto scaled = [this](int designPixels) { return qRound(designPixels * scale_); };

    const QList<QWidget*> controls =
        centralWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* control : controls) {
        const QRect r = control->geometry();
        if (auto* label = qobject_cast<QLabel*>(control)) {
            label->move(scaled(r.x()), scaled(r.y()));
            FitToText(label);
        } else {
            control->setGeometry(scaled(r.x()), scaled(r.y()), scaled(r.width()),
                                 scaled(r.height()));
        }
        // A check box whose caption would be cut widens to the right instead.
        if (auto* box = qobject_cast<QCheckBox*>(control))
            box->resize(std::max(box->width(), box->sizeHint().width()), box->height());
    }

    // A caption that would run into its field, to its right, ends just before
    // the field instead: the fonts here are wider for their height than the
    // design's.
    for (QLabel* label : centralWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        const QWidget* field = label->buddy();
        if (!field || field->x() <= label->x()) continue;
        const int right = field->x() - scaled(kDesignCaptionGap);
        if (label->x() + label->width() > right)
            label->move(std::max(0, right - label->width()), label->y());
    }

    // The result texts stand in one column just right of the widest caption
    // of the panel, so that no caption loses its colon under its value.
    const int resultsRight = std::max(
        {PlaceResultColumn(results_->Rows(TResultsPanel::coResults), kDesignResultColumn,
                           kWidestUsualResult, scale_),
         PlaceResultColumn(results_->Rows(TResultsPanel::coLanding), kDesignLandingColumn,
                           kWidestUsualLanding, scale_),
         PlaceResultColumn(results_->Rows(TResultsPanel::coGround), kDesignGroundColumn,
                           kWidestUsualGround, scale_)});

    // The client area holds the controls above and the status line below,
    // which is no lower than its own font needs; it is wide enough for the
    // result texts of an ordinary two-stage run.
    const int statusHeight =
        std::max(scaled(kDesignStatusHeight), ui.StatusBar1->sizeHint().height());
    ui.StatusBar1->setFixedHeight(statusHeight);
    // The menu bar above the form adds its own height.
    const QSize design = size();
    const int checksRight = checks_->Box()->geometry().right() + 1 + scaled(kDesignResultMargin);
    resize(std::max({scaled(design.width()), resultsRight, checksRight}),
           scaled(design.height() - kDesignStatusHeight) + statusHeight +
               menuBar()->sizeHint().height());
    move(scaled(kDesignWindowPosition.x()), scaled(kDesignWindowPosition.y()));
}

// A result text longer than the window widens it, so that nothing is cut.
void TForm1::KeepInView(const QLabel* label) {
    if (isMaximized() || isFullScreen()) return;
    const int needed = label->geometry().right() + 1 + qRound(kDesignResultMargin * scale_);
    if (needed > centralWidget()->width())
        resize(width() + needed - centralWidget()->width(), height());
}
