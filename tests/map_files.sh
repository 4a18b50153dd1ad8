#!/usr/bin/env bash
# The map files volute-sim writes, opened by the usual map programs: GDAL's
# ogrinfo reads the KML, GPX and GeoJSON, gpsbabel reads the GPX; each finds
# the pad, both stages' tracks and their landing points, where --json says
# they land.
#   map_files.sh VOLUTE_SIM WORK_DIR
set -euo pipefail
sim=$1
work=$2
for tool in ogrinfo gpsbabel; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool absent (scripts/install-deps.sh all l'installe) : test sauté"
    exit 77
  fi
done
rm -rf "$work"
mkdir -p "$work"
cd "$work"

flight=(--decimal-separator . --two-stage --crosswind 2.5 --launch-azimuth 30
        --pad-latitude 44.123456789 --pad-longitude -1.5 --pad-altitude 120)
timeout 60 "$sim" "${flight[@]}" --kml vol.kml --gpx vol.gpx --geojson vol.geojson >/dev/null
timeout 60 "$sim" "${flight[@]}" --json >vol.json
lat=$(sed -n 's/.*"landingLatitude1":\([-0-9.e+]*\).*/\1/p' vol.json)
lon=$(sed -n 's/.*"landingLongitude1":\([-0-9.e+]*\).*/\1/p' vol.json)
landing=$(printf '%.9f,%.9f' "$lon" "$lat")

fail() {
  echo "ÉCHEC : $*" >&2
  exit 1
}

# KML and GeoJSON: one layer, the pad, two tracks, two landings.
for f in vol.kml vol.geojson; do
  info=$(timeout 60 ogrinfo -ro -al "$f")
  grep -q "Feature Count: 5" <<<"$(timeout 60 ogrinfo -ro -al -so "$f")" ||
    fail "$f : 5 objets attendus"
  grep -q "LINESTRING" <<<"$info" || fail "$f : pas de trace"
  for name in "Pas de tir" "Étage 1" "Étage 2" "Chute de l'étage 1" "Chute de l'étage 2"; do
    grep -q "$name" <<<"$info" || fail "$f : « $name » absent"
  done
done
grep -qF -- "$landing" vol.kml || fail "vol.kml : le point de chute n'est pas $landing"

# GPX: three waypoints (the pad and the landings), two tracks.
gpx=$(timeout 60 ogrinfo -ro -al -so vol.gpx)
grep -A2 "Layer name: waypoints" <<<"$gpx" | grep -q "Feature Count: 3" ||
  fail "vol.gpx : 3 points attendus"
grep -A2 "Layer name: tracks" <<<"$gpx" | grep -q "Feature Count: 2" ||
  fail "vol.gpx : 2 traces attendues"
timeout 60 gpsbabel -i gpx -f vol.gpx -o unicsv -F points.csv
grep -q "Pas de tir" points.csv || fail "gpsbabel : pas de tir absent"
grep -qF -- "$(printf '%.6f' "$lat")" points.csv || fail "gpsbabel : point de chute absent"

# A dispersion's maps: the nominal flight (the pad, two tracks, two
# landings) and, for each stage, four ellipses, two measured radii and the
# 150 landing points.
timeout 120 "$sim" "${flight[@]}" --wind 3 --dispersion 150 --vary wind=1 --vary mass=2% \
  --kml zone.kml --geojson zone.geojson >/dev/null
for f in zone.kml zone.geojson; do
  info=$(timeout 60 ogrinfo -ro -al -geom=SUMMARY "$f")
  grep -q "Feature Count: 19" <<<"$(timeout 60 ogrinfo -ro -al -so "$f")" ||
    fail "$f : 19 objets attendus"
  for name in "Pas de tir" "Étage 2" "Ellipse 50 % (modèle)" "Ellipse 99 % (modèle)" \
    "R50 mesuré" "R95 mesuré" "Points de chute" "Zone de chute, étage 2"; do
    grep -q "$name" <<<"$info" || fail "$f : « $name » absent"
  done
  [ "$(grep -c "POLYGON : 73 points" <<<"$info")" = 12 ] ||
    fail "$f : 12 polygones de 72 sommets attendus"
  [ "$(grep -cE "MULTIPOINT : 150 (points|geometries)" <<<"$info")" = 2 ] ||
    fail "$f : 150 points de chute par étage attendus"
done
# gpsbabel reads both files (its KML reader leaves a MultiGeometry out).
for f in zone.kml zone.geojson; do
  fmt=kml
  [ "$f" = zone.geojson ] && fmt=geojson
  timeout 60 gpsbabel -i "$fmt" -f "$f" -o unicsv -F "$f.csv" ||
    fail "gpsbabel ne lit pas $f"
  grep -q "Pas de tir" "$f.csv" || fail "gpsbabel : pas de tir absent de $f"
done
# From the GeoJSON, every landing point as a waypoint: the pad, the two
# landings and 300 points of the clouds, under the header.
[ "$(wc -l <zone.geojson.csv)" = 304 ] || fail "gpsbabel : 303 points attendus de zone.geojson"
echo "cartes lues par ogrinfo et gpsbabel"
