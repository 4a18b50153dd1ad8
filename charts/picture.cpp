/*
 * Runs one painting callback against either a new raster image or an SVG generator writing to a
 * device, so every output shares one drawing.
 */
#include "charts/picture.h"

#include <QPainter>
#include <QSvgGenerator>

QImage PaintImage(QSize size, const QFont& font, const TPaintPicture& paint) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setFont(font);
    paint(painter);
    return image;
}

bool WriteSvg(QIODevice* device, QSize size, const QString& title, const QFont& font,
              const TPaintPicture& paint) {
    QSvgGenerator generator;
    generator.setOutputDevice(device);
    generator.setSize(size);
    generator.setViewBox(QRect(QPoint(0, 0), size));
    generator.setTitle(title);
    QPainter painter;
    // When the painter cannot begin on the generator nothing is painted and false is returned;
    // otherwise end's result reports the outcome.
    if (!painter.begin(&generator)) return false;
    painter.setFont(font);
    paint(painter);
    return painter.end();
}
