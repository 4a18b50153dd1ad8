/*
 * Paints a dispersion summary as one band per stage and writes it as SVG or PNG. Each band has two
 * panels, the apogee and either landing-x or range. Each panel has a histogram and, when inputs
 * were varied, a row of variance-share bars beneath it. WriteDispersionPicture hands WritePicture
 * a lambda that calls PaintDispersion. PaintDispersion sizes the page with DispersionPictureSize
 * and calls PaintHistogram and PaintShares for each panel. The stage count comes from whether
 * "apogee2" is among the summary's results.
 */
#include "dispersionplot/picture.h"

#include <QBuffer>
#include <QIODevice>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string_view>

#include "dispersion/report.h"
#include "plot/axis.h"

namespace {

// One row of histograms per stage, kRowHeight pixels high; beneath each, when
// inputs were varied, a row of bars with kBarPitch pixels an input.
constexpr int kWidth = 1000, kRowHeight = 420, kBins = 40;
// With 3 variations, the bars row is 34 + 66 + 30 = 130 px, so a stage takes 550 px.
constexpr int kBarPitch = 22, kBarsTop = 34, kBarsBottom = 30;
// Stage 1's bars, stage 2's.
const QColor kStageColours[] = {QColor(0x3a, 0x6e, 0xa5), QColor(0xd9, 0x7b, 0x29)};

// Without variations there is no bars row, and a stage is only kRowHeight high.
int BarsHeight(std::size_t variations) {
    return variations == 0 ? 0 : kBarsTop + kBarPitch * static_cast<int>(variations) + kBarsBottom;
}

// The size is passed explicitly, so the view need not be null-terminated.
QString Utf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// One histogram in `area`: bars over equal bins from the minimum to the
// maximum, value ticks below, counts on the left; with no value, a dash.
void PaintHistogram(QPainter& p, const QRectF& area, const TResultStats& stats,
                    const QString& title, const QColor& colour, const std::string& separator) {
    // The margins leave 60 px on the left for count labels, 30 px on top for the title, and 40 px
    // at the bottom for value ticks.
    const QRectF plot = area.adjusted(60, 30, -15, -40);
    p.setPen(Qt::black);
    p.drawText(QRectF(area.left(), area.top() + 5, area.width(), 20), Qt::AlignCenter, title);
    // An empty sketch still draws its frame and title, with a dash for a body.
    if (stats.quantiles.Count() == 0) {
        p.setBrush(Qt::NoBrush);
        p.drawRect(plot);
        p.drawText(plot, Qt::AlignCenter, QString::fromUtf8("—"));
        return;
    }
    // Bins, bar edges and ticks all use this one range, so the bars line up with the value ticks.
    const TRange values = ShownRange({stats.quantiles.Min(), stats.quantiles.Max()});
    const auto counts = stats.quantiles.Histogram(values.min, values.max, kBins);
    // A floor of 1 keeps the count axis from spanning zero when every bin is empty.
    const std::uint64_t top =
        std::max<std::uint64_t>(1, *std::max_element(counts.begin(), counts.end()));
    const TAxisMap x(values, plot.left(), plot.right());
    // Count 0 maps to the plot's bottom edge and the top count to its top edge, because pixels
    // grow downward.
    const TAxisMap y({0.0, static_cast<double>(top)}, plot.bottom(), plot.top());
    // A range of 0 to 400 m over 40 bins gives 10 m per bin; bin b starts at min + b·10.
    const double binWidth = (values.max - values.min) / kBins;
    p.setBrush(colour);
    // The thin white outline keeps neighbouring bars apart.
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
    // Value ticks sit below the plot, with labels centred on each tick and written with the given
    // separator.
    for (double v : TickValues(values, xs)) {
        const double px = x.ToPixel(v);
        p.drawLine(QPointF(px, plot.bottom()), QPointF(px, plot.bottom() + 4));
        p.drawText(QRectF(px - 40, plot.bottom() + 6, 80, 16), Qt::AlignCenter,
                   QString::fromStdString(TickLabel(v, xs, separator)));
    }
    // Count ticks run from 0 to the tallest bin, labelled on the left margin.
    const TTickStep ys = TickStep(static_cast<double>(top), 5);
    for (double v : TickValues({0.0, static_cast<double>(top)}, ys)) {
        const double py = y.ToPixel(v);
        p.drawLine(QPointF(plot.left() - 4, py), QPointF(plot.left(), py));
        p.drawText(QRectF(area.left(), py - 8, 52, 16), Qt::AlignRight | Qt::AlignVCenter,
                   QString::fromStdString(TickLabel(v, ys, separator)));
    }
}

// A share of the variance for people: "42,5 %".
QString ShareText(double share, const std::string& separator) {
    char text[32];
    // One decimal first, then the point is swapped for the separator: 0.425 gives "42.5", shown as
    // "42,5 %" with a comma.
    std::snprintf(text, sizeof text, "%.1f", share * 100.0);
    QString shown = QString::fromLatin1(text);
    shown.replace(u'.', QString::fromStdString(separator));
    return shown + QStringLiteral(" %");
}

// What each varied input explains of one result: a bar of the square of its
// standardized regression coefficient, the largest first, on a scale of 0 to
// 100 %; with fewer than two flights, a dash.
void PaintShares(QPainter& p, const QRectF& area, const std::vector<double>& coefficients,
                 std::span<const TVariation> variations, bool flown, const QString& title,
                 const QColor& colour, const std::string& separator) {
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);
    p.drawText(QRectF(area.left(), area.top() + 5, area.width(), 20), Qt::AlignCenter, title);
    // 130 px on the left hold the input names, 75 px on the right hold the share text, and each
    // variation takes one kBarPitch row.
    const QRectF bars(area.left() + 130, area.top() + kBarsTop, area.width() - 130 - 75,
                      kBarPitch * static_cast<double>(variations.size()));
    p.drawLine(bars.bottomLeft(), bars.topLeft());
    // Five ticks at 0, 25, 50, 75 and 100 % of the bar width.
    for (int tick = 0; tick <= 4; ++tick) {
        const double px = bars.left() + bars.width() * tick / 4.0;
        p.drawLine(QPointF(px, bars.bottom()), QPointF(px, bars.bottom() + 4));
        p.drawText(QRectF(px - 30, bars.bottom() + 6, 60, 16), Qt::AlignCenter,
                   QStringLiteral("%1 %").arg(tick * 25));
    }
    // The caller passes false with fewer than two flights; the axis and ticks are still drawn.
    if (!flown) {
        p.drawText(bars, Qt::AlignCenter, QString::fromUtf8("—"));
        return;
    }
    int row = 0;
    // j indexes both `coefficients` and `variations`, so the coefficients must hold one entry per
    // variation.
    for (std::size_t j : Ranked(coefficients)) {
        // A coefficient of 0.6 gives a share of 0.36, drawn as 36 % of the bar width.
        const double share = coefficients[j] * coefficients[j];
        const double top = bars.top() + row * kBarPitch;
        p.setPen(Qt::black);
        p.drawText(QRectF(area.left(), top, 122, kBarPitch), Qt::AlignRight | Qt::AlignVCenter,
                   QString::fromStdString(variations[j].name));
        // Clamped, so a share above 1 never draws past the scale.
        const double width = bars.width() * std::clamp(share, 0.0, 1.0);
        p.fillRect(QRectF(bars.left(), top + 4, width, kBarPitch - 8), colour);
        p.drawText(QRectF(bars.left() + width + 4, top, 75, kBarPitch),
                   Qt::AlignLeft | Qt::AlignVCenter, ShareText(share, separator));
        ++row;
    }
}

