// Design files: written and read back whole, refused with a message naming
// the file, flown by volute-sim --design and by batch lines, file motors
// carried along.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "cli/sim.h"
#include "design/design.h"
#include "inputs/fields.h"
#include "motors/motorset.h"
#include "tests/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// An environment variable set for the scope, then put back.
class TEnvGuard {
  public:
    TEnvGuard(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~TEnvGuard() {
        if (old_.empty())
            ::unsetenv(name_);
        else
            ::setenv(name_, old_.c_str(), 1);
    }

  private:
    const char* name_;
    std::string old_;
};

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Spit(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

struct TRun {
    int status;
    std::string out, err;
};

// volute-sim in-process, the locale's separator a comma.
TRun Sim(const std::vector<std::string>& args, const std::string& input = "") {
    std::istringstream in(input);
    std::ostringstream out, err;
    const int status = RunVoluteSim(args, ",", {in, out, err, false});
    return {status, out.str(), err.str()};
}

// A motor with a curve whose values are not short decimals, so that a text
// that does not read back exactly would change them.
const char* const kClubEng =
    "; a club's motor\n"
    "K550 54 410 P 0.6123456789 1.487 Club\n"
    "0.013 120.333333\n"
    "0.5 612.1\n"
    "1.7 480.45\n"
    "2.3 0\n";

// A design whose texts all differ from the defaults.
TDesign SampleDesign() {
    TDesign d;
    d.decimalSeparator = ",";
    d.texts = DefaultFieldTexts(",");
    d.texts.cx2 = "0,45";
    d.texts.s2 = "0,0021";
    d.texts.mass2 = "0,5";
    d.texts.motor2 = "Koudou";
    d.texts.launchAngle = "80";
    d.texts.mass = "9,1";
    d.texts.railLength = "5,5";
    d.texts.cx = "0,9";
    d.texts.s = "0,012";
    d.texts.timeStep = "0,005";
    d.texts.motor1 = "Chamois";
    d.texts.ignitionDelay2 = "0,5";
    d.texts.wind = "2";
    d.texts.parachute1 = "0,8";
    d.texts.deployDelay1 = "1";
    d.texts.parachute2 = "0,15";
    d.texts.deployDelay2 = "0,5";
    d.twoStage = true;
    d.ortho = true;
    return d;
}

// The same flight as options of volute-sim.
std::vector<std::string> AsOptions(const TDesign& d) {
    std::vector<std::string> args;
    for (const TField& f : kFields) args.insert(args.end(), {"--" + std::string(f.option), d.texts.*f.text});
    if (d.twoStage) args.push_back("--two-stage");
    if (d.ortho) args.push_back("--ortho");
    return args;
}

// The design carrying the club's motor (or the file's motor `name`) as
// motor 1, made as the window makes it: from the motor set its motor
// folder gave.
TDesign DesignWithClubMotor(const fs::path& engFile, const std::string& name = "K550") {
    TMotorSet set;
    set.Add(ReadEngFile(engFile).motors);
    TDesign d = SampleDesign();
    d.texts.motor1 = name;
    d.twoStage = false;
    d.motors = MotorsToCarry(d.texts, set);
    return d;
}

// A motor as a user imports it: comments, a number written "0.210", no
// point at time 0, a line end missing at the end.
const char* const kIsardEng =
    "; Isard, club batch 3 ; measured in 2024\n"
    "Isard 54 400 P 0.210 0.650 Club ; our maker\n"
    "0.05 900\n"
    "0.2 1100.0\n"
    "; the plateau\n"
    "1 1000\n"
    "1.8 800\n"
    "2.2 0";

// A design text and the refusal it must get when read as "d.volute".
struct TRefusalCase {
    std::string text;
    std::string message;
};

void ExpectRefusals(std::span<const TRefusalCase> cases) {
    for (const TRefusalCase& c : cases) {
        try {
            ReadDesign(c.text, "d.volute");
            ADD_FAILURE() << "accepted: " << c.text.substr(0, 200);
        } catch (const EDesignRefused& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.text.substr(0, 200);
        }
    }
}

}  // namespace

TEST(DesignFile, RoundTripKeepsTextsBoxesAndMotors) {
    TTempFolder dir{"volute-design"};
    Spit(dir.Path() / "club.eng", kClubEng);
    for (TDesign d : {SampleDesign(), DesignWithClubMotor(dir.Path() / "club.eng")}) {
        d.texts.cx2 = "un texte « quelconque »";  // kept as typed, even unreadable
        const fs::path path = dir.Path() / "rocket.volute";
        WriteDesign(path, d);
        const TDesign back = ReadDesignFile(path);
        for (const TField& f : kFields) EXPECT_EQ(back.texts.*f.text, d.texts.*f.text) << f.option;
        EXPECT_EQ(back.decimalSeparator, d.decimalSeparator);
        EXPECT_EQ(back.twoStage, d.twoStage);
        EXPECT_EQ(back.ortho, d.ortho);
        ASSERT_EQ(back.motors.size(), d.motors.size());
        for (std::size_t i = 0; i < d.motors.size(); ++i) {
            const TEngMotor& a = d.motors[i].motor;
            const TEngMotor& b = back.motors[i].motor;
            EXPECT_EQ(back.motors[i].listedName, d.motors[i].listedName);
            EXPECT_EQ(b.fileName, "club.eng");
            EXPECT_EQ(b.propellantMass, a.propellantMass);
            EXPECT_EQ(b.totalMass, a.totalMass);
            ASSERT_EQ(b.points.size(), a.points.size());
            for (std::size_t k = 0; k < a.points.size(); ++k) {
                EXPECT_EQ(b.points[k].time, a.points[k].time) << k;
                EXPECT_EQ(b.points[k].thrust, a.points[k].thrust) << k;
            }
        }
        // Written again, the same bytes.
        EXPECT_EQ(DesignToJson(back), Slurp(path));
    }
}

TEST(DesignFile, HasTheKeysOfABatchLine) {
    const auto json = nlohmann::ordered_json::parse(DesignToJson(SampleDesign()));
    EXPECT_EQ(json["format"], "volute-design");
    EXPECT_EQ(json["version"], 1);
    // The fields added with the third dimension are written only when set,
    // so that a design without them is written as it always was.
    for (const TField& f : kFields)
        EXPECT_EQ(json.contains(std::string(f.option)), !f.later) << f.option;
    EXPECT_EQ(json["two-stage"], true);
    EXPECT_EQ(json["ortho"], true);
    TDesign set = SampleDesign();
    set.texts.crosswind = "2,5";
    set.texts.padLatitude = "45,5";
    const auto withSet = nlohmann::ordered_json::parse(DesignToJson(set));
    EXPECT_EQ(withSet["crosswind"], "2,5");
    EXPECT_EQ(withSet["pad-latitude"], "45,5");
    EXPECT_FALSE(withSet.contains("launch-azimuth"));
}

TEST(DesignFile, RefusalsNameTheFileAndTheFault) {
    const std::string good = DesignToJson(SampleDesign());
    const auto with = [&](const std::string& key, const std::string& valueJson) {
        auto json = nlohmann::ordered_json::parse(good);
        json[key] = nlohmann::ordered_json::parse(valueJson);
        return json.dump();
    };
    const TRefusalCase cases[] = {
        {"", "'d.volute' : le fichier est vide."},
        {"{\"format\": \"volute-design\", \"version\": 1,, }",
         "'d.volute' : JSON illisible à l'octet 42."},
        {good.substr(0, good.size() / 2),
         "'d.volute' : le fichier est tronqué (le JSON s'arrête avant sa fin)."},
        {"[1, 2]", "'d.volute' : un objet JSON est attendu."},
        {"{\"mass\": \"9,58\"}",
         "'d.volute' : ce n'est pas un fichier de conception de Volute (pas de clé \"format\")."},
        {with("format", "\"volute-batch\""),
         "'d.volute' : format \"volute-batch\" inconnu : un fichier de conception de Volute a "
         "\"format\": \"volute-design\"."},
        {with("version", "2"),
         "'d.volute' : version 2 : ce fichier vient d'une version plus récente de Volute."},
        {with("version", "\"1\""), "'d.volute' : \"version\" attend un entier."},
        {with("mass", "true"), "'d.volute' : \"mass\" attend un texte."},
        {with("motor1", "3"), "'d.volute' : \"motor1\" attend un texte."},
        {with("two-stage", "\"oui\""), "'d.volute' : \"two-stage\" attend true ou false."},
        {with("ortho", "1"), "'d.volute' : \"ortho\" attend true ou false."},
        {with("decimal-separator", "\";\""),
         "'d.volute' : \"decimal-separator\" attend \",\" ou \".\"."},
        {with("massse", "\"9\""), "'d.volute' : clé inconnue \"massse\"."},
        {with("motors", R"([{"name": "K1", "file": "k.eng", "eng": "K1 54 410 P 0.5 1 X\n1 -5\n2 0\n"}])"),
         "'d.volute' : moteur « K1 » : k.eng, ligne 2 : la poussée est négative (-5 N)."},
        {with("motors", R"([{"name": "K1", "file": "k.eng", "eng": "; rien\n"}])"),
         "'d.volute' : moteur « K1 » : le texte .eng doit décrire un moteur, il en décrit 0."},
        {with("motors", R"([{"name": "K1", "eng": "x"}])"),
         "'d.volute' : \"motors\"[0] : \"file\" attend un texte."},
        {with("wind-profile", R"([])"),
         "'d.volute' : \"wind-profile\" : une liste de niveaux {\"altitude\", \"speed\", "
         "\"direction\"} est attendue."},
        {with("wind-profile", R"([{"altitude": 0, "speed": 3}])"),
         "'d.volute' : \"wind-profile\" : niveau 1 : un objet {\"altitude\", \"speed\", "
         "\"direction\"} est attendu."},
        {with("wind-profile", R"([{"altitude": 0, "speed": "3", "direction": 1}])"),
         "'d.volute' : \"wind-profile\" : niveau 1 : \"speed\" attend un nombre."},
        {with("wind-profile",
              R"([{"altitude": 10, "speed": 3, "direction": 1}, {"altitude": 5, "speed": 3, "direction": 1}])"),
         "'d.volute' : \"wind-profile\" : niveau 2 : les altitudes doivent croître strictement "
         "d'un niveau au suivant."},
    };
    ExpectRefusals(cases);
}

// A design carries its wind profile by its levels, and gives it to a run
// under volute-sim's own --wind-profile.
TEST(DesignFile, CarriesItsWindProfile) {
    TDesign design = SampleDesign();
    design.windProfile = {{0, 3, 250}, {300, 6.5, 265.25}};
    const TDesign back = ReadDesign(DesignToJson(design), "p.volute");
    ASSERT_EQ(back.windProfile.size(), 2u);
    EXPECT_EQ(back.windProfile[1].altitude, 300);
    EXPECT_EQ(back.windProfile[1].speed, 6.5);
    EXPECT_EQ(back.windProfile[1].direction, 265.25);
    EXPECT_EQ(DesignToJson(back), DesignToJson(design));
    EXPECT_EQ(MergeDesign(back, ",").windProfile.size(), 2u);
    // Without a profile, no key: the file is what it always was.
    EXPECT_EQ(DesignToJson(SampleDesign()).find("wind-profile"), std::string::npos);
}

// A design carries the field of its dispersions: a radius as typed, or an
// area file and keep-out files as written; a design without one is written
// as it always was.
TEST(DesignFile, CarriesItsField) {
    const TFieldChoice radius{"1 500,5", "", {}};
    const TFieldChoice files{"", "terrain.geojson", {"/abs/route.csv", "sub/bois.geojson"}};
    const TFieldChoice keepOutOnly{"", "", {"route.csv"}};
    for (const TFieldChoice& field : {radius, files, keepOutOnly}) {
        TDesign design = SampleDesign();
        design.field = field;
        const std::string text = DesignToJson(design);
        const TDesign back = ReadDesign(text, "f.volute");
        EXPECT_EQ(back.field, field) << text;
        EXPECT_EQ(DesignToJson(back), text);
        EXPECT_EQ(MergeDesign(back, ",").field, field);
    }
    const auto json = nlohmann::ordered_json::parse(
        DesignToJson([&] { TDesign d = SampleDesign(); d.field = files; return d; }()));
    EXPECT_EQ(json["field"].dump(),
              R"({"file":"terrain.geojson","keep-out":["/abs/route.csv","sub/bois.geojson"]})");
    EXPECT_EQ(DesignToJson(SampleDesign()).find("\"field\""), std::string::npos);
    EXPECT_TRUE(ReadDesign(DesignToJson(SampleDesign()), "f.volute").field.Empty());
}

// A relative file of the field is taken from the design's folder, wherever
// the program runs; an absolute one stays as it is.
TEST(DesignFile, FieldFilesAreFoundBesideTheDesign) {
    TTempFolder dir{"volute-design-field"};
    fs::create_directories(dir.File("fusees/terrains"));
    TDesign design = SampleDesign();
    design.field = {"", "terrains/champ.csv", {"route.csv", "/ailleurs/bois.csv"}};
    const fs::path path = dir.File("fusees/f.volute");
    WriteDesign(path, design);
    // Stored as given.
    EXPECT_NE(Slurp(path).find("\"terrains/champ.csv\""), std::string::npos);
    const TDesign back = ReadDesignFile(path);
    EXPECT_EQ(back.field.file, (dir.File("fusees") / "terrains/champ.csv").string());
    EXPECT_EQ(back.field.keepOut[0], (dir.File("fusees") / "route.csv").string());
    EXPECT_EQ(back.field.keepOut[1], "/ailleurs/bois.csv");
    // The file the design names is the one read.
    Spit(dir.File("fusees/terrains/champ.csv"), "east,north\n0,0\n100,0\n100,100\n");
    Spit(dir.File("fusees/route.csv"), "east,north\n0,0\n10,0\n10,10\n0,10\n");
    const TLandingField field =
        ReadLandingField({"", back.field.file, {back.field.keepOut[0]}}, std::nullopt, ",");
    ASSERT_EQ(field.areas.size(), 1u);
    EXPECT_EQ(field.areas[0].rings[0].size(), 3u);
    ASSERT_EQ(field.keepOut.size(), 1u);
    EXPECT_EQ(field.keepOut[0].rings[0].size(), 4u);
    // A design named without a folder keeps its relative files relative.
    EXPECT_EQ(FieldOfDesignFolder(design.field, "").file, "terrains/champ.csv");
}

TEST(DesignFile, HostileFieldsAreRefused) {
    const std::string good = DesignToJson(SampleDesign());
    const auto with = [&](const std::string& valueJson) {
        auto json = nlohmann::ordered_json::parse(good);
        json["field"] = nlohmann::ordered_json::parse(valueJson);
        return json.dump();
    };
    nlohmann::ordered_json many = nlohmann::ordered_json::array();
    for (int i = 0; i < 65; ++i) {
        std::string name = "k";
        name += std::to_string(i);
        many.push_back(name + ".csv");
    }
    const TRefusalCase cases[] = {
        {with("500"), "'d.volute' : \"field\" : un objet {\"radius\"} ou {\"file\", "
                      "\"keep-out\"} est attendu."},
        {with(R"({"radius": 500})"), "'d.volute' : \"field\" : \"radius\" attend un texte."},
        {with(R"({"file": ["a"]})"), "'d.volute' : \"field\" : \"file\" attend un texte."},
        {with(R"({"file": ""})"), "'d.volute' : \"field\" : \"file\" est vide."},
        {with(R"({"keep-out": "a.csv"})"),
         "'d.volute' : \"field\" : \"keep-out\" attend une liste."},
        {with(R"({"keep-out": ["a.csv", 3]})"),
         "'d.volute' : \"field\" : \"keep-out\"[1] attend un texte."},
        {with(R"({"keep-out": ["a\u0000b"]})"),
         "'d.volute' : \"field\" : \"keep-out\"[0] contient un caractère nul."},
        {with(nlohmann::ordered_json{{"keep-out", many}}.dump()),
         "'d.volute' : \"field\" : \"keep-out\" : plus de 64 fichiers."},
        {with(nlohmann::ordered_json{{"file", std::string(4097, 'a')}}.dump()),
         "'d.volute' : \"field\" : \"file\" dépasse 4096 octets."},
        {with(R"({"radius": "500", "file": "t.csv"})"),
         "'d.volute' : \"field\" : un rayon ou un fichier, pas les deux."},
        {with(R"({"rayon": "500"})"), "'d.volute' : \"field\" : clé inconnue \"rayon\"."},
    };
    ExpectRefusals(cases);
    // 64 keep-out files, 4096 bytes of a name, are still a design.
    many.erase(many.begin());
    EXPECT_EQ(ReadDesign(with(nlohmann::ordered_json{{"keep-out", many}}.dump()), "d.volute")
                  .field.keepOut.size(),
              64u);
    EXPECT_EQ(ReadDesign(with(nlohmann::ordered_json{{"file", std::string(4096, 'a')}}.dump()),
                         "d.volute")
                  .field.file.size(),
              4096u);
}

// A design carries the safety rules it is checked by: a club's file (found
// beside the design when relative) and a ceiling as typed; Règles générales
// without a ceiling are written as a design always was.
TEST(DesignFile, CarriesItsSafetyRules) {
    TTempFolder dir{"volute-design-rules"};
    fs::create_directories(dir.File("fusees"));
    for (const TRulesChoice& rules :
         {TRulesChoice{"club.json", ""}, TRulesChoice{"", "3 000,5"},
          TRulesChoice{"/regles/club.json", "500"}}) {
        TDesign design = SampleDesign();
        design.rules = rules;
        const std::string text = DesignToJson(design);
        const TDesign back = ReadDesign(text, "f.volute");
        EXPECT_EQ(back.rules, rules) << text;
        EXPECT_EQ(DesignToJson(back), text);
        EXPECT_EQ(MergeDesign(back, ",").rules, rules);
        WriteDesign(dir.File("fusees/f.volute"), design);
        const TRulesChoice read = ReadDesignFile(dir.File("fusees/f.volute")).rules;
        EXPECT_EQ(read.file, rules.file.empty() || rules.file.starts_with('/')
                                 ? rules.file
                                 : (dir.File("fusees") / rules.file).string());
    }
    EXPECT_EQ(DesignToJson(SampleDesign()).find("\"rules\""), std::string::npos);

    const std::string good = DesignToJson(SampleDesign());
    const auto with = [&](const std::string& valueJson) {
        auto json = nlohmann::ordered_json::parse(good);
        json["rules"] = nlohmann::ordered_json::parse(valueJson);
        return json.dump();
    };
    const TRefusalCase cases[] = {
        {with("\"club.json\""),
         "'d.volute' : \"rules\" : un objet {\"file\", \"ceiling\"} est attendu."},
        {with(R"({"ceiling": 3000})"), "'d.volute' : \"rules\" : \"ceiling\" attend un texte."},
        {with(R"({"file": ""})"), "'d.volute' : \"rules\" : \"file\" est vide."},
        {with(R"({"file": "a\u0000b"})"),
         "'d.volute' : \"rules\" : \"file\" contient un caractère nul."},
        {with(nlohmann::ordered_json{{"file", std::string(4097, 'a')}}.dump()),
         "'d.volute' : \"rules\" : \"file\" dépasse 4096 octets."},
        {with(R"({"plafond": "500"})"), "'d.volute' : \"rules\" : clé inconnue \"plafond\"."},
    };
    ExpectRefusals(cases);
}

// The rule set a choice gives: the general rules or the file's, the
// ceiling added as a rule, the field's rule with a field; a ceiling that is
// not a positive number of metres is refused, naming it.
TEST(DesignFile, TheRulesOfAChoice) {
    const TRuleSet general = RulesOfChoice({}, false, ",");
    EXPECT_EQ(general.name, "Règles générales");
    EXPECT_EQ(general.rules.size(), 5u);
    const TRuleSet withCeiling = RulesOfChoice({"", "1500,5"}, true, ",");
    ASSERT_EQ(withCeiling.rules.size(), 7u);
    EXPECT_EQ(withCeiling.rules[5].value, cvApogee);
    EXPECT_EQ(withCeiling.rules[5].threshold, 1500.5);
    EXPECT_EQ(withCeiling.rules[6].value, cvField);
    EXPECT_EQ(RulesOfChoice({"", "1500.5"}, false, ",").rules[5].threshold, 1500.5);
    for (const char* bad : {"0", "-3", "haut", "1e999"}) {
        try {
            RulesOfChoice({"", bad}, false, ",");
            ADD_FAILURE() << bad;
        } catch (const ERulesRefused& e) {
            EXPECT_EQ(std::string(e.what()), std::string("Le plafond « ") + bad +
                                                 " » n'est pas une altitude en mètres "
                                                 "strictement positive.");
        }
    }
    TTempFolder dir{"volute-design-rules-file"};
    Spit(dir.File("club.json"),
         R"({"format": "volute-rules", "version": 1, "name": "Club", "rules": [)"
         R"({"value": "apogee", "compare": "<=", "threshold": 800, "unit": "m", "label": "Plafond du club"}]})");
    // A lower ceiling for the day is checked beside the club's; a higher
    // one would change nothing and is left out.
    const TRuleSet club = RulesOfChoice({dir.File("club.json").string(), "500"}, false, ",");
    EXPECT_EQ(club.name, "Club");
    ASSERT_EQ(club.rules.size(), 2u);
    EXPECT_EQ(club.rules[0].threshold, 800.0);
    EXPECT_EQ(club.rules[1].threshold, 500.0);
    EXPECT_EQ(RulesOfChoice({dir.File("club.json").string(), "800"}, false, ",").rules.size(), 1u);
    EXPECT_THROW(RulesOfChoice({dir.File("absent.json").string(), ""}, false, ","), ERulesRefused);
}

TEST(DesignFile, RefusedWriteKeepsTheOldFile) {
    TTempFolder dir{"volute-design"};
    const fs::path path = dir.Path() / "rocket.volute";
    WriteDesign(path, SampleDesign());
    const std::string before = Slurp(path);

    // A file size limit below the design's size: the write fails.
    TDesign bigger = SampleDesign();
    bigger.texts.cx2 = std::string(8192, 'x');
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string message;
    try {
        WriteDesign(path, bigger);
    } catch (const EDesignRefused& e) {
        message = e.what();
    }
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(message, "Impossible d'enregistrer la conception dans '" + path.string() +
                           "' : la taille maximale d'un fichier est atteinte (limite du système).");
    EXPECT_EQ(Slurp(path), before);
    // No temporary file is left beside it.
    std::vector<fs::path> left;
    for (const auto& entry : fs::directory_iterator(dir.Path())) left.push_back(entry.path());
    EXPECT_EQ(left, std::vector<fs::path>{path});

    // A folder that does not exist: refused, naming the file.
    try {
        WriteDesign(dir.Path() / "no" / "d.volute", SampleDesign());
        ADD_FAILURE() << "written";
    } catch (const EDesignRefused& e) {
        EXPECT_TRUE(std::string(e.what()).starts_with("Impossible d'enregistrer la conception dans '" +
                                                      (dir.Path() / "no" / "d.volute").string() + "' : "))
            << e.what();
    }
}

// A design saved through a link is written into the file it names, the
// link kept; a link loop is refused, both links kept.
TEST(DesignFile, AWriteThroughALinkKeepsTheLink) {
    TTempFolder dir{"volute-design"};
    const fs::path real = dir.Path() / "real.volute", link = dir.Path() / "link.volute";
    Spit(real, "before");
    fs::create_symlink("real.volute", link);
    WriteDesign(link, SampleDesign());
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
    EXPECT_EQ(Slurp(real), DesignToJson(SampleDesign()));

    fs::create_symlink("lb", dir.Path() / "la");
    fs::create_symlink("la", dir.Path() / "lb");
    std::string message;
    try {
        WriteDesign(dir.Path() / "la", SampleDesign());
    } catch (const EDesignRefused& e) {
        message = e.what();
    }
    EXPECT_EQ(message, "Impossible d'enregistrer la conception dans '" + (dir.Path() / "la").string() +
                           "' : trop de niveaux de liens symboliques.");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir.Path() / "la")));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir.Path() / "lb")));
}

