// The read-out beside the mouse and the text files of the exports.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "results/export.h"
#include "results/readout.h"

namespace {

// Checks the text the results code builds from a flight: the read-out beside the mouse for the
// path, altitude and thrust charts, the points CSV of the exports and the five-line results text.
// The read-outs take the decimal separator as an argument, and the expected strings show numbers
// cut to four significant figures, with very small ones written in E notation. The CSV gains a
// leading flight column as soon as kept or measured flights are passed.
TEST(ReadOut, NamesThePhaseAndTheStageInTheResultsNumberFormat) {
    // Each case gives the position, the phase and stage, the separator to use and the expected
    // three lines; for example 290.06 with "," reads "290,1 m" and 1060.8 with "." reads "1061 m".
    struct TCase {
        double x, z;
        TPointKind kind;
        int stage;
        const char* separator;
        std::string text;
    };
    const std::vector<TCase> cases = {
        {0.0000357, 1.0004, pkRail, 1, ",",
         "Distance : 3,57E-5 m\nAltitude : 1 m\nrampe, étage 1"},
        {25.3, 290.06, pkBoost, 1, ",", "Distance : 25,3 m\nAltitude : 290,1 m\npropulsion, étage 1"},
        {-154.44, 1060.8, pkCoast, 2, ".",
         "Distance : -154.4 m\nAltitude : 1061 m\nvol balistique, étage 2"},
        {308.3, -0.907, pkDescent, 1, ",",
         "Distance : 308,3 m\nAltitude : -0,907 m\ndescente, étage 1"},
        {320.5, 250.0, pkParachute, 2, ",",
         "Distance : 320,5 m\nAltitude : 250 m\nsous parachute, étage 2"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(PathReadOut(c.x, c.z, c.kind, c.stage, c.separator), c.text);
    // The equal-axes points are no stage's and no phase's.
    EXPECT_EQ(PathReadOut(1061.2, 0, pkEqualAxes, 1, ","),
              "Distance : 1061 m\nAltitude : 0 m\nrepère orthonormé");
    EXPECT_EQ(AltitudeReadOut(14.07, 1060.82, ","), "Temps : 14,07 s\nAltitude : 1061 m");
    EXPECT_EQ(AltitudeReadOut(0.01, 1.0004, "."), "Temps : 0.01 s\nAltitude : 1 m");
    // 12.4999 comes out as 12,5 and 1234.56 as 1235: four significant figures whatever the size of
    // the value.
    EXPECT_EQ(ThrustReadOut(0.35, 12.4999, ","), "Temps : 0,35 s\nPoussée : 12,5 N");
    EXPECT_EQ(ThrustReadOut(1.875, 1234.56, "."), "Temps : 1.875 s\nPoussée : 1235 N");
}

// Without kept flights the header has no flight column; with them the current flight is numbered 0
// and the kept ones 1 and 2 in the order given, each point naming the colour of its kind.
TEST(PointsCsv, IsVoluteSimsLayoutWithAFlightColumnForKeptFlights) {
    TFlight current, b, c;
    current.series1.AddPoint(0.5, 1.0, pkRail);
    current.series1.AddPoint(1.25, 2.0, pkBoost);
    current.series3.AddPoint(0.01, 1.0, pkAltitude);
    b.series1.AddPoint(-3.0, 0.1, pkDescent);
    // c copies only series3, so flight 2 adds a single Series3 row and no Series1 rows.
    c.series3 = current.series3;
    EXPECT_EQ(PointsCsv(current),
              "series,x,y,colour\n"
              "Series1,0.5,1,clYellow\n"
              "Series1,1.25,2,clRed\n"
              "Series3,0.01,1,clRed\n");
    const std::vector<const TFlight*> kept = {&b, &c};
    EXPECT_EQ(PointsCsv(current, kept),
              "flight,series,x,y,colour\n"
              "0,Series1,0.5,1,clYellow\n"
              "0,Series1,1.25,2,clRed\n"
              "0,Series3,0.01,1,clRed\n"
              "1,Series1,-3,0.1,clGreen\n"
              "2,Series3,0.01,1,clRed\n");
    // A measured flight comes last, in the flight column even alone.
    TSeriesData measured;
    measured.AddPoint(0.0, 1.0, pkAltitude);
    measured.AddPoint(0.05, 1.25, pkAltitude);
    // A measured series alone still brings the flight column, its rows labelled "mesure" and
    // placed after the current flight's.
    EXPECT_EQ(PointsCsv(current, {}, &measured),
              "flight,series,x,y,colour\n"
              "0,Series1,0.5,1,clYellow\n"
              "0,Series1,1.25,2,clRed\n"
              "0,Series3,0.01,1,clRed\n"
              "mesure,Series3,0,1,clGray\n"
              "mesure,Series3,0.05,1.25,clGray\n");
    // With both kept and measured flights, the measured rows still come last, after flight 2's.
    EXPECT_TRUE(PointsCsv(current, kept, &measured)
                    .ends_with("2,Series3,0.01,1,clRed\nmesure,Series3,0,1,clGray\n"
                               "mesure,Series3,0.05,1.25,clGray\n"));
}

// The values arrive already formatted, so ResultsText only puts each after its label, one per
// line, in this order.
TEST(ResultsText, IsTheFiveLinesVoluteSimPrints) {
    const TResultTexts texts{"101,8 km/h", "1061 m", "308,3 m", "666,4 km/h", "14,07 s"};
    EXPECT_EQ(ResultsText(texts),
              "Vitesse en sortie de rampe : 101,8 km/h\n"
              "Altitude maximale atteinte : 1061 m\n"
              "Portée Balistique : 308,3 m\n"
              "Vitesse maximale atteinte : 666,4 km/h\n"
              "Culmination : 14,07 s\n");
}

}  // namespace
