/*
 * Turns kept flights into legend entries, chooses the legend's corner by counting drawn pixels of
 * the line images under each candidate box, and paints the box. LegendRows supplies the rows for a
 * corner, and the box is their union. TLegend paints directly for vector output; otherwise it
 * keeps an image that is redrawn only when its key of generation, box size and device ratio
 * changes.
 */
#include "charts/legend.h"

#include <QFontMetrics>
#include <QPainter>
#include <cmath>

std::vector<TLegendEntry> LegendEntries(const std::vector<TKeptLines>& kept) {
    std::vector<TLegendEntry> entries;
    for (const TKeptLines& k : kept) entries.push_back({k.tint, k.label});
    return entries;
}

QStringList LegendLabels(const std::vector<TLegendEntry>& entries) {
    QStringList labels;
    for (const TLegendEntry& e : entries) labels << e.label;
    return labels;
}

int EmptiestCorner(const TChartLayout& layout, const QStringList& labels, const TTextMeasure& text,
                   const QRect& area, double ratio, std::initializer_list<const QImage*> images,
                   int current) {
    int best = 0;
    long bestCount = -1;
    for (int corner = 0; corner < 4; ++corner) {
        const std::vector<QRect> rows = LegendRows(layout, labels, corner, text);
        // Without rows there is no legend to place, so `current` is kept as it is.
        if (rows.empty()) return current;
        QRect box = rows.front();
        for (const QRect& r : rows) box = box.united(r);
        // Maps the box from chart pixels to the images' device pixels: the exclusive right and
        // bottom edges are scaled, rounded and stepped back by one, then shifted by the area's
        // origin and clipped to the image. Example: ratio 2, left 10, right 19: left 20, right
        // lround(40) - 1 = 39.
        const QRect inImage =
            QRect(
                QPoint(static_cast<int>(std::lround(box.left() * ratio)) - area.left(),
                       static_cast<int>(std::lround(box.top() * ratio)) - area.top()),
                QPoint(static_cast<int>(std::lround((box.right() + 1) * ratio)) - 1 - area.left(),
                       static_cast<int>(std::lround((box.bottom() + 1) * ratio)) - 1 - area.top()))
                .intersected(QRect(QPoint(0, 0), area.size()));
        long count = 0;
        for (const QImage* image : images) {
            // An image of another size is skipped, so its rows are never read with this area's
            // coordinates.
            if (image->size() != area.size()) continue;
            // Every other row and column tell the corners apart well enough.
            for (int y = inImage.top(); y <= inImage.bottom(); y += 2) {
                const auto* row = reinterpret_cast<const std::uint32_t*>(image->constScanLine(y));
                // A pixel counts as drawn when any channel, alpha included, is non-zero.
                for (int x = inImage.left(); x <= inImage.right(); x += 2) count += row[x] != 0;
            }
        }
        // Strict less-than keeps the earlier corner on ties, so corner 0, top right, wins when all
        // are equally empty.
        if (bestCount < 0 || count < bestCount) {
            best = corner;
            bestCount = count;
        }
    }
    return best;
}

void TLegend::Paint(QPainter& painter, const std::vector<QRect>& rows,
                    const std::vector<TLegendEntry>& entries, const QFont& font, bool vector,
                    std::uint64_t generation) {
    if (rows.empty()) return;
    QRect box = rows.front();
    for (const QRect& r : rows) box = box.united(r);
    const QFontMetrics metrics(font);
    const auto paint = [&](QPainter& to) {
        to.setFont(font);
        to.fillRect(box, QColor(255, 255, 255, 230));
        to.setPen(QColor(160, 160, 160));
        to.setBrush(Qt::NoBrush);
        to.drawRect(box.adjusted(0, 0, -1, -1));
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const QRect& r = rows[i];
            const int middle = r.top() + r.height() / 2;
            if (entries[i].area)
                to.fillRect(r.left() + 6, middle - 5, 10, 10, entries[i].tint);
            else
                to.fillRect(r.left() + 4, middle, 14, 2, entries[i].tint);
            to.setPen(Qt::black);
            to.drawText(QRect(r.left() + 22, r.top(), r.width() - 26, r.height()),
                        Qt::AlignLeft | Qt::AlignVCenter,
                        metrics.elidedText(entries[i].label, Qt::ElideRight, r.width() - 26));
        }
    };
    if (vector) {
        paint(painter);
        return;
    }
    // The horizontal scale of the device transform serves as the device pixel ratio; a value that
    // is not positive falls back to 1.
    const qreal ratio = painter.deviceTransform().m11() > 0 ? painter.deviceTransform().m11() : 1.0;
    const TKey key{generation, box.size(), ratio};
    if (!(key == key_)) {
        // Sized in device pixels with the ratio set, so it covers `box` in logical pixels at full
        // resolution; the translation below puts the box's corner at the image's origin.
        image_ = QImage(box.size() * ratio, QImage::Format_ARGB32_Premultiplied);
        image_.setDevicePixelRatio(ratio);
        image_.fill(Qt::transparent);
        QPainter to(&image_);
        to.translate(-box.topLeft());
        paint(to);
        key_ = key;
    }
    painter.drawImage(box.topLeft(), image_);
}
