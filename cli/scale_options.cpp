/*
 * Takes the many-flight options out of the argument list, leaving the remaining arguments in order
 * for the single-run parser, and reads the threads, seed and variant count on the way.
 * ResolveScaleOptions comes afterwards, since it needs the parsed single-run options for their
 * decimal separator and two-stage flag. It first refuses conflicting combinations, then turns the
 * --vary and --until texts into variations and stopping rules. Threads resolves the worker count
 * when the runs start.
 */
#include "cli/scale_options.h"

#include <charconv>
#include <cmath>
#include <thread>

#include "inputs/inputs.h"

namespace {

// Accepts only a text that is wholly a decimal number from 1 to max: "0", "12x", "-3", "+3" and
// out-of-range values all throw, so "--threads 2048" is refused because its max is 1024.
std::uint64_t PositiveInteger(const std::string& option, const std::string& text,
                              std::uint64_t max) {
    std::uint64_t v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (r.ec != std::errc{} || r.ptr != text.data() + text.size() || v == 0 || v > max)
        throw TUsageError{"l'option " + option + " attend un entier de 1 à " + std::to_string(max) +
                          ", pas '" + text + "'"};
    return v;
}

}  // namespace

unsigned TScaleOptions::Threads() const {
    if (threads) return threads;
    // hardware_concurrency may report 0 when the core count is unknown, and max then keeps one
    // thread.
    return std::max(1U, std::thread::hardware_concurrency());
}

// Each recognised option is consumed here, and every other argument is copied into rest, which
// replaces args at the end.
TScaleOptions ExtractScaleOptions(std::vector<std::string>& args) {
    TScaleOptions s;
    std::vector<std::string> rest;
    TOptionCursor cursor(args);
    while (cursor.Next()) {
        const std::string& name = cursor.Name();
        const auto value = [&] { return cursor.Value(); };
        if (name == "--batch") {
            cursor.Flag();
            s.batch = true;
        } else if (name == "--dispersion") {
            s.dispersion = PositiveInteger(name, value(), 1'000'000'000'000ULL);
        } else if (name == "--threads") {
            s.threads = static_cast<unsigned>(PositiveInteger(name, value(), 1024));
        } else if (name == "--seed") {
            // Unlike the other counts, the seed may be 0, and it may be as large as the type
            // allows.
            const std::string text = value();
            const auto r = std::from_chars(text.data(), text.data() + text.size(), s.seed);
            if (r.ec != std::errc{} || r.ptr != text.data() + text.size())
                throw TUsageError{"l'option --seed attend un entier positif ou nul, pas '" + text +
                                  "'"};
        } else if (name == "--vary") {
            s.varyTexts.push_back(value());
        } else if (name == "--until") {
            s.untilTexts.push_back(value());
        } else if (name == "--samples") {
            s.samplesPath = value();
        } else if (name == "--plot") {
            s.plotPath = value();
        } else {
            // A single run's option keeps its value, which is not mistaken
            // for one of ours.
            rest.push_back(cursor.Arg());
            // The value is copied only when a further argument exists; a trailing single-run
            // option without its value is passed on alone.
            if (!cursor.HasInlineValue() && SimOptionTakesValue(name) && cursor.HasNextArg())
                rest.push_back(cursor.Value());
        }
    }
    args = std::move(rest);
    return s;
}

