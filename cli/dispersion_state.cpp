/*
 * Moves dispersion states between memory, JSON text and the command line, and checks that shard
 * files belong together. StudyOf and StudyCommandLine go between options and a TStudy; StudyJson
 * and StudyFromJson serialize the study. The small readers Member, OnlyKeys, Integer, Boolean,
 * Text and Texts turn a missing key, an unknown key, a wrong type or an out-of-bound value into a
 * TStateError. StateFromText checks the format, version, study and each integer, then that the
 * shard's range matches ShardRange. ReadShards reads several states, compares their studies item
 * by item through StudyDifference, and returns them in shard order.
 */
#include "cli/dispersion_state.h"

#include <cstdio>
#include <map>
#include <variant>

#include "files/boundedjson.h"
#include "files/jsontext.h"
#include "files/readfile.h"
#include "inputs/fields.h"

using TJson = nlohmann::ordered_json;

// Computes floor(n·i/count) in 128 bits, so n·i cannot overflow. For example, n = 10 and count = 3
// give shard 1 = [0, 3), shard 2 = [3, 6) and shard 3 = [6, 10): the ranges are contiguous, cover
// every variant, and differ in size by at most one.
std::pair<std::uint64_t, std::uint64_t> ShardRange(std::uint64_t n, std::uint64_t index,
                                                   std::uint64_t count) {
    // __extension__ keeps pedantic builds quiet about the compiler's __int128 type.
    __extension__ typedef unsigned __int128 TWide;
    const auto at = [&](std::uint64_t i) {
        return static_cast<std::uint64_t>(static_cast<TWide>(n) * i / count);
    };
    return {at(index - 1), at(index)};
}

TStudy StudyOf(const TSimOptions& options, const TScaleOptions& scale) {
    TStudy s;
    s.texts = options.texts;
    s.twoStage = options.twoStage;
    s.decimalSeparator = options.decimalSeparator;
    s.motors = options.carried;
    s.windProfile = options.windProfile;
    // Without --dispersion, the study records 0 variants; StudyFromJson refuses anything below 1,
    // so such a study does not read back.
    s.variants = scale.dispersion.value_or(0);
    s.vary = scale.varyTexts;
    s.seed = scale.seed;
    s.exceed = scale.exceedTexts;
    s.until = scale.untilTexts;
    // Without --shard, the study is a single shard.
    s.shards = scale.shard ? scale.shard->count : 1;
    if (scale.field) s.field = *scale.field;
    s.rules = scale.rules;
    return s;
}

// Rebuilds the options the study came from, then resolves them as a typed command line would be. A
// usage error there becomes a TStateError, so the caller treats it as an unusable state.
TCommandLine StudyCommandLine(const TStudy& study, bool json,
                              const std::optional<std::string>& plotPath) {
    TCommandLine c;
    c.options.texts = study.texts;
    c.options.twoStage = study.twoStage;
    c.options.decimalSeparator = study.decimalSeparator;
    c.options.carried = study.motors;
    c.options.windProfile = study.windProfile;
    c.options.json = json;
    c.scale.dispersion = study.variants;
    c.scale.varyTexts = study.vary;
    c.scale.seed = study.seed;
    c.scale.exceedTexts = study.exceed;
    c.scale.untilTexts = study.until;
    c.scale.plotPath = plotPath;
    // The field option is set only for a set field and stays empty otherwise.
    if (study.field.Set()) c.scale.field = study.field;
    c.scale.rules = study.rules;
    try {
        ResolveScaleOptions(c.scale, c.options);
    } catch (const TUsageError& e) {
        throw TStateError(std::string("étude illisible (") + e.what() + ")");
    }
    return c;
}

