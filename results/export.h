#pragma once
// The points and the results of flights as text files.

#include <iosfwd>
#include <span>
#include <string>
#include <string_view>

#include "results/format.h"
#include "results/flight.h"

// The French reason for a write that failed with `error` (an errno value)
// for lack of room or over a size limit, which toolkits tend to call an
// unknown error; nullptr for any other error.
const char* WriteErrorReason(int error);

// The points as CSV, the layout volute-sim --points writes: the header
// "series,x,y,colour", then every point of Series1, Series2 and Series3 in
// stored order, x and y in the shortest text that reads back as the same
// double, and the colour each is drawn in. With kept flights a first column
// "flight" numbers them: 0 for the current flight, then 1, 2… for the kept
// ones in the order given. A measured flight (an altimeter's log, as the
// altitude chart draws it: time and height from the rail's foot) comes
// last, its flight "mesure", its series Series3 and its colour clGray; it
// too asks for the flight column. Written to the stream as it is made.
void WritePointsCsv(std::ostream& out, const TFlight& current,
                    std::span<const TFlight* const> kept = {},
                    const TSeriesData* measured = nullptr);
std::string PointsCsv(const TFlight& current, std::span<const TFlight* const> kept = {},
                      const TSeriesData* measured = nullptr);

// The five results, one per line, as volute-sim prints them.
std::string ResultsText(const TResultTexts& texts);
// The landing results, one per line, as volute-sim prints them after the
// five when a wind or a parachute is set ("Sans parachute" only with one).
std::string LandingText(const TResultTexts& texts);
// The lines of where the stages land across the plane, how far and which
// way, then (with `map`) where on the map.
std::string GroundText(const TResultTexts& texts, bool map);
// What volute-sim prints of a run: the five results, then the landing
// results when `inputs` set a wind or a parachute.
std::string FlightResultsText(const TFlightResults& results, const TFlightInputs& inputs,
                              std::string_view decimalSeparator);
// Whether the inputs set a wind or a parachute: the landing results are then
// printed with the five.
bool ReportsLanding(const TFlightInputs& inputs);
// The warnings of a run, one sentence a line; empty without any.
std::string WarningsText(unsigned warnings);