int Stages(const TDispersionSummary& summary) {
    // "apogee2" is reported only in two-stage mode, so its presence gives the stage count.
    return summary.Find("apogee2") ? 2 : 1;
}

}  // namespace

QSize DispersionPictureSize(const TDispersionSummary& summary, std::size_t variations) {
    // Stages stacked vertically: for 2 stages and 3 variations, the height is 2 × (420 + 130) =
    // 1100 px.
    return {kWidth, Stages(summary) * (kRowHeight + BarsHeight(variations))};
}

void PaintDispersion(QPainter& p, const TDispersionSummary& summary,
                     std::span<const TVariation> variations, const std::string& separator) {
    const QSize size = DispersionPictureSize(summary, variations.size());
    p.fillRect(QRect(QPoint(0, 0), size), Qt::white);
    p.setRenderHint(QPainter::Antialiasing);
    // Decided once, from stage 1's name, for every stage's second panel.
    const bool landing = summary.Find("landing-x").has_value();
    const int stageHeight = kRowHeight + BarsHeight(variations.size());
    // Computed once for all panels and indexed [result][variation]; nothing is computed without
    // variations.
    const auto coefficients =
        variations.empty() ? std::vector<std::vector<double>>{} : summary.Sensitivity();
    for (int stage = 1; stage <= Stages(summary); ++stage) {
        const std::string suffix = stage == 2 ? "2" : "";
        // The results for this stage, named with "2" for stage 2, for example "apogee2" and
        // "landing-x2".
        const std::size_t panels[] = {*summary.Find("apogee" + suffix),
                                      *summary.Find((landing ? "landing-x" : "range") + suffix)};
        // Stage 2's band starts below stage 1's full height, bars row included.
        const double top = (stage - 1) * stageHeight;
        for (int i = 0; i < 2; ++i) {
            const TResultKind& kind = summary.Results()[panels[i]];
            // The apogee fills the left half of the 1000 px width; the landing or range fills the
            // right half.
            const double left = i * kWidth / 2.0;
            // The title gives the result's label and the number of flights flown.
            PaintHistogram(p, QRectF(left, top, kWidth / 2.0, kRowHeight),
                           summary.Stats()[panels[i]],
                           QStringLiteral("%1, %2 vols").arg(Utf8(kind.label)).arg(summary.Flown()),
                           kStageColours[stage - 1], separator);
            if (variations.empty()) continue;
            PaintShares(p, QRectF(left, top + kRowHeight, kWidth / 2.0, BarsHeight(variations.size())),
                        coefficients[panels[i]], variations, summary.Flown() >= 2,
                        QStringLiteral("Part de la variance : %1").arg(Utf8(kind.label)),
                        kStageColours[stage - 1], separator);
        }
    }
}

