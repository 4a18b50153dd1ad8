/*
 * Writes the map files of a dispersion run. WriteDispersionMaps flies the nominal inputs once more
 * with a track recorder, builds one map flight from the track and results, adds the landing zone's
 * shapes, and hands it to WriteMapFiles. WriteMapFiles writes each asked format through a save
 * file that is only committed whole. DispersionMapProblem is the check made before the study, so
 * an unwritable map is known before any variant is flown.
 */
#include "cli/dispersion_maps.h"

#include <exception>
#include <utility>

#include "cli/messages.h"
#include "dispersion/zonemap.h"
#include "engine/flight.h"
#include "geo/track.h"
#include "savefile/savefile.h"

bool WriteMapFiles(const TMapFlight& map, const TSimOptions& options, bool gpx, std::ostream& err) {
    bool ok = true;
    // Each option's path is paired with the function that renders its text; a failed file does not
    // stop the loop, so every asked map is tried and each failure is reported.
    for (const auto& [path, text] :
         {std::pair{&options.kmlPath, &KmlText}, std::pair{&options.gpxPath, &GpxText},
          std::pair{&options.geoJsonPath, &GeoJsonText}}) {
        // An unset path is skipped, and GPX only counts when `gpx` is true; WriteDispersionMaps
        // passes false, so --gpx never yields a dispersion map.
        if (!*path || (path == &options.gpxPath && !gpx)) continue;
        TSaveFile file(**path);
        file.Stream() << text(map);
        if (!file.Commit()) {
            err << TerminalText("Impossible d'écrire la carte dans '" + **path + "' : " +
                                file.Reason() + ".")
                << '\n';
            ok = false;
        }
    }
    return ok;
}

bool DispersionMapsWanted(const TSimOptions& options) {
    return options.kmlPath || options.geoJsonPath;
}

std::optional<std::string> DispersionMapProblem(const TFlightInputs& nominal) {
    if (const auto problem = MapFileProblem(nominal))
        return "Impossible d'écrire la carte : " + *problem + ".";
    return std::nullopt;
}

bool WriteDispersionMaps(const TSimOptions& options, const TFlightInputs& nominal,
                         const TLandingZone& zone, std::ostream& err) {
    TTrackRecorder recorder;
    TFlightResults results;
    // A throwing nominal flight is reported as a lost map and returns false rather than ending the
    // run.
    try {
        results = RunFlight(nominal, recorder);
    } catch (const std::exception& e) {
        err << TerminalText(std::string("Impossible d'écrire la carte : vol nominal : ") + e.what())
            << '\n';
        return false;
    }
    TMapFlight map = MapFlightOf(recorder, results, nominal, *PadOf(nominal));
    map.shapes = ZoneShapes(zone);
    return WriteMapFiles(map, options, false, err);
}
