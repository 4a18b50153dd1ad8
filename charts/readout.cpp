/*
 * Finds the plotted point nearest to the mouse, searching the current series and then the kept
 * flights, and paints a crosshair at it with a text box near the cursor. The search limit shrinks
 * to each hit's distance, so a later series wins only by being strictly nearer.
 */
#include "charts/readout.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

#include "plot/nearest.h"

namespace {

constexpr double kHoverReach = 16.0;  // px from the mouse to the point it reads
const QColor kCrosshairColour(96, 96, 96);

}  // namespace

std::optional<THoverPoint> NearestHoverPoint(const TChartLayout& layout, QPoint at,
                                             const std::vector<const TSeriesData*>& current,
                                             const std::vector<TKeptLines>& kept) {
    if (!layout.range || !layout.plot.contains(at)) return std::nullopt;
    // The current flight first: a kept point is taken only when nearer.
    std::optional<THoverPoint> best;
    // Starts at the reach, so only points within 16 px count, and is narrowed after every hit.
    double bestDistance = kHoverReach;
    const auto search = [&](const TSeriesData& data, std::size_t series, int flight) {
        const auto found =
            NearestPoint(data, layout.xMap, layout.yMap, at.x(), at.y(), bestDistance);
        if (found && (!best || found->distance < bestDistance)) {
            best = THoverPoint{series, found->index, flight};
            bestDistance = found->distance;
        }
    };
    for (std::size_t s = 0; s < current.size(); ++s) search(*current[s], s, -1);
    for (std::size_t k = 0; k < kept.size(); ++k)
        for (std::size_t s = 0; s < kept[k].series.size(); ++s)
            if (kept[k].series[s]) search(*kept[k].series[s], s, static_cast<int>(k));
    return best;
}

void PaintReadOut(QPainter& painter, const QRect& plot, QPoint point, QPoint at, QSize chartSize,
                  const QFont& font, const QString& text) {
    const int x = point.x();
    const int y = point.y();
    painter.fillRect(x, plot.top(), 1, plot.height(), QColor(96, 96, 96, 110));
    painter.fillRect(plot.left(), y, plot.width(), 1, QColor(96, 96, 96, 110));
    painter.setPen(kCrosshairColour);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPoint(x, y), 3, 3);

    painter.setFont(font);
    const QFontMetrics metrics(font);
    // Measured inside a large rectangle so that line breaks in `text` are honoured and the box
    // fits every line.
    const QRect textSize = metrics.boundingRect(QRect(0, 0, 10000, 10000), Qt::AlignLeft, text);
    QRect box(0, 0, textSize.width() + 8, textSize.height() + 6);
    // Beside the cursor, below right, turned back inside the chart.
    QPoint place = at + QPoint(14, 14);
    // Example: chart 400 wide, mouse x 350, box 80 wide: 364 + 80 > 400, so the box moves to 350 -
    // 8 - 80 = 262, left of the cursor.
    if (place.x() + box.width() > chartSize.width()) place.setX(at.x() - 8 - box.width());
    if (place.y() + box.height() > chartSize.height()) place.setY(at.y() - 8 - box.height());
    // Clamped at 0 so the box never starts above or left of the chart.
    box.moveTopLeft(QPoint(std::max(0, place.x()), std::max(0, place.y())));
    painter.fillRect(box, QColor(255, 255, 225));
    painter.setPen(QColor(118, 118, 118));
    painter.drawRect(box.adjusted(0, 0, -1, -1));
    painter.setPen(Qt::black);
    painter.drawText(box.adjusted(4, 3, -4, -3), Qt::AlignLeft | Qt::AlignTop, text);
}
