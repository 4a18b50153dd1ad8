/*
 * Reads volute-sim's command line into a TCommandLine. A single option table drives both
 * getopt_long and the help text: the flight's fields come first as value options, followed by the
 * run and many-flight options, each with a setter lambda. ParseCommandLine walks the arguments,
 * gathers the field texts and option effects, and keeps the first refusal. It then settles the
 * decimal separator and the default texts and calls ResolveScaleOptions. That function checks the
 * many-flight options against one another and reads the --vary, --until and --exceed texts, which
 * need the separator and the mode. Every refusal is a TUsageError.
 */
#include "cli/options.h"

#include <getopt.h>

#include <array>
#include <charconv>
#include <cmath>
#include <thread>

#include "cli/text.h"
#include "cli/vary.h"
#include "dispersion/study.h"
#include "engine/errors.h"
#include "inputs/inputs.h"

namespace {

// from_chars takes no sign and no leading space, and the whole text must be consumed. Example:
// "12x", "", "0" and, for --threads, "1025" are all refused; a number too large for 64 bits fails
// with an error code.
std::uint64_t PositiveInteger(const std::string& option, const std::string& text,
                              std::uint64_t max) {
    std::uint64_t v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (r.ec != std::errc{} || r.ptr != text.data() + text.size() || v == 0 || v > max)
        throw TUsageError{"l'option " + option + " attend un entier de 1 à " + std::to_string(max) +
                          ", pas '" + text + "'"};
    return v;
}

// --paired with a dispersion in parts.
TUsageError PairedWithParts() {
    // ResolveScaleOptions and ParseCommandLine's merge check both return this, so they refuse with
    // the same text.
    return TUsageError{"--paired ne va pas avec --shard, --checkpoint ni --merge : ses "
                       "différences ne sont pas gardées dans l'état d'une dispersion ; "
                       "lancez l'étude entière en une fois"};
}

// The options other than the fields', in the order of the help text.
const TOption kOptions[] = {
    {"two-stage", false, "", "fusée bi-étage", ogRun,
     [](TCommandLine& c, const std::string&) { c.options.twoStage = true; }},
    {"ortho", false, "", "ajoute les deux points des axes orthonormés à Series1", ogRun,
     [](TCommandLine& c, const std::string&) { c.options.ortho = true; }},
    {"decimal-separator", true, "C", "séparateur décimal, « , » ou « . » (par défaut\ncelui de la locale)",
     ogRun,
     [](TCommandLine& c, const std::string& v) {
         // Only these two texts are accepted. When the option is absent the field stays empty and
         // ParseCommandLine falls back to the locale's separator.
         if (v != "," && v != ".")
             throw TUsageError{"le séparateur décimal doit être « , » ou « . », pas '" + v + "'"};
         c.options.decimalSeparator = v;
     }},
    {"design", true, "FICHIER",
     "part de la conception FICHIER (.volute) : ses champs,\n"
     "ses cases et ses moteurs ; les options placées après\n"
     "elle la modifient, celles placées avant sont remplacées",
     ogRun,
     [](TCommandLine& c, const std::string& v) {
         // The design's check boxes replace the flags given before it.
         c.options.designPath = v;
         // Clearing the flags here drops a --two-stage or --ortho given before --design, while one
         // given after it sets the flag again.
         c.options.twoStage = false;
         c.options.ortho = false;
     }},
    {"json", false, "", "résultats, textes et nombres de points en JSON", ogRun,
     [](TCommandLine& c, const std::string&) { c.options.json = true; }},
    {"points", true, "FICHIER", "points des séries en CSV (- pour la sortie standard)", ogRun,
     [](TCommandLine& c, const std::string& v) { c.options.pointsPath = v; }},
    {"track", true, "FICHIER",
     "la trace du vol en CSV : stage,t,x,y,z,east,north\n"
     "(et latitude, longitude, altitude avec le pas de tir)",
     ogRun, [](TCommandLine& c, const std::string& v) { c.options.trackPath = v; }},
    {"kml", true, "FICHIER",
     "la trace, le pas de tir et les points de chute pour\n"
     "une carte (KML), avec --dispersion la zone de chute ;\n"
     "demande --pad-latitude et --pad-longitude",
     ogRun, [](TCommandLine& c, const std::string& v) { c.options.kmlPath = v; }},
    {"gpx", true, "FICHIER", "la même chose en GPX", ogRun,
     [](TCommandLine& c, const std::string& v) { c.options.gpxPath = v; }},
    {"geojson", true, "FICHIER", "la même chose en GeoJSON", ogRun,
     [](TCommandLine& c, const std::string& v) { c.options.geoJsonPath = v; }},
    {"motor-file", true, "FICHIER",
     "moteurs d'un fichier .eng, en plus de ceux du dossier\ndes moteurs (option répétable)",
     ogRun, [](TCommandLine& c, const std::string& v) { c.options.motorFiles.push_back(v); }},
    {"wind-profile", true, "FICHIER",
     "le vent par altitude, un CSV « altitude,speed,direction »\n"
     "(m, m/s, degrés d'où il vient, comptés depuis le nord) ;\n"
     "remplace --wind et --crosswind",
     ogRun, [](TCommandLine& c, const std::string& v) { c.options.windProfilePath = v; }},
    {"flight-log", true, "FICHIER",
     "un vol mesuré : le CSV d'un altimètre (temps et altitude),\n"
     "comparé au vol calculé",
     ogRun, [](TCommandLine& c, const std::string& v) { c.options.flightLogPath = v; }},
    {"log-units", true, "m|ft",
     "l'unité des hauteurs du vol mesuré quand son en-tête\nne la dit pas",
     ogRun,
     [](TCommandLine& c, const std::string& v) {
         if (v != "m" && v != "ft")
             throw TUsageError{"--log-units attend m ou ft, pas « " + v + " »"};
         // The field keeps luNone when the option is absent; ResolveScaleOptions uses that to
         // refuse --log-units without --flight-log.
         c.options.logUnits = v == "m" ? luMetres : luFeet;
     }},
    {"fit-cx", false, "",
     "cherche le Cx de l'étage 1 qui suit le mieux le vol mesuré\n"
     "en montée (entre 0,05 et 5)",
     ogRun, [](TCommandLine& c, const std::string&) { c.options.fitCx = true; }},
    {"list-motors", false, "", "liste les moteurs connus (en JSON avec --json)", ogRun,
     [](TCommandLine& c, const std::string&) { c.options.listMotors = true; }},
    {"check", false, "",
     "contrôle le vol par les Règles générales (ou celles\n"
     "de --rules) ; code de sortie 3 si une règle échoue ;\n"
     "avec --dispersion, celles du vol nominal, et la part\n"
     "des vols qui échouent à chaque règle",
     ogRun, [](TCommandLine& c, const std::string&) { c.options.check = true; }},
    {"rules", true, "FICHIER",
     "les règles d'un club (JSON « volute-rules ») pour\n--check, qu'elle implique",
     ogRun,
     [](TCommandLine& c, const std::string& v) {
         // --rules turns --check on, so the two need not be given together; --ceiling below does
         // the same.
         c.options.check = true;
         c.options.rulesPath = v;
     }},
    {"ceiling", true, "M",
     "plafond de l'apogée en mètres, ajouté aux règles de\n--check, qu'elle implique",
     ogRun,
     [](TCommandLine& c, const std::string& v) {
         c.options.check = true;
         // The text is stored as given; ParseCommandLine reads it only once the decimal separator
         // is settled, so a comma works whether --decimal-separator comes before or after
         // --ceiling.
         c.options.ceilingText = v;
     }},
    {"help", false, "", "", ogRun,
     [](TCommandLine& c, const std::string&) { c.options.help = true; }},
    {"version", false, "", "", ogRun,
     [](TCommandLine& c, const std::string&) { c.options.version = true; }},

    {"batch", false, "",
     "lit des lignes JSON sur l'entrée standard (un objet de\n"
     "textes de champs par ligne, clés comme les options, et\n"
     "\"two-stage\": true) et écrit une ligne JSON par entrée,\n"
     "dans l'ordre : résultats, textes, points, événements,\n"
     "ou \"error\" avec le message",
     ogScale, [](TCommandLine& c, const std::string&) { c.scale.batch = true; }},
    {"dispersion", true, "N", "vole N variantes du vol donné par les autres options", ogScale,
     [](TCommandLine& c, const std::string& v) {
         // At most one million million variants.
         c.scale.dispersion = PositiveInteger("--dispersion", v, 1'000'000'000'000ULL);
     }},
    {"vary", true, "NOM=ÉCART", "écart type absolu d'un champ (loi normale), répétable ;", ogScale,
     [](TCommandLine& c, const std::string& v) { c.scale.varyTexts.push_back(v); }},
    {"vary", true, "NOM=P%", "en pourcentage de la valeur nominale ;", ogScale, nullptr},
    {"vary", true, "NOM=A..B",
     "uniforme entre A et B. NOM : un champ numérique ou\nthrust (facteur de poussée)", ogScale,
     nullptr},
    {"seed", true, "S", "graine (1 par défaut) : même graine, mêmes variantes", ogScale,
     [](TCommandLine& c, const std::string& v) {
         // Unlike --dispersion, a seed of zero is accepted. The whole text must be consumed, and a
         // value too large for the field fails with an error code.
         const auto r = std::from_chars(v.data(), v.data() + v.size(), c.scale.seed);
         if (r.ec != std::errc{} || r.ptr != v.data() + v.size())
             throw TUsageError{"l'option --seed attend un entier positif ou nul, pas '" + v + "'"};
     }},
    {"until", true, "RÉSULTAT=H",
     "s'arrête quand la demi-largeur à 95 % de la moyenne\n"
     "passe sous H (ex. apogee=2), au plus N variantes ;\n"
     "R95=H : du rayon de 95 % des chutes (en m, ou en %\n"
     "du rayon : R95=2%) ; outside=H : de la part hors\n"
     "du terrain (ex. outside=0.1%)",
     ogScale, [](TCommandLine& c, const std::string& v) { c.scale.untilTexts.push_back(v); }},
    {"exceed", true, "RÉSULTAT=V",
     "part des vols dont RÉSULTAT dépasse V (unités SI, ex.\n"
     "range=400), avec son intervalle de confiance à 95 %\n"
     "(Clopper-Pearson), répétable",
     ogScale, [](TCommandLine& c, const std::string& v) { c.scale.exceedTexts.push_back(v); }},
    {"field-radius", true, "R",
     "le terrain : un cercle de R mètres autour du pas de tir ;\n"
     "la part des vols qui tombent hors du terrain est donnée",
     ogScale, [](TCommandLine& c, const std::string& v) { c.scale.fieldChoice.radius = v; }},
    {"field", true, "FICHIER",
     "le terrain : un polygone GeoJSON en longitude et latitude\n"
     "(avec --pad-latitude et --pad-longitude), ou un CSV\n"
     "east,north en mètres depuis le pas de tir",
     ogScale, [](TCommandLine& c, const std::string& v) { c.scale.fieldChoice.file = v; }},
    {"keep-out", true, "FICHIER",
     "une zone interdite dans le terrain (une route, un\n"
     "bâtiment), même forme que --field, répétable",
     ogScale, [](TCommandLine& c, const std::string& v) { c.scale.fieldChoice.keepOut.push_back(v); }},
    {"paired", true, "FICHIER",
     "vole aussi chaque variante sur la conception FICHIER\n"
     "(prise entière) avec les mêmes tirages et donne la\n"
     "moyenne, l'écart type et l'intervalle à 95 % de la\n"
     "moyenne des différences (FICHIER moins les entrées)",
     ogScale, [](TCommandLine& c, const std::string& v) { c.scale.pairedPath = v; }},
    {"samples", true, "FICHIER", "une ligne CSV par variante (valeurs tirées, résultats)", ogScale,
     [](TCommandLine& c, const std::string& v) { c.scale.samplesPath = v; }},
    {"plot", true, "FICHIER", "histogrammes de l'altitude et de la portée (.png, .svg)", ogScale,
     [](TCommandLine& c, const std::string& v) { c.scale.plotPath = v; }},
    {"zone-plot", true, "FICHIER",
     "zone de chute vue de dessus : points de chute, ellipses,\n"
     "R50 et R95, terrain (.png, .svg)",
     ogScale, [](TCommandLine& c, const std::string& v) { c.scale.zonePlotPath = v; }},
    {"threads", true, "N", "nombre de fils de calcul (par défaut, un par cœur)", ogScale,
     [](TCommandLine& c, const std::string& v) {
         // Between 1 and 1024.
         c.scale.threads = static_cast<unsigned>(PositiveInteger("--threads", v, 1024));
     }},
    {"shard", true, "I/K",
     "vole la I-ième des K tranches des variantes et écrit\n"
     "son état (JSON) sur la sortie standard, pour --merge",
     ogScale,
     [](TCommandLine& c, const std::string& v) {
         // Example: "2/5" gives i = 2 and k = 5. "0/5", "6/5", "2/", "/5", "2/5x" and any k above
         // one million are refused.
         const auto slash = v.find('/');
         const auto form = [&] {
             return TUsageError{"l'option --shard attend I/K, deux entiers avec 1 <= I <= K, pas '" +
                                v + "'"};
         };
         if (slash == std::string::npos) throw form();
         std::uint64_t i = 0, k = 0;
         const char* const text = v.data();
         const auto ri = std::from_chars(text, text + slash, i);
         const auto rk = std::from_chars(text + slash + 1, text + v.size(), k);
         if (ri.ec != std::errc{} || ri.ptr != text + slash || rk.ec != std::errc{} ||
             rk.ptr != text + v.size() || i < 1 || i > k || k > 1'000'000)
             throw form();
         c.scale.shard = TScaleOptions::TShard{i, k};
     }},
    {"checkpoint", true, "FICHIER",
     "écrit l'état de la dispersion dans FICHIER toutes les\n"
     "5 s et à la fin ; la même commande reprend où il en est",
     ogScale, [](TCommandLine& c, const std::string& v) { c.scale.checkpointPath = v; }},
    {"merge", false, "FICHIER...",
     "réunit les états des tranches et écrit ce qu'aurait\n"
     "écrit la dispersion entière (avec --json, --plot)",
     ogScale, [](TCommandLine& c, const std::string&) { c.scale.merge = true; }},
};

// Reads "RESULT=VALUE" of --until or --exceed: the result's index and the
// value (read with the active separator or a point); `valueName` says what
// the value is in the message of a text without a known result.
std::pair<std::size_t, double> ResultValue(const std::string& option, const std::string& text,
                                           const char* valueName, const TSimOptions& options,
                                           TLandingRows landing) {
    // The tolerance error becomes a usage error that begins with the option and its text, so the
    // message names the argument that failed.
    try {
        return ReadResultValue(text, options.twoStage, landing, options.decimalSeparator,
                               valueName);
    } catch (const TToleranceError& e) {
        throw TUsageError{option + " " + text + " : " + e.what()};
    }
}

// The help lines of one group: "  --name VALUE" then the help at column 27,
// its further lines indented as far; the options without help share a line.
std::string OptionLines(TOptionGroup group) {
    // Example: "  --seed S" is 10 code points, so 17 spaces bring its help to column 27. A left
    // part of 27 code points or more gets a single space.
    constexpr std::size_t kColumn = 27;
    std::string lines, bare;
    for (const TOption& o : OptionTable()) {
        if (o.group != group) continue;
        std::string left = "  --" + std::string(o.name);
        if (o.help.empty()) {
            // append(left, 2) drops the two leading spaces, so the options without help collect
            // into one line such as "  --help, --version".
            bare.append(bare.empty() ? "  " : ", ").append(left, 2);
            continue;
        }
        if (!o.valueName.empty()) left.append(" ").append(o.valueName);
        left.append(kColumn > CodePoints(left) ? kColumn - CodePoints(left) : 1, ' ');
        std::string_view help = o.help;
        // Every help line but the last ends at a '\n'; each following line gets 27 spaces in place
        // of the option's name.
        for (std::size_t nl; (nl = help.find('\n')) != std::string_view::npos;
             help.remove_prefix(nl + 1)) {
            lines += left + std::string(help.substr(0, nl)) + '\n';
            left.assign(kColumn, ' ');
        }
        lines += left + std::string(help) + '\n';
    }
    // The line of options without help closes the group.
    return bare.empty() ? lines : lines + bare + '\n';
}

// One line per field: "  --mass T" then, at column 27, its caption, its
// unit and its default text written with `separator`.
std::string FieldOptionLines(const std::string& separator) {
    // A field marked emptyIsNone whose default text is empty is described as empty by default;
    // every other field shows its default text written with `separator`.
    constexpr std::size_t kColumn = 27;
    const TFieldTexts defaults = DefaultFieldTexts(separator);
    std::string lines;
    for (const TField& f : kFields) {
        std::string line = "  --" + std::string(f.option) + " T";
        line.append(kColumn > CodePoints(line) ? kColumn - CodePoints(line) : 1, ' ');
        line += f.caption;
        if (!f.unit.empty()) line += ", en " + std::string(f.unit);
        lines += line + (f.emptyIsNone && (defaults.*f.text).empty()
                             ? std::string(", vide par défaut (pas de position)")
                             : ", par défaut " + defaults.*f.text) +
                 '\n';
    }
    return lines;
}

const TOption* FindOption(std::string_view name) {
    // Returns the first row with that name that has a setter or a field. The --vary rows with a
    // null setter are therefore never found: they exist only for their help lines.
    for (const TOption& o : OptionTable())
        if (o.name == name && (o.set || o.field)) return &o;
    return nullptr;
}

}  // namespace

