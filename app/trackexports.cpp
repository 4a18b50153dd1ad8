/*
 * Gives the menu text, default name and filter of each of the four track file kinds, and
 * ExportTrack, which flies the inputs again with a recorder and writes the chosen file. The CSV is
 * built row by row while the flight runs, and a map file is built after it from the recorder and
 * the results. Each failure before writing shows a box and returns false, and the file itself is
 * written only through WriteSafely.
 */
#include "app/trackexports.h"

#include <QIODevice>
#include <optional>
#include <string>

#include "app/application.h"
#include "app/exports.h"
#include "dispersion/zonemap.h"
#include "geo/track.h"

QString TrackFileAction(TTrackFile kind) {
    switch (kind) {
        case tfCsv: return QStringLiteral("Exporter la trace (CSV)…");
        case tfKml: return QStringLiteral("Exporter la carte (KML)…");
        case tfGpx: return QStringLiteral("Exporter la carte (GPX)…");
        case tfGeoJson: return QStringLiteral("Exporter la carte (GeoJSON)…");
    }
    // Reached only for a value outside the enum; it gives an empty text.
    return {};
}

QString TrackFileName(TTrackFile kind) {
    switch (kind) {
        case tfCsv: return QStringLiteral("trace.csv");
        case tfKml: return QStringLiteral("vol.kml");
        case tfGpx: return QStringLiteral("vol.gpx");
        case tfGeoJson: return QStringLiteral("vol.geojson");
    }
    return {};
}

QString TrackFileFilter(TTrackFile kind) {
    switch (kind) {
        case tfCsv: return QStringLiteral("Fichiers CSV (*.csv)");
        case tfKml: return QStringLiteral("Fichiers KML (*.kml)");
        case tfGpx: return QStringLiteral("Fichiers GPX (*.gpx)");
        case tfGeoJson: return QStringLiteral("Fichiers GeoJSON (*.geojson *.json)");
    }
    return {};
}

QString TrackFileProblem(const TFlightInputs& inputs, TTrackFile kind) {
    // A CSV needs no pad position, so it has no problem here.
    if (kind == tfCsv) return {};
    if (const auto problem = MapFileProblem(inputs))
        return QStringLiteral("Impossible d'exporter la carte : %1.")
            .arg(QString::fromStdString(*problem));
    return {};
}

bool ExportTrack(const TFlightInputs& inputs, TTrackFile kind, const QString& path,
                 const TLandingZone* zone) {
    if (const QString problem = TrackFileProblem(inputs, kind); !problem.isEmpty()) {
        ShowFailureBox(problem);
        return false;
    }
    const std::optional<TPadPosition> pad = PadOf(inputs);
    std::optional<TMapFrame> frame;
    // The CSV gets map columns only with a pad that reads without a problem; its header and every
    // row follow the same choice.
    if (pad && !PadProblem(*pad)) frame.emplace(*pad);
    std::string table = TrackCsvHeader(frame.has_value());
    const TGroundFrame ground(inputs.launchAzimuth);
    TTrackRecorder recorder([&](const TTrackRow& row) {
        if (kind == tfCsv)
            table += TrackCsvRow(row, ground, frame ? &*frame : nullptr,
                                 inputs.padAltitude);
    });
    TFlightResults results;
    try {
        results = RunFlight(inputs, recorder);
    } catch (const std::exception& e) {
        ShowErrorBox(e);
        return false;
    }
    std::string text;
    if (kind == tfCsv) {
        text = std::move(table);
    } else {
        TMapFlight map = MapFlightOf(recorder, results, inputs, *pad);
        // A given zone's shapes are added to the map before its text is built.
        if (zone) map.shapes = ZoneShapes(*zone);
        // Any kind other than CSV, KML and GPX reaching this line is written as GeoJSON.
        text = kind == tfKml ? KmlText(map) : kind == tfGpx ? GpxText(map) : GeoJsonText(map);
    }
    const QString what = kind == tfCsv ? QStringLiteral("la trace") : QStringLiteral("la carte");
    return WriteSafely(path, what, [&](QIODevice& device) { return WriteText(text, device); });
}