TEST(DesignFile, TextsFollowTheSeparatorTheyAreReadWith) {
    TDesign d = SampleDesign();
    d.texts.mass = "9,1";
    d.texts.cx = "0.9";  // did not read with a comma: still does not with a point
    const TFieldTexts point = DesignTexts(d, ".");
    EXPECT_EQ(point.mass, "9.1");
    EXPECT_EQ(point.cx, "0,9");
    EXPECT_EQ(point.motor1, "Chamois");
    EXPECT_EQ(DesignTexts(d, ",").mass, "9,1");
}

// What a caller gives itself stays; everything else is the design's, its
// texts read with the caller's separator.
TEST(DesignFile, MergeKeepsWhatTheCallerGivesItself) {
    TDesign d = SampleDesign();
    d.twoStage = false;
    d.motors.push_back({"K550", TEngMotor{}});
    TOwnInputs own;
    own.texts = DefaultFieldTexts(".");
    own.texts.mass = "7.5";
    own.texts.cx = "not read";  // not marked as given: the design's
    for (std::size_t f = 0; f < kFields.size(); ++f)
        own.given[f] = kFields[f].text == &TFieldTexts::mass;
    const struct {
        const char* name;
        std::optional<bool> twoStage, ortho;
        bool expectTwoStage, expectOrtho;
    } cases[] = {
        {"boxes from the design", std::nullopt, std::nullopt, false, true},
        {"boxes ticked by the caller", true, true, true, true},
        {"boxes cleared by the caller", false, false, false, false},
    };
    for (const auto& c : cases) {
        own.twoStage = c.twoStage;
        own.ortho = c.ortho;
        const TMergedDesign merged = MergeDesign(d, ".", own);
        EXPECT_EQ(merged.texts.mass, "7.5") << c.name;
        EXPECT_EQ(merged.texts.cx, "0.9") << c.name;
        EXPECT_EQ(merged.texts.timeStep, "0.005") << c.name;
        EXPECT_EQ(merged.twoStage, c.expectTwoStage) << c.name;
        EXPECT_EQ(merged.ortho, c.expectOrtho) << c.name;
        ASSERT_EQ(merged.motors.size(), 1u) << c.name;
        EXPECT_EQ(merged.motors[0].listedName, "K550") << c.name;
    }
    // Nothing of the caller's: the design whole.
    const TMergedDesign whole = MergeDesign(d, ",");
    EXPECT_EQ(whole.texts.mass, "9,1");
    EXPECT_FALSE(whole.twoStage);
    EXPECT_TRUE(whole.ortho);
}

