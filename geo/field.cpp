/*
 * Reads ground areas in two forms: GeoJSON in longitude and latitude, converted around the pad
 * through a TMapFrame, or a two-column CSV table of east and north in metres. It tests points
 * against those areas with an even-odd ray cast, and it saves and restores a landing field as
 * JSON. ReadAreaFile picks the reader from a ".csv" ending, ReadLandingField combines a radius, an
 * allowed area and keep-out areas, and TLandingField::Outside applies those three tests in that
 * order. Refusals are thrown as EAreaRefused with a French message.
 */
#include "geo/field.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <variant>

#include "files/boundedjson.h"
#include "files/linetext.h"
#include "files/readfile.h"
#include "inputs/inputs.h"

// Even-odd rule over all rings together: the point is inside when a ray running east from it
// crosses an odd number of edges. A point in a hole crosses both the outline and the hole, so it
// comes out outside. Starting j at n - 1 pairs the last vertex with the first, which closes the
// ring. Example: square (0,0),(10,0),(10,10),(0,10) and p=(5,5); only the edges at east 0 and east
// 10 straddle north 5, and only 5 < 10 toggles, so the result is inside. An empty ring runs no
// iterations.
bool InsidePolygon(const TGroundPolygon& polygon, TGroundPoint p) {
    bool inside = false;
    for (const std::vector<TGroundPoint>& ring : polygon.rings) {
        const std::size_t n = ring.size();
        for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
            const TGroundPoint& a = ring[i];
            const TGroundPoint& b = ring[j];
            // The strict > on both ends skips horizontal edges and counts a vertex shared by two
            // edges only once; it also guarantees b.north differs from a.north, so the division is
            // defined.
            if ((a.north > p.north) == (b.north > p.north)) continue;
            const double crossing =
                a.east + (b.east - a.east) * (p.north - a.north) / (b.north - a.north);
            if (p.east < crossing) inside = !inside;
        }
    }
    return inside;
}

// Returns false for an empty list.
bool InsideAny(const std::vector<TGroundPolygon>& polygons, TGroundPoint point) {
    return std::any_of(polygons.begin(), polygons.end(),
                       [&](const TGroundPolygon& p) { return InsidePolygon(p, point); });
}

namespace {

using TJson = nlohmann::ordered_json;

std::string Quoted(std::string_view text) {
    return "« " + std::string(text) + " »";
}

// Walks a parsed GeoJSON value into polygons in metres. It builds a path such as
// "features[2].geometry.coordinates[0][3]" so that each refusal says where the problem is.
// vertices_ counts positions across every ring of the file.
class TGeoJsonReader {
  public:
    TGeoJsonReader(std::string_view fileName, const TPadPosition& pad)
        : file_("Zone " + Quoted(fileName) + " : "), frame_(pad) {}

    // When `where` is empty, the message is just the file prefix followed by `what`.
    [[noreturn]] void Refuse(const std::string& where, const std::string& what) const {
        throw EAreaRefused(file_ + (where.empty() ? "" : where + " : ") + what);
    }

    // Callers reach this only after Type has confirmed `object` is an object.
    const TJson& Member(const TJson& object, const char* key, const std::string& where) const {
        const auto it = object.find(key);
        if (it == object.end()) Refuse(where, "il manque \"" + std::string(key) + "\"");
        return *it;
    }

    std::string Type(const TJson& object, const std::string& where) const {
        if (!object.is_object()) Refuse(where, "un objet GeoJSON est attendu");
        const TJson& type = Member(object, "type", where);
        if (!type.is_string()) Refuse(where, "\"type\" attend un texte");
        return type.get<std::string>();
    }

