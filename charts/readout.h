#pragma once
// The mouse's read-out: the point of the lines nearest to the mouse, and
// the crosshair and box that show it.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <cstddef>
#include <optional>
#include <vector>

#include "charts/chartlayout.h"
#include "charts/keptlines.h"
#include "results/series.h"

class QFont;
class QPainter;

// What the mouse is over: the point nearest to it, of a series of the
// current flight (an index into TChart::Series()) or, when `kept` is not
// -1, of that kept flight (an index into its TKeptLines::series).
struct THoverPoint {
    std::size_t series;
    std::size_t index;
    int kept = -1;
};

// The nearest point to `at` within a few pixels, of the current series or
// the kept flights, the current one's on equal distances; nothing outside
// the plot area.
std::optional<THoverPoint> NearestHoverPoint(const TChartLayout& layout, QPoint at,
                                             const std::vector<const TSeriesData*>& current,
                                             const std::vector<TKeptLines>& kept);

// The crosshair through `point` (in chart pixels) across the plot, and the
// read-out's `text` beside the mouse at `at`, turned back inside a chart of
// `chartSize`.
void PaintReadOut(QPainter& painter, const QRect& plot, QPoint point, QPoint at, QSize chartSize,
                  const QFont& font, const QString& text);