namespace {

// Bounds on what a study holds: no real study comes near them.
constexpr std::size_t kMaxStudyText = 4096;  // a field's text, a --vary's
constexpr std::size_t kMaxStudyList = 64;    // --vary, --exceed, --until given
// These caps bound the "variants" and "shards" integers read back, and with them every range
// derived from them.
constexpr std::uint64_t kMaxVariants = 1'000'000'000'000ULL;
constexpr std::uint64_t kMaxShards = 1'000'000;

// Fields for which KeepsLaterField is false are left out; on reading, a missing field marked later
// takes its default text, so both sides must agree on the defaults.
TJson StudyJson(const TStudy& s) {
    TJson fields = TJson::object();
    for (const TField& f : kFields)
        if (KeepsLaterField(f, s.texts.*f.text)) fields[std::string(f.option)] = s.texts.*f.text;
    TJson motors = TJson::array();
    for (const TCarriedMotor& m : s.motors) motors.push_back(CarriedMotorJson(m));
    TJson study = {{"fields", std::move(fields)}, {"two-stage", s.twoStage},
                   {"decimal-separator", s.decimalSeparator}, {"motors", std::move(motors)}};
    // A study without a profile is written as it always was.
    if (!s.windProfile.empty()) study["wind-profile"] = WindProfileJson(s.windProfile);
    study["variants"] = s.variants;
    study["vary"] = s.vary;
    study["seed"] = s.seed;
    study["exceed"] = s.exceed;
    study["until"] = s.until;
    study["shards"] = s.shards;
    // A study without a field is written as it always was.
    if (s.field.Set()) study["field"] = LandingFieldJson(s.field);
    // Likewise without a checklist.
    if (s.rules) study["rules"] = RuleSetJson(*s.rules);
    return study;
}

// `where` prefixes the message, naming the object being read, such as "étude : ".
const TJson& Member(const TJson& object, const std::string& key, const std::string& where) {
    const auto it = object.find(key);
    if (it == object.end()) throw TStateError(where + "il manque \"" + key + "\"");
    return *it;
}

// Only the keys a state has: anything else is not one.
void OnlyKeys(const TJson& object, std::initializer_list<std::string_view> keys,
              const std::string& where) {
    // Each key is compared with every allowed one in turn, and the first unknown key throws.
    for (const auto& [key, value] : object.items()) {
        bool known = false;
        for (std::string_view k : keys) known = known || k == key;
        if (!known) throw TStateError(where + "clé inconnue \"" + key + "\"");
    }
}

// The bounds are inclusive: low and high themselves are accepted.
std::uint64_t Integer(const TJson& object, const std::string& key, std::uint64_t low,
                      std::uint64_t high, const std::string& where = "") {
    const TJson& v = Member(object, key, where);
    // 1e20 or -1 is a number, not an integer of the range.
    if (!v.is_number_unsigned() || v.get<std::uint64_t>() < low || v.get<std::uint64_t>() > high)
        throw TStateError(where + "\"" + key + "\" attend un entier de " + std::to_string(low) +
                          " à " + std::to_string(high) + ", pas " + v.dump());
    return v.get<std::uint64_t>();
}

bool Boolean(const TJson& object, const std::string& key, const std::string& where = "") {
    const TJson& v = Member(object, key, where);
    if (!v.is_boolean()) throw TStateError(where + "\"" + key + "\" attend true ou false");
    return v.get<bool>();
}

// The limit counts bytes of the UTF-8 text, not characters.
std::string Text(const TJson& v, const std::string& name, const std::string& where) {
    if (!v.is_string()) throw TStateError(where + name + " attend un texte");
    std::string text = v.get<std::string>();
    if (text.size() > kMaxStudyText)
        throw TStateError(where + name + " : texte de plus de " + std::to_string(kMaxStudyText) +
                          " octets");
    return text;
}

std::vector<std::string> Texts(const TJson& object, const std::string& key,
                               const std::string& where) {
    const TJson& v = Member(object, key, where);
    // The length is checked before any element is read, so a list holds at most 64 texts of at
    // most 4096 bytes each.
    if (!v.is_array() || v.size() > kMaxStudyList)
        throw TStateError(where + "\"" + key + "\" attend une liste d'au plus " +
                          std::to_string(kMaxStudyList) + " textes");
    std::vector<std::string> texts;
    for (const TJson& t : v) texts.push_back(Text(t, "\"" + key + "\"", where));
    return texts;
}

// The top-level keys wind-profile, field and rules are optional; every other allowed key must be
// present.
TStudy StudyFromJson(const TJson& j) {
    const std::string where = "étude : ";
    if (!j.is_object()) throw TStateError(where + "un objet JSON est attendu");
    OnlyKeys(j, {"fields", "two-stage", "decimal-separator", "motors", "wind-profile", "variants",
                 "vary", "seed", "exceed", "until", "shards", "field", "rules"},
             where);
    TStudy s;
    const TJson& fields = Member(j, "fields", where);
    if (!fields.is_object()) throw TStateError(where + "\"fields\" attend un objet");
    // Unknown field keys are refused before missing ones are looked for, so a misspelt key is
    // reported as unknown rather than as the real field missing.
    for (const auto& [key, value] : fields.items()) {
        bool known = false;
        for (const TField& f : kFields) known = known || f.option == key;
        if (!known) throw TStateError(where + "champ inconnu \"" + key + "\"");
    }
    for (const TField& f : kFields) {
        const std::string key(f.option);
        std::string name = "\"";
        name.append(key).append("\"");
        // A field added later is missing from the states that leave it at
        // its default, those written before it among them.
        if (f.later && !fields.contains(key)) {
            s.texts.*f.text = std::string(f.defaultText);
            continue;
        }
        s.texts.*f.text = Text(Member(fields, key, where + "\"fields\" : "), name, where);
    }
    s.twoStage = Boolean(j, "two-stage", where);
    const TJson& separator = Member(j, "decimal-separator", where);
    // The comparison is with JSON strings, so a number or any other type also fails here and is
    // refused.
    if (separator != "," && separator != ".")
        throw TStateError(where + "\"decimal-separator\" attend \",\" ou \".\"");
    s.decimalSeparator = separator.get<std::string>();
    const TJson& motors = Member(j, "motors", where);
    // There is at most one motor per field, and CarriedMotorFromJson is given each motor's index.
    if (!motors.is_array() || motors.size() > kFields.size())
        throw TStateError(where + "\"motors\" attend une liste des moteurs des champs");
    for (std::size_t i = 0; i < motors.size(); ++i) {
        try {
            s.motors.push_back(CarriedMotorFromJson(motors[i], i));
        } catch (const EDesignRefused& e) {
            throw TStateError(where + e.what());
        }
    }
    if (const auto profile = j.find("wind-profile"); profile != j.end()) {
        try {
            s.windProfile = WindProfileFromJson(*profile);
        } catch (const EProfileRefused& e) {
            throw TStateError(where + "\"wind-profile\" : " + e.what());
        }
    }
    // A stored study has at least one variant, while the seed may take any 64-bit value.
    s.variants = Integer(j, "variants", 1, kMaxVariants, where);
    s.vary = Texts(j, "vary", where);
    s.seed = Integer(j, "seed", 0, UINT64_MAX, where);
    s.exceed = Texts(j, "exceed", where);
    s.until = Texts(j, "until", where);
    s.shards = Integer(j, "shards", 1, kMaxShards, where);
    if (const auto field = j.find("field"); field != j.end()) {
        try {
            s.field = LandingFieldFromJson(*field);
        } catch (const EAreaRefused& e) {
            throw TStateError(where + e.what());
        }
        // StudyJson writes a field only when it is set, so a field that reads back empty is
        // refused.
        if (!s.field.Set()) throw TStateError(where + "terrain vide");
    }
    // The rule set is read as a rule file is, every key checked.
    if (const auto rules = j.find("rules"); rules != j.end()) {
        try {
            // The rules are dumped back to text and parsed as a rule file named "rules", so the
            // same checks apply as for a file given on the command line.
            s.rules = ReadRuleSetText(rules->dump(), "rules");
        } catch (const ERulesRefused& e) {
            throw TStateError(where + e.what());
        }
    }
    return s;
}

// A digest of a value's JSON text (FNV-1a), in hexadecimal: two values
// read from different files differ there.
std::string Digest(const TJson& value) {
    // 64-bit FNV-1a: each byte is XORed in and then multiplied, wrapping modulo 2^64.
    std::uint64_t digest = 0xcbf29ce484222325ULL;
    for (const char c : value.dump())
        digest = (digest ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
    // Sixteen hexadecimal digits and the terminating NUL fit in the buffer.
    char hex[20];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(digest));
    return hex;
}

// The study as people would type it, item by item, in one order: the
// first item that differs says where two studies part.
std::vector<std::string> StudyItems(const TStudy& s) {
    // Order matters: StudyDifference compares the lists position by position. An item present in
    // only one study shifts the ones after it, so the first mismatch found is at that position.
    std::vector<std::string> items;
    for (const TField& f : kFields)
        items.push_back("--" + std::string(f.option) + "=" + s.texts.*f.text);
    if (s.twoStage) items.push_back("--two-stage");
    items.push_back("--decimal-separator=" + s.decimalSeparator);
    for (const TCarriedMotor& m : s.motors)
        items.push_back("moteur « " + m.listedName + " » (" + m.motor.fileName + ")");
    // The profile by its levels, as its file would hold them.
    std::string profile = WindProfileText(s.windProfile);
    // Newlines become spaces so the whole profile stays one item and one line of a message.
    for (std::size_t nl; (nl = profile.find('\n')) != std::string::npos;) profile[nl] = ' ';
    if (!s.windProfile.empty()) items.push_back("--wind-profile=" + profile);
    items.push_back("--dispersion=" + std::to_string(s.variants));
    for (const std::string& v : s.vary) items.push_back("--vary=" + v);
    items.push_back("--seed=" + std::to_string(s.seed));
    for (const std::string& e : s.exceed) items.push_back("--exceed=" + e);
    for (const std::string& u : s.until) items.push_back("--until=" + u);
    // The field by what was given and, for its polygons, a digest of their
    // vertices: two fields read from different files differ there.
    if (s.field.Set()) {
        std::string field = "terrain";
        // A radius is named only when it is above zero.
        if (s.field.radius > 0) field += " --field-radius=" + ShortestText(s.field.radius);
        if (!s.field.areasFile.empty()) field += " --field=" + s.field.areasFile;
        for (const std::string& k : s.field.keepOutFiles) field += " --keep-out=" + k;
        // The digest covers the field's whole JSON, so fields named the same but read from
        // different files still differ.
        items.push_back(field + " (sommets " + Digest(LandingFieldJson(s.field)) + ")");
    }
    // The rule set by its name and a digest of its rules.
    if (s.rules) {
        items.push_back("--check « " + s.rules->name + " » (" +
                        std::to_string(s.rules->rules.size()) + " règles, empreinte " +
                        Digest(RuleSetJson(*s.rules)) + ")");
    }
    return items;
}

}  // namespace