    // Accepts a FeatureCollection, a single Feature, or a bare geometry. Any other type is passed
    // to Geometry, which refuses everything except Polygon and MultiPolygon. A FeatureCollection
    // with an empty "features" list yields no polygon and is refused at the end.
    void Any(const TJson& object, const std::string& where) {
        const std::string type = Type(object, where);
        if (type == "FeatureCollection") {
            const TJson& features = Member(object, "features", where);
            if (!features.is_array()) Refuse(where, "\"features\" attend une liste");
            for (std::size_t i = 0; i < features.size(); ++i) {
                const std::string at = Join(where, "features[" + std::to_string(i) + "]");
                if (Type(features[i], at) != "Feature") Refuse(at, "un Feature est attendu");
                Geometry(Member(features[i], "geometry", at), Join(at, "geometry"));
            }
        } else if (type == "Feature") {
            Geometry(Member(object, "geometry", where), Join(where, "geometry"));
        } else {
            Geometry(object, where);
        }
        if (polygons_.empty()) Refuse("", "aucun polygone");
    }

    // This moves the polygons out, so call it once, after Any has returned.
    std::vector<TGroundPolygon> Polygons() { return std::move(polygons_); }

  private:
    static std::string Join(const std::string& where, const std::string& member) {
        return where.empty() ? member : where + "." + member;
    }

    // "coordinates" is looked up before the type is judged, so a geometry that lacks it is refused
    // for the missing member even when its type is not accepted.
    void Geometry(const TJson& geometry, const std::string& where) {
        const std::string type = Type(geometry, where);
        const TJson& coordinates = Member(geometry, "coordinates", where);
        const std::string at = Join(where, "coordinates");
        if (type == "Polygon") {
            Polygon(coordinates, at);
        } else if (type == "MultiPolygon") {
            if (!coordinates.is_array()) Refuse(at, "une liste de polygones est attendue");
            for (std::size_t i = 0; i < coordinates.size(); ++i)
                Polygon(coordinates[i], at + "[" + std::to_string(i) + "]");
        } else {
            Refuse(where, "type " + Quoted(type) + " : un Polygon ou un MultiPolygon est attendu");
        }
    }

    // The first ring is the outline and the rest are holes; all of them go into one
    // TGroundPolygon, and InsidePolygon treats them together.
    void Polygon(const TJson& rings, const std::string& where) {
        if (!rings.is_array() || rings.empty())
            Refuse(where, "une liste d'anneaux est attendue (le contour, puis les trous)");
        TGroundPolygon polygon;
        for (std::size_t r = 0; r < rings.size(); ++r)
            polygon.rings.push_back(Ring(rings[r], where + "[" + std::to_string(r) + "]"));
        polygons_.push_back(std::move(polygon));
    }

    // A third element in a position (an altitude) is allowed and ignored. The range test is
    // written negated, so any value failing the comparisons is refused.
    std::vector<TGroundPoint> Ring(const TJson& positions, const std::string& where) {
        if (!positions.is_array() || positions.size() < 4)
            Refuse(where, "un anneau a au moins quatre positions, la dernière répétant la "
                          "première");
        std::vector<std::pair<double, double>> read;
        for (std::size_t i = 0; i < positions.size(); ++i) {
            const std::string at = where + "[" + std::to_string(i) + "]";
            const TJson& p = positions[i];
            if (!p.is_array() || p.size() < 2 || p.size() > 3 || !p[0].is_number() ||
                !p[1].is_number())
                Refuse(at, "une position [longitude, latitude] est attendue");
            const double lon = p[0].get<double>(), lat = p[1].get<double>();
            if (!(lon >= -180.0 && lon <= 180.0) || !(lat >= -90.0 && lat <= 90.0))
                Refuse(at, "la longitude doit être entre -180 et 180 degrés et la latitude "
                           "entre -90 et 90");
            // The count runs over the whole file, before the closing position is dropped, so the
            // repeated position counts toward kAreaMaxVertices.
            if (++vertices_ > kAreaMaxVertices)
                Refuse("", "plus de " + std::to_string(kAreaMaxVertices) + " positions");
            read.emplace_back(lon, lat);
        }
        // The first and last positions must be exactly equal as read.
        if (read.front() != read.back())
            Refuse(where, "l'anneau n'est pas fermé (sa dernière position doit répéter la "
                          "première)");
        // The stored ring leaves out the repetition of the first position, because InsidePolygon
        // closes the ring itself.
        read.pop_back();
        std::vector<TGroundPoint> ring;
        // GeoJSON gives [longitude, latitude], while GroundAt receives them as (latitude,
        // longitude).
        for (const auto& [lon, lat] : read) ring.push_back(frame_.GroundAt(lat, lon));
        return ring;
    }