const std::vector<TOption>& OptionTable() {
    // Built once, on the first call. Field rows come first and point into kFields, then kOptions
    // in order, and that order is also the order of the getopt codes.
    static const std::vector<TOption> table = [] {
        std::vector<TOption> t;
        for (const TField& f : kFields) t.push_back({f.option, true, "T", "", ogField, nullptr, &f});
        t.insert(t.end(), std::begin(kOptions), std::end(kOptions));
        return t;
    }();
    return table;
}

TFlightInputs FlightInputsOf(const TSimOptions& options) {
    // Fields are read from their texts in the active separator; motors and the wind profile are
    // not field texts, so they are copied across.
    TFlightInputs inputs = ReadFlightInputs(options.texts, options.twoStage, options.decimalSeparator);
    inputs.motors = options.motors;
    inputs.windProfile = options.windProfile;
    return inputs;
}

unsigned TScaleOptions::Threads() const {
    return StudyThreads(threads);
}

std::string Usage(const std::string& separator) {
    // The refusal examples are built by the same functions the run uses, ErrorBoxText of
    // UnknownMotorMessage and of StepLimitMessage, so the help shows the same text the run would
    // print.
    return "Usage : volute-sim [options]\n"
           "Calcule le vol d'une fusée comme la fenêtre de Volute et en affiche les résultats.\n"
           "\n"
           "Champs (texte tel que saisi dans la fenêtre, lu avec le séparateur décimal actif) :\n" +
           FieldOptionLines(separator) + "Options :\n" + OptionLines(ogRun) +
           "\n"
           "Refus (message sur la sortie d'erreur, code de sortie 1) :\n"
           "  - un pas de calcul nul, négatif ou non fini :\n"
           "      Le pas de calcul doit être un nombre strictement positif.\n"
           "  - un moteur inconnu (Chamois, Koudou ou Wapiti, majuscule comprise) :\n"
           "      " +
           ErrorBoxText(UnknownMotorMessage("chamois", "Moteur 1")) +
           "\n"
           "  - un vol de plus de 5 000 000 pas de calcul (pas trop petit) :\n"
           "      " +
           ErrorBoxText(StepLimitMessage()) +
           "\n"
           "  - un angle de tir démesuré (au-delà d'environ 5,2e17 degrés) :\n"
           "      sin: TLOSS error, puis Opération en virgule flottante incorrecte.\n"
           "Un champ refusé est nommé par son option (--mass : ...), avec le séparateur\n"
           "décimal lu quand le texte n'est pas un nombre.\n"
           "Une erreur d'usage (option inconnue, valeur manquante) sort avec le code 2.\n"
           "Ctrl+C, SIGTERM ou SIGHUP arrêtent une dispersion : résumé des vols faits,\n"
           "fichiers complets, code de sortie 128 + numéro du signal (130, 143, 129).\n"
           "\n"
           "Plusieurs vols :\n" +
           OptionLines(ogScale) + "Avec --dispersion, --json écrit le résumé en JSON.\n";
}

