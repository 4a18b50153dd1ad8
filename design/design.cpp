/*
 * Reads and writes design files: JSON objects holding a format tag, a version, a decimal
 * separator, field texts, carried motors with their .eng text, and an optional wind profile, field
 * and rules. ReadDesignFile reads the bytes, and ReadDesign checks the header and then hands each
 * key to its own reader. The relative paths of the field and rules are then joined to the design's
 * folder. MergeDesign lays the command line's given texts over a design's, and DesignRefusal
 * checks that the result can fly. TDesignMotors puts a design's carried motors ahead of a base
 * lookup.
 */
#include "design/design.h"

#include <QIODevice>
#include <algorithm>
#include <system_error>

#include "files/boundedjson.h"
#include "files/jsontext.h"
#include "files/readfile.h"
#include "inputs/inputs.h"
#include "motors/motorset.h"
#include "savefile/savefile.h"

namespace {

using TJson = nlohmann::ordered_json;

std::string Quoted(std::string_view fileName) {
    // Appended piece by piece: "'" + std::string(...) draws a false -Wrestrict from g++ 12.
    std::string quoted;
    quoted.reserve(fileName.size() + 2);
    quoted += '\'';
    quoted += fileName;
    quoted += '\'';
    return quoted;
}

// A JSON number as a field's text, written with `separator`.
std::string NumberText(double v, std::string_view separator) {
    // Only the '.' is swapped, so with ',' the number 0.25 becomes "0,25".
    std::string text = ShortestText(v);
    if (const auto dot = text.find('.'); dot != std::string::npos) text.replace(dot, 1, separator);
    return text;
}

// Motors match when their name, their propellant mass and every curve point compare exactly equal;
// the diameter, length, delays, total mass and maker are not compared.
bool SameMotor(const TEngMotor& a, const TEngMotor& b) {
    if (a.name != b.name || a.propellantMass != b.propellantMass ||
        a.points.size() != b.points.size())
        return false;
    for (std::size_t k = 0; k < a.points.size(); ++k)
        if (a.points[k].time != b.points[k].time || a.points[k].thrust != b.points[k].thrust)
            return false;
    return true;
}

}  // namespace

TCarriedMotor CarriedMotorFromJson(const TJson& entry, std::size_t index) {
    // Each refusal starts with the entry's position, for example "motors"[2] : .
    const std::string where = "\"motors\"[" + std::to_string(index) + "] : ";
    if (!entry.is_object()) throw EDesignRefused(where + "un objet JSON est attendu");
    // All three keys must be strings, and any other key is refused, so a hand-edited entry fails
    // with the offending key named.
    for (const char* key : {"name", "file", "eng"})
        if (!entry.contains(key) || !entry[key].is_string())
            throw EDesignRefused(where + "\"" + key + "\" attend un texte");
    for (const auto& [key, value] : entry.items())
        if (key != "name" && key != "file" && key != "eng")
            throw EDesignRefused(where + "clé inconnue \"" + key + "\"");
    TCarriedMotor carried;
    carried.listedName = entry["name"].get<std::string>();
    const std::string file = entry["file"].get<std::string>();
    const std::string motorWhere = "moteur « " + carried.listedName + " » : ";
    // The .eng text is parsed under the entry's file name. Its first problem refuses the entry,
    // and it must describe exactly one motor.
    TEngRead read = ParseEng(entry["eng"].get<std::string>(), file);
    if (!read.problems.empty()) throw EDesignRefused(motorWhere + read.problems.front().message);
    if (read.motors.size() != 1)
        throw EDesignRefused(motorWhere + "le texte .eng doit décrire un moteur, il en décrit " +
                             std::to_string(read.motors.size()));
    carried.motor = std::move(read.motors.front());
    return carried;
}

// Writes the stored .eng text when the motor has one, else a text rebuilt by EngText.
TJson CarriedMotorJson(const TCarriedMotor& carried) {
    return {{"name", carried.listedName},
            {"file", carried.motor.fileName},
            {"eng", CarriedEngText(carried)}};
}

