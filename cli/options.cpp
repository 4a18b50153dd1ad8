#include "cli/options.h"

#include <array>

#include "cli/text.h"
#include "engine/errors.h"

namespace {

// The field options wrapped to lines of at most six: "  --cx2 T  --s2 T ...".
std::string FieldOptionLines() {
    std::string lines;
    for (std::size_t f = 0; f < kFields.size(); ++f) {
        lines += "  --" + std::string(kFields[f].option) + " T";
        if (f % 6 == 5 || f + 1 == kFields.size()) lines += '\n';
    }
    return lines;
}

// The field whose option is `name` ("--mass"), or kFields.size().
std::size_t FieldOption(std::string_view name) {
    for (std::size_t f = 0; f < kFields.size(); ++f)
        if (name.size() > 2 && name.starts_with("--") && name.substr(2) == kFields[f].option)
            return f;
    return kFields.size();
}

}  // namespace

bool TOptionCursor::Next() {
    if (++i_ >= args_.size()) return false;
    name_ = args_[i_];
    inlineValue_.reset();
    if (name_.starts_with("--"))
        if (const auto eq = name_.find('='); eq != std::string::npos) {
            inlineValue_ = name_.substr(eq + 1);
            name_.resize(eq);
        }
    return true;
}

std::string TOptionCursor::Value() {
    if (inlineValue_) return *inlineValue_;
    if (i_ + 1 >= args_.size()) throw TUsageError{"l'option " + name_ + " attend une valeur"};
    return args_[++i_];
}

void TOptionCursor::Flag() const {
    if (inlineValue_) throw TUsageError{"l'option " + name_ + " ne prend pas de valeur"};
}

bool SimOptionTakesValue(std::string_view name) {
    return name == "--points" || name == "--decimal-separator" || name == "--motor-file" ||
           FieldOption(name) < kFields.size();
}

std::string SimUsage() {
    return "Usage : volute-sim [options]\n"
           "Calcule le vol d'une fusée comme la fenêtre de Volute et en affiche les résultats.\n"
           "\n"
           "Champs (texte tel que saisi dans la fenêtre, lu avec le séparateur décimal actif) :\n" +
           FieldOptionLines() +
           "Options :\n"
           "  --two-stage              fusée bi-étage\n"
           "  --ortho                  ajoute les deux points des axes orthonormés à Series1\n"
           "  --decimal-separator C    séparateur décimal (par défaut celui de la locale)\n"
           "  --json                   résultats, textes et nombres de points en JSON\n"
           "  --points FICHIER         points des séries en CSV (- pour la sortie standard)\n"
           "  --motor-file FICHIER     moteurs d'un fichier .eng, en plus de ceux du dossier\n"
           "                           des moteurs (option répétable)\n"
           "  --list-motors            liste les moteurs connus (en JSON avec --json)\n"
           "  --help, --version\n"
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
           "Une erreur d'usage (option inconnue, valeur manquante) sort avec le code 2.\n";
}

TSimOptions ParseSimOptions(const std::vector<std::string>& args,
                            const std::string& localeSeparator) {
    TSimOptions o;
    std::array<std::optional<std::string>, kFields.size()> given;
    std::optional<std::string> separator;

    TOptionCursor cursor(args);
    while (cursor.Next()) {
        const std::string& name = cursor.Name();
        const auto value = [&] { return cursor.Value(); };
        const auto flag = [&](bool& target) {
            cursor.Flag();
            target = true;
        };

        if (const std::size_t f = FieldOption(name); f < kFields.size()) {
            given[f] = value();
            continue;
        }
        if (name == "--two-stage")
            flag(o.twoStage);
        else if (name == "--ortho")
            flag(o.ortho);
        else if (name == "--json")
            flag(o.json);
        else if (name == "--help" || name == "-h")
            flag(o.help);
        else if (name == "--version")
            flag(o.version);
        else if (name == "--points")
            o.pointsPath = value();
        else if (name == "--motor-file")
            o.motorFiles.push_back(value());
        else if (name == "--list-motors")
            flag(o.listMotors);
        else if (name == "--decimal-separator") {
            separator = value();
            if (CodePoints(*separator) != 1)
                throw TUsageError{"le séparateur décimal doit être un seul caractère"};
        } else {
            throw TUsageError{"option inconnue : " + cursor.Arg()};
        }
    }

    if (o.json && o.pointsPath == "-")
        throw TUsageError{"--json et --points - écriraient tous deux sur la sortie standard"};
    o.decimalSeparator = separator ? *separator : localeSeparator;
    o.texts = DefaultFieldTexts(o.decimalSeparator);
    for (std::size_t f = 0; f < kFields.size(); ++f)
        if (given[f]) o.texts.*kFields[f].text = *given[f];
    return o;
}