TEST(DesignMotors, CarriedMotorsFlyWhereTheMotorFolderLacksThem) {
    TTempFolder dir{"volute-design"};
    fs::create_directories(dir.Path() / "elsewhere");
    Spit(dir.Path() / "elsewhere" / "club.eng", kClubEng);
    const TDesign d = DesignWithClubMotor(dir.Path() / "elsewhere" / "club.eng");
    ASSERT_EQ(d.motors.size(), 1u);  // Koudou, a catalogue motor, is not carried
    EXPECT_EQ(d.motors[0].listedName, "K550");
    const fs::path path = dir.Path() / "club.volute";
    WriteDesign(path, d);

    // The flight with the motor given by its file.
    fs::create_directories(dir.Path() / "data");
    TEnvGuard xdg("XDG_DATA_HOME", (dir.Path() / "data").string());
    std::vector<std::string> byOptions = AsOptions(d);
    byOptions.insert(byOptions.end(), {"--motor-file", (dir.Path() / "elsewhere" / "club.eng").string(), "--json"});
    const TRun expected = Sim(byOptions);
    ASSERT_EQ(expected.status, 0) << expected.err;

    // No motor folder at all: the design flies its own K550.
    const TRun flown = Sim({"--design", path.string(), "--json"});
    EXPECT_EQ(flown.status, 0) << flown.err;
    EXPECT_EQ(flown.out, expected.out);

    // The window is offered to import it, until the folder holds the same motor.
    const fs::path folder = dir.Path() / "data" / "Volute" / "motors";
    EXPECT_EQ(MotorsAbsentFrom(d.motors, folder).size(), 1u);
    fs::create_directories(folder);
    std::string changed = kClubEng;
    changed.replace(changed.find("612.1"), 5, "612.2");
    Spit(folder / "club.eng", changed);
    EXPECT_EQ(MotorsAbsentFrom(d.motors, folder).size(), 1u) << "another curve is not the same motor";
    Spit(folder / "club.eng", EngText(d.motors[0].motor));
    EXPECT_TRUE(MotorsAbsentFrom(d.motors, folder).empty());

    // A folder motor of the same name with another curve: the design flies its own.
    Spit(folder / "club.eng", changed);
    const TRun shadowed = Sim({"--design", path.string(), "--json"});
    EXPECT_EQ(shadowed.out, expected.out);

    // The lookup lists the carried motor once, after the set's.
    TMotorSet set;
    set.Add(ReadEngFolder(folder).motors);
    const TDesignMotors lookup(d.motors, &set);
    const auto names = lookup.ListedNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "K550"), 1);
    ASSERT_NE(lookup.Find("K550"), nullptr);
    EXPECT_EQ(lookup.Find("K550")->curve.breakpoints[2].thrust, 612.1f);
    EXPECT_NE(lookup.Find("K550"), set.Find("K550"));
    EXPECT_EQ(lookup.Find("Chamois"), set.Find("Chamois"));

    // Saved again from the opened design, the motor is carried on.
    TDesign again = ReadDesignFile(path);
    const auto carriedOn = MotorsToCarry(again.texts, TMotorSet(), again.motors);
    ASSERT_EQ(carriedOn.size(), 1u);
    EXPECT_EQ(EngText(carriedOn[0].motor), EngText(d.motors[0].motor));
}