std::optional<std::string> ApplyInputKey(const std::string& key, const TJson& value,
                                         std::string_view separator, TFieldTexts& texts,
                                         bool& twoStage) {
    // two-stage is the only boolean key handled here; every other key must be the option of a
    // kFields entry.
    if (key == "two-stage") {
        if (!value.is_boolean()) return "\"two-stage\" attend true ou false";
        twoStage = value.get<bool>();
        return std::nullopt;
    }
    const TField* field = nullptr;
    // If several fields share an option, the last one found wins; if none matches, the key is
    // unknown.
    for (const TField& f : kFields)
        if (f.option == key) field = &f;
    if (!field) return "clé inconnue \"" + key + "\"";
    // A string is taken as given for any field. A JSON number is accepted only for a decimal field
    // and is written with the design's separator, so 1.5 under ',' becomes "1,5".
    if (value.is_string())
        texts.*field->text = value.get<std::string>();
    else if (value.is_number() && field->kind == fkDecimal)
        texts.*field->text = NumberText(value.get<double>(), separator);
    else
        return "\"" + key + "\" attend un texte";
    return std::nullopt;
}

nlohmann::ordered_json WindProfileJson(const std::vector<TProfileLevel>& levels) {
    // Each level becomes an object with its three numbers, in the order altitude, speed,
    // direction.
    TJson list = TJson::array();
    for (const TProfileLevel& l : levels)
        list.push_back({{"altitude", l.altitude}, {"speed", l.speed}, {"direction", l.direction}});
    return list;
}

std::vector<TProfileLevel> WindProfileFromJson(const nlohmann::ordered_json& value) {
    // A profile that is not an array, is empty, or holds more than kProfileMaxLevels levels is
    // refused before any level is read.
    if (!value.is_array() || value.empty())
        throw EProfileRefused("une liste de niveaux {\"altitude\", \"speed\", \"direction\"} "
                              "est attendue");
    if (value.size() > kProfileMaxLevels)
        throw EProfileRefused("plus de " + std::to_string(kProfileMaxLevels) + " niveaux");
    std::vector<TProfileLevel> levels;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const TJson& level = value[i];
        const std::string where = "niveau " + std::to_string(i + 1) + " : ";
        // The level must have exactly three members, and each of the three keys must be found as a
        // number, so no extra or missing key can pass.
        if (!level.is_object() || level.size() != 3)
            throw EProfileRefused(where + "un objet {\"altitude\", \"speed\", \"direction\"} "
                                          "est attendu");
        TProfileLevel l;
        for (const auto& [key, member] : {std::pair{"altitude", &l.altitude},
                                          std::pair{"speed", &l.speed},
                                          std::pair{"direction", &l.direction}}) {
            const auto it = level.find(key);
            if (it == level.end() || !it->is_number())
                throw EProfileRefused(where + "\"" + key + "\" attend un nombre");
            *member = it->get<double>();
        }
        levels.push_back(l);
    }
    // Once every level reads, ProfileProblem checks the list as a whole, and its message is thrown
    // unchanged.
    if (const std::string problem = ProfileProblem(levels); !problem.empty())
        throw EProfileRefused(problem);
    return levels;
}

TJson FieldChoiceJson(const TFieldChoice& field) {
    // Only non-empty parts are written, so an empty choice gives an empty object.
    TJson json = TJson::object();
    if (!field.radius.empty()) json["radius"] = field.radius;
    if (!field.file.empty()) json["file"] = field.file;
    if (!field.keepOut.empty()) json["keep-out"] = field.keepOut;
    return json;
}

