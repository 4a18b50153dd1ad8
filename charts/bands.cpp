/*
 * Works out how much of a chart a TChartBand covers, and paints it through the chart's axis maps.
 * BandRange takes the box around every finite point of the band's edges, of its ground intervals
 * at y = 0 and of its shape rings, so that a chart can size its axes to show the band. PaintBand
 * fills the band's outline, then its ground bars, then its shapes, all inside the given clip. The
 * painter's state is put back afterwards.
 */
#include "charts/bands.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>
#include <cmath>

std::optional<TDataRange> BandRange(const TChartBand& band) {
    if (band.Empty()) return std::nullopt;
    // Starts inverted, with min at +∞ and max at −∞, so the first finite point sets both ends.
    TDataRange range{{INFINITY, -INFINITY}, {INFINITY, -INFINITY}};
    const auto add = [&range](double x, double y) {
        // A point with either coordinate non-finite is left out whole, its x as well as its y.
        if (!std::isfinite(x) || !std::isfinite(y)) return;
        range.x.min = std::min(range.x.min, x);
        range.x.max = std::max(range.x.max, x);
        range.y.min = std::min(range.y.min, y);
        range.y.max = std::max(range.y.max, y);
    };
    // Reads low and high at each index of x, so both must be at least as long as x.
    for (std::size_t i = 0; i < band.x.size(); ++i) {
        add(band.x[i], band.low[i]);
        add(band.x[i], band.high[i]);
    }
    // Intervals count at y = 0. A band holding only an interval from 4 to 7 gives x from 4 to 7
    // and y from 0 to 0.
    for (const auto* intervals : {&band.inner, &band.outer})
        for (const TChartBand::TInterval& i : *intervals) {
            add(i.from, 0.0);
            add(i.to, 0.0);
        }
    for (const TChartBand::TShape& shape : band.shapes)
        for (const auto& ring : shape.rings)
            for (const TChartBand::TShapePoint& p : ring) add(p.x, p.y);
    // Only non-finite points were seen, so x is still inverted. y is added alongside x, so
    // checking x alone suffices.
    if (range.x.min > range.x.max) return std::nullopt;
    return range;
}

void PaintBand(QPainter& painter, const QRect& clip, const TAxisMap& x, const TAxisMap& y,
               const TChartBand& band, double ratio) {
    if (band.Empty()) return;
    painter.save();
    painter.setClipRect(clip);
    painter.setPen(Qt::NoPen);
    if (!band.x.empty()) {
        // Up along the upper edge, back along the lower one.
        QPolygonF outline;
        // Example: x {0, 1, 2} gives six points: (0, high0), (1, high1), (2, high2), then (2,
        // low2), (1, low1), (0, low0). Together they form one closed outline.
        outline.reserve(static_cast<qsizetype>(2 * band.x.size()));
        for (std::size_t i = 0; i < band.x.size(); ++i)
            outline << QPointF(x.ToPixel(band.x[i]), y.ToPixel(band.high[i]));
        // Counts down with i-- > 0 so that the unsigned index stops after 0 instead of wrapping
        // round.
        for (std::size_t i = band.x.size(); i-- > 0;)
            outline << QPointF(x.ToPixel(band.x[i]), y.ToPixel(band.low[i]));
        painter.setBrush(kBandColour);
        painter.drawPolygon(outline);
    }
    const double ground = y.ToPixel(0.0);
    // The ends are sorted in data terms before mapping, so an interval given with from after to
    // draws the same bar.
    const auto bar = [&](const TChartBand::TInterval& i, double halfHeight, const QColor& colour) {
        const double from = x.ToPixel(std::min(i.from, i.to));
        const double to = x.ToPixel(std::max(i.from, i.to));
        // At least a pixel wide: an interval of no extent still shows.
        painter.fillRect(QRectF(from, ground - halfHeight * ratio, std::max(to - from, ratio),
                                2 * halfHeight * ratio),
                         colour);
    };
    // Outer bars are 6 pixels tall and inner ones 12, scaled by ratio; at ratio 2 they are 12 and
    // 24 device pixels. The inner ones come second, so they sit over the outer.
    for (const TChartBand::TInterval& i : band.outer) bar(i, 3.0, kBandColour);
    for (const TChartBand::TInterval& i : band.inner) bar(i, 6.0, kBandInnerColour);
    // Antialiasing is turned on only after the bars, which stay sharp, and only when there are
    // shapes.
    if (!band.shapes.empty()) painter.setRenderHint(QPainter::Antialiasing);
    for (const TChartBand::TShape& shape : band.shapes) {
        QPainterPath path;
        path.setFillRule(Qt::OddEvenFill);
        for (const auto& ring : shape.rings) {
            // A ring of fewer than two points has no outline and is skipped.
            if (ring.size() < 2) continue;
            QPolygonF polygon;
            polygon.reserve(static_cast<qsizetype>(ring.size() + 1));
            for (const TChartBand::TShapePoint& p : ring)
                polygon << QPointF(x.ToPixel(p.x), y.ToPixel(p.y));
            // Closes the ring by repeating its first point.
            polygon << polygon.front();
            path.addPolygon(polygon);
        }
        switch (shape.kind) {
            case TChartBand::skField:
                painter.setPen(QPen(QColor(50, 125, 50, 160), ratio));
                painter.setBrush(QColor(90, 170, 90, 40));
                break;
            case TChartBand::skKeepOut:
                painter.setPen(QPen(QColor(185, 45, 45, 160), ratio));
                painter.setBrush(QColor(215, 70, 70, 60));
                break;
            case TChartBand::skZone:
                painter.setPen(QPen(kBandInnerColour, 1.2 * ratio));
                painter.setBrush(kBandColour);
                break;
            case TChartBand::skCircle:
                painter.setPen(QPen(kBandInnerColour, 1.2 * ratio, Qt::DashLine));
                painter.setBrush(Qt::NoBrush);
                break;
        }
        painter.drawPath(path);
    }
    // Puts back the clip, pen, brush and render hint, so the caller's later painting is
    // unaffected.
    painter.restore();
}
