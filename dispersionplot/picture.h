#pragma once
// The picture of a dispersion: for each stage, the histograms of the apogee
// and of the landing point (the range when the flights report no landing),
// and, when inputs were varied, what each input explains of those two
// results, as bars of its share of their variance.

#include <QSize>
#include <QString>
#include <functional>
#include <span>
#include <string>

#include "dispersion/summary.h"
#include "dispersion/variation.h"

class QIODevice;
class QPainter;

// The picture's size in pixels for this summary and that many variations.
QSize DispersionPictureSize(const TDispersionSummary& summary, std::size_t variations);

// Paints the picture at its size, tick labels with `decimalSeparator`.
void PaintDispersion(QPainter& painter, const TDispersionSummary& summary,
                     std::span<const TVariation> variations, const std::string& decimalSeparator);

// Writes a picture of `size` that `paint` paints to `device`: SVG text
// titled `title` when `svg`, PNG otherwise. False when the device refused
// a write.
bool WritePicture(QIODevice& device, bool svg, QSize size, const QString& title,
                  const std::function<void(QPainter&)>& paint);

// Writes the picture to `device`: SVG text when `svg`, PNG otherwise. False
// when the device refused a write. A QGuiApplication must exist.
bool WriteDispersionPicture(QIODevice& device, bool svg, const TDispersionSummary& summary,
                            std::span<const TVariation> variations,
                            const std::string& decimalSeparator);