TFieldChoice FieldChoiceFromJson(const TJson& value) {
    // Each text must be a string that is non-empty, at most kDesignMaxFieldText bytes long, and
    // free of NUL characters.
    const auto text = [](const TJson& member, const std::string& where) {
        if (!member.is_string()) throw EDesignRefused(where + " attend un texte");
        std::string t = member.get<std::string>();
        if (t.empty()) throw EDesignRefused(where + " est vide");
        if (t.size() > kDesignMaxFieldText)
            throw EDesignRefused(where + " dépasse " + std::to_string(kDesignMaxFieldText) +
                                 " octets");
        if (t.find('\0') != std::string::npos)
            throw EDesignRefused(where + " contient un caractère nul");
        return t;
    };
    if (!value.is_object())
        throw EDesignRefused("un objet {\"radius\"} ou {\"file\", \"keep-out\"} est attendu");
    TFieldChoice field;
    for (const auto& [key, member] : value.items()) {
        if (key == "radius") {
            field.radius = text(member, "\"radius\"");
        } else if (key == "file") {
            field.file = text(member, "\"file\"");
        } else if (key == "keep-out") {
            if (!member.is_array()) throw EDesignRefused("\"keep-out\" attend une liste");
            if (member.size() > kDesignMaxKeepOuts)
                throw EDesignRefused("\"keep-out\" : plus de " +
                                     std::to_string(kDesignMaxKeepOuts) + " fichiers");
            // Keep-out paths are checked one by one so that a refusal names its index, for example
            // "keep-out"[1].
            for (std::size_t i = 0; i < member.size(); ++i)
                field.keepOut.push_back(
                    text(member[i], "\"keep-out\"[" + std::to_string(i) + "]"));
        } else {
            throw EDesignRefused("clé inconnue \"" + key + "\"");
        }
    }
    // A radius and a file together are refused only after all keys are read; an object with
    // neither is accepted.
    if (!field.radius.empty() && !field.file.empty())
        throw EDesignRefused("un rayon ou un fichier, pas les deux");
    return field;
}

TFieldChoice FieldOfDesignFolder(TFieldChoice field, const std::filesystem::path& folder) {
    // An empty folder leaves the paths as given. Only non-empty relative paths are joined, so
    // "zone.kml" in folder "studies" becomes "studies/zone.kml".
    if (folder.empty()) return field;
    const auto resolve = [&](std::string& path) {
        if (!path.empty() && std::filesystem::path(path).is_relative())
            path = (folder / path).string();
    };
    resolve(field.file);
    for (std::string& path : field.keepOut) resolve(path);
    return field;
}

std::string DesignToJson(const TDesign& design) {
    TJson json;
    // ordered_json keeps insertion order, so the header keys come first in the written text.
    json["format"] = kDesignFormat;
    json["version"] = kDesignVersion;
    json["decimal-separator"] = design.decimalSeparator;
    for (const TField& f : kFields)
        if (KeepsLaterField(f, design.texts.*f.text))
            json[std::string(f.option)] = design.texts.*f.text;
    // two-stage and ortho are always written, unlike the profile, field and rules below, which are
    // written only when set.
    json["two-stage"] = design.twoStage;
    json["ortho"] = design.ortho;
    TJson motors = TJson::array();
    for (const TCarriedMotor& carried : design.motors) motors.push_back(CarriedMotorJson(carried));
    json["motors"] = std::move(motors);
    // A design without a profile is written as it always was.
    if (!design.windProfile.empty()) json["wind-profile"] = WindProfileJson(design.windProfile);
    if (!design.field.Empty()) json["field"] = FieldChoiceJson(design.field);
    if (!design.rules.Default()) json["rules"] = RulesChoiceJson(design.rules);
    // The window's texts are UTF-8; anything else is replaced rather than lost whole.
    return JsonText(json, 2, TJson::error_handler_t::replace) + '\n';
}

std::string DesignRefusalText(std::string_view path, std::string_view what) {
    // A period is added only when the message lacks one, so every refusal ends with exactly one.
    std::string text = Quoted(path) + " : " + std::string(what);
    if (!text.ends_with('.')) text += '.';
    return text;
}

