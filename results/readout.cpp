/*
 * Builds the multi-line texts shown beside the mouse on each chart. Every number goes through
 * FormatResultValue with the caller's decimal separator, followed by its unit. PhaseName supplies
 * the closing phase line for path and track points.
 */
#include "results/readout.h"

#include "results/format.h"

std::string PhaseName(TPointKind kind) {
    switch (kind) {
        case pkRail:
            return "rampe";
        case pkBoost:
            return "propulsion";
        case pkCoast:
            return "vol balistique";
        case pkDescent:
            return "descente";
        case pkParachute:
            return "sous parachute";
        case pkEqualAxes:
            return "repère orthonormé";
        case pkAltitude:
        case pkParachuteAltitude:
            // Altitude kinds are not path points, so they fall through to an empty name.
            break;
    }
    return {};
}

std::string PathReadOut(double x, double z, TPointKind kind, int stage,
                        std::string_view decimalSeparator) {
    std::string text = "Distance : " + FormatResultValue(x, decimalSeparator) +
                       " m\nAltitude : " + FormatResultValue(z, decimalSeparator) + " m\n" +
                       PhaseName(kind);
    // Equal-axes points belong to no stage, so they get no stage suffix.
    if (kind != pkEqualAxes) text += ", étage " + std::to_string(stage);
    return text;
}

std::string TrackReadOut(double east, double north, double z, double t, TPointKind kind, int stage,
                         std::string_view decimalSeparator) {
    // Unlike PathReadOut, the stage is appended for every kind, equal-axes included.
    return "Est : " + FormatResultValue(east, decimalSeparator) +
           " m\nNord : " + FormatResultValue(north, decimalSeparator) +
           " m\nAltitude : " + FormatResultValue(z, decimalSeparator) +
           " m\nTemps : " + FormatResultValue(t, decimalSeparator) + " s\n" + PhaseName(kind) +
           ", étage " + std::to_string(stage);
}

// Stage 1's altitude against time carries no phase or stage line.
std::string AltitudeReadOut(double t, double z, std::string_view decimalSeparator) {
    return "Temps : " + FormatResultValue(t, decimalSeparator) +
           " s\nAltitude : " + FormatResultValue(z, decimalSeparator) + " m";
}

std::string ThrustReadOut(double t, double thrust, std::string_view decimalSeparator) {
    return "Temps : " + FormatResultValue(t, decimalSeparator) +
           " s\nPoussée : " + FormatResultValue(thrust, decimalSeparator) + " N";
}
