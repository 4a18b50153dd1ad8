// The names and French texts of a run's events and warnings.

#include <string>
#include <string_view>

#include "engine/flight.h"

std::string MathErrorText(std::string_view function, std::string_view kind) {
    std::string text(function);
    text += ": ";
    text += kind;
    text += " error";
    return text;
}

const char* EventName(TFlightEventKind kind) {
    switch (kind) {
        case evRailExit:
            return "rail-exit";
        case evBurnOut:
            return "burn-out";
        case evSeparation:
            return "separation";
        case evApogee:
            return "apogee";
        case evLanding:
            return "landing";
        case evParachute:
            return "parachute";
    }
    return "";
}

std::string EventLabel(TFlightEventKind kind) {
    switch (kind) {
        case evRailExit:
            return "Rampe";
        case evBurnOut:
            return "Fin de poussée";
        case evSeparation:
            return "Séparation";
        case evApogee:
            return "Culmination";
        case evLanding:
            return "Atterrissage";
        case evParachute:
            return "Parachute";
    }
    return {};
}

std::string WarningText(TFlightWarning warning) {
    switch (warning) {
        case fwNeverLeftRail:
            return "La fusée n'a pas quitté la rampe : la vitesse donnée est la plus haute atteinte "
                   "sur la rampe.";
        case fwMassNotPositive:
            return "La masse est devenue nulle ou négative pendant le vol.";
        case fwAboveDensityLimit:
            return "Le vol dépasse 20 000 m, où la densité de l'air du modèle devient négative.";
        case fwFastParachuteLanding:
            return "Sous parachute, la vitesse à l'impact dépasse 15 m/s.";
    }
    return {};
}

const char* WarningName(TFlightWarning warning) {
    switch (warning) {
        case fwNeverLeftRail:
            return "never-left-rail";
        case fwMassNotPositive:
            return "mass-not-positive";
        case fwAboveDensityLimit:
            return "above-20000-m";
        case fwFastParachuteLanding:
            return "fast-parachute-landing";
    }
    return "";
}
