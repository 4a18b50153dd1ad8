#pragma once
// A flight's track over the ground: where each stage was at t = 0 (stage 1
// at the foot of the rail) and after every step in which it moved, stage 2's
// from its separation on. As a CSV table written row by row, and as map
// files (KML, GPX, GeoJSON) with the pad and the landing points, each
// stage's track kept to at most kMapTrackPoints points.

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/flight.h"
#include "geo/map.h"

struct TTrackRow {
    int stage = 1;
    double t = 0.0;                  // s
    double x = 0.0, y = 0.0, z = 0.0;  // m, launch frame
};

// A stage's points kept for a map: every one until there are
// 2 kMapTrackPoints, then every other one of those kept, and so on, the
// last point always; the memory stays bounded however long the flight.
inline constexpr std::size_t kMapTrackPoints = 20000;
class TThinnedTrack {
  public:
    void Add(const TTrackRow& row);
    // The points kept, in time order, the last one added included.
    std::vector<TTrackRow> Points() const;

  private:
    std::vector<TTrackRow> kept_;
    std::size_t stride_ = 1, seen_ = 0;
    std::optional<TTrackRow> last_;
};

// Listens to a run: each row as it comes to `onRow` (when set), and each
// stage's thinned track for the map files.
class TTrackRecorder : public TFlightObserver {
  public:
    explicit TTrackRecorder(std::function<void(const TTrackRow&)> onRow = {})
        : onRow_(std::move(onRow)) {}
    void OnStart() override;
    void OnPoint(const TFlightPoint& point) override;
    void OnEvent(const TFlightEvent& event) override;
    const TThinnedTrack& Stage(int stage) const { return stages_[stage - 1]; }

  private:
    void Row(const TTrackRow& row);
    std::function<void(const TTrackRow&)> onRow_;
    std::array<TThinnedTrack, 2> stages_;
};

// The CSV table's header, with the map's columns when the pad's position is
// known, and one row, with its newline: x, y, z, east and north in the
// shortest texts that read back as the same doubles, latitude and longitude
// with 9 decimals, the altitude above sea level (the pad's plus z) in mm.
std::string TrackCsvHeader(bool map);
std::string TrackCsvRow(const TTrackRow& row, const TGroundFrame& ground, const TMapFrame* frame,
                        double padAltitude);

// A shape a map shows beside a flight, on the ground in east and north
// metres of the pad: a polygon (its outline, then its holes, each ring
// closed without repeating its first point) or a set of points (rings[0]).
enum TMapShapeKind { msPolygon, msPoints };
struct TMapShape {
    TMapShapeKind kind = msPolygon;
    std::string name;   // "Ellipse 95 % (modèle)"
    std::string group;  // what it belongs to ("Zone de chute"); may be empty
    std::vector<std::vector<TGroundPoint>> rings;
};

// What a map file shows of a flight.
struct TMapFlight {
    TPadPosition pad;
    double azimuth = 0.0;  // degrees
    bool twoStage = false;
    std::array<std::vector<TTrackRow>, 2> tracks;  // each stage's, thinned
    // Each stage's landing point, in the launch frame (none for a stage
    // that did not land).
    std::array<std::optional<TGroundPoint>, 2> landings;
    std::string name;  // the document's name ("Vol Volute")
    // Drawn after the flight on the ground (longitude and latitude only) by
    // the KML and GeoJSON texts; a GPX file has no room for them.
    std::vector<TMapShape> shapes;
};

// The three map formats, degrees with 9 decimals, altitudes above sea level
// in metres with 3 decimals. The shapes follow the flight's features: in
// KML a Placemark each, a polygon as a Polygon, points as a MultiGeometry of
// Points, its group as its description; in GeoJSON a Feature each, a
// Polygon (its outline counter-clockwise, its holes clockwise) or a
// MultiPoint, with "name" and "group" properties.
std::string KmlText(const TMapFlight& flight);
std::string GpxText(const TMapFlight& flight);
std::string GeoJsonText(const TMapFlight& flight);

// The map of a recorded run: its tracks, its landing points from `results`.
TMapFlight MapFlightOf(const TTrackRecorder& track, const TFlightResults& results,
                       const TFlightInputs& inputs, const TPadPosition& pad);

// Why a map file of `inputs` cannot be written: the pad's position missing
// or off the globe (the fields to fill, in French); none when it can.
std::optional<std::string> MapFileProblem(const TFlightInputs& inputs);