// The --vary, --until and --exceed texts are read once the decimal
// separator and the mode are known.
void ResolveScaleOptions(TScaleOptions& s, const TSimOptions& options) {
    // A seed other than 1 counts as given, so "--seed 1" alone passes without --dispersion, while
    // "--seed 2" does not.
    const bool dispersionOnly =
        !s.varyTexts.empty() || !s.untilTexts.empty() || s.samplesPath || s.plotPath || s.seed != 1;
    if (s.batch && s.dispersion) throw TUsageError{"--batch et --dispersion ne vont pas ensemble"};
    // --merge reads a dispersion's states, so these options are also accepted with it.
    if (dispersionOnly && !s.dispersion && !s.merge)
        throw TUsageError{"--vary, --seed, --until, --samples et --plot demandent --dispersion N"};
    if ((!s.exceedTexts.empty() || s.shard || s.checkpointPath) && !s.dispersion)
        throw TUsageError{"--exceed, --shard et --checkpoint demandent --dispersion N"};
    // With --check, the field is that of the field rule.
    if ((!s.fieldChoice.Empty() || s.field) && !s.dispersion && !options.check)
        throw TUsageError{"--field-radius, --field et --keep-out demandent --dispersion N"};
    if (!s.fieldChoice.radius.empty() && !s.fieldChoice.file.empty())
        throw TUsageError{"--field-radius et --field ne vont pas ensemble : le terrain est l'un "
                          "ou l'autre"};
    if (s.fieldChoice.keepOut.size() > kMaxKeepOut)
        throw TUsageError{"--keep-out : au plus " + std::to_string(kMaxKeepOut) + " zones"};
    if (s.pairedPath && !s.dispersion && !s.merge)
        throw TUsageError{"--paired demande --dispersion N"};
    // --paired with --merge is also refused in ParseCommandLine, before this point.
    if (s.pairedPath && (s.shard || s.checkpointPath || s.merge)) throw PairedWithParts();
    if (s.merge && s.mergeFiles.empty())
        throw TUsageError{"--merge attend les fichiers d'état des tranches"};
    if (s.shard && !s.untilTexts.empty())
        throw TUsageError{"--until ne va pas avec --shard : chaque tranche s'arrêterait "
                          "ailleurs ; lancez l'étude sans --until, ou sans --shard"};
    if (s.shard && (options.json || s.plotPath))
        throw TUsageError{"--shard écrit l'état de sa tranche en JSON : --json et --plot vont "
                          "avec --merge"};
    if (s.checkpointPath && s.samplesPath)
        throw TUsageError{"--samples ne va pas avec --checkpoint : une reprise ne saurait pas "
                          "compléter le fichier des variantes"};
    if (s.threads && !s.batch && !s.dispersion)
        throw TUsageError{"--threads demande --batch ou --dispersion"};
    if ((s.batch || s.dispersion) && options.pointsPath)
        throw TUsageError{"--points ne vaut que pour un vol seul"};
    if (s.batch &&
        (options.trackPath || options.kmlPath || options.gpxPath || options.geoJsonPath))
        throw TUsageError{"--track, --kml, --gpx et --geojson ne valent que pour un vol seul"};
    // A dispersion's map: the nominal flight's track and the landing zone.
    if (s.dispersion && (options.trackPath || options.gpxPath))
        throw TUsageError{"--track et --gpx ne valent que pour un vol seul (--kml et --geojson "
                          "montrent la zone de chute d'une dispersion)"};
    if (s.shard && (options.kmlPath || options.geoJsonPath))
        throw TUsageError{"--kml et --geojson ne vont pas avec --shard : la zone de chute "
                          "d'une tranche n'est qu'une part de l'étude"};
    if (s.batch && options.json)
        throw TUsageError{"--batch écrit déjà du JSON : --json est de trop"};
    if ((s.batch || s.dispersion || s.merge) && options.flightLogPath)
        throw TUsageError{"--flight-log ne vaut que pour un vol seul"};
    if ((options.fitCx || options.logUnits != luNone) && !options.flightLogPath)
        throw TUsageError{"--fit-cx et --log-units demandent --flight-log FICHIER"};

    // The texts are parsed in their order. The duplicate check runs after the push, which is why k
    // stops before the variation just added. Example: "--vary mass=5% --vary mass=0.1" fails on
    // the second and quotes the first.
    for (const std::string& text : s.varyTexts) {
        try {
            s.variations.push_back(ParseVariation(text, options.decimalSeparator));
        } catch (const TVaryError& e) {
            throw TUsageError{e.what()};
        }
        // An input draws from one sequence of its own: a second law would
        // draw the same numbers.
        const TVariation& added = s.variations.back();
        for (std::size_t k = 0; k + 1 < s.variations.size(); ++k)
            if (s.variations[k].name == added.name)
                throw TUsageError{"--vary " + text + " : " + added.name + " varie déjà (--vary " +
                                  s.varyTexts[k] + ") ; une entrée n'a qu'une loi"};
    }
    // The landing results are there with a wind or a parachute, set or
    // varied; fields that do not read are refused when the flight is flown.
    TLandingRows landing;
    // Landing rows are needed only to read --until and --exceed. If reading the inputs throws,
    // `landing` keeps its default value. The third argument says whether a field is set, by
    // option, by file or by a design.
    if (!s.untilTexts.empty() || !s.exceedTexts.empty()) {
        try {
            landing = LandingRows(
                ReadFlightInputs(options.texts, options.twoStage, options.decimalSeparator),
                s.variations,
                !s.fieldChoice.Empty() || (s.field && s.field->Set()) || options.designPath);
        } catch (const std::exception&) {
        }
    }
    // These texts depend on the mode and on the landing rows, which is why they are read after the
    // block above.
    for (const std::string& text : s.untilTexts) {
        try {
            s.until.push_back(
                ReadUntil(text, options.twoStage, landing, options.decimalSeparator));
        } catch (const TToleranceError& e) {
            throw TUsageError{"--until " + text + " : " + e.what()};
        }
    }
    // A design's field is read later: the flight says then.
    if (s.fieldChoice.Empty() && !s.field && !options.designPath)
        for (const TUntil& rule : s.until)
            if (rule.kind == ukOutside)
                throw TUsageError{"--until outside=… demande un terrain (--field-radius, --field "
                                  "ou --keep-out)"};
    // The share failing a rule needs rules to judge by.
    if (!options.check && !s.rules)
        for (const TUntil& rule : s.until)
            if (rule.kind == ukChecks)
                throw TUsageError{"--until checks=… demande --check (ou --rules, --ceiling)"};
    // Each text gives a result index and a threshold. A threshold that reads but is not finite is
    // refused here.
    for (const std::string& text : s.exceedTexts) {
        const auto [result, v] = ResultValue("--exceed", text, "VALEUR", options, landing);
        if (!std::isfinite(v))
            throw TUsageError{"--exceed " + text + " : la valeur doit être un nombre fini"};
        s.exceed.push_back({result, v});
    }
    // Only the two extensions the plot writer is given; anything else is refused before the study
    // runs.
    if (s.plotPath && !s.plotPath->ends_with(".png") && !s.plotPath->ends_with(".svg"))
        throw TUsageError{"--plot " + *s.plotPath + " : le fichier doit finir par .png ou .svg"};
    // A shard's state keeps no landing point: the picture of a merge would
    // lack them.
    if (s.zonePlotPath && !s.dispersion)
        throw TUsageError{"--zone-plot demande --dispersion N"};
    if (s.zonePlotPath && s.shard)
        throw TUsageError{"--zone-plot ne va pas avec --shard : les états des tranches ne gardent "
                          "pas les points de chute"};
    if (s.zonePlotPath && !s.zonePlotPath->ends_with(".png") && !s.zonePlotPath->ends_with(".svg"))
        throw TUsageError{"--zone-plot " + *s.zonePlotPath +
                          " : le fichier doit finir par .png ou .svg"};
}