TDesign ReadDesign(std::string_view text, std::string_view fileName) {
    // refuse always throws, so no line after a refusal runs with the refused value.
    const auto refuse = [&](const std::string& what) {
        throw EDesignRefused(DesignRefusalText(fileName, what));
    };
    // A text made only of spaces, tabs and line ends is refused as empty before any parsing.
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) refuse("le fichier est vide");
    TJson json;
    try {
        // ParseBoundedJson's refusals, truncation included, are reported with the file name in
        // front.
        json = ParseBoundedJson(text, "le fichier est tronqué (le JSON s'arrête avant sa fin)");
    } catch (const TJsonRefused& e) {
        refuse(e.what());
    }
    if (!json.is_object()) refuse("un objet JSON est attendu");

    // The format is checked before the version, so a JSON file of another kind is named as not
    // being a design.
    const auto format = json.find("format");
    if (format == json.end())
        refuse("ce n'est pas un fichier de conception de Volute (pas de clé \"format\")");
    if (!format->is_string() || format->get<std::string>() != kDesignFormat)
        refuse("format " + format->dump() + " inconnu : un fichier de conception de Volute a \"format\": \"" +
               std::string(kDesignFormat) + "\"");
    const auto version = json.find("version");
    if (version == json.end() || !version->is_number_integer())
        refuse("\"version\" attend un entier");
    // A version above kDesignVersion is refused as coming from a newer Volute, and one below 1 as
    // unknown; any integer between them is read.
    if (version->get<long long>() > kDesignVersion)
        refuse("version " + version->dump() +
               " : ce fichier vient d'une version plus récente de Volute");
    if (version->get<long long>() < 1) refuse("version " + version->dump() + " inconnue");

    TDesign design;
    // The separator is read before any text, because the default texts and the numbers written by
    // ApplyInputKey both use it; without the key, TDesign's default stays.
    if (const auto separator = json.find("decimal-separator"); separator != json.end()) {
        if (!separator->is_string() || (*separator != "," && *separator != "."))
            refuse("\"decimal-separator\" attend \",\" ou \".\"");
        design.decimalSeparator = separator->get<std::string>();
    }
    // Texts start from the defaults, so a field absent from the file keeps its default text.
    design.texts = DefaultFieldTexts(design.decimalSeparator);
    for (const auto& [key, value] : json.items()) {
        if (key == "format" || key == "version" || key == "decimal-separator") continue;
        if (key == "ortho") {
            if (!value.is_boolean()) refuse("\"ortho\" attend true ou false");
            design.ortho = value.get<bool>();
        } else if (key == "motors") {
            if (!value.is_array()) refuse("\"motors\" attend une liste");
            // A motor entry's trailing period is removed before refuse adds one back, so the
            // message ends with a single period.
            for (std::size_t i = 0; i < value.size(); ++i) {
                try {
                    design.motors.push_back(CarriedMotorFromJson(value[i], i));
                } catch (const EDesignRefused& e) {
                    std::string what = e.what();
                    if (what.ends_with('.')) what.pop_back();
                    refuse(what);
                }
            }
        } else if (key == "wind-profile") {
            try {
                design.windProfile = WindProfileFromJson(value);
            } catch (const EProfileRefused& e) {
                refuse(std::string("\"wind-profile\" : ") + e.what());
            }
        } else if (key == "field") {
            try {
                design.field = FieldChoiceFromJson(value);
            } catch (const EDesignRefused& e) {
                refuse(std::string("\"field\" : ") + e.what());
            }
        } else if (key == "rules") {
            try {
                design.rules = RulesChoiceFromJson(value);
            } catch (const std::invalid_argument& e) {
                refuse(std::string("\"rules\" : ") + e.what());
            }
        } else if (const auto problem = ApplyInputKey(key, value, design.decimalSeparator,
                                                      design.texts, design.twoStage)) {
            // A key that is neither a field option nor two-stage, or a value of the wrong type,
            // refuses the whole file.
            refuse(*problem);
        }
    }
    return design;
}

