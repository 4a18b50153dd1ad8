/*
 * Derives a chart's title and small fonts from its font, and packs a font's metrics into the
 * measure the layout reads.
 */
#include "charts/chartfonts.h"

#include <QFontMetrics>
#include <algorithm>

QFont TitleFont(QFont font) {
    font.setBold(true);
    return font;
}

QFont SmallFont(QFont font) {
    // A size in pixels stays in pixels with a floor of 8, a size in points stays in points with a
    // floor of 6; 12 px becomes 10.
    if (font.pixelSize() > 0)
        font.setPixelSize(std::max(8, font.pixelSize() * 5 / 6));
    else
        font.setPointSizeF(std::max(6.0, font.pointSizeF() * 5 / 6));
    return font;
}

TTextMeasure MeasureOf(const QFont& font) {
    const QFontMetrics metrics(font);
    return TTextMeasure{[metrics](const QString& text) { return metrics.horizontalAdvance(text); },
                        metrics.height(), metrics.ascent(), metrics.descent(),
                        metrics.averageCharWidth()};
}
