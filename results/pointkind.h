#pragma once
// What a chart point stands for, and the colour it is drawn in: the phase a
// stage moved in, stage 1's altitude at a time (under its parachute or not),
// or one of the two points that give the flight path equal axes. The colour is the drawing's business; a
// point keeps what it is.

#include <cstdint>

#include "engine/flight.h"

// Colours as 0x00BBGGRR.
enum TPlotColour : std::uint32_t {
    clYellow = 0x0000FFFF,  // stage 1 on the rail
    clRed = 0x000000FF,     // powered flight; the altitude-against-time line
    clBlue = 0x00FF0000,    // coast
    clGreen = 0x00008000,   // descent; the equal-axes points
    clPurple = 0x00800080,  // under an open parachute
};

enum TPointKind : std::uint8_t {
    pkRail,
    pkBoost,
    pkCoast,
    pkDescent,
    pkAltitude,   // a point of stage 1's altitude against time
    pkEqualAxes,  // one of the two points that make the path's axes equal
    // From the step after a stage's parachute opens: a point of its path,
    // and a point of stage 1's altitude (its flat line on the ground too).
    pkParachute,
    pkParachuteAltitude,
};

// Series1: stage-1 path (x, z); Series2: stage-2 path; Series3: stage-1 z against t;
// Track1 and Track2: each stage's ground track seen from above (east, north).
enum TSeriesId : std::uint8_t { siSeries1, siSeries2, siSeries3, siTrack1, siTrack2 };

constexpr TPlotColour PointColour(TPointKind kind) {
    switch (kind) {
        case pkRail:
            return clYellow;
        case pkBoost:
        case pkAltitude:
            return clRed;
        case pkCoast:
            return clBlue;
        case pkDescent:
        case pkEqualAxes:
            return clGreen;
        case pkParachute:
        case pkParachuteAltitude:
            return clPurple;
    }
    return clRed;
}

// The kind of a path point moved in `phase`: descent for a stage that has
// landed, which no path point is.
constexpr TPointKind PathKind(TFlightPhase phase) {
    switch (phase) {
        case fpRail:
            return pkRail;
        case fpBoost:
            return pkBoost;
        case fpCoast:
            return pkCoast;
        default:
            return pkDescent;
    }
}
