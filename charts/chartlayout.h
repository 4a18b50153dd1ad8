#pragma once
// Where everything of a chart goes at one size: the title, the plot area, the
// ticks of both axes and their labels, the rows of the legend and the labels
// of the marks. Text is measured through TTextMeasure, so that the layout is
// computed, and tested, without a screen.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "plot/axis.h"
#include "results/series.h"

inline constexpr int kTickLength = 4;  // px, ticks point out of the plot area
inline constexpr int kLabelGap = 2;    // px between a tick and its label
inline constexpr int kMarkerHalf = 4;  // px a marker's tick reaches above and below

// The measures of one font, in whole pixels.
struct TTextMeasure {
    std::function<int(const QString&)> advance;  // the width of a text
    int height = 0;
    int ascent = 0;
    int descent = 0;
    int averageCharWidth = 0;
};

// The texts of a chart that take room.
struct TChartTexts {
    QString title;
    QString leftAxisTitle;
    QString decimalSeparator;  // of the tick labels
};

// Where everything goes at one size of the chart.
struct TChartLayout {
    QRect title;
    QRect plot;               // the lines' area; the axes run along its left and bottom
    int axisTitleCentre = 0;  // x of the middle of the rotated left axis title
    std::optional<TDataRange> range;
    TAxisMap xMap;  // values to chart pixels
    TAxisMap yMap;
    TTickStep xStep, yStep;
    std::vector<double> xTicks, yTicks;
    QStringList xLabels, yLabels;
    std::vector<QRect> xLabelRects, yLabelRects;  // where each label is drawn

    // Whether the plot area is large enough to draw the range in.
    bool Drawable() const { return range && plot.width() >= 2 && plot.height() >= 2; }
};

// The layout at `size` for the ranges shown (nothing before the first
// point), the tick labels measured with `text`, the title with `title`.
TChartLayout LayOutChart(QSize size, const TChartTexts& texts, std::optional<TDataRange> range,
                         const TTextMeasure& text, const TTextMeasure& title);

// The whole pixel nearest to a position, kept within [low, high]; a
// position that is not a number goes to low.
int PixelIn(double position, int low, int high);

// The legend's rows, one per label, in a corner of the plot: 0 top right, 1
// top left, 2 bottom right, 3 bottom left; none without labels.
std::vector<QRect> LegendRows(const TChartLayout& layout, const QStringList& labels, int corner,
                              const TTextMeasure& text);

// A small labelled tick at a point of a chart (an event of the flight). The
// marks are drawn over the lines and never widen the axes.
struct TChartMarker {
    double x = 0.0;
    double y = 0.0;
    QString label;
};

// Where a visible mark's tick and label go.
struct TMarkerPlace {
    QPoint tick;
    QRect label;
    QString text;
};

// The places of the marks that lie in the plot, in the order given, their
// labels measured with `text`. No two labels overlap while the plot has room
// above them.
std::vector<TMarkerPlace> PlaceMarkers(const TChartLayout& layout,
                                       const std::vector<TChartMarker>& markers,
                                       const TTextMeasure& text);