TCommandLine ParseCommandLine(const std::vector<std::string>& args,
                              const std::string& localeSeparator) {
    const std::vector<TOption>& table = OptionTable();
    // getopt_long's table: every option once, its row's index (past the
    // characters of short options) as its code.
    std::vector<option> longOptions;
    // The second test keeps only the first settable row of a name, so no name enters twice. Codes
    // start at 256, above every single-byte code getopt_long returns, such as 'h', ':', '?' or 1.
    for (std::size_t i = 0; i < table.size(); ++i)
        if ((table[i].set || table[i].field) && FindOption(table[i].name) == &table[i])
            longOptions.push_back({table[i].name.data(), table[i].takesValue ? required_argument
                                                                            : no_argument,
                                   nullptr, static_cast<int>(256 + i)});
    // getopt_long finds the end of the table at this all-zero entry.
    longOptions.push_back({nullptr, 0, nullptr, 0});
    // "-": every argument in its place, a non-option as code 1; ":": a
    // missing value as ':'. The messages are ours.
    const char* const shortOptions = "-:h";

    // getopt_long wants a writable argv with a program name first. optarg points into these
    // strings, so they must live until parsing ends.
    std::vector<std::string> argStrings{"volute-sim"};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argStrings) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(argStrings.size());

    // optind = 0 makes glibc start afresh; a call on an empty command line
    // does it, so that each argument can be looked at before getopt_long
    // takes it.
    opterr = 0;
    optind = 0;
    char* none[] = {argv[0], nullptr};
    getopt_long(1, none, shortOptions, longOptions.data(), nullptr);
    // After the reset, the parse starts at the first real argument.
    optind = 1;

    TCommandLine c;
    // Indexed like kFields; a field given twice keeps its later text, and --design clears what
    // came before it.
    std::array<std::optional<std::string>, kFields.size()> given;
    // A many-flight option's refusal comes first, wherever it stands; then
    // the first refusal of the others, in the order of the arguments.
    std::optional<std::string> refused;
    const TOption* beyondMerge = nullptr;  // the first option --merge does not take
    // A many-flight option's error is thrown at once. Any other error only records the first
    // message, and parsing goes on so that a later many-flight refusal can still come first.
    const auto refuse = [&](const TOption* o, const std::string& message) {
        if (o && o->group == ogScale) throw TUsageError{message};
        if (!refused) refused = message;
    };
    while (optind < argc) {
        const std::string arg = argStrings[static_cast<std::size_t>(optind)];
        // Only the part before '=' is looked up, so "--mass=3" is found as --mass.
        const std::string name = arg.substr(0, arg.find('='));
        // Only whole names: getopt_long would take "--two" for --two-stage.
        const bool known = (name.starts_with("--") && name.size() > 2 && FindOption(name.substr(2))) ||
                           arg == "-h" || !arg.starts_with("-") || arg == "-";
        // The unknown argument is stepped over by hand, because getopt_long is not called for it.
        // A single-dash argument such as "-x" also lands here.
        if (!known) {
            refuse(nullptr, "option inconnue : " + arg);
            ++optind;
            continue;
        }
        const int code = getopt_long(argc, argv.data(), shortOptions, longOptions.data(), nullptr);
        // -1 ends the parse; any argument left after it is not read.
        if (code == -1) break;
        // o is null for "-h", "-" and non-options.
        const TOption* o = name.starts_with("--") ? FindOption(name.substr(2)) : nullptr;
        // The first option outside the four that a merge accepts, whether it comes before or after
        // --merge.
        if (o && o->name != "merge" && o->name != "json" && o->name != "plot" &&
            o->name != "check" && !beyondMerge)
            beyondMerge = o;
        // Once --merge has been seen, non-options are state files; before it they are refused.
        // Example: "a.json --merge b.json" refuses a.json.
        if (code == 1 && c.scale.merge) {
            c.scale.mergeFiles.push_back(arg);
        } else if (code == 1) {
            refuse(nullptr, "option inconnue : " + arg);
        } else if (code == 'h') {
            c.options.help = true;
        } else if (code == ':') {
            refuse(o, "l'option " + name + " attend une valeur");
        } else if (code == '?') {
            refuse(o, "l'option " + name + " ne prend pas de valeur");
        } else if (o->field) {
            given[static_cast<std::size_t>(o->field - kFields.data())] = optarg;
        } else {
            try {
                // A setter's error goes through refuse, so a many-flight option's error is thrown
                // at once.
                o->set(c, optarg ? optarg : "");
            } catch (const TUsageError& e) {
                refuse(o, e.what());
            }
            // The design's fields replace those given before it.
            if (o->name == "design") given.fill(std::nullopt);
        }
    }
    // The first recorded refusal is thrown only after every argument has been seen, so a
    // many-flight refusal anywhere on the line wins over it.
    if (refused) throw TUsageError{*refused};
    // Checked before the beyondMerge refusal, which --paired would also trigger, so the more
    // specific message is shown.
    if (c.scale.merge && c.scale.pairedPath) throw PairedWithParts();
    // A merge takes the study from its files: only the output's form is added.
    if (c.scale.merge && beyondMerge)
        throw TUsageError{"--merge prend l'étude dans les fichiers d'état des tranches : --" +
                          std::string(beyondMerge->name) + " est de trop (seules --json, --plot et --check s'y ajoutent)"};

    TSimOptions& s = c.options;
    // "-" as the points path means standard output, which --json and --check also write to.
    if (s.json && s.pointsPath == "-")
        throw TUsageError{"--json et --points - écriraient tous deux sur la sortie standard"};
    if (s.check && s.pointsPath == "-")
        throw TUsageError{"--check et --points - écriraient tous deux sur la sortie standard"};
    // The default texts are built with the separator finally chosen, so they read back in it.
    if (s.decimalSeparator.empty()) s.decimalSeparator = localeSeparator;
    s.texts = DefaultFieldTexts(s.decimalSeparator);
    for (std::size_t f = 0; f < kFields.size(); ++f) {
        // fieldGiven tells the fields set on the command line apart from those left at their
        // defaults.
        s.fieldGiven[f] = given[f].has_value();
        if (given[f]) s.texts.*kFields[f].text = *given[f];
    }
    if (!s.ceilingText.empty()) {
        const auto ceiling = ReadEitherSeparator(s.ceilingText, s.decimalSeparator);
        // Zero, negative values and values that are not finite are all refused, and so is a text
        // that does not read as a number.
        if (!ceiling || !std::isfinite(*ceiling) || !(*ceiling > 0))
            throw TUsageError{"--ceiling attend une altitude en mètres strictement positive, pas '" +
                              s.ceilingText + "'"};
        s.ceiling = ceiling;
    }
    // The scale options come last, once the separator, the texts and --check are settled, because
    // reading --vary, --until and --exceed depends on them.
    ResolveScaleOptions(c.scale, s);
    return c;
}
