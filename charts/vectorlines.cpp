/*
 * Draws the chart's lines as painter paths for a vector picture: each kept flight's series as one
 * path in the flight's tint, then each current series split into one path per point colour, so the
 * current lines lie on top. Points nearly on top of the last one kept are dropped to keep paths
 * small. The painter's state is saved and restored around the clipping.
 */
#include "charts/vectorlines.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <algorithm>
#include <cmath>

#include "plot/plot.h"

void PaintVectorLines(QPainter& painter, const QRect& plot, const TAxisMap& xMap,
                      const TAxisMap& yMap, std::span<const TSeriesData* const> current,
                      const std::vector<TKeptLines>& kept) {
    painter.save();
    painter.setClipRect(plot);
    painter.setBrush(Qt::NoBrush);
    const auto at = [&xMap, &yMap](const TSeriesPoint& p) {
        return QPointF(xMap.ToPixel(p.x) + 0.5, yMap.ToPixel(p.y) + 0.5);
    };
    // Points closer than this to the last one on a path add nothing visible.
    constexpr double kLeast = 0.25;
    const auto near = [](QPointF a, QPointF b) {
        return std::fabs(a.x() - b.x()) < kLeast && std::fabs(a.y() - b.y()) < kLeast;
    };
    const auto pen = [](const QColor& colour) {
        QPen p(colour, 1.0);
        p.setJoinStyle(Qt::RoundJoin);
        p.setCapStyle(Qt::RoundCap);
        return p;
    };
    for (const TKeptLines& flight : kept) {
        for (const auto& series : flight.series) {
            // Null series and those with fewer than two points draw nothing.
            if (!series || series->Count() < 2) continue;
            QPainterPath path;
            QPointF last;
            for (const TSeriesPoint& p : series->Points()) {
                const QPointF point = at(p);
                // `last` moves only for points kept, so a run of small steps is still added once
                // it drifts past kLeast.
                if (path.elementCount() == 0) {
                    path.moveTo(point);
                } else if (!near(point, last)) {
                    path.lineTo(point);
                } else {
                    continue;
                }
                last = point;
            }
            painter.setPen(pen(flight.tint));
            painter.drawPath(path);
        }
    }
    for (const TSeriesData* series : current) {
        const auto points = series->Points();
        struct TColourPath {
            TPlotColour colour;
            QPainterPath path;
            std::size_t end = 0;  // the index of the point the path ends at
            QPointF last;
        };
        std::vector<TColourPath> paths;
        for (std::size_t k = 1; k < points.size(); ++k) {
            // A segment takes the colour of its end point, k.
            const TPlotColour colour = PointColour(points[k]);
            auto found = std::find_if(paths.begin(), paths.end(), [colour](const TColourPath& c) {
                return c.colour == colour;
            });
            if (found == paths.end()) {
                paths.push_back({colour, {}, 0, {}});
                found = paths.end() - 1;
            }
            const QPointF to = at(points[k]);
            // When a colour's path did not end at the previous point, a new subpath starts there,
            // so a colour interrupted by another leaves a gap rather than a jump. Example: colours
            // A, A, B, A at points 1 to 4: A's path ends at 2, so point 4 starts with a move to
            // point 3.
            if (found->path.elementCount() == 0 || found->end != k - 1) {
                found->path.moveTo(at(points[k - 1]));
                found->path.lineTo(to);
                found->last = to;
            } else if (!near(to, found->last) || k + 1 == points.size()) {
                found->path.lineTo(to);
                found->last = to;
            }
            found->end = k;
        }
        for (const TColourPath& c : paths) {
            painter.setPen(pen(QColor::fromRgba(PixelColour(c.colour))));
            painter.drawPath(c.path);
        }
    }
    painter.restore();
}