// A carried motor is saved as the text of the file it came from, byte for
// byte, and flies as that file does; a design saved with the motor's text
// rewritten from its values still opens, flies the same and keeps it.
TEST(DesignFile, ACarriedMotorKeepsTheTextOfItsFile) {
    TTempFolder dir{"volute-design"};
    TEnvGuard xdg("XDG_DATA_HOME", (dir.Path() / "none").string());
    const fs::path eng = dir.Path() / "isard.eng";
    Spit(eng, kIsardEng);
    const TDesign d = DesignWithClubMotor(eng, "Isard");
    ASSERT_EQ(d.motors.size(), 1u);

    std::vector<std::string> byFile = AsOptions(d);
    byFile.insert(byFile.end(), {"--motor-file", eng.string(), "--json"});
    const TRun expected = Sim(byFile);
    ASSERT_EQ(expected.status, 0) << expected.err;

    const fs::path path = dir.Path() / "isard.volute";
    WriteDesign(path, d);
    EXPECT_EQ(nlohmann::json::parse(Slurp(path))["motors"][0]["eng"], kIsardEng);
    const TDesign back = ReadDesignFile(path);
    ASSERT_EQ(back.motors.size(), 1u);
    EXPECT_EQ(CarriedEngText(back.motors[0]), kIsardEng);
    EXPECT_EQ(DesignToJson(back), Slurp(path));
    // Opened and saved again, as the window saves it.
    TDesign again = back;
    again.motors = MotorsToCarry(back.texts, TMotorSet(), back.motors);
    EXPECT_EQ(DesignToJson(again), Slurp(path));
    const TRun flown = Sim({"--design", path.string(), "--json"});
    EXPECT_EQ(flown.status, 0) << flown.err;
    EXPECT_EQ(flown.out, expected.out);

    // As designs were saved before: the text written from the values.
    TDesign older = d;
    older.motors[0].motor.text.clear();
    const fs::path olderPath = dir.Path() / "older.volute";
    WriteDesign(olderPath, older);
    const std::string rewritten = EngText(d.motors[0].motor);
    EXPECT_EQ(nlohmann::json::parse(Slurp(olderPath))["motors"][0]["eng"], rewritten);
    const TDesign olderBack = ReadDesignFile(olderPath);
    EXPECT_EQ(CarriedEngText(olderBack.motors[0]), rewritten);
    EXPECT_EQ(DesignToJson(olderBack), Slurp(olderPath));
    EXPECT_EQ(Sim({"--design", olderPath.string(), "--json"}).out, expected.out);
}