// `first`, `end` and `done` are written as they stand; StateFromText checks them again against the
// study when they are read.
std::string StateText(const TDispersionState& s) {
    const TJson j = {{"format", kStateFormat},
                     {"version", kStateVersion},
                     {"study", StudyJson(s.study)},
                     {"shard", s.shard},
                     {"first", s.first},
                     {"end", s.end},
                     {"done", s.done},
                     {"stoppedByUntil", s.stoppedByUntil},
                     {"summary", s.summary}};
    // The texts come from the fields and motor files: anything not UTF-8 is
    // replaced rather than losing the whole state.
    return JsonText(j, 1, TJson::error_handler_t::replace) + "\n";
}

TDispersionState ReadState(const std::string& path) {
    // The size limit applies before parsing. `source` is set only here, so a state from
    // StateFromText alone has an empty source.
    auto read = ReadRegularFile(path, kStateMaxFileBytes);
    if (const auto* refused = std::get_if<TReadRefusal>(&read)) throw TStateError(refused->reason);
    TDispersionState s = StateFromText(std::get<std::string>(read));
    s.source = path;
    return s;
}

TDispersionState StateFromText(std::string_view text) {
    const std::string incomplete =
        "ce n'est pas du JSON complet (fichier tronqué ou d'un autre programme)";
    TJson j;
    try {
        j = ParseBoundedJson(text, incomplete, incomplete);
    } catch (const TJsonRefused& e) {
        throw TStateError(e.what());
    }
    // A state without "format" reads as an empty string and is refused like any other format.
    if (!j.is_object() || j.value("format", std::string()) != kStateFormat)
        throw TStateError("ce n'est pas un état de dispersion de volute-sim");
    const TJson& version = Member(j, "version", "");
    // Versions 1 and 2 get their own messages telling the user to rerun, because their variants
    // would not be flown the same way.
    if (version == 1)
        throw TStateError(
            "état de version 1, écrit par une version plus ancienne de volute-sim qui gardait "
            "l'étude comme une ligne de commande, que cette version ne relit pas : relancez "
            "la tranche ou l'étude");
    if (version == 2)
        throw TStateError(
            "état de version 2, dont les variantes ont été tirées avec les tirages d'avant "
            "(une suite par variante, quand chaque entrée variée a maintenant la sienne) : "
            "ses vols ne sont pas ceux de cette version, relancez la tranche ou l'étude");
    if (version != kStateVersion)
        throw TStateError("état de version " + version.dump() +
                          ", cette version de volute-sim lit la version " +
                          std::to_string(kStateVersion));
    OnlyKeys(j, {"format", "version", "study", "shard", "first", "end", "done", "stoppedByUntil",
                 "summary"},
             "");
    TDispersionState s;
    s.study = StudyFromJson(Member(j, "study", ""));
    const std::uint64_t n = s.study.variants;
    // The shard is bounded by the study's shard count, and first, end and done by its variants,
    // before the range itself is compared.
    s.shard = Integer(j, "shard", 1, s.study.shards);
    s.first = Integer(j, "first", 0, n);
    s.end = Integer(j, "end", 0, n);
    s.done = Integer(j, "done", 0, n);
    s.stoppedByUntil = Boolean(j, "stoppedByUntil");
    s.summary = Member(j, "summary", "");
    if (!s.summary.is_object()) throw TStateError("\"summary\" attend un objet");
    // The range must be its shard's.
    if (ShardRange(n, s.shard, s.study.shards) != std::pair{s.first, s.end} || s.first > s.end ||
        s.done > s.end - s.first)
        throw TStateError("tranche " + std::to_string(s.shard) + "/" +
                          std::to_string(s.study.shards) + " incohérente (variantes " +
                          std::to_string(s.first) + " à " + std::to_string(s.end) + ", " +
                          std::to_string(s.done) + " faites)");
    // Only a whole study stops on its rule: a shard never does (--until is
    // refused with --shard), and a study without a rule has none to meet.
    if (s.stoppedByUntil && (s.study.until.empty() || s.study.shards != 1))
        throw TStateError("arrêt sur --until impossible pour " +
                          std::string(s.study.until.empty() ? "une étude sans --until"
                                                            : "une tranche"));
    return s;
}

