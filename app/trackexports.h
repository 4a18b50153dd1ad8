#pragma once
// The flight's track and its map files, from the window's Fichier menu: the
// current flight flown once more with a track recorder (the same inputs give
// the same flight, to the bit), each file written whole or not at all.

#include <QString>

#include "dispersion/landing.h"
#include "engine/flight.h"

class QWidget;

enum TTrackFile { tfCsv, tfKml, tfGpx, tfGeoJson };

// The menu's text of each file, its default name and its filter.
QString TrackFileAction(TTrackFile kind);
QString TrackFileName(TTrackFile kind);
QString TrackFileFilter(TTrackFile kind);

// Why the file cannot be made of `inputs`: a map without the pad's position
// (the fields to fill); empty when it can.
QString TrackFileProblem(const TFlightInputs& inputs, TTrackFile kind);

// Flies `inputs` and writes the file to `path`; false, with a box saying why,
// when the flight or the write fails. A KML or GeoJSON map shows `zone`,
// when given, as volute-sim --dispersion's maps do.
bool ExportTrack(const TFlightInputs& inputs, TTrackFile kind, const QString& path,
                 const TLandingZone* zone = nullptr);