// A decimal field given as a JSON number is the shortest text that reads
// back as that number, written with the design's separator: it flies as
// that text does. Other kinds are refused, and a number the field cannot
// take is refused by the field's own rule.
TEST(DesignFile, ADecimalFieldMayBeAJsonNumber) {
    const struct {
        const char* key;
        const char* number;
        const char* separator;
        const char* text;
    } cases[] = {
        {"mass", "3.2", ",", "3,2"},
        {"mass", "3.2", ".", "3.2"},
        {"mass", "3", ",", "3"},
        {"mass", "12.50", ",", "12,5"},
        {"cx", "0.30000000000000004", ",", "0,30000000000000004"},
        {"s", "1.15e-2", ".", "0.0115"},
        {"wind", "-2.5", ",", "-2,5"},
        {"launch-angle", "8.5e1", ",", "85"},
    };
    TTempFolder dir{"volute-design"};
    TEnvGuard xdg("XDG_DATA_HOME", (dir.Path() / "none").string());
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.number + " " + c.separator);
        TDesign d = SampleDesign();
        d.texts = DesignTexts(d, c.separator);
        d.decimalSeparator = c.separator;
        auto json = nlohmann::ordered_json::parse(DesignToJson(d));
        json[c.key] = c.text;
        const std::string asText = json.dump();
        json[c.key] = nlohmann::ordered_json::parse(c.number);
        const std::string asNumber = json.dump();
        const TDesign read = ReadDesign(asNumber, "d.volute");
        for (const TField& f : kFields) {
            if (f.option == c.key) {
                EXPECT_EQ(read.texts.*f.text, c.text);
            }
        }
        Spit(dir.Path() / "text.volute", asText);
        Spit(dir.Path() / "number.volute", asNumber);
        const TRun byText = Sim({"--design", (dir.Path() / "text.volute").string(), "--json"});
        const TRun byNumber = Sim({"--design", (dir.Path() / "number.volute").string(), "--json"});
        EXPECT_EQ(byNumber.status, 0) << byNumber.err;
        EXPECT_EQ(byNumber.out, byText.out);
    }

    const std::string good = DesignToJson(SampleDesign());
    for (const char* value : {"true", "[1]", "null", "{}", "[]", "false"}) {
        auto json = nlohmann::ordered_json::parse(good);
        json["mass"] = nlohmann::ordered_json::parse(value);
        try {
            ReadDesign(json.dump(), "d.volute");
            ADD_FAILURE() << "accepted: " << value;
        } catch (const EDesignRefused& e) {
            EXPECT_EQ(std::string(e.what()), "'d.volute' : \"mass\" attend un texte.") << value;
        }
    }

    // A number the field cannot take is refused by the field's own rule,
    // with the text the number is; one beyond the double range, as the
    // JSON is read.
    for (const auto& [text, number, says] : {
             std::tuple{"\"parachute1\": \"0,8\"", "\"parachute1\": -1",
                        "\"parachute1\" : '-1' : la valeur de « Parachute Cx.S » ne peut pas être "
                        "négative.\n"},
             std::tuple{"\"mass\": \"9,1\"", "\"mass\": 1e400",
                        "JSON illisible : un nombre dépasse les limites d'un double.\n"},
         }) {
        SCOPED_TRACE(number);
        std::string changed = good;
        ASSERT_NE(changed.find(text), std::string::npos);
        changed.replace(changed.find(text), std::string(text).size(), number);
        Spit(dir.Path() / "n.volute", changed);
        const TRun r = Sim({"--design", (dir.Path() / "n.volute").string()});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "'" + (dir.Path() / "n.volute").string() + "' : " + says);
    }
}

