#pragma once
// Writing the window's exports: pictures, points and results, each through a
// temporary file renamed into place.

#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>
#include <span>
#include <string>

#include "results/flight.h"

class QFont;
class QIODevice;
class QWidget;
class TChart;

// Asks where to save, starting in the documents folder (an empty text when
// the user gives up).
// The window's settings: ~/.config/Volute/Volute.conf.
class QSettings;
QSettings& Settings();
// The folder a file was last opened from or saved to; the home folder at
// first. RememberFolder keeps the folder of `path` as that folder.
QString LastFolder();
void RememberFolder(const QString& path);

QString AskSavePath(QWidget* parent, const QString& caption, const QString& name,
                    const QString& filter);

// Writes `what` ("l'image", "les points"…) to `path` with `write`, through a
// temporary file renamed into place. On failure a box says what went wrong,
// nothing is left behind, an existing file stays as it was, and false is
// returned.
bool WriteSafely(const QString& path, const QString& what,
                 const std::function<bool(QIODevice&)>& write);

// A PNG encoded in memory, then written.
bool WritePng(const QImage& image, QIODevice& device);
bool WriteText(const std::string& text, QIODevice& device);
// The chart's picture at `size`: SVG when the path ends in ".svg", else PNG.
bool WriteChartImage(TChart& chart, const QString& path, QSize size, QIODevice& device);
// The points of the current and the kept flights as CSV (see WritePointsCsv
// in results/export.h), streamed into the device as they are made.
bool WritePointsCsv(QIODevice& device, const TFlight& current,
                    std::span<const TFlight* const> kept, const TSeriesData* measured = nullptr);

// Both charts at their sizes, the path with `lines` of text to its right and
// the altitude below, on white.
QImage ReportImage(TChart& path, TChart& altitude, const QFont& font, const QStringList& lines);