TDesign ReadDesignFile(const std::filesystem::path& path) {
    const std::string name = path.string();
    // ReadRegularFile caps the read at kDesignMaxFileBytes; its refusal reason is reported with
    // the quoted path.
    auto read = ReadRegularFile(path.string(), kDesignMaxFileBytes);
    if (const auto* refused = std::get_if<TReadRefusal>(&read))
        throw EDesignRefused("Impossible de lire " + Quoted(name) + " : " + refused->reason + ".");
    TDesign design = ReadDesign(std::get<std::string>(read), name);
    // A relative file of the field is where the design's folder says, so
    // that a design and its field files move together.
    design.field = FieldOfDesignFolder(std::move(design.field), path.parent_path());
    // A relative rules file is joined to the design's folder, as the field's files are.
    if (!design.rules.file.empty() && std::filesystem::path(design.rules.file).is_relative())
        design.rules.file = (path.parent_path() / design.rules.file).string();
    return design;
}

void WriteDesign(const std::filesystem::path& path, const TDesign& design) {
    const std::string text = DesignToJson(design);
    // SaveWhole is given a writer that reports whether every byte was written; any reason
    // SaveWhole returns is thrown as a refusal.
    if (const auto reason = SaveWhole(path.string(), [&](QIODevice& device) {
            return device.write(text.data(), static_cast<qint64>(text.size())) ==
                   static_cast<qint64>(text.size());
        }))
        throw EDesignRefused("Impossible d'enregistrer la conception dans " + Quoted(path.string()) +
                             " : " + *reason + ".");
}

TFieldTexts DesignTexts(const TDesign& design, std::string_view separator) {
    TFieldTexts texts = design.texts;
    // With the same separator the texts come back unchanged. Otherwise every ',' and '.' in the
    // decimal fields swap, so "1,5" becomes "1.5"; other kinds of text are untouched.
    if (separator == design.decimalSeparator) return texts;
    for (const TField& f : kFields) {
        if (f.kind != fkDecimal) continue;
        for (char& c : texts.*f.text) {
            if (c == ',')
                c = '.';
            else if (c == '.')
                c = ',';
        }
    }
    return texts;
}

TMergedDesign MergeDesign(TDesign design, std::string_view separator, const TOwnInputs& own) {
    TMergedDesign merged;
    merged.texts = DesignTexts(design, separator);
    // own.given marks the fields the command line gave, and their text replaces the design's.
    for (std::size_t f = 0; f < kFields.size(); ++f)
        if (own.given[f]) merged.texts.*kFields[f].text = own.texts.*kFields[f].text;
    // The command line's two-stage and ortho override the design's only when set.
    merged.twoStage = own.twoStage.value_or(design.twoStage);
    merged.ortho = own.ortho.value_or(design.ortho);
    merged.motors = std::move(design.motors);
    merged.windProfile = std::move(design.windProfile);
    merged.field = std::move(design.field);
    merged.rules = std::move(design.rules);
    return merged;
}

std::string EngText(const TEngMotor& motor) {
    // Each number in the shortest text that reads back as the same double;
    // the curve's single-precision values widen exactly, so they read back
    // as themselves. Every point is written, the one at time 0 included.
    std::string text = motor.name + ' ' + ShortestText(motor.diameter) + ' ' +
                       ShortestText(motor.length) + ' ' + motor.delays + ' ' +
                       ShortestText(motor.propellantMass) + ' ' + ShortestText(motor.totalMass) +
                       ' ' + motor.maker + '\n';
    for (const TBreakpoint& p : motor.points)
        text += ShortestText(p.time) + ' ' + ShortestText(p.thrust) + '\n';
    return text;
}

std::string CarriedEngText(const TCarriedMotor& carried) {
    // A carried motor with no stored text has its .eng text rebuilt from its fields.
    return carried.motor.text.empty() ? EngText(carried.motor) : carried.motor.text;
}