TEST(VoluteSimDesign, FliesTheFlightItsOptionsWouldGive) {
    TTempFolder dir{"volute-design"};
    TEnvGuard xdg("XDG_DATA_HOME", (dir.Path() / "none").string());
    const TDesign d = SampleDesign();
    const fs::path path = dir.Path() / "r.volute";
    WriteDesign(path, d);
    // Read with a point: the design's comma texts keep their meaning.
    for (const std::string separator : {",", "."}) {
        std::vector<std::string> args = AsOptions(d);
        if (separator == ".")
            for (std::string& a : args)
                for (char& c : a)
                    if (c == ',') c = '.';
        for (const auto& extra : {std::vector<std::string>{"--json"}, std::vector<std::string>{}}) {
            std::vector<std::string> byOptions = args, byDesign = {"--design", path.string()};
            for (auto* list : {&byOptions, &byDesign}) {
                list->insert(list->end(), extra.begin(), extra.end());
                list->insert(list->end(), {"--decimal-separator", separator});
            }
            const TRun expected = Sim(byOptions), flown = Sim(byDesign);
            ASSERT_EQ(expected.status, 0) << expected.err;
            EXPECT_EQ(flown.status, 0) << flown.err;
            EXPECT_EQ(flown.out, expected.out) << separator;
            EXPECT_EQ(flown.err, expected.err);
        }
    }
}

