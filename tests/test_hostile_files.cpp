// Files from elsewhere are data, never orders: shard states, checkpoints,
// designs and batch lines that are damaged, forged, odd or enormous are
// refused with a French message naming the file and what is wrong, and
// nothing is written, read or lost because of what they hold.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "files/boundedjson.h"
#include "files/readfile.h"
#include "run_sim.h"
#include "tests/temp_folder.h"

namespace fs = std::filesystem;
using TJson = nlohmann::ordered_json;

namespace {

class HostileFiles : public testing::Test {
  protected:
    // Run passes the arguments, the fr_FR.UTF-8 locale, the fixture's folder as working directory
    // and an optional standard input to Launch. The expected messages below are French texts, so
    // they hold only while this locale is used. Relative names such as "s1.json" or "stolen.csv"
    // resolve inside dir_.
    TRun Run(const std::vector<std::string>& args, std::optional<std::string> input = {}) {
        return Launch({.args = args, .locale = "fr_FR.UTF-8", .dir = dir_, .input = input});
    }
    // Binary mode writes the bytes exactly as given, with no newline translation. An existing file
    // of the same name is truncated, which the case loops rely on when they rewrite "forged.json"
    // on every round.
    void Write(const std::string& name, const std::string& text) {
        std::ofstream(dir_ / name, std::ios::binary) << text;
    }
    // The states of a two-shard study, "s1.json" and "s2.json", and the
    // bytes the study prints on one machine.
    std::string TwoShards(const std::vector<std::string>& study) {
        // Shard 1 runs before shard 2. Each gets the same study plus "--shard k/2", and its
        // standard output, the shard's state, is saved as s1.json or s2.json.
        for (const char* shard : {"1", "2"}) {
            std::vector<std::string> args = study;
            args.insert(args.end(), {"--shard", std::string(shard) + "/2"});
            const TRun r = Run(args);
            EXPECT_EQ(r.status, 0) << r.err;
            Write("s" + std::string(shard) + ".json", r.out);
        }
        // The unsharded run of the same study is the reference that a merge of the two states must
        // reproduce byte for byte.
        return Run(study).out;
    }

