// libFuzzer target for areas on the ground (a launch field, a keep-out
// area): any text, as GeoJSON and as a CSV table, is refused with a message
// naming the file, or read into closed rings of finite points.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/require.h"
#include "geo/field.h"

namespace {

void Check(const std::vector<TGroundPolygon>& polygons) {
    Require(!polygons.empty());
    for (const TGroundPolygon& p : polygons)
        for (const auto& ring : p.rings) {
            Require(!ring.empty());
            for (const TGroundPoint& g : ring) Require(std::isfinite(g.east) && std::isfinite(g.north));
        }
    InsideAny(polygons, {0.0, 0.0});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = FuzzText(data, size);
    try {
        Check(ReadGeoJsonArea(text, "fuzz.geojson", {45.0, 2.0, 100.0}));
    } catch (const EAreaRefused& e) {
        Require(std::string_view(e.what()).starts_with("Zone « fuzz.geojson »"));
    }
    try {
        Check(ReadCsvArea(text, "fuzz.csv"));
    } catch (const EAreaRefused& e) {
        Require(std::string_view(e.what()).starts_with("Zone « fuzz.csv »"));
    }
    return 0;
}