std::string StudyDifference(const TStudy& a, const TStudy& b) {
    // The shard count is compared first, so it is named instead of whatever item happens to differ
    // later.
    if (a.shards != b.shards)
        return std::to_string(b.shards) + " tranches au lieu de " + std::to_string(a.shards);
    const std::vector<std::string> x = StudyItems(a), y = StudyItems(b);
    for (std::size_t i = 0; i < std::max(x.size(), y.size()); ++i) {
        const std::string p = i < x.size() ? x[i] : "(rien)";
        const std::string q = i < y.size() ? y[i] : "(rien)";
        // The second study's item comes first in the message, read as "found instead of expected",
        // and "(rien)" stands for an item that one side lacks.
        if (p != q) return q + " au lieu de " + p;
    }
    // The same motors by name and file: their curves may still differ.
    for (std::size_t i = 0; i < a.motors.size(); ++i)
        if (EngText(a.motors[i].motor) != EngText(b.motors[i].motor))
            return "le moteur « " + b.motors[i].listedName + " » n'a pas la même courbe";
    return {};
}

std::vector<TDispersionState> ReadShards(const std::vector<std::string>& paths) {
    std::vector<TDispersionState> states;
    std::map<std::uint64_t, std::size_t> byShard;  // shard -> index in paths
    const auto quoted = [](const std::string& p) { return "'" + p + "'"; };
    // Each file is read, then compared with the first file's study, checked against earlier files
    // for a repeated shard, and checked for completeness, in that order.
    for (std::size_t i = 0; i < paths.size(); ++i) {
        TDispersionState s;
        try {
            s = ReadState(paths[i]);
        } catch (const TStateError& e) {
            throw TStateError(quoted(paths[i]) + " : " + e.what());
        }
        const std::string name = std::to_string(s.shard) + "/" + std::to_string(s.study.shards);
        if (!states.empty()) {
            // Each study is compared with the first file's study, so the message names the first
            // file as the reference.
            if (const std::string d = StudyDifference(states.front().study, s.study); !d.empty())
                throw TStateError(quoted(paths[i]) + " est la tranche d'une autre étude que " +
                                  quoted(paths[0]) + " (" + d + ")");
        }
        if (const auto seen = byShard.find(s.shard); seen != byShard.end())
            throw TStateError(quoted(paths[i]) + " : la tranche " + name +
                              " est déjà donnée par " + quoted(paths[seen->second]));
        // Only a whole study can carry stoppedByUntil, as StateFromText enforces, so only an
        // unsharded state is accepted while unfinished.
        if (s.done != s.end - s.first && !s.stoppedByUntil)
            throw TStateError(quoted(paths[i]) + " : la tranche " + name +
                              " est inachevée (" + std::to_string(s.done) + " variantes sur " +
                              std::to_string(s.end - s.first) +
                              ") ; reprenez-la avec son --checkpoint ou relancez-la");
        byShard[s.shard] = i;
        states.push_back(std::move(s));
    }
    const TStudy& study = states.front().study;
    for (std::uint64_t shard = 1; shard <= study.shards; ++shard)
        if (!byShard.count(shard)) {
            // A shard can be empty when there are fewer variants than shards. For example, n = 2
            // in 3 shards makes shard 1 = [0, 0), which the message shows as "0 à 0" because end
            // is 0.
            const auto [first, end] = ShardRange(study.variants, shard, study.shards);
            throw TStateError("il manque la tranche " + std::to_string(shard) + "/" +
                              std::to_string(study.shards) + " (variantes " +
                              std::to_string(first) + " à " +
                              std::to_string(end == 0 ? 0 : end - 1) +
                              ") parmi les fichiers donnés");
        }
    std::vector<TDispersionState> ordered;
    // The map iterates in increasing shard number, so the result is ordered by shard whatever
    // order the paths were given in.
    for (const auto& [shard, i] : byShard) ordered.push_back(std::move(states[i]));
    return ordered;
}
