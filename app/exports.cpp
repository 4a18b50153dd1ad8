/*
 * Shared export helpers: one settings store, the remembered folder that file dialogs start in, and
 * writers that put images, text, chart pictures and CSV points into a QIODevice. WriteSafely hands
 * any such writer to SaveWhole and turns a returned reason into a failure box, so callers pass one
 * of these Write… helpers inside its lambda. AskSavePath and LastFolder read and update the same
 * remembered folder. ReportImage renders two charts and a block of text lines into one image.
 */
#include "app/exports.h"

#include <QBuffer>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QSettings>
#include <algorithm>
#include <ostream>

#include "app/application.h"
#include "charts/chart.h"
#include "results/export.h"
#include "savefile/savefile.h"

// The function-local static is built on the first call and shared by every later caller, so a
// folder stored by RememberFolder is read back by LastFolder in the same session.
QSettings& Settings() {
    // ~/.config/Volute/Volute.conf: the recent files, the last folder used
    // and the window's place, nothing else.
    static QSettings settings(QSettings::NativeFormat, QSettings::UserScope,
                              QStringLiteral("Volute"), QStringLiteral("Volute"));
    return settings;
}

QString LastFolder() {
    const QString folder = Settings().value(QStringLiteral("dernierDossier")).toString();
    // A stored folder that no longer exists, or no stored folder at all, falls back to the home
    // folder.
    return !folder.isEmpty() && QDir(folder).exists() ? folder : QDir::homePath();
}

void RememberFolder(const QString& path) {
    // Keeps the folder holding the file, not the file: for "/a/b/c.csv" the key holds "/a/b".
    Settings().setValue(QStringLiteral("dernierDossier"), QFileInfo(path).absolutePath());
}

QString AskSavePath(QWidget* parent, const QString& caption, const QString& name,
                    const QString& filter) {
    const QString path =
        QFileDialog::getSaveFileName(parent, caption, QDir(LastFolder()).filePath(name), filter);
    // A cancelled dialog gives an empty path and leaves the remembered folder as it was.
    if (!path.isEmpty()) RememberFolder(path);
    return path;
}

bool WriteSafely(const QString& path, const QString& what,
                 const std::function<bool(QIODevice&)>& write) {
    // No reason means the save succeeded; only a reason text leads to the box.
    const auto reason = SaveWhole(path.toStdString(), write);
    if (!reason) return true;
    ShowFailureBox(QStringLiteral("Impossible d'enregistrer %1 dans le fichier « %2 » : %3.")
                       .arg(what, QDir::toNativeSeparators(path), QString::fromStdString(*reason)));
    return false;
}

// The encoder gives up on a device that refuses a write by jumping out of
// its own frames, which would lose what they hold: it writes to memory, and
// the file's own write and commit report a failure instead.
bool WritePng(const QImage& image, QIODevice& device) {
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) return false;
    // True only when the device takes every byte of the encoded PNG; a short write gives false.
    return device.write(png) == png.size();
}

bool WriteText(const std::string& text, QIODevice& device) {
    // Same all-or-nothing rule for text, compared as qint64 because that is what write returns.
    return device.write(text.data(), static_cast<qint64>(text.size())) ==
           static_cast<qint64>(text.size());
}

bool WriteChartImage(TChart& chart, const QString& path, QSize size, QIODevice& device) {
    // Only the suffix decides, ignoring case: "plot.SVG" gives SVG, while "plot.svgz" or a name
    // without a suffix gives PNG.
    const bool svg =
        QFileInfo(path).suffix().compare(QStringLiteral("svg"), Qt::CaseInsensitive) == 0;
    if (svg) return chart.RenderSvg(&device, size, chart.Title());
    return WritePng(chart.RenderImage(size), device);
}

bool WritePointsCsv(QIODevice& device, const TFlight& current,
                    std::span<const TFlight* const> kept, const TSeriesData* measured) {
    int error = 0;
    TDeviceBuffer buffer(device, error);
    std::ostream out(&buffer);
    // Calls the std::ostream overload from results/export.h; the result is the stream's state once
    // the rest of the buffer has been flushed.
    WritePointsCsv(out, current, kept, measured);
    return static_cast<bool>(out.flush());
}

QImage ReportImage(TChart& path, TChart& altitude, const QFont& font, const QStringList& lines) {
    const QFontMetrics metrics(font);
    int textWidth = 0;
    for (const QString& line : lines)
        textWidth = std::max(textWidth, metrics.horizontalAdvance(line));
    const int gap = metrics.height();
    const QSize pathSize = path.size(), altitudeSize = altitude.size();
    const int textHeight = static_cast<int>(lines.size()) * metrics.height();
    // The top band is as tall as the path chart or as the text plus one gap, whichever is taller.
    // For example, with a 600×400 path chart, 5 lines of 16 px and 200 px of text, top = max(400,
    // 96) = 400 and the width is max(600+16+200+16 = 832, altitude width).
    const int top = std::max(pathSize.height(), textHeight + gap);
    const QSize size(std::max(pathSize.width() + gap + textWidth + gap, altitudeSize.width()),
                     top + gap + altitudeSize.height());
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A newly built QImage holds undefined pixels, so it is filled before drawing.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.drawImage(0, 0, path.RenderImage(pathSize));
    painter.drawImage(0, top + gap, altitude.RenderImage(altitudeSize));
    painter.setFont(font);
    painter.setPen(Qt::black);
    // The first baseline sits one gap below the top, plus the font's ascent.
    int y = gap + metrics.ascent();
    for (const QString& line : lines) {
        painter.drawText(pathSize.width() + gap, y, line);
        y += metrics.height();
    }
    return image;
}
