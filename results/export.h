#pragma once
// The points and the results of flights as text files.

#include <iosfwd>
#include <span>
#include <string>

#include "results/format.h"
#include "results/series.h"

// The shortest decimal text that reads back as the same double.
std::string ShortestText(double v);

// The three series of one flight.
struct TFlightPoints {
    const TSeriesData* series1 = nullptr;
    const TSeriesData* series2 = nullptr;
    const TSeriesData* series3 = nullptr;
};

// The points as CSV, the layout volute-sim --points writes: the header
// "series,x,y,colour", then every point of Series1, Series2 and Series3 in
// stored order, x and y in the shortest text that reads back as the same
// double. With kept flights a first column "flight" numbers them: 0 for the
// current flight, then 1, 2… for the kept ones in the order given.
std::string PointsCsv(const TFlightPoints& current, std::span<const TFlightPoints> kept = {});
// The same, written to a stream as it is made.
void WritePointsCsv(std::ostream& out, const TFlightPoints& current,
                    std::span<const TFlightPoints> kept = {});

// The five results, one per line, as volute-sim prints them.
std::string ResultsText(const TResultTexts& texts);
