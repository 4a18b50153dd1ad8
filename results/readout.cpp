#include "results/readout.h"

#include "results/format.h"

std::string PhaseName(TPlotColour colour) {
    switch (colour) {
        case clYellow:
            return "rampe";
        case clRed:
            return "propulsion";
        case clBlue:
            return "vol balistique";
        case clGreen:
            return "descente";
    }
    return {};
}

std::string PathReadOut(double x, double z, TPlotColour colour, int stage,
                        std::string_view decimalSeparator) {
    return "Distance : " + FormatResultValue(x, decimalSeparator) +
           " m\nAltitude : " + FormatResultValue(z, decimalSeparator) + " m\n" + PhaseName(colour) +
           ", étage " + std::to_string(stage);
}

std::string AltitudeReadOut(double t, double z, std::string_view decimalSeparator) {
    return "Temps : " + FormatResultValue(t, decimalSeparator) +
           " s\nAltitude : " + FormatResultValue(z, decimalSeparator) + " m";
}