    // Declared before dir_ so that it is built first. dir_ is initialised from it in declaration
    // order, so swapping the two members would read the path of an unbuilt folder.
    TTempFolder folder_{"volute-hostile"};
    fs::path dir_ = folder_.Path();
};

// Text nested `depth` arrays deep.
std::string Deep(std::size_t depth) {
    // For depth 3 this gives "[[[]]]". All the openers come first with no commas, so the nesting
    // reached equals depth.
    return std::string(depth, '[') + std::string(depth, ']');
}

// 300 variants split over two shards give 150 flights per shard. The checklist test's count of 150
// not-applicable flights rests on that split.
const std::vector<std::string> kStudy{"--dispersion", "300", "--vary", "mass=2%", "--vary",
                                      "cx=10%", "--exceed", "apogee=900"};

// A real s2 state is forged one way per case and merged after the untouched s1. Each case must end
// with status 2, nothing on standard output, a message that starts with the command and the forged
// file's name, and the case's own reason.
TEST_F(HostileFiles, ForgedStatesAreRefusedNamingTheFileAndWhatIsWrong) {
    TwoShards(kStudy);
    std::ifstream in(dir_ / "s2.json");
    const TJson real = TJson::parse(in);
    // What each forged state changes in a real one; text replaced after
    // the dump stands for what JSON values cannot hold.
    const struct {
        const char* name;
        std::function<void(TJson&)> forge;
        std::string expected;
        // Optional text substitution done on the dumped JSON; an empty first string means no
        // substitution.
        std::pair<std::string, std::string> replace{};
    } cases[] = {
        // An option hidden in the study is not one of its keys.
        {"samples", [](TJson& s) { s["study"]["samples"] = "stolen.csv"; },
         "étude : clé inconnue \"samples\""},
        {"arguments",
         [](TJson& s) {
             // A version-1 state that carries raw command-line arguments. The refusal expected is
             // on the version, and the checks at the end of the loop confirm that no stolen.csv
             // appears.
             s["version"] = 1;
             s["study"] = {{"arguments", {"--samples=stolen.csv", "--motor-file=/etc/passwd"}},
                           {"shards", 2}};
         },
         "état de version 1, écrit par une version plus ancienne de volute-sim"},
        // A state of the former draws would merge with variants it never flew.
        {"former draws", [](TJson& s) { s["version"] = 2; },
         "état de version 2, dont les variantes ont été tirées avec les tirages d'avant"},
        {"unknown field", [](TJson& s) { s["study"]["fields"]["plot"] = "stolen.png"; },
         "champ inconnu \"plot\""},
        // A wind profile is carried as levels, each checked; never a file's name.
        {"profile file", [](TJson& s) { s["study"]["wind-profile"] = "/etc/passwd"; },
         "\"wind-profile\" : une liste de niveaux"},
        {"profile levels",
         [](TJson& s) {
             // Both levels sit at altitude 5. Altitudes must rise strictly, so the second level is
             // the one named.
             s["study"]["wind-profile"] = {{{"altitude", 5}, {"speed", 1}, {"direction", 0}},
                                           {{"altitude", 5}, {"speed", 1}, {"direction", 0}}};
         },
         "niveau 2 : les altitudes doivent croître strictement"},
        {"deep summary", [](TJson& s) { s["summary"]["failed"] = "@DEEP@"; },
         "JSON trop imbriqué (plus de 32 niveaux", {"\"@DEEP@\"", Deep(100000)}},
        {"deep failed", [](TJson& s) { s["summary"]["failed"] = {{"x", "@DEEP@"}}; },
         "JSON trop imbriqué", {"\"@DEEP@\"", Deep(40)}},
        // A shard never stops on a rule.
        {"stopped shard", [](TJson& s) { s["stoppedByUntil"] = true; s["done"] = 3; },
         "arrêt sur --until impossible pour une étude sans --until"},
        {"exceedance", [](TJson& s) { s["summary"]["exceed"][0]["count"] = 999999; },
         "état abîmé (comptes incohérents)"},
        {"nan sum", [](TJson& s) { s["summary"]["results"]["apogee"]["moments"]["sum"] = "nan"; },
         "état abîmé (somme non finie : nan)"},
        {"inf sum",
         [](TJson& s) { s["summary"]["results"]["range"]["moments"]["squares"] = "inf"; },
         "état abîmé (somme non finie : inf)"},
        {"huge sum",
         [](TJson& s) { s["summary"]["results"]["apogee"]["moments"]["sum"] = "0x1p1000000"; },
         "état abîmé (somme illisible : 0x1p1000000)"},
        {"sensitivity nan", [](TJson& s) { s["summary"]["sensitivity"]["sums"][0] = "nan"; },
         "état abîmé (somme non finie : nan)"},
        // Σx² below (Σx)²/n: no values have those sums.
        {"squares too small",
         [](TJson& s) { s["summary"]["results"]["apogee"]["moments"]["squares"] = "0x1p0"; },
         "état abîmé (sommes incohérentes)"},
        // Two inputs more than perfectly correlated.
        {"correlation above one",
         [](TJson& s) { s["summary"]["sensitivity"]["products"][1] = "0x1p200"; },
         "état abîmé (sommes de la sensibilité incohérentes)"},
        {"sums of another result",
         [](TJson& s) {
             // Each set of moments is well formed on its own, but after the copy the apogee sums
             // no longer agree with the apogee counts, so the refusal expected is on counts.
             auto& r = s["summary"]["results"];
             r["apogee"]["moments"] = r["apogee-time"]["moments"];
         },
         "état abîmé (comptes incohérents)"},
        {"percentile count",
         [](TJson& s) {
             // Count and zero bucket are raised together so the quantile record still agrees with
             // itself. The refusal expected is still on counts, against the rest of the state.
             auto& q = s["summary"]["results"]["apogee"]["quantiles"];
             q["count"] = q["count"].get<std::uint64_t>() + 1;
             q["zero"] = q["zero"].get<std::uint64_t>() + 1;
         },
         "état abîmé (comptes incohérents)"},
        {"wrapping counts",
         [](TJson& s) {
             auto& q = s["summary"]["results"]["apogee"]["quantiles"];
             // 2^64−1 plus the next bucket's 1 wraps to 0 in 64-bit unsigned arithmetic, so a
             // plain sum of the buckets would look unchanged. The expected message is the
             // histogram one.
             q["positive"].push_back({1, 18446744073709551615ULL});
             q["positive"].push_back({2, 1});
         },
         "état abîmé (histogramme incohérent)"},
        {"bucket 1e10", [](TJson& s) { s["summary"]["results"]["apogee"]["quantiles"]["positive"][0][0] = 1e10; },
         "état abîmé (histogramme illisible)"},
        {"bucket -1e30", [](TJson& s) { s["summary"]["results"]["apogee"]["quantiles"]["positive"][0][0] = -1e30; },
         "état abîmé (histogramme illisible)"},
        {"bucket out of range",
         [](TJson& s) { s["summary"]["results"]["apogee"]["quantiles"]["positive"][0][0] = 10000000; },
         "état abîmé (histogramme incohérent)"},
        {"bucket count 1e20",
         [](TJson& s) { s["summary"]["results"]["apogee"]["quantiles"]["positive"][0][1] = 1e20; },
         "état abîmé (compte illisible : 1e+20)"},
        {"done 1e20", [](TJson& s) { s["done"] = 1e20; }, "\"done\" attend un entier de 0 à 300, pas 1e+20"},
        {"shard 1e20", [](TJson& s) { s["shard"] = 1e20; }, "\"shard\" attend un entier de 1 à 2"},
        {"shards 1e20", [](TJson& s) { s["study"]["shards"] = 1e20; }, "\"shards\" attend un entier"},
        {"first -1", [](TJson& s) { s["first"] = -1; }, "\"first\" attend un entier de 0 à 300, pas -1"},
        {"n 1e20", [](TJson& s) { s["summary"]["results"]["apogee"]["moments"]["n"] = 1e20; },
         "état abîmé (compte illisible : 1e+20)"},
        {"inputs 1e20", [](TJson& s) { s["summary"]["sensitivity"]["inputs"] = 1e20; },
         "état abîmé (compte illisible : 1e+20)"},
        {"variants", [](TJson& s) { s["study"]["variants"] = 0; }, "\"variants\" attend un entier de 1"},
        {"failed count zero", [](TJson& s) { s["summary"]["failed"] = {{"x", 0}}; },
         "état abîmé (comptes incohérents)"},
        {"vary not a text", [](TJson& s) { s["study"]["vary"] = {1}; }, "\"vary\" attend un texte"},
    };
    for (const auto& c : cases) {
        // Each case starts from an untouched copy of the real state, so forgeries never add up
        // across cases.
        TJson forged = real;
        c.forge(forged);
        std::string text = forged.dump(1);
        // The placeholder is searched with its quotes, so the string value as a whole becomes raw
        // bracket text. Deep(100000) gives 100000 levels and Deep(40) gives 40, both past the
        // 32-level bound the messages name.
        if (!c.replace.first.empty()) text.replace(text.find(c.replace.first), c.replace.first.size(), c.replace.second);
        Write("forged.json", text);
        // forged.json comes second, so the message must name it and not the valid s1.json.
        const TRun r = Run({"--merge", "s1.json", "forged.json"});
        EXPECT_EQ(r.status, 2) << c.name << "\n" << r.err;
        EXPECT_EQ(r.out, "") << c.name;
        // Position 0: the message begins with the command and then the quoted name of the file at
        // fault.
        EXPECT_EQ(r.err.find("volute-sim --merge : 'forged.json' "), 0u) << c.name << "\n" << r.err;
        EXPECT_NE(r.err.find(c.expected), std::string::npos) << c.name << "\n" << r.err;
        // Some cases put "stolen.csv" or "stolen.png" into the state. Their absence shows that no
        // value held in a state became a file written in the folder.
        EXPECT_FALSE(fs::exists(dir_ / "stolen.csv")) << c.name;
        EXPECT_FALSE(fs::exists(dir_ / "stolen.png")) << c.name;
    }
    // A study whose texts do not read, in every shard alike.
    for (const char* name : {"s1.json", "s2.json"}) {
        std::ifstream shard(dir_ / name);
        TJson forged = TJson::parse(shard);
        // "mass" has no spread after it. Both shards get the same change, so they still agree with
        // each other, and the refusal must come from reading the study itself.
        forged["study"]["vary"] = {"mass"};
        Write(std::string("bad-") + name, forged.dump());
    }
    const TRun r = Run({"--merge", "bad-s1.json", "bad-s2.json"});
    EXPECT_EQ(r.status, 2);
    // With both shards alike, the message names no file and quotes the --vary text instead.
    EXPECT_EQ(r.err.find("volute-sim --merge : étude illisible (--vary mass"), 0u) << r.err;
}

// A study judged by a rule set carries the set and the counts of its
// flights failing each rule: forged, they are refused like the rest.
TEST_F(HostileFiles, ForgedChecklistsInStatesAreRefused) {
    std::vector<std::string> study = kStudy;
    // --check with --ceiling 900 makes the study carry a rule set. Its count of rules appears in
    // the messages below (6 rules).
    study.insert(study.end(), {"--check", "--ceiling", "900"});
    TwoShards(study);
    std::ifstream in(dir_ / "s2.json");
    const TJson real = TJson::parse(in);
    // Precondition for the "failing where the rule does not apply" case: the fifth rule applies to
    // none of shard 2's 150 flights.
    ASSERT_EQ(real["summary"]["checks"]["notApplicable"][4], 150);  // no parachute
    const struct {
        const char* name;
        std::function<void(TJson&)> forge;
        std::string expected;
    } cases[] = {
        {"more failing than flown", [](TJson& s) { s["summary"]["checks"]["failed"][0] = 151; },
         "état abîmé (comptes des contrôles incohérents)"},
        {"failing where the rule does not apply",
         [](TJson& s) { s["summary"]["checks"]["failed"][4] = 1; },
         "état abîmé (comptes des contrôles incohérents)"},
        {"negative count", [](TJson& s) { s["summary"]["checks"]["notApplicable"][0] = -1; },
         "état abîmé (comptes des contrôles incohérents)"},
        {"counts of fewer rules", [](TJson& s) { s["summary"]["checks"]["failed"].erase(0); },
         "état abîmé (autres contrôles que ceux de l'étude)"},
        {"no counts", [](TJson& s) { s["summary"].erase("checks"); }, "état abîmé (contenu illisible"},
        {"rule that does not read",
         [](TJson& s) { s["study"]["rules"]["rules"][0]["compare"] = "=="; },
         "étude : Règles « rules » : règle 1 (« Vitesse en sortie de rampe »), clé « compare »"},
        {"file in the rules", [](TJson& s) { s["study"]["rules"]["file"] = "/etc/passwd"; },
         "étude : Règles « rules » : clé « file » inconnue"},
        {"other threshold", [](TJson& s) { s["study"]["rules"]["rules"][0]["threshold"] = 16; },
         "est la tranche d'une autre étude que 's1.json' (--check « Règles générales » (6 règles, "
         "empreinte "},
        {"no rules", [](TJson& s) { s["study"].erase("rules"); },
         "est la tranche d'une autre étude que 's1.json' ((rien) au lieu de --check"},
    };
    for (const auto& c : cases) {
        TJson forged = real;
        c.forge(forged);
        Write("forged.json", forged.dump(1));
        const TRun r = Run({"--merge", "s1.json", "forged.json"});
        EXPECT_EQ(r.status, 2) << c.name << "\n" << r.err;
        EXPECT_EQ(r.out, "") << c.name;
        // Only the presence of the name is required, because the study-mismatch messages also name
        // 's1.json'.
        EXPECT_NE(r.err.find("'forged.json'"), std::string::npos) << c.name << "\n" << r.err;
        EXPECT_NE(r.err.find(c.expected), std::string::npos) << c.name << "\n" << r.err;
    }
    // Counts in the summary of a study without rules, in every shard alike.
    for (const char* name : {"s1.json", "s2.json"}) {
        std::ifstream shard(dir_ / name);
        TJson forged = TJson::parse(shard);
        // Both shards lose their rules but keep the check counts in their summary. They agree with
        // each other, so the refusal must come from the counts of a study with no rules.
        forged["study"].erase("rules");
        Write(std::string("bare-") + name, forged.dump());
    }
    const TRun bare = Run({"--merge", "bare-s1.json", "bare-s2.json"});
    EXPECT_EQ(bare.status, 2);
    EXPECT_NE(bare.err.find("'bare-s1.json' : état abîmé (contrôles d'une étude qui n'en a pas)"),
              std::string::npos)
        << bare.err;

    // A checkpoint is resumed only by the study of its rules.
    const std::vector<std::string> part{"--dispersion", "50", "--check", "--checkpoint", "cp.json"};
    const TRun first = Run(part);
    ASSERT_EQ(first.status, 0) << first.err;
    std::vector<std::string> other = part;
    // Adding --ceiling changes the rule set: the file carries 5 rules and this study 6. Resuming
    // must then be refused with status 2 instead of continuing a different study.
    other.insert(other.end(), {"--ceiling", "900"});
    const TRun resumed = Run(other);
    EXPECT_EQ(resumed.status, 2);
    EXPECT_NE(resumed.err.find("volute-sim --checkpoint : 'cp.json' : c'est l'état d'une autre "
                               "étude (le fichier porte --check « Règles générales » (5 règles"),
              std::string::npos)
        << resumed.err;
}

TEST_F(HostileFiles, AMergeWritesOnlyWhatItsOwnCommandLineAsks) {
    const std::string one = TwoShards(kStudy);
    // The shards are given in reverse order. The output must still equal the single run, so the
    // order of the merge's arguments does not change the result.
    const TRun merged = Run({"--merge", "s2.json", "s1.json"});
    ASSERT_EQ(merged.status, 0) << merged.err;
    EXPECT_EQ(merged.out, one);
    // The state is the study's keys and values: no option, no file name.
    const std::string state = Slurp(dir_ / "s1.json");
    // No quote directly followed by "--" in the state, so no option text is stored in it.
    EXPECT_EQ(state.find("\"--"), std::string::npos) << state.substr(0, 400);
    // Nothing beyond the output's form goes with --merge.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--merge", "s1.json", "s2.json", "--samples", "stolen.csv"},
          {"--merge", "s1.json", "s2.json", "--checkpoint", "stolen.csv"},
          {"--merge", "s1.json", "s2.json", "--motor-file", "/etc/passwd"}}) {
        // Each extra option after the state files, whether it reads or writes a file, is refused
        // with status 2.
        const TRun r = Run(args);
        EXPECT_EQ(r.status, 2) << args.back();
        EXPECT_NE(r.err.find("est de trop"), std::string::npos) << r.err;
    }
    EXPECT_FALSE(fs::exists(dir_ / "stolen.csv"));
}