TEST(VoluteSimDesign, OptionsAfterItOverrideAndBeforeItAreReplaced) {
    TTempFolder dir{"volute-design"};
    TEnvGuard xdg("XDG_DATA_HOME", (dir.Path() / "none").string());
    TDesign d = SampleDesign();
    d.twoStage = false;
    d.ortho = false;
    const fs::path path = dir.Path() / "r.volute";
    WriteDesign(path, d);
    const auto withMass = [&](const std::string& mass, bool twoStage) {
        TDesign changed = d;
        changed.texts.mass = mass;
        changed.twoStage = twoStage;
        std::vector<std::string> args = AsOptions(changed);
        args.push_back("--json");
        return Sim(args);
    };
    const TRun after = Sim({"--design", path.string(), "--mass", "7", "--two-stage", "--json"});
    const TRun afterExpected = withMass("7", true);
    ASSERT_EQ(afterExpected.status, 0);
    EXPECT_EQ(after.out, afterExpected.out);

    const TRun before = Sim({"--mass", "7", "--two-stage", "--design", path.string(), "--json"});
    const TRun beforeExpected = withMass(d.texts.mass, false);
    EXPECT_EQ(before.out, beforeExpected.out);
    EXPECT_NE(before.out, after.out);
}

TEST(VoluteSimDesign, RefusalsNameTheFile) {
    TTempFolder dir{"volute-design"};
    TEnvGuard xdg("XDG_DATA_HOME", (dir.Path() / "none").string());
    TDesign d = SampleDesign();
    d.texts.mass = "9,x";
    const fs::path bad = dir.Path() / "bad.volute";
    WriteDesign(bad, d);
    Spit(dir.Path() / "new.volute", "{\"format\": \"volute-design\", \"version\": 2}");
    const std::string missing = (dir.Path() / "missing.volute").string();
    // A motor nothing lists, in a design carrying another: the motors
    // named are every one the flight could take, the folder's and the
    // carried one among them.
    fs::create_directories(dir.Path() / "none" / "Volute" / "motors");
    Spit(dir.Path() / "none" / "Volute" / "motors" / "flat.eng", "Flat 29 124 P 1.1 1.5 Test\n5 100\n5.5 0\n");
    Spit(dir.Path() / "isard.eng", kIsardEng);
    TDesign zebulon = DesignWithClubMotor(dir.Path() / "isard.eng", "Isard");
    zebulon.texts.motor1 = "Zebulon";
    const fs::path unknown = dir.Path() / "zebulon.volute";
    WriteDesign(unknown, zebulon);
    TDesign second = zebulon;
    second.texts.motor1 = "Isard";
    second.texts.motor2 = "Zebulon";
    second.twoStage = true;
    const fs::path unknown2 = dir.Path() / "zebulon2.volute";
    WriteDesign(unknown2, second);
    const std::string known = "choisissez Chamois, Koudou, Wapiti, Flat ou Isard.\n";
    TDesign negative = SampleDesign();
    negative.texts.parachute1 = "-1";
    const fs::path below = dir.Path() / "negative.volute";
    WriteDesign(below, negative);
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"--design", bad.string()},
         "'" + bad.string() +
             "' : \"mass\" : '9,x' n'est pas une valeur en virgule flottante correcte (séparateur "
             "décimal : « , »).\n"},
        // The option after the design is named as an option.
        {{"--design", bad.string(), "--mass", "8,y"},
         "--mass : '8,y' n'est pas une valeur en virgule flottante correcte (séparateur décimal : "
         "« , »).\n"},
        {{"--design", missing}, "Impossible de lire '" + missing + "' : le fichier n'existe pas.\n"},
        {{"--design", dir.Path().string()}, "Impossible de lire '" + dir.Path().string() + "' : c'est un dossier.\n"},
        {{"--design", (dir.Path() / "new.volute").string()},
         "'" + (dir.Path() / "new.volute").string() +
             "' : version 2 : ce fichier vient d'une version plus récente de Volute.\n"},
        {{"--design", unknown.string()},
         "'" + unknown.string() + "' : 'Zebulon' n'est pas un moteur connu (Moteur 1) : " + known},
        {{"--design", unknown.string(), "--dispersion", "10"},
         "'" + unknown.string() + "' : 'Zebulon' n'est pas un moteur connu (Moteur 1) : " + known},
        {{"--design", unknown2.string()},
         "'" + unknown2.string() + "' : 'Zebulon' n'est pas un moteur connu (Moteur 2) : " + known},
        // The motor given after the design is the option's to refuse.
        {{"--design", unknown.string(), "--motor1", "Nope"},
         "'Nope' n'est pas un moteur connu (Moteur 1) : " + known},
        // A number the field cannot take: its own message, no separator.
        {{"--design", below.string()},
         "'" + below.string() +
             "' : \"parachute1\" : '-1' : la valeur de « Parachute Cx.S » ne peut pas être "
             "négative.\n"},
    };
    for (const auto& c : cases) {
        const TRun r = Sim(c.args);
        EXPECT_EQ(r.status, 1) << c.args.back();
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
    // Fixed by the option after it, the design flies.
    EXPECT_EQ(Sim({"--design", bad.string(), "--mass", "9,58"}).status, 0);
    EXPECT_EQ(Sim({"--design", unknown.string(), "--motor1", "Flat"}).status, 0);
    // A batch line naming the design gets the same refusal.
    const TRun batch = Sim({"--batch"}, "{\"design\": " + nlohmann::json(unknown.string()).dump() + "}\n");
    EXPECT_EQ(nlohmann::json::parse(batch.out).at("error"),
              "ligne 1 : '" + unknown.string() + "' : 'Zebulon' n'est pas un moteur connu (Moteur 1) : " +
                  known.substr(0, known.size() - 1));
}

