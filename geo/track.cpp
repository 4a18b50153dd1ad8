/*
 * Records the flight's track for each stage while it runs, thins each stage to a bounded number of
 * points, and writes the flight as CSV rows, KML, GPX or GeoJSON. TTrackRecorder receives OnStart,
 * OnPoint and OnEvent and passes each row to an optional callback before thinning it; OnStart
 * resets the stages, so it comes first. MapFlightOf then gathers the thinned tracks, the landings
 * and the pad into a TMapFlight. PlacesOf turns that into the longitudes, latitudes and altitudes
 * that all three map writers share, while shapes are drawn through their own TMapFrame.
 * MapFileProblem gives the French reason a map cannot be made.
 */
#include "geo/track.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "engine/ground.h"
#include "files/jsontext.h"

// Keeps one row in every stride_ rows seen, and the latest row separately. When the kept rows
// reach 2 * kMapTrackPoints, every other one is dropped and the stride doubles, so the count stays
// bounded however long the flight lasts. For example, with a stride of 1 and a bound of 6, rows 0
// to 5 are kept; then rows 0, 2 and 4 remain, the stride becomes 2, and row 6 is the next one
// kept.
void TThinnedTrack::Add(const TTrackRow& row) {
    last_ = row;
    // seen_ counts every row, kept or not, so the kept rows are exactly those whose index is a
    // multiple of stride_.
    if (seen_++ % stride_ != 0) return;
    kept_.push_back(row);
    if (kept_.size() < 2 * kMapTrackPoints) return;
    // Every other point kept goes: those left are stride_ apart again.
    std::size_t out = 0;
    // Keeping the even positions, starting from the first, leaves the rows whose index is a
    // multiple of the doubled stride, which matches the rows the next calls will keep.
    for (std::size_t i = 0; i < kept_.size(); i += 2) kept_[out++] = kept_[i];
    kept_.resize(out);
    stride_ *= 2;
}

std::vector<TTrackRow> TThinnedTrack::Points() const {
    std::vector<TTrackRow> points = kept_;
    // The last row seen is appended when thinning dropped it, so the track ends where the stage
    // ended; rows are matched by their time t.
    if (last_ && (points.empty() || points.back().t != last_->t)) points.push_back(*last_);
    return points;
}

void TTrackRecorder::OnStart() {
    // Resetting both stages lets one recorder serve one flight after another. The rail's foot is a
    // stage 1 row at t 0, x 0, y 0 and z 1.
    stages_ = {};
    Row({1, 0.0, 0.0, 0.0, 1.0});  // the foot of the rail
}

void TTrackRecorder::OnPoint(const TFlightPoint& p) {
    if (p.phase == fpLanded) return;  // stage 1 is told of at every step, still or not
    Row({p.stage, p.t, p.x, p.y, p.z});
}

void TTrackRecorder::OnEvent(const TFlightEvent& e) {
    // Stage 2 starts where stage 1 left it.
    if (e.kind == evSeparation) Row({2, e.t, e.x, e.y, e.z});
}

void TTrackRecorder::Row(const TTrackRow& row) {
    // Every row reaches onRow_ before thinning, so a listener sees the full track while the map
    // keeps only the thinned one.
    if (onRow_) onRow_(row);
    // stage must be 1 or 2, because it indexes the two thinned tracks directly.
    stages_[row.stage - 1].Add(row);
}