TEST_F(HostileFiles, ADispersionOfADesignCarryingItsMotorMergesToTheBytesOfOneRun) {
    // VOLUTE_SOURCE_DIR comes from the build and points at the source tree, where the sample
    // design lives.
    const std::string design = (fs::path(VOLUTE_SOURCE_DIR) / "docs" / "rocket.volute").string();
    // No motor folder: the motor comes from the design, and then the state.
    const std::vector<std::string> study{"--design", design, "--dispersion", "200", "--vary",
                                         "mass=2%", "--json"};
    std::vector<std::string> shard1 = study, shard2 = study;
    // The shard runs drop "--json", since a shard's output is its state. The reference and the
    // merge keep it, so their outputs can be compared.
    shard1.pop_back(), shard2.pop_back();
    shard1.insert(shard1.end(), {"--shard", "1/2"});
    shard2.insert(shard2.end(), {"--shard", "2/2"});
    // xdgDataHome points at a folder that is never created, so no motor can come from a user data
    // folder, only from the design and then from the states.
    const TRun a = Launch({.args = shard1, .dir = dir_, .xdgDataHome = (dir_ / "none").string()});
    ASSERT_EQ(a.status, 0) << a.err;
    Write("d1.json", a.out);
    const TRun b = Launch({.args = shard2, .dir = dir_, .xdgDataHome = (dir_ / "none").string()});
    ASSERT_EQ(b.status, 0) << b.err;
    Write("d2.json", b.out);
    const TRun one = Launch({.args = study, .dir = dir_, .xdgDataHome = (dir_ / "none").string()});
    ASSERT_EQ(one.status, 0) << one.err;
    const TRun merged = Launch({.args = {"--merge", "d1.json", "d2.json", "--json"},
                                .dir = dir_,
                                .xdgDataHome = (dir_ / "none").string()});
    ASSERT_EQ(merged.status, 0) << merged.err;
    EXPECT_EQ(merged.out, one.out);
    // The shard's state holds the motor name taken from the design, so the merge rebuilt the motor
    // from the state.
    EXPECT_NE(a.out.find("\"name\": \"Isard\""), std::string::npos);
}

