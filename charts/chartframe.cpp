/*
 * Paints a chart's frame from a finished layout. The texts are drawn in logical pixels. The grid,
 * the lines, the ticks and the axes are drawn in whole device pixels, with the painter scaled down
 * by the device ratio. The caller's line painter runs between the grid and the ticks, so the lines
 * cover the grid.
 */
#include "charts/chartframe.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <vector>

#include "charts/chartfonts.h"

namespace {

const QColor kGridColour(224, 224, 224);

}  // namespace

void PaintFrameTexts(QPainter& painter, const TChartLayout& layout, const TChartTexts& texts,
                     const QFont& font) {
    const QFontMetrics metrics(font);
    const QRect& plot = layout.plot;
    if (!texts.title.isEmpty()) {
        painter.setFont(TitleFont(font));
        painter.setPen(Qt::black);
        painter.drawText(layout.title, Qt::AlignCenter, texts.title);
        painter.setFont(font);
    }
    // Below two pixels a side, only the title is drawn.
    if (plot.width() < 2 || plot.height() < 2) return;

    if (!texts.leftAxisTitle.isEmpty()) {
        painter.save();
        painter.translate(layout.axisTitleCentre, plot.center().y());
        // Turned so the axis title reads bottom to top, centred on the plot's middle row.
        painter.rotate(-90.0);
        painter.setPen(Qt::black);
        const int length = plot.height();
        painter.drawText(QRect(-length / 2, -metrics.height() / 2, length, metrics.height()),
                         Qt::AlignCenter, texts.leftAxisTitle);
        painter.restore();
    }

    painter.setPen(Qt::black);
    for (qsizetype i = 0; i < layout.xLabels.size(); ++i) {
        const QRect& at = layout.xLabelRects[i];
        // The label rectangles give tops; the baseline sits one ascent below.
        painter.drawText(QPoint(at.left(), at.top() + metrics.ascent()), layout.xLabels[i]);
    }
    for (qsizetype i = 0; i < layout.yLabels.size(); ++i) {
        const QRect& at = layout.yLabelRects[i];
        painter.drawText(QPoint(at.left(), at.top() + metrics.ascent()), layout.yLabels[i]);
    }
}

void PaintGridAndAxes(QPainter& painter, const TChartLayout& layout,
                      const TPaintLines& paintLines) {
    const QRect& plot = layout.plot;
    // A horizontal scale that is not positive counts as 1.
    const qreal ratio = painter.deviceTransform().m11() > 0 ? painter.deviceTransform().m11() : 1.0;
    const auto device = [ratio](int logical) {
        return static_cast<int>(std::lround(logical * ratio));
    };
    // The right and bottom edges come from the next pixel's rounded start, less one: a plot from
    // 10 to 19 at ratio 1.5 spans device columns 15 to 29.
    const QRect area(QPoint(device(plot.left()), device(plot.top())),
                     QPoint(device(plot.right() + 1) - 1, device(plot.bottom() + 1) - 1));
    const int tickLength = std::max(1, device(kTickLength));
    painter.save();
    painter.scale(1.0 / ratio, 1.0 / ratio);
    if (layout.range && area.width() >= 2 && area.height() >= 2) {
        const TAxisMap xMap(layout.range->x, area.left(), area.right());
        // The rows run bottom to top, so larger values stand higher.
        const TAxisMap yMap(layout.range->y, area.bottom(), area.top());
        std::vector<int> xAt, yAt;
        for (const double v : layout.xTicks) {
            // Clamped to the area, so a tick at a range end stays on the edge.
            xAt.push_back(PixelIn(xMap.ToPixel(v), area.left(), area.right()));
        }
        for (const double v : layout.yTicks) {
            yAt.push_back(PixelIn(yMap.ToPixel(v), area.top(), area.bottom()));
        }
        for (const int x : xAt) painter.fillRect(x, area.top(), 1, area.height(), kGridColour);
        for (const int y : yAt) painter.fillRect(area.left(), y, area.width(), 1, kGridColour);

        paintLines(painter, area, ratio);

        // The ticks fall below the axis row and left of the axis column.
        for (const int x : xAt) painter.fillRect(x, area.bottom() + 1, 1, tickLength, Qt::black);
        for (const int y : yAt)
            painter.fillRect(area.left() - 1 - tickLength, y, tickLength, 1, Qt::black);
    }
    // The axes over the ends of the grid.
    painter.fillRect(area.left() - 1, area.top(), 1, area.height() + 1, Qt::black);
    painter.fillRect(area.left() - 1, area.bottom() + 1, area.width() + 1, 1, Qt::black);
    painter.restore();
}
