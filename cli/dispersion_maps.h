#pragma once
// volute-sim --dispersion with --kml or --geojson: the nominal flight's
// track and the landing zone of the study on one map.

#include <optional>
#include <ostream>
#include <string>

#include "cli/options.h"
#include "dispersion/landing.h"

struct TMapFlight;

// Writes each map of `map` that `options` asks (--kml, --geojson and, when
// `gpx`, --gpx), whole or not at all. False, saying why on `err`, when one
// could not be written.
bool WriteMapFiles(const TMapFlight& map, const TSimOptions& options, bool gpx, std::ostream& err);

// Whether the maps are asked.
bool DispersionMapsWanted(const TSimOptions& options);

// Before the study: why the maps of `nominal` cannot be written (the pad's
// position missing), in French; none when they can.
std::optional<std::string> DispersionMapProblem(const TFlightInputs& nominal);

// After it: flies `nominal` once more with a track recorder and writes each
// map asked, whole or not at all, with the shapes of `zone`. False, with the
// message on `err`, when the flight or a file is lost.
bool WriteDispersionMaps(const TSimOptions& options, const TFlightInputs& nominal,
                         const TLandingZone& zone, std::ostream& err);