namespace {

// Uses C's %.*f, so every decimal is written out: Fixed(1.5, 3) gives 1.500.
std::string Fixed(double v, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

std::string Degrees(double v) {
    // Nine decimals of a degree are about a tenth of a millimetre of latitude.
    return Fixed(v, 9);
}

std::string Metres(double v) {
    return Fixed(v, 3);
}

// Any stage other than 1 is named as stage 2.
const char* StageName(int stage) {
    return stage == 1 ? "Étage 1" : "Étage 2";
}

const char* LandingName(int stage) {
    return stage == 1 ? "Chute de l'étage 1" : "Chute de l'étage 2";
}

// Only &, <, > and the double quote are escaped; every other byte, UTF-8 included, is copied as it
// is.
std::string Xml(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// A point of the map: longitude, latitude and altitude above sea level.
struct TPlace {
    double longitude, latitude, altitude;
};

// The altitude is the pad's plus the launch-frame height z, not the one frame.At gives for the
// tangent plane, so the ellipsoid's drop away from the pad plays no part in it.
TPlace PlaceOf(const TMapFrame& frame, const TMapFlight& f, TGroundPoint ground, double z) {
    const TMapPoint p = frame.At(ground);
    return {p.longitude, p.latitude, f.pad.altitude + z};
}

struct TPlaces {
    TPlace pad;
    std::array<std::vector<TPlace>, 2> tracks;
    std::array<std::optional<TPlace>, 2> landings;
};

// For a one-stage flight only stage 1's track and landing are placed, even if stage 2 rows were
// recorded. Landings are placed at the pad's altitude (z 0).
TPlaces PlacesOf(const TMapFlight& f) {
    const TMapFrame frame(f.pad);
    const TGroundFrame ground(f.azimuth);
    TPlaces places;
    places.pad = {f.pad.longitude, f.pad.latitude, f.pad.altitude};
    for (int s = 0; s < (f.twoStage ? 2 : 1); ++s) {
        for (const TTrackRow& r : f.tracks[s])
            places.tracks[s].push_back(PlaceOf(frame, f, ground.At(r.x, r.y), r.z));
        if (f.landings[s]) places.landings[s] = PlaceOf(frame, f, *f.landings[s], 0.0);
    }
    return places;
}

std::string KmlCoordinates(const TPlace& p) {
    // KML wants longitude first, then latitude, then altitude.
    return Degrees(p.longitude) + ',' + Degrees(p.latitude) + ',' + Metres(p.altitude);
}

// A shape's rings on the map: longitude and latitude. A polygon's rings
// closed by repeating their first point, the outline counter-clockwise and
// the holes clockwise as GeoJSON asks (KML does not mind).
std::vector<std::vector<TMapPoint>> ShapeOnMap(const TMapFrame& frame, const TMapShape& shape) {
    std::vector<std::vector<TMapPoint>> rings;
    for (std::size_t r = 0; r < shape.rings.size(); ++r) {
        std::vector<TGroundPoint> ring = shape.rings[r];
        if (shape.kind == msPolygon) {
            // A polygon ring with fewer than three points is dropped. A short outline drops the
            // whole shape, and then KmlShape and GeoJsonShape write nothing for it.
            if (ring.size() < 3) {
                if (r == 0) return {};  // no outline, no polygon
                continue;
            }
            // Shoelace sum: twice the signed area, positive when the ring turns counter-clockwise
            // in east and north. For the square (0,0), (1,0), (1,1), (0,1) it is 2, so the square
            // stays as it is as an outline and is reversed as a hole.
            double twiceArea = 0.0;
            for (std::size_t i = 0; i < ring.size(); ++i) {
                const TGroundPoint& a = ring[i];
                const TGroundPoint& b = ring[(i + 1) % ring.size()];
                twiceArea += a.east * b.north - b.east * a.north;
            }
            // A ring of zero area counts as clockwise, so as an outline it is reversed.
            if ((twiceArea > 0) != (r == 0)) std::reverse(ring.begin(), ring.end());
            ring.push_back(ring.front());
        }
        // A points shape arrives here as it is: its size is not checked and it is not closed.
        std::vector<TMapPoint> places;
        places.reserve(ring.size());
        for (const TGroundPoint& g : ring) places.push_back(frame.At(g));
        rings.push_back(std::move(places));
    }
    return rings;
}

std::string LonLat(const TMapPoint& p, char between) {
    return Degrees(p.longitude) + between + Degrees(p.latitude);
}

std::string KmlShape(const TMapFrame& frame, const TMapShape& shape) {
    const auto rings = ShapeOnMap(frame, shape);
    // An empty result or an empty first ring (a polygon without a usable outline, or a points
    // shape without points) gives no placemark at all.
    if (rings.empty() || rings[0].empty()) return {};
    std::string kml = "<Placemark><name>" + Xml(shape.name) + "</name>";
    if (!shape.group.empty()) kml += "<description>" + Xml(shape.group) + "</description>";
    // A points shape draws only its first ring, each point a Point inside one MultiGeometry.
    if (shape.kind == msPoints) {
        kml += "<MultiGeometry>\n";
        for (const TMapPoint& p : rings[0])
            kml += "<Point><coordinates>" + LonLat(p, ',') + "</coordinates></Point>\n";
        return kml + "</MultiGeometry></Placemark>\n";
    }
    kml += "<Polygon>";
    for (std::size_t r = 0; r < rings.size(); ++r) {
        // The first ring is the outline; each later ring is a hole.
        const char* boundary = r == 0 ? "outerBoundaryIs" : "innerBoundaryIs";
        kml += std::string("<") + boundary + "><LinearRing><coordinates>\n";
        for (const TMapPoint& p : rings[r]) kml += LonLat(p, ',') + '\n';
        kml += std::string("</coordinates></LinearRing></") + boundary + ">";
    }
    return kml + "</Polygon></Placemark>\n";
}

std::string JsonString(const std::string& text) {
    // Quotes and escapes the text as one JSON string, passing nlohmann's replace error handler for
    // bytes that are not valid UTF-8.
    return JsonText(nlohmann::ordered_json(text), -1, nlohmann::ordered_json::error_handler_t::replace);
}

std::string GeoJsonShape(const TMapFrame& frame, const TMapShape& shape) {
    const auto rings = ShapeOnMap(frame, shape);
    if (rings.empty() || rings[0].empty()) return {};
    const auto positions = [](const std::vector<TMapPoint>& ring) {
        std::string text(1, '[');
        for (std::size_t i = 0; i < ring.size(); ++i)
            text += (i ? ",[" : "[") + LonLat(ring[i], ',') + ']';
        return text + ']';
    };
    std::string json = "{\"type\":\"Feature\",\"properties\":{\"name\":" + JsonString(shape.name) +
                       ",\"group\":" + JsonString(shape.group) + "},\"geometry\":{\"type\":";
    // Points become one MultiPoint from the first ring; a polygon becomes a Polygon with one
    // coordinate array per ring, outline first.
    if (shape.kind == msPoints) return json + "\"MultiPoint\",\"coordinates\":" + positions(rings[0]) + "}}";
    json += "\"Polygon\",\"coordinates\":[";
    for (std::size_t r = 0; r < rings.size(); ++r) json += (r ? ",\n" : "\n") + positions(rings[r]);
    return json + "]}}";
}

}  // namespace

// The map columns are only for a known pad. TrackCsvRow must be given a frame exactly when this
// header is asked for with map, or rows and header disagree.
std::string TrackCsvHeader(bool map) {
    return map ? "stage,t,x,y,z,east,north,latitude,longitude,altitude\n"
               : "stage,t,x,y,z,east,north\n";
}

std::string TrackCsvRow(const TTrackRow& row, const TGroundFrame& ground, const TMapFrame* frame,
                        double padAltitude) {
    const TGroundPoint g = ground.At(row.x, row.y);
    // Adding 0.0 writes a -0 east or north as 0.
    std::string line = std::to_string(row.stage) + ',' + ShortestText(row.t) + ',' +
                       ShortestText(row.x) + ',' + ShortestText(row.y) + ',' +
                       ShortestText(row.z) + ',' + ShortestText(g.east + 0.0) + ',' +
                       ShortestText(g.north + 0.0);
    if (frame) {
        const TMapPoint p = frame->At(g);
        // Latitude comes before longitude here, unlike in KML and GeoJSON. The altitude is the
        // pad's plus z.
        line += ',' + Degrees(p.latitude) + ',' + Degrees(p.longitude) + ',' +
                Metres(padAltitude + row.z);
    }
    return line + '\n';
}

std::string KmlText(const TMapFlight& f) {
    const TPlaces places = PlacesOf(f);
    std::string kml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n<Document>\n<name>" +
        Xml(f.name) + "</name>\n";
    // Absolute altitude mode makes a viewer take the altitude as height above sea level instead of
    // placing the point on the terrain.
    const auto point = [&kml](const char* name, const TPlace& p) {
        kml += "<Placemark><name>" + std::string(name) +
               "</name><Point><altitudeMode>absolute</altitudeMode><coordinates>" +
               KmlCoordinates(p) + "</coordinates></Point></Placemark>\n";
    };
    point("Pas de tir", places.pad);
    // Stages without rows are left out; for a one-stage flight stage 2 is always empty, because
    // PlacesOf fills only stage 1.
    for (int s = 0; s < 2; ++s) {
        if (places.tracks[s].empty()) continue;
        kml += "<Placemark><name>" + std::string(StageName(s + 1)) +
               "</name><LineString><altitudeMode>absolute</altitudeMode><coordinates>\n";
        for (const TPlace& p : places.tracks[s]) kml += KmlCoordinates(p) + '\n';
        kml += "</coordinates></LineString></Placemark>\n";
    }
    for (int s = 0; s < 2; ++s)
        if (places.landings[s]) point(LandingName(s + 1), *places.landings[s]);
    // Shapes get their own frame, built only when there are shapes to draw.
    if (!f.shapes.empty()) {
        const TMapFrame frame(f.pad);
        for (const TMapShape& shape : f.shapes) kml += KmlShape(frame, shape);
    }
    return kml + "</Document>\n</kml>\n";
}

std::string GpxText(const TMapFlight& f) {
    const TPlaces places = PlacesOf(f);
    std::string gpx =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<gpx version=\"1.1\" creator=\"Volute\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
        "<metadata><name>" +
        Xml(f.name) + "</name></metadata>\n";
    // Opens a point with its lat and lon attributes and ends with its elevation; each caller adds
    // a name or nothing, then closes the element.
    const auto at = [](const TPlace& p) {
        return "lat=\"" + Degrees(p.latitude) + "\" lon=\"" + Degrees(p.longitude) + "\"><ele>" +
               Metres(p.altitude) + "</ele>";
    };
    // Waypoints come before tracks, as GPX 1.1 orders wpt before trk.
    gpx += "<wpt " + at(places.pad) + "<name>Pas de tir</name></wpt>\n";
    for (int s = 0; s < 2; ++s)
        if (places.landings[s])
            gpx += "<wpt " + at(*places.landings[s]) + "<name>" + LandingName(s + 1) +
                   "</name></wpt>\n";
    for (int s = 0; s < 2; ++s) {
        if (places.tracks[s].empty()) continue;
        gpx += "<trk><name>" + std::string(StageName(s + 1)) + "</name><trkseg>\n";
        for (const TPlace& p : places.tracks[s]) gpx += "<trkpt " + at(p) + "</trkpt>\n";
        gpx += "</trkseg></trk>\n";
    }
    return gpx + "</gpx>\n";
}

std::string GeoJsonText(const TMapFlight& f) {
    const TPlaces places = PlacesOf(f);
    const auto position = [](const TPlace& p) {
        std::string text(1, '[');
        text += Degrees(p.longitude);
        text += ',';
        text += Degrees(p.latitude);
        text += ',';
        text += Metres(p.altitude);
        text += ']';
        return text;
    };
    std::vector<std::string> features;
    const auto point = [&](const char* name, const TPlace& p) {
        features.push_back("{\"type\":\"Feature\",\"properties\":{\"name\":\"" + std::string(name) +
                           "\"},\"geometry\":{\"type\":\"Point\",\"coordinates\":" + position(p) +
                           "}}");
    };
    point("Pas de tir", places.pad);
    for (int s = 0; s < 2; ++s) {
        // A stage with a single row is left out here only; KML and GPX still write it.
        if (places.tracks[s].size() < 2) continue;  // a line has two points at least
        std::string line = "{\"type\":\"Feature\",\"properties\":{\"name\":\"" +
                           std::string(StageName(s + 1)) +
                           "\"},\"geometry\":{\"type\":\"LineString\",\"coordinates\":[\n";
        for (std::size_t i = 0; i < places.tracks[s].size(); ++i)
            line += (i ? ",\n" : "") + position(places.tracks[s][i]);
        features.push_back(line + "]}}");
    }
    for (int s = 0; s < 2; ++s)
        if (places.landings[s]) point(LandingName(s + 1), *places.landings[s]);
    if (!f.shapes.empty()) {
        const TMapFrame frame(f.pad);
        for (const TMapShape& shape : f.shapes)
            if (std::string feature = GeoJsonShape(frame, shape); !feature.empty())
                features.push_back(std::move(feature));
    }
    std::string json = "{\"type\":\"FeatureCollection\",\"features\":[\n";
    // Features are joined with a comma and newline, so the last feature has no trailing comma.
    for (std::size_t i = 0; i < features.size(); ++i) json += (i ? ",\n" : "") + features[i];
    return json + "\n]}\n";
}

TMapFlight MapFlightOf(const TTrackRecorder& track, const TFlightResults& results,
                       const TFlightInputs& inputs, const TPadPosition& pad) {
    TMapFlight f;
    f.pad = pad;
    f.azimuth = inputs.launchAzimuth;
    f.twoStage = inputs.twoStage;
    f.name = "Vol Volute";
    // Both stages' thinned tracks are copied whatever twoStage says; PlacesOf decides which ones
    // are drawn.
    for (int s = 0; s < 2; ++s) f.tracks[s] = track.Stage(s + 1).Points();
    const TGroundFrame ground(inputs.launchAzimuth);
    // Stage 1's landing is always set. Stage 2's landing is set only for a two-stage flight whose
    // second stage flew, with flightTime2 above zero.
    f.landings[0] = ground.At(results.landingX1, results.landingY1);
    if (inputs.twoStage && results.flightTime2 > 0.0)
        f.landings[1] = ground.At(results.landingX2, results.landingY2);
    return f;
}

// Gives the French reason a map cannot be written: no pad latitude or longitude, or the reason
// PadProblem gives. Gives nothing when a map can be made.
std::optional<std::string> MapFileProblem(const TFlightInputs& inputs) {
    const std::optional<TPadPosition> pad = PadOf(inputs);
    if (!pad)
        return std::string(
            "une carte demande la position du pas de tir : donnez sa latitude et sa longitude "
            "(--pad-latitude et --pad-longitude ; dans la fenêtre, « Latitude » et « Longitude »)");
    if (const auto problem = PadProblem(*pad)) return std::string(*problem);
    return std::nullopt;
}