TEST_F(HostileFiles, TextFromAStateReachesTheTerminalEscaped) {
    // Every variant fails: its reason is the one a forged state rewrites.
    const std::vector<std::string> study{"--dispersion", "20", "--vary",
                                         "launch-angle=1e18..2e18"};
    TwoShards(study);
    std::ifstream in(dir_ / "s2.json");
    TJson state = TJson::parse(in);
    TJson& failed = state["summary"]["failed"];
    // A single failure reason, whose count is reused below.
    ASSERT_EQ(failed.size(), 1u) << failed.dump();
    // The count is kept so the counts stay consistent. The merge is then accepted, and only the
    // reason's text is hostile.
    const auto count = failed.begin().value();
    // The new reason mixes control bytes with multi-byte characters that change how a terminal
    // shows the text around them.
    failed = {{"\x1b]0;pris\x07\x1b[2J \xc2\x9b" "31m \xe2\x80\xae" "evil \xe2\x81\xa6", count}};
    Write("forged.json", state.dump());
    const TRun r = Run({"--merge", "s1.json", "forged.json"});
    // Status 0: the state is accepted. What is checked is how its text is printed.
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
    EXPECT_EQ(r.out.find('\x07'), std::string::npos);
    EXPECT_EQ(r.out.find("\xc2\x9b"), std::string::npos);
    EXPECT_EQ(r.out.find("\xe2\x80\xae"), std::string::npos);
    EXPECT_EQ(r.out.find("\xe2\x81\xa6"), std::string::npos);
    EXPECT_NE(r.out.find("\\x1b]0;pris\\x07\\x1b[2J \\u009b31m \\u202eevil \\u2066"),
              std::string::npos)
        << r.out;
}

