#pragma once
// A chart's picture written to an image or to SVG, from the painting the
// widget does on screen.

#include <QFont>
#include <QImage>
#include <QSize>
#include <QString>
#include <functional>

class QIODevice;
class QPainter;

using TPaintPicture = std::function<void(QPainter& painter)>;

// The picture painted at `size` with `font` into a new image.
QImage PaintImage(QSize size, const QFont& font, const TPaintPicture& paint);
// The picture painted at `size` with `font` as an SVG document titled
// `title`, written to `device`; false when the device could not be written.
bool WriteSvg(QIODevice* device, QSize size, const QString& title, const QFont& font,
              const TPaintPicture& paint);