std::optional<std::string> DesignRefusal(std::string_view path, const TMergedDesign& merged,
                                         std::string_view separator, const TMotorLookup* base,
                                         const std::array<bool, kFields.size()>& given) {
    // A field's index is its offset in kFields, so `given` must follow kFields order.
    const auto givenHere = [&](const TField& field) {
        return given[static_cast<std::size_t>(&field - kFields.data())];
    };
    try {
        // Only the first refused field counts. If the command line gave that field, nullopt is
        // returned and the flight reports the error itself.
        ReadFlightInputs(merged.texts, merged.twoStage, separator);
    } catch (const EFieldRefused& e) {
        if (givenHere(e.Field())) return std::nullopt;
        return DesignRefusalText(path, FieldRefusalText(e, merged.texts, separator, fnBatchKey));
    }
    // The motors a flight requires, in the order it requires them.
    const TDesignMotors motors(merged.motors, base);
    // motor2 is checked before motor1. Each name is looked up among the carried motors and then
    // the base lookup, and the first one missing refuses the design.
    for (const std::string* name : {&merged.texts.motor2, &merged.texts.motor1}) {
        // The field is found by comparing member addresses, which yields its caption and its given
        // flag.
        const TField& field = *std::find_if(kFields.begin(), kFields.end(), [&](const TField& f) {
            return f.kind == fkMotor && &(merged.texts.*f.text) == name;
        });
        if (givenHere(field) || motors.Find(*name)) continue;
        return DesignRefusalText(path,
                                 UnknownMotorMessage(*name, field.caption, motors.ListedNames()));
    }
    return std::nullopt;
}

std::vector<TCarriedMotor> MotorsToCarry(const TFieldTexts& texts, const TMotorSet& set,
                                         const std::vector<TCarriedMotor>& carried) {
    std::vector<TCarriedMotor> motors;
    // Each motor field's name is added at most once, in kFields order: a carried motor of that
    // name first, else a file motor from the set, else nothing. Two fields naming the same motor
    // therefore add one entry.
    for (const TField& f : kFields) {
        if (f.kind != fkMotor) continue;
        const std::string& name = texts.*f.text;
        bool done = false;
        for (const TCarriedMotor& m : motors) done = done || m.listedName == name;
        for (const TCarriedMotor& m : carried) {
            if (done || m.listedName != name) continue;
            motors.push_back(m);
            done = true;
        }
        if (done) continue;
        if (const TEngMotor* motor = set.FileMotor(name)) motors.push_back({name, *motor});
    }
    return motors;
}

std::vector<TCarriedMotor> MotorsAbsentFrom(const std::vector<TCarriedMotor>& carried,
                                            const std::filesystem::path& folder) {
    // A carried motor counts as present when some motor read from the folder matches it under
    // SameMotor; the absent ones are returned in their carried order.
    const TEngRead read = ReadEngFolder(folder);
    std::vector<TCarriedMotor> absent;
    for (const TCarriedMotor& c : carried) {
        bool found = false;
        for (const TEngMotor& m : read.motors) found = found || SameMotor(c.motor, m);
        if (!found) absent.push_back(c);
    }
    return absent;
}

TDesignMotors::TDesignMotors(std::vector<TCarriedMotor> carried, const TMotorLookup* base)
    : base_(base) {
    // The models live in a shared TOwned, so copies of this lookup share them. The pointers Find
    // returns stay valid while any copy lives, since the vector is not changed after construction.
    auto owned = std::make_shared<TOwned>();
    owned->carried = std::move(carried);
    for (const TCarriedMotor& c : owned->carried) {
        // As a motor set lists a file motor.
        TMotorModel model{c.listedName, c.motor.BurnTime(), {c.motor.points}};
        model.massLaw = mlConstantRate;
        model.propellantMass = c.motor.propellantMass;
        owned->models.push_back(WithAverageThrust(model));
    }
    owned_ = std::move(owned);
}

const TMotorModel* TDesignMotors::Find(std::string_view name) const {
    // Carried models are searched first, so a carried motor hides a base motor with the same name.
    for (const TMotorModel& model : owned_->models)
        if (model.name == name) return &model;
    return base_ ? base_->Find(name) : nullptr;
}

std::vector<std::string_view> TDesignMotors::ListedNames() const {
    // Base names come first, then carried names not already listed, so a name shared by both
    // appears once.
    std::vector<std::string_view> names;
    if (base_) names = base_->ListedNames();
    for (const TMotorModel& model : owned_->models) {
        bool listed = false;
        for (std::string_view n : names) listed = listed || n == model.name;
        if (!listed) names.push_back(model.name);
    }
    return names;
}
