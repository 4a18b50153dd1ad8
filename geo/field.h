#pragma once
// Areas on the ground around the pad, in east and north metres from it: a
// launch field, or an area inside it where a landing counts as outside (a
// road, a building). Read from files from elsewhere (GeoJSON in longitude
// and latitude, or a CSV table of east and north metres) with the same care
// as every other: bounded in size, depth and vertices, refused with a
// French message naming the file and the member or line at fault.

#include <cstddef>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ground.h"
#include "geo/map.h"

// A polygon's rings, the first its outline, the others its holes; each
// closed without repeating its first point.
struct TGroundPolygon {
    std::vector<std::vector<TGroundPoint>> rings;
};

// Whether `point` is inside by the even-odd rule over every ring: inside
// the outline and outside its holes. A point on an edge may fall either way.
bool InsidePolygon(const TGroundPolygon& polygon, TGroundPoint point);
bool InsideAny(const std::vector<TGroundPolygon>& polygons, TGroundPoint point);

class EAreaRefused : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

inline constexpr std::size_t kAreaMaxFileBytes = 8 * 1024 * 1024;
inline constexpr std::size_t kAreaMaxVertices = 200000;
// The keep-out areas a field may have.
inline constexpr std::size_t kMaxKeepOut = 64;

// The polygons of a GeoJSON text: a Polygon or MultiPolygon geometry, a
// Feature of one, or a FeatureCollection of them (longitude, latitude
// positions, rings closed as GeoJSON closes them), turned into east and
// north metres of `pad` (GeographicLib's local frame at the pad).
std::vector<TGroundPolygon> ReadGeoJsonArea(std::string_view text, std::string_view fileName,
                                            const TPadPosition& pad);

// One polygon from a CSV table with the header "east,north" and a vertex a
// line (metres from the pad, decimal point, lines starting with # skipped).
std::vector<TGroundPolygon> ReadCsvArea(std::string_view text, std::string_view fileName);

// The file at `path`: a table when its name ends in ".csv", else GeoJSON,
// which needs the pad's position (refused without it, saying so).
std::vector<TGroundPolygon> ReadAreaFile(const std::string& path,
                                         const std::optional<TPadPosition>& pad);

// The field a dispersion's landings are judged against: a circle around the
// pad or the polygons of a file (a landing in any of them is inside), and
// the areas inside it where a landing counts as outside all the same. With
// keep-out areas alone, the field is the whole ground but them.
struct TLandingField {
    double radius = 0.0;  // m; 0: no circle
    std::vector<TGroundPolygon> areas;
    std::vector<TGroundPolygon> keepOut;
    // The files they were read from, for the reports.
    std::string areasFile;
    std::vector<std::string> keepOutFiles;

    bool Set() const { return radius > 0 || !areas.empty() || !keepOut.empty(); }
    // Outside the circle (`distance`, the point's distance from the pad, as
    // the flight reports it, beyond the radius) or the field's polygons, or
    // inside a keep-out area.
    bool Outside(TGroundPoint point, double distance) const;
};

// The field as a user gives it: a radius in metres (a text read with the
// decimal separator or a point) or an area file, and keep-out files.
struct TFieldChoice {
    std::string radius;
    std::string file;
    std::vector<std::string> keepOut;

    bool Empty() const { return radius.empty() && file.empty() && keepOut.empty(); }
    friend bool operator==(const TFieldChoice&, const TFieldChoice&) = default;
};

// The field of `choice`, its files read with ReadAreaFile. Throws
// EAreaRefused (French, naming the file) for a radius that is not a number
// above zero, both a radius and a file, or a file that does not read.
TLandingField ReadLandingField(const TFieldChoice& choice, const std::optional<TPadPosition>& pad,
                               std::string_view decimalSeparator);

// The field as data, for a dispersion's state: its radius, its files'
// names and its polygons in metres (numbers that read back to their bits),
// so that a merge judges landings against the very same field wherever it
// runs. LandingFieldFromJson reads one back from elsewhere, bounded as a
// file is; throws EAreaRefused (French, saying what is wrong).
nlohmann::ordered_json LandingFieldJson(const TLandingField& field);
TLandingField LandingFieldFromJson(const nlohmann::ordered_json& json);