void ResolveScaleOptions(TScaleOptions& s, const TSimOptions& options) {
    // --seed is noticed only by its value, so "--seed 1" counts as not given.
    const bool dispersionOnly =
        !s.varyTexts.empty() || !s.untilTexts.empty() || s.samplesPath || s.plotPath || s.seed != 1;
    // The combination checks come before any text is read, so a conflict is reported ahead of a
    // malformed --vary or --until.
    if (s.batch && s.dispersion) throw TUsageError{"--batch et --dispersion ne vont pas ensemble"};
    if (dispersionOnly && !s.dispersion)
        throw TUsageError{"--vary, --seed, --until, --samples et --plot demandent --dispersion N"};
    if (s.threads && !s.batch && !s.dispersion)
        throw TUsageError{"--threads demande --batch ou --dispersion"};
    if ((s.batch || s.dispersion) && options.pointsPath)
        throw TUsageError{"--points ne vaut que pour un vol seul"};
    if (s.batch && options.json)
        throw TUsageError{"--batch écrit déjà du JSON : --json est de trop"};

    for (const std::string& text : s.varyTexts) {
        try {
            // The variation error becomes a usage error, so the caller catches a single type.
            s.variations.push_back(ParseVariation(text, options.decimalSeparator));
        } catch (const TVaryError& e) {
            throw TUsageError{e.what()};
        }
    }
    for (const std::string& text : s.untilTexts) {
        const auto eq = text.find('=');
        // Without '=', substr takes the whole text as the name. The rule is then refused either
        // way, and the message lists the result names valid for one or two stages.
        const std::string name = text.substr(0, eq);
        const auto result = FindResult(name, options.twoStage);
        if (eq == std::string::npos || !result) {
            std::string names;
            for (const TResultKind& k : DispersionResults(options.twoStage))
                names += (names.empty() ? "" : ", ") + std::string(k.name);
            throw TUsageError{"--until " + text +
                              " : la forme attendue est RÉSULTAT=DEMI-LARGEUR, " +
                              "RÉSULTAT parmi " + names};
        }
        double h = NAN;
        // The active separator is tried first, then ".": with "," active, both "apogee=2,5" and
        // "apogee=2.5" are read. If both fail, h stays NaN and the check below refuses it.
        for (std::string_view separator :
             {std::string_view(options.decimalSeparator), std::string_view(".")}) {
            try {
                h = StrToFloat(std::string_view(text).substr(eq + 1), separator);
                break;
            } catch (const std::exception&) {
            }
        }
        // !(h > 0) also catches NaN, and isfinite rules out infinity.
        if (!(h > 0) || !std::isfinite(h))
            throw TUsageError{"--until " + text +
                              " : la demi-largeur doit être un nombre strictement positif"};
        s.until.push_back({*result, h});
    }
    // The suffix test is case-sensitive, so "hist.PNG" is refused.
    if (s.plotPath && !s.plotPath->ends_with(".png") && !s.plotPath->ends_with(".svg"))
        throw TUsageError{"--plot " + *s.plotPath + " : le fichier doit finir par .png ou .svg"};
}

// Continuation lines start at column 27, matching the option table's help text.
std::string ScaleUsage() {
    return "Plusieurs vols :\n"
           "  --batch                  lit des lignes JSON sur l'entrée standard (un objet de\n"
           "                           textes de champs par ligne, clés comme les options, et\n"
           "                           \"two-stage\": true) et écrit une ligne JSON par entrée,\n"
           "                           dans l'ordre : résultats, textes, points, événements,\n"
           "                           ou \"error\" avec le message\n"
           "  --dispersion N           vole N variantes du vol donné par les autres options\n"
           "  --vary NOM=ÉCART         écart type absolu d'un champ (loi normale), répétable ;\n"
           "  --vary NOM=P%            en pourcentage de la valeur nominale ;\n"
           "  --vary NOM=A..B          uniforme entre A et B. NOM : un champ numérique ou\n"
           "                           thrust (facteur de poussée)\n"
           "  --seed S                 graine (1 par défaut) : même graine, mêmes variantes\n"
           "  --until RÉSULTAT=H       s'arrête quand la demi-largeur à 95 % de la moyenne\n"
           "                           passe sous H (ex. apogee=2), au plus N variantes\n"
           "  --samples FICHIER        une ligne CSV par variante (valeurs tirées, résultats)\n"
           "  --plot FICHIER           histogrammes de l'altitude et de la portée (.png, .svg)\n"
           "  --threads N              nombre de fils de calcul (par défaut, un par cœur)\n"
           "Avec --dispersion, --json écrit le résumé en JSON.\n";
}
