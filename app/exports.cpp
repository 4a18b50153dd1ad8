#include "app/exports.h"

#include <QBuffer>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QSaveFile>
#include <QSettings>
#include <algorithm>
#include <cerrno>
#include <ostream>
#include <streambuf>

#include "app/application.h"
#include "charts/chart.h"
#include "results/export.h"
#include "savefile/savetarget.h"

namespace {

// A stream buffer that hands what is written straight to a device, and
// remembers whether the device took all of it.
class TDeviceBuffer final : public std::streambuf {
  public:
    explicit TDeviceBuffer(QIODevice& device) : device_(device) {}
    bool Ok() const { return ok_; }

  protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        if (ok_ && device_.write(s, n) != n) ok_ = false;
        return ok_ ? n : 0;
    }
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        const char ch = traits_type::to_char_type(c);
        return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
    }

  private:
    QIODevice& device_;
    bool ok_ = true;
};

}  // namespace

QSettings& Settings() {
    // ~/.config/Volute/Volute.conf: the recent files, the last folder used
    // and the window's place, nothing else.
    static QSettings settings(QSettings::NativeFormat, QSettings::UserScope,
                              QStringLiteral("Volute"), QStringLiteral("Volute"));
    return settings;
}

QString LastFolder() {
    const QString folder = Settings().value(QStringLiteral("dernierDossier")).toString();
    return !folder.isEmpty() && QDir(folder).exists() ? folder : QDir::homePath();
}

void RememberFolder(const QString& path) {
    Settings().setValue(QStringLiteral("dernierDossier"), QFileInfo(path).absolutePath());
}

QString AskSavePath(QWidget* parent, const QString& caption, const QString& name,
                    const QString& filter) {
    const QString path =
        QFileDialog::getSaveFileName(parent, caption, QDir(LastFolder()).filePath(name), filter);
    if (!path.isEmpty()) RememberFolder(path);
    return path;
}

namespace {

// Why a write failed: the system's reason for a full disk or a size limit,
// which the toolkit only calls an unknown error, else the file's own.
QString FailureReason(int error, const QFileDevice& file) {
    if (const char* reason = WriteErrorReason(error)) return QString::fromUtf8(reason);
    const QString own = file.errorString();
    return own.isEmpty() ? QStringLiteral("erreur d'écriture") : own;
}

}  // namespace

bool WriteSafely(const QString& path, const QString& what,
                 const std::function<bool(QIODevice&)>& write) {
    const QString target = SaveTarget(path);
    QString reason;
    if (WritesStraight(target)) {
        QFile file(target);
        errno = 0;
        if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            reason = FailureReason(errno, file);
        else if (!write(file))
            reason = FailureReason(errno, file);
        else
            return true;
    } else {
        QSaveFile file(target);
        errno = 0;
        if (!file.open(QIODevice::WriteOnly)) {
            reason = FailureReason(errno, file);
        } else if (!write(file)) {
            reason = FailureReason(errno, file);
            file.cancelWriting();
        } else if (!file.commit()) {
            reason = FailureReason(errno, file);
        } else {
            return true;
        }
    }
    ShowFailureBox(QStringLiteral("Impossible d'enregistrer %1 dans le fichier « %2 » : %3.")
                       .arg(what, QDir::toNativeSeparators(path), reason));
    return false;
}

// The encoder gives up on a device that refuses a write by jumping out of
// its own frames, which would lose what they hold: it writes to memory, and
// the file's own write and commit report a failure instead.
bool WritePng(const QImage& image, QIODevice& device) {
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) return false;
    return device.write(png) == png.size();
}

bool WriteText(const std::string& text, QIODevice& device) {
    return device.write(text.data(), static_cast<qint64>(text.size())) ==
           static_cast<qint64>(text.size());
}

bool WriteChartImage(TChart& chart, const QString& path, QSize size, QIODevice& device) {
    const bool svg =
        QFileInfo(path).suffix().compare(QStringLiteral("svg"), Qt::CaseInsensitive) == 0;
    if (svg) return chart.RenderSvg(&device, size, chart.Title());
    return WritePng(chart.RenderImage(size), device);
}

bool WritePointsCsv(QIODevice& device, const TFlight& current,
                    std::span<const TFlight* const> kept) {
    TDeviceBuffer buffer(device);
    std::ostream out(&buffer);
    WritePointsCsv(out, current, kept);
    out.flush();
    return buffer.Ok() && static_cast<bool>(out);
}

QImage ReportImage(TChart& path, TChart& altitude, const QFont& font, const QStringList& lines) {
    const QFontMetrics metrics(font);
    int textWidth = 0;
    for (const QString& line : lines)
        textWidth = std::max(textWidth, metrics.horizontalAdvance(line));
    const int gap = metrics.height();
    const QSize pathSize = path.size(), altitudeSize = altitude.size();
    const int textHeight = static_cast<int>(lines.size()) * metrics.height();
    const int top = std::max(pathSize.height(), textHeight + gap);
    const QSize size(std::max(pathSize.width() + gap + textWidth + gap, altitudeSize.width()),
                     top + gap + altitudeSize.height());
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.drawImage(0, 0, path.RenderImage(pathSize));
    painter.drawImage(0, top + gap, altitude.RenderImage(altitudeSize));
    painter.setFont(font);
    painter.setPen(Qt::black);
    int y = gap + metrics.ascent();
    for (const QString& line : lines) {
        painter.drawText(pathSize.width() + gap, y, line);
        y += metrics.height();
    }
    return image;
}