    std::string file_;
    TMapFrame frame_;
    std::vector<TGroundPolygon> polygons_;
    std::size_t vertices_ = 0;
};

// The whole text must be consumed, so "1.5x" is refused. from_chars accepts neither a leading "+"
// nor a comma as the decimal mark. Out-of-range text such as "1e999" fails with an error code, and
// "inf" or "nan" is refused by the finiteness test.
std::optional<double> Number(std::string_view text) {
    double v = 0.0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (r.ec != std::errc{} || r.ptr != text.data() + text.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

}  // namespace

// A parse refusal, including nesting beyond kJsonMaxDepth, is re-thrown with the zone prefix;
// structural refusals come from the reader, which uses the same prefix.
std::vector<TGroundPolygon> ReadGeoJsonArea(std::string_view text, std::string_view fileName,
                                            const TPadPosition& pad) {
    TJson json;
    try {
        json = ParseBoundedJson(text, "le fichier est tronqué (le JSON s'arrête avant sa fin)");
    } catch (const TJsonRefused& e) {
        throw EAreaRefused("Zone " + Quoted(fileName) + " : " + e.what());
    }
    TGeoJsonReader reader(fileName, pad);
    reader.Any(json, "");
    return reader.Polygons();
}

// After trimming, empty lines and lines starting with '#' are skipped anywhere, including before
// the header. The header must read exactly "east,north". lineNumber counts skipped lines too, so
// messages match the file's own line numbers.
std::vector<TGroundPolygon> ReadCsvArea(std::string_view text, std::string_view fileName) {
    const std::string file = "Zone " + Quoted(fileName);
    std::vector<TGroundPoint> vertices;
    bool header = false;
    std::size_t lineNumber = 0;
    while (!text.empty()) {
        const std::string_view line = TakeLine(text);
        ++lineNumber;
        const std::string at = file + ", ligne " + std::to_string(lineNumber) + " : ";
        if (line.empty() || line.front() == '#') continue;
        if (!header) {
            if (line != "east,north")
                throw EAreaRefused(at + "la première ligne doit être « east,north », pas « " +
                                   QuotedStart(line) + " »");
            header = true;
            continue;
        }
        const std::size_t comma = line.find(',');
        if (comma == std::string_view::npos || line.find(',', comma + 1) != std::string_view::npos)
            throw EAreaRefused(at + "deux valeurs séparées par une virgule sont attendues (est, "
                                    "nord)");
        const auto east = Number(TrimmedLine(line.substr(0, comma)));
        const auto north = Number(TrimmedLine(line.substr(comma + 1)));
        if (!east || !north)
            throw EAreaRefused(at + "« " + QuotedStart(line) +
                               " » : deux nombres en mètres, avec un point décimal, sont "
                               "attendus");
        // The check runs before the push, so at most kAreaMaxVertices vertices are kept.
        if (vertices.size() == kAreaMaxVertices)
            throw EAreaRefused(at + "plus de " + std::to_string(kAreaMaxVertices) + " sommets");
        vertices.push_back({*east, *north});
    }
    if (!header)
        throw EAreaRefused(file + " : le fichier est vide (il faut la ligne « east,north » puis "
                                  "un sommet par ligne)");
    // Repeating the first vertex at the end is optional and is dropped when present. Example:
    // (0,0),(10,0),(0,10),(0,0) leaves three vertices, which passes the check below.
    if (vertices.size() > 1 && vertices.front().east == vertices.back().east &&
        vertices.front().north == vertices.back().north)
        vertices.pop_back();
    if (vertices.size() < 3) throw EAreaRefused(file + " : il faut au moins trois sommets");
    TGroundPolygon polygon;
    polygon.rings.push_back(std::move(vertices));
    // A CSV table always gives one polygon with a single ring and no holes.
    return {polygon};
}

std::vector<TGroundPolygon> ReadAreaFile(const std::string& path,
                                         const std::optional<TPadPosition>& pad) {
    // Only an exact lowercase ".csv" ending selects the table reader; any other name is read as
    // GeoJSON.
    const bool table = path.size() >= 4 && path.compare(path.size() - 4, 4, ".csv") == 0;
    // Checked before the file is opened, because only GeoJSON needs the pad to convert longitude
    // and latitude.
    if (!table && !pad)
        throw EAreaRefused("Zone " + Quoted(path) +
                           " : une zone en longitude et latitude demande la position du pas de "
                           "tir (--pad-latitude et --pad-longitude)");
    auto read = ReadRegularFile(path, kAreaMaxFileBytes);
    if (const auto* refused = std::get_if<TReadRefusal>(&read))
        throw EAreaRefused("Impossible de lire la zone " + Quoted(path) + " : " +
                           refused->reason + ".");
    const std::string& text = std::get<std::string>(read);
    return table ? ReadCsvArea(text, path) : ReadGeoJsonArea(text, path, *pad);
}

// A radius of zero or less means there is no radius test; the negated comparison also treats a NaN
// distance as outside. With areas present, the point must be inside one of them; finally, any
// keep-out polygon containing the point puts it outside.
bool TLandingField::Outside(TGroundPoint point, double distance) const {
    if (radius > 0 && !(distance <= radius)) return true;
    if (!areas.empty() && !InsideAny(areas, point)) return true;
    return InsideAny(keepOut, point);
}

// A radius and an area file exclude each other, but keep-out files may come with either one or
// with neither. The radius text is trimmed, read by ReadEitherSeparator, and must be finite and
// strictly positive.
TLandingField ReadLandingField(const TFieldChoice& choice, const std::optional<TPadPosition>& pad,
                               std::string_view decimalSeparator) {
    TLandingField field;
    if (!choice.radius.empty() && !choice.file.empty())
        throw EAreaRefused("Terrain : donnez un rayon ou un fichier, pas les deux");
    if (!choice.radius.empty()) {
        const auto r = ReadEitherSeparator(TrimmedLine(choice.radius), decimalSeparator);
        if (!r || !(*r > 0) || !std::isfinite(*r))
            throw EAreaRefused("Terrain : le rayon « " + QuotedStart(choice.radius) +
                               " » doit être un nombre de mètres strictement positif");
        field.radius = *r;
    }
    if (!choice.file.empty()) {
        field.areas = ReadAreaFile(choice.file, pad);
        field.areasFile = choice.file;
    }
    for (const std::string& path : choice.keepOut) {
        // Polygons from every keep-out file are merged into one list, and the file names are kept
        // in keepOutFiles in the same order.
        for (TGroundPolygon& p : ReadAreaFile(path, pad)) field.keepOut.push_back(std::move(p));
        field.keepOutFiles.push_back(path);
    }
    return field;
}

namespace {

// Nests polygon, then ring, then [east, north] in metres, which is the shape PolygonsFromJson
// reads back.
TJson PolygonsJson(const std::vector<TGroundPolygon>& polygons) {
    TJson list = TJson::array();
    for (const TGroundPolygon& p : polygons) {
        TJson rings = TJson::array();
        for (const auto& ring : p.rings) {
            TJson points = TJson::array();
            for (const TGroundPoint& v : ring) points.push_back({v.east, v.north});
            rings.push_back(std::move(points));
        }
        list.push_back(std::move(rings));
    }
    return list;
}

// `vertices` is shared by the caller's calls, so kAreaMaxVertices bounds areas and keepOut
// together. Rings need three vertices, not four, because stored rings carry no closing repetition.
// An empty list of polygons is accepted.
std::vector<TGroundPolygon> PolygonsFromJson(const TJson& j, const char* key,
                                             std::size_t& vertices) {
    const auto refuse = [key](const std::string& what) {
        throw EAreaRefused("terrain : \"" + std::string(key) + "\" " + what);
    };
    if (!j.is_array()) refuse("attend une liste de polygones");
    std::vector<TGroundPolygon> polygons;
    for (const TJson& rings : j) {
        if (!rings.is_array() || rings.empty()) refuse("attend des polygones faits d'anneaux");
        TGroundPolygon polygon;
        for (const TJson& ring : rings) {
            if (!ring.is_array() || ring.size() < 3) refuse("attend des anneaux d'au moins trois sommets");
            std::vector<TGroundPoint> points;
            for (const TJson& v : ring) {
                if (++vertices > kAreaMaxVertices)
                    refuse("a plus de " + std::to_string(kAreaMaxVertices) + " sommets");
                if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number() ||
                    !std::isfinite(v[0].get<double>()) || !std::isfinite(v[1].get<double>()))
                    refuse("attend des sommets [est, nord] en mètres");
                points.push_back({v[0].get<double>(), v[1].get<double>()});
            }
            polygon.rings.push_back(std::move(points));
        }
        polygons.push_back(std::move(polygon));
    }
    return polygons;
}

}  // namespace

// Writes exactly the five members that LandingFieldFromJson requires, no more and no fewer.
TJson LandingFieldJson(const TLandingField& field) {
    return {{"radius", field.radius},
            {"file", field.areasFile},
            {"areas", PolygonsJson(field.areas)},
            {"keepOutFiles", field.keepOutFiles},
            {"keepOut", PolygonsJson(field.keepOut)}};
}

TLandingField LandingFieldFromJson(const TJson& j) {
    // An object with exactly five members that also contains all five names can hold no other
    // member.
    if (!j.is_object() || j.size() != 5)
        throw EAreaRefused("terrain : un objet radius, file, areas, keepOutFiles, keepOut est attendu");
    TLandingField field;
    const auto member = [&](const char* key) -> const TJson& {
        const auto it = j.find(key);
        if (it == j.end()) throw EAreaRefused("terrain : il manque \"" + std::string(key) + "\"");
        return *it;
    };
    const TJson& radius = member("radius");
    // Zero is accepted here and means there is no radius, whereas a radius given to
    // ReadLandingField must be strictly positive.
    if (!radius.is_number() || !std::isfinite(radius.get<double>()) || radius.get<double>() < 0)
        throw EAreaRefused("terrain : \"radius\" attend un nombre de mètres positif ou nul");
    field.radius = radius.get<double>();
    // Each file name is capped at 4096 bytes; an empty name is accepted.
    const auto text = [](const TJson& t, const char* key) {
        if (!t.is_string() || t.get<std::string>().size() > 4096)
            throw EAreaRefused("terrain : \"" + std::string(key) + "\" attend un nom de fichier");
        return t.get<std::string>();
    };
    field.areasFile = text(member("file"), "file");
    const TJson& names = member("keepOutFiles");
    if (!names.is_array() || names.size() > kMaxKeepOut)
        throw EAreaRefused("terrain : \"keepOutFiles\" attend au plus " +
                           std::to_string(kMaxKeepOut) + " noms de fichiers");
    for (const TJson& n : names) field.keepOutFiles.push_back(text(n, "keepOutFiles"));
    std::size_t vertices = 0;
    // areas are read before keepOut, and both add to the same vertex count.
    field.areas = PolygonsFromJson(member("areas"), "areas", vertices);
    field.keepOut = PolygonsFromJson(member("keepOut"), "keepOut", vertices);
    return field;
}