TEST_F(HostileFiles, OnlyRegularFilesAreReadAndOddOnesAreNamed) {
    TwoShards(kStudy);
    // A named pipe with owner-only access; the test stops if it cannot be made.
    ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
    fs::create_directory(dir_ / "folder");
    const struct {
        std::vector<std::string> args;
        int status;
        std::string expected;
        std::optional<std::string> input{};
    } cases[] = {
        {{"--merge", "s1.json", "."}, 2, "volute-sim --merge : '.' : c'est un dossier"},
        {{"--merge", "s1.json", "fifo"}, 2,
         "volute-sim --merge : 'fifo' : ce n'est pas un fichier ordinaire (un tube nommé)"},
        {{"--dispersion", "10", "--checkpoint", "fifo"}, 2,
         "volute-sim --checkpoint : 'fifo' : ce n'est pas un fichier ordinaire (un tube nommé)"},
        {{"--design", "fifo"}, 1,
         "Impossible de lire 'fifo' : ce n'est pas un fichier ordinaire (un tube nommé)."},
        {{"--design", "/dev/zero"}, 1,
         "Impossible de lire '/dev/zero' : ce n'est pas un fichier ordinaire (un périphérique)."},
        {{"--batch"}, 0,
         "{\"error\":\"ligne 1 : Impossible de lire 'fifo' : ce n'est pas un fichier ordinaire (un "
         "tube nommé).\"}\n",
         "{\"design\": \"fifo\"}\n"},
    };
    // Exit status depends on the entry point: 2 for --merge and --checkpoint, 1 for --design, and
    // 0 for --batch. A batch reports a line's error as a JSON object on standard output, hence out
    // or err chosen by c.input.
    for (const auto& c : cases) {
        const TRun r = Run(c.args, c.input);
        EXPECT_EQ(r.status, c.status) << c.expected << "\n" << r.err;
        EXPECT_NE((c.input ? r.out : r.err).find(c.expected), std::string::npos)
            << r.out << r.err;
    }
}