bool WritePicture(QIODevice& device, bool svg, QSize size, const QString& title,
                  const std::function<void(QPainter&)>& paint) {
    if (svg) {
        // The view box matches the size, so one SVG unit is one pixel of the painted layout; the
        // result of end() is what is returned.
        QSvgGenerator generator;
        generator.setOutputDevice(&device);
        generator.setSize(size);
        generator.setViewBox(QRect(QPoint(0, 0), size));
        generator.setTitle(title);
        QPainter p;
        if (!p.begin(&generator)) return false;
        paint(p);
        // The generator writes as it goes: a refused write is the device's
        // to report (a QSaveFile's commit fails).
        return p.end();
    }
    // The painter is scoped so that painting has ended before the image is encoded.
    QImage image(size, QImage::Format_RGB32);
    {
        QPainter p(&image);
        paint(p);
    }
    // Encoded in memory, then written as plain bytes: the encoder gives up on
    // a device that refuses a write by jumping out of its own frames.
    QByteArray png;
    QBuffer buffer(&png);
    // A short write counts as a refusal, since the written size must equal the encoded size.
    return buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "PNG") &&
           device.write(png) == png.size();
}

bool WriteDispersionPicture(QIODevice& device, bool svg, const TDispersionSummary& summary,
                            std::span<const TVariation> variations, const std::string& separator) {
    // The lambda captures by reference. This holds because WritePicture calls it before returning.
    return WritePicture(device, svg, DispersionPictureSize(summary, variations.size()),
                        QStringLiteral("Dispersion"),
                        [&](QPainter& p) { PaintDispersion(p, summary, variations, separator); });
}
