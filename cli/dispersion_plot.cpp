#include "cli/dispersion_plot.h"

#ifdef VOLUTE_SIM_PLOT
#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>
#include <algorithm>
#include <memory>

#include "cli/save_file.h"
#include "plot/axis.h"

namespace {

constexpr int kWidth = 1000, kHeight = 420, kBins = 40;

// One histogram in `area`: bars over equal bins from the minimum to the
// maximum, value ticks below, counts on the left.
void PaintHistogram(QPainter& p, const QRectF& area, const TResultStats& stats,
                    const QString& title, const std::string& separator) {
    const QRectF plot = area.adjusted(60, 30, -15, -40);
    p.setPen(Qt::black);
    p.drawText(QRectF(area.left(), area.top() + 5, area.width(), 20), Qt::AlignCenter, title);
    const TRange values = ShownRange({stats.quantiles.Min(), stats.quantiles.Max()});
    const auto counts = stats.quantiles.Histogram(values.min, values.max, kBins);
    const std::uint64_t top =
        std::max<std::uint64_t>(1, *std::max_element(counts.begin(), counts.end()));
    const TAxisMap x(values, plot.left(), plot.right());
    const TAxisMap y({0.0, static_cast<double>(top)}, plot.bottom(), plot.top());
    const double binWidth = (values.max - values.min) / kBins;
    p.setBrush(QColor(0x3a, 0x6e, 0xa5));
    p.setPen(QPen(Qt::white, 0.5));
    for (int b = 0; b < kBins; ++b) {
        const double left = x.ToPixel(values.min + b * binWidth);
        const double right = x.ToPixel(values.min + (b + 1) * binWidth);
        const double h = y.ToPixel(static_cast<double>(counts[static_cast<std::size_t>(b)]));
        p.drawRect(QRectF(QPointF(left, h), QPointF(right, plot.bottom())));
    }
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);
    p.drawRect(plot);
    const TTickStep xs = TickStep(values.max - values.min, 6);
    for (double v : TickValues(values, xs)) {
        const double px = x.ToPixel(v);
        p.drawLine(QPointF(px, plot.bottom()), QPointF(px, plot.bottom() + 4));
        p.drawText(QRectF(px - 40, plot.bottom() + 6, 80, 16), Qt::AlignCenter,
                   QString::fromStdString(TickLabel(v, xs, separator)));
    }
    const TTickStep ys = TickStep(static_cast<double>(top), 5);
    for (double v : TickValues({0.0, static_cast<double>(top)}, ys)) {
        const double py = y.ToPixel(v);
        p.drawLine(QPointF(plot.left() - 4, py), QPointF(plot.left(), py));
        p.drawText(QRectF(area.left(), py - 8, 52, 16), Qt::AlignRight | Qt::AlignVCenter,
                   QString::fromStdString(TickLabel(v, ys, separator)));
    }
}

void Paint(QPainter& p, const TDispersionSummary& summary, const std::string& separator) {
    p.fillRect(QRect(0, 0, kWidth, kHeight), Qt::white);
    p.setRenderHint(QPainter::Antialiasing);
    const auto apogee = FindResult("apogee", false);
    const auto range = FindResult("range", false);
    PaintHistogram(p, QRectF(0, 0, kWidth / 2.0, kHeight), summary.Stats()[*apogee],
                   QString::fromUtf8("Altitude maximale (m), %1 vols").arg(summary.Flown()),
                   separator);
    PaintHistogram(p, QRectF(kWidth / 2.0, 0, kWidth / 2.0, kHeight), summary.Stats()[*range],
                   QString::fromUtf8("Portée (m), %1 vols").arg(summary.Flown()),
                   separator);
}

}  // namespace

bool SaveDispersionPlot(const std::string& path, const TDispersionSummary& summary,
                        const std::string& separator) {
    // The offscreen platform: no display is needed.
    static int argc = 3;
    static char arg0[] = "volute-sim", arg1[] = "-platform", arg2[] = "offscreen";
    static char* argv[] = {arg0, arg1, arg2, nullptr};
    std::unique_ptr<QGuiApplication> app;
    if (!QGuiApplication::instance()) app = std::make_unique<QGuiApplication>(argc, argv);

    TSaveFile file(path);
    if (!file.IsOpen()) return false;
    bool written = false;
    if (path.ends_with(".svg")) {
        QSvgGenerator svg;
        svg.setOutputDevice(&file.Device());
        svg.setSize(QSize(kWidth, kHeight));
        svg.setViewBox(QRect(0, 0, kWidth, kHeight));
        svg.setTitle(QString::fromUtf8("Dispersion"));
        QPainter p;
        if (p.begin(&svg)) {
            Paint(p, summary, separator);
            written = p.end();
        }
    } else {
        QImage image(kWidth, kHeight, QImage::Format_RGB32);
        QPainter p(&image);
        Paint(p, summary, separator);
        p.end();
        // Encoded in memory, then written as plain bytes: the encoder gives
        // up on a file that refuses a write by jumping out of its own frames.
        QByteArray png;
        QBuffer buffer(&png);
        written = buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "PNG") &&
                  file.Device().write(png) == png.size();
    }
    return written && file.Commit();
}

#else

bool SaveDispersionPlot(const std::string&, const TDispersionSummary&, const std::string&) {
    return false;  // built without Qt Gui
}

#endif