TEST_F(HostileFiles, ALeftTemporaryStateIsRemovedByTheNextWriteAndNothingElse) {
    // The start of a state file, cut off partway through a key.
    const std::string start = "{\n \"format\": \"volute-dispersion-state\",\n \"vers";
    Write("c.json.Ab3xYz", start);       // a write killed before its rename
    Write("c.json.Qq1234", "");          // one killed before its first byte
    Write("c.json.backup", "precious");  // the user's own
    Write("c.json.Ab3xYz.keep", start);  // not of the pattern
    // A checkpointed run that must create c.json and clear its own dead temporaries first.
    const TRun r = Run({"--dispersion", "300", "--vary", "mass=2%", "--checkpoint", "c.json"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Both leftover names are removed, the empty one included.
    EXPECT_FALSE(fs::exists(dir_ / "c.json.Ab3xYz"));
    EXPECT_FALSE(fs::exists(dir_ / "c.json.Qq1234"));
    // "backup" is also a six-character suffix, yet the file must survive with its bytes intact, so
    // removal does not go by the suffix's length alone.
    EXPECT_EQ(Slurp(dir_ / "c.json.backup"), "precious");
    EXPECT_TRUE(fs::exists(dir_ / "c.json.Ab3xYz.keep"));
    EXPECT_TRUE(fs::exists(dir_ / "c.json"));
}

TEST_F(HostileFiles, ALinkLoopGivenAsAnOutputIsRefusedAndStaysALink) {
    // la points to lb and lb to la, so resolving either one fails with too many levels of symbolic
    // links.
    fs::create_symlink("lb", dir_ / "la");
    fs::create_symlink("la", dir_ / "lb");
    const struct {
        std::vector<std::string> args;
        std::string what;
    } cases[] = {
        {{"--points", "la"}, "les points"},
        {{"--dispersion", "10", "--samples", "la"}, "les variantes"},
        {{"--dispersion", "10", "--checkpoint", "la"}, "l'état"},
    };
    // Each kind of output (points, variants, state) is refused with status 1 and an exact message
    // naming what would have been written.
    for (const auto& c : cases) {
        const TRun r = Run(c.args);
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_EQ(r.err, "Impossible d'écrire " + c.what +
                             " dans 'la' : trop de niveaux de liens symboliques.\n");
        // symlink_status does not follow links, so this checks that both names are still links and
        // were not replaced by regular files.
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir_ / "la")));
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir_ / "lb")));
    }
}

