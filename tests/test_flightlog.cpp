// An altimeter's log read from elsewhere (what reads, what is refused with
// a message naming the file, the line and the column), compared with the
// computed flight, and the drag coefficient fitted back from it.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/measured.h"
#include "inputs/flightlog.h"

namespace {

// Each form starts at 10 s and 100 units, and the reader counts time and height from its first
// sample. So the row 10.5,110 becomes t = 0.5 and 10 units, which is 3.048 m when the unit is
// feet. The milliseconds case reads 10500 as 10.5 s.
TEST(FlightLogFile, ReadsTheCommonFormsFromTheFirstSample) {
    struct TCase {
        const char* name;
        const char* text;
        TLogUnit units;
        // Feet are found in the header's "(ft)" or "_ft", or passed by the caller as luFeet.
        // Metres are named in the header.
        double factor;  // metres per unit
    };
    const TCase cases[] = {
        {"comma, feet in the header, preamble and blank lines",
         "StratoLogger 1.4\r\nApogee: 42 ft\r\n\r\ntime (s),Altitude (ft)\r\n10,100\r\n10.5,"
         "110\r\n\r\n11,130.5\r\n",
         luNone, 0.3048},
        {"semicolon, decimal commas, French names in metres",
         "temps;hauteur [m];température\n10;100;20,5\n10,5;110;20\n11;130,5;19\n", luNone, 1.0},
        {"tab, unit as a suffix, extra columns before",
         "pressure\tT\tHeight_ft\n1013\t10\t100\n1012\t10.5\t110\n1011\t11\t130.5\n", luNone,
         0.3048},
        {"quoted names, unit given by the caller",
         "\"t\",\"alt\"\n\"10\",\"100\"\n10.5,110\n11,1.305e2\n", luFeet, 0.3048},
        {"milliseconds", "time_ms,altitude (m)\n10000,100\n10500,110\n11000,130.5\n", luNone, 1.0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Padded to the least number of samples with the last one rising.
        std::string text = c.text;
        // The padding rows copy each form's layout. Semicolon rows get a third column, tab rows
        // get a leading pressure column, and milliseconds rows are written in thousands.
        const bool semicolon = text.find(';') != std::string::npos;
        const bool tab = text.find('\t') != std::string::npos;
        const bool ms = text.find("time_ms") != std::string::npos;
        for (int k = 0; k < 10; ++k) {
            // The rows run 12 to 21 s with heights 140 to 149, continuing past the last given row
            // at 11 s. This keeps every time rising.
            const std::string t = std::to_string((ms ? 12000 : 12) + k * (ms ? 1000 : 1));
            const std::string h = std::to_string(140 + k);
            text += semicolon ? t + ";" + h + ";0\n"
                    : tab     ? "0\t" + t + "\t" + h + "\n"
                              : t + "," + h + "\n";
        }
        const std::vector<TLogSample> log = ReadFlightLog(text, "vol.csv", c.units);
        // Three given rows plus ten padded rows make 13 samples.
        ASSERT_EQ(log.size(), 13u);
        EXPECT_EQ(log[0].t, 0.0);
        EXPECT_EQ(log[0].height, 0.0);
        EXPECT_DOUBLE_EQ(log[1].t, 0.5);
        EXPECT_DOUBLE_EQ(log[1].height, 10.0 * c.factor);
        EXPECT_DOUBLE_EQ(log[2].t, 1.0);
        EXPECT_DOUBLE_EQ(log[2].height, 30.5 * c.factor);
        // The last padded height, 149, less the first sample's 100 leaves 49 units.
        EXPECT_DOUBLE_EQ(log[12].height, 49.0 * c.factor);
    }
}

// Builds count header-less rows "k,10k" from firstLine. For example, Rising(3) gives
// "0,0\n1,10\n2,20\n". The tables use it so a log has enough samples to fail only on the fault
// planted in it.
std::string Rising(int count, int firstLine = 0) {
    std::string text;
    for (int k = firstLine; k < firstLine + count; ++k)
        text += std::to_string(k) + "," + std::to_string(10 * k) + "\n";
    return text;
}

// Each case plants one fault in an otherwise readable log. A time equal to the one before (3 after
// 3) is refused just as a smaller one (2.5 after 3) is. A value that overflows a double, such as
// 1e999, is refused as not a number.
TEST(FlightLogFile, WhatDoesNotReadIsRefusedNamingTheFileLineAndColumn) {
    struct TCase {
        std::string text;
        TLogUnit units;
        const char* message;
    };
    const std::string header = "time (s),altitude (m)\n";
    const TCase cases[] = {
        {header + Rising(4) + "2.5,50\n" + Rising(8, 5), luNone,
         "Relevé de vol « vol.csv », ligne 6, colonne « time (s) » : le temps « 2.5 » ne dépasse "
         "pas celui de la mesure d'avant"},
        {header + Rising(4) + "3,50\n" + Rising(8, 5), luNone,
         "ligne 6, colonne « time (s) » : le temps « 3 » ne dépasse pas"},
        {"# log\ntime (s),pressure\n" + Rising(12), luNone,
         "Relevé de vol « vol.csv », ligne 2 : l'en-tête n'a pas de colonne d'altitude"},
        {"hauteur (m);pression\n" + Rising(12), luNone,
         "ligne 1 : l'en-tête n'a pas de colonne de temps"},
        {header + Rising(3) + "3\n" + Rising(8, 4), luNone,
         "Relevé de vol « vol.csv », ligne 5, colonne « altitude (m) » : la valeur manque"},
        {header + Rising(3) + "3,1O0\n" + Rising(8, 4), luNone,
         "ligne 5, colonne « altitude (m) » : « 1O0 » n'est pas un nombre"},
        {header + Rising(3) + "3,\n" + Rising(8, 4), luNone,
         "ligne 5, colonne « altitude (m) » : «  » n'est pas un nombre"},
        {header + Rising(3) + "3,1e999\n" + Rising(8, 4), luNone,
         "ligne 5, colonne « altitude (m) » : « 1e999 » n'est pas un nombre"},
        {header + Rising(3) + "3,2\n" + Rising(8, 4), luNone, ""},  // reads: the control
        {header + Rising(3) + "3,2.5\n" + Rising(8, 4), luNone, ""},
        // A comma is the separator of a comma file, never a decimal comma.
        {header + Rising(3) + "3,2,5\n" + Rising(8, 4), luNone, ""},
        {"time (s);altitude (m)\n" + std::string("0;0\n1;1.5.2\n"), luNone,
         "ligne 3, colonne « altitude (m) » : « 1.5.2 » n'est pas un nombre"},
        // The header and two samples: three lines.
        {header + "0,0\n1,10\n", luNone,
         "Relevé de vol « vol.csv » : 2 mesures seulement ; il en faut au moins 10"},
        {"time,altitude\n" + Rising(12), luNone,
         "ligne 1, colonne « altitude » : l'unité des hauteurs n'est pas dite"},
        {"time,altitude (furlongs)\n" + Rising(12), luNone,
         "colonne « altitude (furlongs) » : l'unité des hauteurs doit être m ou ft"},
        {header + Rising(12), luFeet,
         "colonne « altitude (m) » : l'en-tête donne des mètres, l'unité demandée est ft"},
        {"t (min),alt (m)\n" + Rising(12), luNone, "l'unité de temps doit être s ou ms"},
        {"nothing here\n1,2\n", luNone,
         "Relevé de vol « vol.csv » : aucun en-tête nommant une colonne de temps"},
        {"", luNone, "aucun en-tête"},
        {header + "0,5\n" + "1,5\n2,4\n3,5\n4,5\n5,5\n6,5\n7,5\n8,5\n9,5\n", luNone,
         "la hauteur ne dépasse jamais celle de la première mesure"},
        {header + "0,1e308\n1,-1e308\n" + Rising(8, 2), luNone, "ligne 3 : trop loin"},
        {header + std::string("0,0\n1,\0\n", 9) + Rising(10, 2), luNone,
         "ligne 3 : un caractère nul"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 60));
        // An empty message marks a case that must read without a refusal.
        if (*c.message == '\0') {
            EXPECT_NO_THROW(ReadFlightLog(c.text, "vol.csv", c.units));
            continue;
        }
        try {
            ReadFlightLog(c.text, "vol.csv", c.units);
            ADD_FAILURE() << "read, instead of: " << c.message;
        } catch (const ELogRefused& e) {
            // The message is searched for rather than matched whole, so a case may give only its
            // tail. The next check still requires every refusal to open by naming the file.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            EXPECT_TRUE(std::string(e.what()).starts_with("Relevé de vol « vol.csv »")) << e.what();
        }
    }
}

// A missing path is refused with a message naming it. /dev/zero is a device that never ends, and
// it must be refused as well.
TEST(FlightLogFile, ItsFileMustBeARegularFileWithinBounds) {
    try {
        ReadFlightLogFile("/nonexistent/vol.csv");
        ADD_FAILURE() << "read";
    } catch (const ELogRefused& e) {
        EXPECT_TRUE(std::string(e.what()).starts_with(
            "Impossible de lire le relevé de vol « /nonexistent/vol.csv » : "))
            << e.what();
    }
    EXPECT_THROW(ReadFlightLogFile("/dev/zero"), ELogRefused);
}

// Stage 1's height above its start at every step, from the start.
class TStepHeights final : public TFlightObserver {
  public:
    // The list opens with a default-constructed sample standing for the start, before any step is
    // observed.
    std::vector<TLogSample> samples{TLogSample{}};
    void OnPoint(const TFlightPoint& p) override {
        // Only stage 1's points are kept, as heights above kStartAltitude, matching a log counted
        // from its first sample.
        if (p.stage == 1) samples.push_back({p.t, p.z - kStartAltitude});
    }
};

// When the computed stage-1 path itself is used as the log, every difference must be exactly zero.
// This holds both without a parachute and with parachute1 at 0.5.
TEST(MeasuredFlight, ALogOfTheComputedFlightDiffersFromItByNothing) {
    for (const bool parachute : {false, true}) {
        TFlightInputs inputs;
        if (parachute) inputs.parachute1 = 0.5;
        TStepHeights steps;
        RunFlight(inputs, steps);
        const TLogComparison c = CompareWithLog(inputs, steps.samples);
        EXPECT_GT(c.measuredApogee, 1000.0);
        EXPECT_EQ(c.computedApogee, c.measuredApogee);
        EXPECT_EQ(c.computedApogeeTime, c.measuredApogeeTime);
        EXPECT_EQ(c.apogeeDifference, 0.0);
        EXPECT_EQ(c.apogeePercent, 0.0);
        EXPECT_EQ(c.apogeeTimeDifference, 0.0);
        EXPECT_EQ(c.ascentRms, 0.0);
        // The start and every step up to the highest.
        EXPECT_EQ(c.ascentSamples, 1 + static_cast<std::size_t>(
                                           std::llround(c.measuredApogeeTime / inputs.timeStep)));
    }
}

TEST(MeasuredFlight, TheDifferencesAreComputedMinusMeasured) {
    TFlightInputs inputs;
    TStepHeights steps;
    RunFlight(inputs, steps);
    // Every measured height 10 m lower, halfway between the steps: the
    // computed heights there are interpolated, so the RMS is near 10 m.
    std::vector<TLogSample> log{TLogSample{}};
    // Only odd i is used, so each pair (i, i+1) is taken once, and the loop stops before the last
    // step has no partner.
    for (std::size_t i = 1; i + 1 < steps.samples.size(); i += 2)
        log.push_back({0.5 * (steps.samples[i].t + steps.samples[i + 1].t),
                       0.5 * (steps.samples[i].height + steps.samples[i + 1].height) - 10.0});
    const TLogComparison c = CompareWithLog(inputs, log);
    // The differences are computed minus measured, and the measured heights are lower, so the
    // apogee difference comes out at +10 m.
    EXPECT_NEAR(c.apogeeDifference, 10.0, 0.01);
    EXPECT_NEAR(c.apogeePercent, 100.0 * 10.0 / c.measuredApogee, 1e-3);
    EXPECT_NEAR(c.apogeeTimeDifference, 0.0, 0.011);
    // Every sample but the pad's is 10 m off; the interpolation errs by
    // less than a centimetre on a curve this smooth.
    const double n = static_cast<double>(c.ascentSamples);
    // The pad's sample has no error, so the RMS is sqrt((n-1)·100 / n). For example, with n = 100
    // this is about 9.95 m.
    EXPECT_NEAR(c.ascentRms, 10.0 * std::sqrt((n - 1) / n), 0.01);
}

// A log as an altimeter would write it of the flight of `inputs`: 20
// samples a second, above sea level (312 m at the pad), rounded to 0.1 m,
// in feet.
std::string AltimeterLog(const TFlightInputs& inputs) {
    TStepHeights steps;
    RunFlight(inputs, steps);
    // The reader must skip the two preamble lines and the blank line. The 312 m pad height
    // cancels, because heights are counted from the first sample.
    std::string text = "Altimètre : vol du 16/12\nPad altitude: 312 m\n\ntime (s),altitude (ft)\n";
    // This is the number of steps per 0.05 s sample. For example, a time step of 0.001 s gives
    // every = 50.
    const std::size_t every = static_cast<std::size_t>(std::llround(0.05 / inputs.timeStep));
    for (std::size_t i = 0; i < steps.samples.size(); i += every) {
        // The height is rounded to 0.1 m above sea level before converting to feet. For example,
        // 123.456 m becomes 435.5 m, which is written as 1428.805774 ft.
        const double metres = std::round((steps.samples[i].height + 312.0) * 10.0) / 10.0;
        char line[64];
        // The time is the sample index times 0.05, written with two decimals, so it reads as 0.00,
        // 0.05, 0.10 and so on.
        std::snprintf(line, sizeof line, "%.2f,%.6f\n", 0.05 * static_cast<double>(i / every),
                      metres / 0.3048);
        text += line;
    }
    return text;
}

// Starting from the design's Cx of 1, the fit must recover each known Cx within 1e-4 in at most
// 200 flights. It must also bring the ascent RMS below 0.1 m and to under a hundredth of the
// unfitted one.
TEST(MeasuredFlight, TheDragCoefficientIsFittedBackFromALogOfKnownCx) {
    for (const double cx : {0.45, 1.3}) {
        SCOPED_TRACE(cx);
        TFlightInputs known;
        known.cx = cx;
        const std::vector<TLogSample> log = ReadFlightLog(AltimeterLog(known), "vol.csv");
        TFlightInputs design;  // the design's Cx, 1
        const TLogComparison before = CompareWithLog(design, log);
        const TCxFit fit = FitCx(design, log);
        EXPECT_NEAR(fit.cx, cx, 1e-4);
        EXPECT_LT(fit.comparison.ascentRms, 0.1);
        EXPECT_LT(fit.comparison.ascentRms, before.ascentRms / 100.0);
        EXPECT_LT(std::abs(fit.comparison.apogeeDifference), 0.2);
        EXPECT_LE(fit.flights, 200);
    }
}

// Cx 0.01 lies below the fit's range, so the result is held at kFitCxLow.
TEST(MeasuredFlight, TheFitStaysInItsRange) {
    // A log far higher than any Cx gives: the fit rests at the range's low end.
    TFlightInputs known;
    known.cx = 0.01;
    const std::vector<TLogSample> log = ReadFlightLog(AltimeterLog(known), "vol.csv");
    const TCxFit fit = FitCx(TFlightInputs{}, log);
    EXPECT_GE(fit.cx, kFitCxLow);
    EXPECT_NEAR(fit.cx, kFitCxLow, 1e-5);
}

}  // namespace
