#include "cli/dispersion_plot.h"

#ifdef VOLUTE_SIM_PLOT
#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>
#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>

#include "cli/save_file.h"
#include "plot/axis.h"

namespace {

// One row of histograms per stage, each row kRowHeight pixels high.
constexpr int kWidth = 1000, kRowHeight = 420, kBins = 40;
// Stage 1's bars, stage 2's.
const QColor kStageColours[] = {QColor(0x3a, 0x6e, 0xa5), QColor(0xd9, 0x7b, 0x29)};

// One histogram in `area`: bars over equal bins from the minimum to the
// maximum, value ticks below, counts on the left; with no value, a dash.
void PaintHistogram(QPainter& p, const QRectF& area, const TResultStats& stats,
                    const QString& title, const QColor& colour, const std::string& separator) {
    const QRectF plot = area.adjusted(60, 30, -15, -40);
    p.setPen(Qt::black);
    p.drawText(QRectF(area.left(), area.top() + 5, area.width(), 20), Qt::AlignCenter, title);
    if (stats.quantiles.Count() == 0) {
        p.setBrush(Qt::NoBrush);
        p.drawRect(plot);
        p.drawText(plot, Qt::AlignCenter, QString::fromUtf8("—"));
        return;
    }
    const TRange values = ShownRange({stats.quantiles.Min(), stats.quantiles.Max()});
    const auto counts = stats.quantiles.Histogram(values.min, values.max, kBins);
    const std::uint64_t top =
        std::max<std::uint64_t>(1, *std::max_element(counts.begin(), counts.end()));
    const TAxisMap x(values, plot.left(), plot.right());
    const TAxisMap y({0.0, static_cast<double>(top)}, plot.bottom(), plot.top());
    const double binWidth = (values.max - values.min) / kBins;
    p.setBrush(colour);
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

// The place of the result named `name` in the summary, if it reports it.
std::optional<std::size_t> Find(const TDispersionSummary& summary, std::string_view name) {
    for (std::size_t k = 0; k < summary.Results().size(); ++k)
        if (summary.Results()[k].name == name) return k;
    return std::nullopt;
}

int PictureHeight(const TDispersionSummary& summary) {
    return Find(summary, "apogee2") ? 2 * kRowHeight : kRowHeight;
}

// The apogee and, with landing results, the landing point (else the range)
// of each stage: one row per stage.
void Paint(QPainter& p, const TDispersionSummary& summary, const std::string& separator) {
    const int height = PictureHeight(summary);
    p.fillRect(QRect(0, 0, kWidth, height), Qt::white);
    p.setRenderHint(QPainter::Antialiasing);
    const auto find = [&](const std::string& name) { return Find(summary, name); };
    const bool landing = find("landing-x").has_value();
    const int stages = height / kRowHeight;
    for (int stage = 1; stage <= stages; ++stage) {
        const std::string suffix = stage == 2 ? "2" : "";
        const std::size_t panels[] = {*find("apogee" + suffix),
                                      *find((landing ? "landing-x" : "range") + suffix)};
        for (int i = 0; i < 2; ++i) {
            const TResultKind& kind = summary.Results()[panels[i]];
            PaintHistogram(p,
                           QRectF(i * kWidth / 2.0, (stage - 1) * kRowHeight, kWidth / 2.0,
                                  kRowHeight),
                           summary.Stats()[panels[i]],
                           QString::fromUtf8("%1, %2 vols")
                               .arg(QString::fromUtf8(kind.label.data(),
                                                      static_cast<qsizetype>(kind.label.size())))
                               .arg(summary.Flown()),
                           kStageColours[stage - 1], separator);
        }
    }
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
        svg.setSize(QSize(kWidth, PictureHeight(summary)));
        svg.setViewBox(QRect(0, 0, kWidth, PictureHeight(summary)));
        svg.setTitle(QString::fromUtf8("Dispersion"));
        QPainter p;
        if (p.begin(&svg)) {
            Paint(p, summary, separator);
            written = p.end();
        }
    } else {
        QImage image(kWidth, PictureHeight(summary), QImage::Format_RGB32);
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