TEST_F(HostileFiles, DeepOrHugeDesignsAndBatchLinesGetTheirOwnError) {
    // The nesting is under "format", which is read first. A second design puts it inside a motor's
    // name, deeper in the file.
    const std::string deepFormat = "{\"format\": " + Deep(100000) + "}";
    Write("deep.volute", deepFormat);
    Write("deepmotor.volute",
          R"({"format": "volute-design", "version": 1, "motors": [{"name": )" + Deep(100000) +
              "}]}");
    for (const char* name : {"deep.volute", "deepmotor.volute"}) {
        const TRun r = Run({"--design", name});
        EXPECT_EQ(r.status, 1) << name;
        // Position 0: the message starts with the quoted file name, then the depth bound and a
        // byte offset.
        EXPECT_EQ(r.err.find("'" + std::string(name) + "' : JSON trop imbriqué (plus de 32 niveaux, à l'octet "),
                  0u)
            << r.err;
    }
    // In a batch, only the lines at fault get an error, in their place.
    const std::string longLine = "{\"mass\": \"" + std::string(2 * 1024 * 1024, '9') + "\"}";
    // Five lines in this order: an empty object, a deep design, the long line, a 50-deep array and
    // a valid input. Two threads run them, yet the output lines must keep the input order.
    const TRun batch = Run({"--batch", "--threads", "2"},
                           "{}\n{\"design\": \"deep.volute\"}\n" + longLine + "\n" + Deep(50) +
                               "\n{\"launch-angle\": \"80\"}\n");
    ASSERT_EQ(batch.status, 0) << batch.err;
    std::vector<std::string> lines;
    std::istringstream out(batch.out);
    for (std::string line; std::getline(out, line);) lines.push_back(line);
    // One output line per input line; bad lines do not stop the batch or shift the later lines.
    ASSERT_EQ(lines.size(), 5u) << batch.out.substr(0, 2000);
    EXPECT_NE(lines[0].find("\"results\""), std::string::npos);
    EXPECT_EQ(lines[1].find("{\"error\":\"ligne 2 : 'deep.volute' : JSON trop imbriqué"), 0u) << lines[1];
    EXPECT_EQ(lines[2], "{\"error\":\"ligne 3 : la ligne dépasse 1 Mio : elle n'est pas lue\"}");
    // In Deep(50) the 33rd opening bracket is the first one past 32 levels, and it is reported as
    // byte 33.
    EXPECT_EQ(lines[3].find("{\"error\":\"ligne 4 : JSON trop imbriqué (plus de 32 niveaux, à l'octet 33)"), 0u)
        << lines[3];
    EXPECT_NE(lines[4].find("\"results\""), std::string::npos);
}