TEST(BatchDesign, ALineNamesADesignItsOtherKeysOverride) {
    TTempFolder dir{"volute-design"};
    TEnvGuard xdg("XDG_DATA_HOME", (dir.Path() / "none").string());
    Spit(dir.Path() / "club.eng", kClubEng);
    TDesign d = DesignWithClubMotor(dir.Path() / "club.eng");
    const fs::path path = dir.Path() / "r.volute";
    WriteDesign(path, d);
    TDesign bad = SampleDesign();
    bad.texts.cx = "x";
    WriteDesign(dir.Path() / "bad.volute", bad);

    // The same flights as plain lines, the motor given by its file.
    nlohmann::ordered_json plain;
    for (const TField& f : kFields) plain[std::string(f.option)] = d.texts.*f.text;
    nlohmann::ordered_json heavier = plain;
    heavier["mass"] = "12";
    const TRun expected = Sim({"--batch", "--threads", "1", "--motor-file", (dir.Path() / "club.eng").string()},
                              plain.dump() + "\n" + heavier.dump() + "\n");
    ASSERT_EQ(expected.status, 0);

    const fs::path cwd = fs::current_path();
    fs::current_path(dir.Path());  // a relative name is taken from the working directory
    const TRun flown = Sim({"--batch", "--threads", "1"},
                           "{\"design\": \"r.volute\"}\n"
                           "{\"mass\": \"12\", \"design\": \"r.volute\"}\n"
                           "{\"design\": \"missing.volute\"}\n"
                           "{\"design\": \"bad.volute\"}\n"
                           "{\"design\": \"bad.volute\", \"cx\": \"1\"}\n"
                           "{\"design\": 3}\n");
    fs::current_path(cwd);
    std::istringstream lines(flown.out);
    std::string line;
    std::vector<std::string> got;
    while (std::getline(lines, line)) got.push_back(line);
    ASSERT_EQ(got.size(), 6u) << flown.out;
    EXPECT_EQ(got[0] + "\n" + got[1] + "\n", expected.out);
    EXPECT_EQ(got[2], R"({"error":"ligne 3 : Impossible de lire 'missing.volute' : le fichier n'existe pas."})");
    EXPECT_EQ(got[3],
              R"({"error":"ligne 4 : 'bad.volute' : \"cx\" : 'x' n'est pas une valeur en virgule flottante correcte (séparateur décimal : « , »)."})");
    EXPECT_EQ(got[4].find("error"), std::string::npos) << got[4];
    EXPECT_EQ(got[5], R"({"error":"ligne 6 : \"design\" attend le nom d'un fichier"})");
}