TEST(BoundedReading, DepthIsCountedOutsideStringsOnly) {
    const struct {
        std::string text;
        std::optional<std::size_t> at;
    } cases[] = {
        {Deep(32), std::nullopt},
        {Deep(33), 33},
        {"{\"a\": \"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[\"}", std::nullopt},
        {"[\"\\\"[[\"" + Deep(32) + "]", 32 + 7},
        {"]]]]" + Deep(32), std::nullopt},
    };
    // Deep(32) is at the bound and passes, while Deep(33) fails at its 33rd byte. Brackets inside
    // a string do not count. In the fourth case the opening bracket and the 6-character string
    // (with an escaped quote that does not end it) take 7 bytes, so the 32nd bracket of Deep(32)
    // is level 33 and is found at byte 7+32. Leading closers do not lead to a refusal.
    for (const auto& c : cases) EXPECT_EQ(JsonTooDeepAt(c.text), c.at) << c.text.substr(0, 60);
    // A million levels end in TJsonRefused instead of a parse.
    EXPECT_THROW(ParseBoundedJson(Deep(1000000), "x"), TJsonRefused);
    // Within the bound, the result is an ordinary parse.
    EXPECT_EQ(ParseBoundedJson("[1, {\"a\": [2]}]", "x").dump(), "[1,{\"a\":[2]}]");
}

TEST(BoundedReading, ARegularFileIsReadWithinItsBound) {
    const TTempFolder folder("volute-readfile");
    const fs::path dir = folder.Path();
    std::ofstream(dir / "f") << std::string(1000, 'x');
    // A bound equal to the size (1000) is accepted, so the bound is inclusive.
    const auto whole = ReadRegularFile((dir / "f").string(), 1000);
    ASSERT_TRUE(std::holds_alternative<std::string>(whole));
    EXPECT_EQ(std::get<std::string>(whole).size(), 1000u);
    // One byte under the size gives a refusal whose reason quotes the bound.
    const auto over = ReadRegularFile((dir / "f").string(), 999);
    ASSERT_TRUE(std::holds_alternative<TReadRefusal>(over));
    EXPECT_EQ(std::get<TReadRefusal>(over).reason, "le fichier dépasse 999 octets");
    const auto missing = ReadRegularFile((dir / "none").string(), 10);
    // A missing file gives a refusal reason rather than an exception.
    EXPECT_EQ(std::get<TReadRefusal>(missing).reason, "le fichier n'existe pas");
}

}  // namespace
