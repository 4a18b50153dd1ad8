// volute-sim's command line in-process: the option table, the one pass that
// reads it, the help text made from it, the modes' common ending and the
// one JSON text of a flight.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/flight_record.h"
#include "cli/messages.h"
#include "cli/options.h"
#include "cli/sim.h"
#include "cli/text.h"

namespace {

using TArgs = std::vector<std::string>;

// Returns the message of the usage error the parse throws, or an empty string when the arguments
// are accepted; any other exception reaches the test unchanged.
std::string UsageErrorOf(const TArgs& args) {
    try {
        ParseCommandLine(args, ",");
    } catch (const TUsageError& e) {
        return e.what();
    }
    return "";
}

// Each case expects exactly one message, so a command line with several faults must report just
// one of them.
TEST(CommandLine, RefusesWhatItCannotReadWithTheFirstMessage) {
    const struct {
        TArgs args;
        const char* message;
    } cases[] = {
        // Only whole names: getopt_long alone would take "--two" for --two-stage.
        {{"--two"}, "option inconnue : --two"},
        {{"--h"}, "option inconnue : --h"},
        {{"--bogus=3"}, "option inconnue : --bogus=3"},
        {{"-x"}, "option inconnue : -x"},
        {{"-hh"}, "option inconnue : -hh"},
        {{"-h=x"}, "option inconnue : -h=x"},
        {{"--"}, "option inconnue : --"},
        {{"-"}, "option inconnue : -"},
        {{"vol"}, "option inconnue : vol"},
        {{""}, "option inconnue : "},
        {{"--mass"}, "l'option --mass attend une valeur"},
        {{"--seed"}, "l'option --seed attend une valeur"},
        {{"--two-stage=x"}, "l'option --two-stage ne prend pas de valeur"},
        {{"--help="}, "l'option --help ne prend pas de valeur"},
        {{"--decimal-separator", "ab"}, "le séparateur décimal doit être « , » ou « . », pas 'ab'"},
        // One character, but not one the number rule can read as a separator.
        {{"--decimal-separator", ";"}, "le séparateur décimal doit être « , » ou « . », pas ';'"},
        {{"--decimal-separator", "·"}, "le séparateur décimal doit être « , » ou « . », pas '·'"},
        {{"--json", "--points", "-"},
         "--json et --points - écriraient tous deux sur la sortie standard"},
        // The first refusal in the order of the arguments...
        {{"vol", "--bogus"}, "option inconnue : vol"},
        {{"--bogus", "--mass"}, "option inconnue : --bogus"},
        // ...but a many-flight option's refusal wherever it stands.
        {{"--bogus", "--dispersion", "0"},
         "l'option --dispersion attend un entier de 1 à 1000000000000, pas '0'"},
        {{"--bogus", "5", "--threads", "0", "--dispersion", "3"},
         "l'option --threads attend un entier de 1 à 1024, pas '0'"},
        {{"--two", "--seed", "-1", "--dispersion", "3"},
         "l'option --seed attend un entier positif ou nul, pas '-1'"},
        {{"--dispersion", "--mass"},
         "l'option --dispersion attend un entier de 1 à 1000000000000, pas '--mass'"},
        {{"--dispersion", "3", "--vary", "mass"},
         "--vary mass : la forme attendue est NOM=ÉCART, NOM=P% ou NOM=A..B"},
        {{"--threads", "2"}, "--threads demande --batch ou --dispersion"},
        {{"--batch", "--json"}, "--batch écrit déjà du JSON : --json est de trop"},
    };
    for (const auto& c : cases) {
        std::string shown;
        // Brackets make empty and space-holding arguments visible in a failure's output.
        for (const std::string& a : c.args) shown += "[" + a + "]";
        EXPECT_EQ(UsageErrorOf(c.args), c.message) << shown;
    }
}

// A value is taken after '=' or from the next argument whatever it looks like: '-5' is the launch
// angle, '--two-stage' becomes motor1's text so the two-stage flag stays unset, and '--mass=' sets
// an empty text.
TEST(CommandLine, ReadsValuesInlineOrNextWhateverTheyLookLike) {
    const TCommandLine c = ParseCommandLine(
        {"--mass=", "--launch-angle", "-5", "--motor1", "--two-stage", "--ortho",
         "--motor-file", "a.eng", "--motor-file=b.eng", "-h", "--dispersion", "7", "--seed=0",
         "--vary", "mass=2%", "--vary=thrust=0,9..1,1", "--until", "apogee=2,5"},
        ",");
    const TSimOptions& o = c.options;
    EXPECT_EQ(o.texts.mass, "");  // given empty: not the default
    EXPECT_EQ(o.texts.launchAngle, "-5");
    EXPECT_EQ(o.texts.motor1, "--two-stage");
    EXPECT_FALSE(o.twoStage);
    EXPECT_TRUE(o.ortho);
    EXPECT_TRUE(o.help);
    // A repeated --motor-file accumulates, inline and separate forms alike, in argument order.
    EXPECT_EQ(o.motorFiles, (std::vector<std::string>{"a.eng", "b.eng"}));
    EXPECT_EQ(c.scale.dispersion, 7u);
    EXPECT_EQ(c.scale.seed, 0u);
    ASSERT_EQ(c.scale.variations.size(), 2u);
    // With ',' as separator, thrust=0,9..1,1 reads as the range 0.9 to 1.1.
    EXPECT_EQ(c.scale.variations[1].high, 1.1);
    ASSERT_EQ(c.scale.until.size(), 1u);
    // apogee=2,5 gives a half-width of 2.5 under the same separator.
    EXPECT_EQ(c.scale.until[0].halfWidth, 2.5);
}

// The landing results can stop a dispersion once a wind or a parachute,
// set or varied, gives them; without either they are no result.
TEST(CommandLine, UntilTakesTheLandingResultsWithAWindOrAParachute) {
    // One list sets a parachute, the other varies the wind; either makes landing-x an accepted
    // stopping result.
    for (const std::vector<std::string>& args : {
             std::vector<std::string>{"--dispersion", "10", "--parachute1", "0,8", "--until",
                                      "landing-x=3"},
             std::vector<std::string>{"--dispersion", "10", "--vary", "wind=2", "--until",
                                      "landing-x=3"},
         }) {
        const TCommandLine c = ParseCommandLine(args, ",");
        ASSERT_EQ(c.scale.until.size(), 1u);
        EXPECT_EQ(c.scale.until[0].halfWidth, 3.0);
    }
    // With neither, the refusal names --until.
    EXPECT_NE(UsageErrorOf({"--dispersion", "10", "--until", "landing-x=3"}).find("--until"),
              std::string::npos);
}

// Default texts are written with the separator in force: the caller's, unless --decimal-separator
// replaces it, as '.' does here over ','.
TEST(CommandLine, FieldsLeftOutTakeTheDefaultsWithTheActiveSeparator) {
    EXPECT_EQ(ParseCommandLine({}, ",").options.texts.mass, "9,58");
    EXPECT_EQ(ParseCommandLine({}, ".").options.texts.mass, "9.58");
    const TSimOptions forced = ParseCommandLine({"--decimal-separator", "."}, ",").options;
    EXPECT_EQ(forced.decimalSeparator, ".");
    EXPECT_EQ(forced.texts.timeStep, "0.01");
    // Parsing again starts afresh: nothing is left of the previous command line.
    EXPECT_EQ(ParseCommandLine({"--json"}, ",").options.decimalSeparator, ",");
    // The --json of the call before does not carry over.
    EXPECT_FALSE(ParseCommandLine({}, ",").options.json);
}

TEST(CommandLine, HelpListsEveryOptionOfTheTableAtItsColumn) {
    const std::string usage = Usage(",");
    // One line per field: its caption, its unit and its default text with
    // the active separator, at column 27.
    for (const std::string separator : {",", "."}) {
        const std::string help = Usage(separator);
        const TFieldTexts defaults = DefaultFieldTexts(separator);
        for (const TField& f : kFields) {
            // The expected line starts with its newline, which CodePoints counts; padding to 28
            // code points therefore puts the caption at column 27 of the line. For --mass, the
            // text up to 'T' has 11 code points and gets 17 spaces.
            std::string line = "\n  --" + std::string(f.option) + " T";
            line.append(27 - CodePoints(line) + 1, ' ');
            // The caption is followed by ', en' and the unit when there is one, then by the
            // default text, or by the empty-default wording when that text is empty; the default
            // is read through the field's member pointer into TFieldTexts.
            line += std::string(f.caption) + (f.unit.empty() ? "" : ", en " + std::string(f.unit)) +
                    ((defaults.*f.text).empty() ? ", vide par défaut (pas de position)"
                                                : ", par défaut " + defaults.*f.text) +
                    "\n";
            EXPECT_NE(help.find(line), std::string::npos) << line;
        }
    }
    EXPECT_NE(usage.find("Masse, en kg, par défaut 9,58\n"), std::string::npos);
    EXPECT_NE(Usage(".").find("Masse, en kg, par défaut 9.58\n"), std::string::npos);
    // Options outside the field group are checked the same way, each from its name and value name.
    for (const TOption& o : OptionTable()) {
        if (o.group == ogField) continue;
        if (o.help.empty()) continue;  // listed together on one line, below
        std::string left = "\n  --" + std::string(o.name);
        if (!o.valueName.empty()) left.append(" ").append(o.valueName);
        const auto at = usage.find(left);
        ASSERT_NE(at, std::string::npos) << o.name;
        // The help starts at column 27, each further line as far in.
        const std::string lineStart = usage.substr(at + 1, usage.find('\n', at + 1) - at - 1);
        const std::string first(o.help.substr(0, o.help.find('\n')));
        ASSERT_TRUE(lineStart.ends_with(first)) << lineStart;
        // Counting code points, not bytes, keeps lines holding accented text at the same column.
        EXPECT_EQ(CodePoints(lineStart) - CodePoints(first), 27u) << lineStart;
    }
    // The options with empty help share this one line.
    EXPECT_NE(usage.find("\n  --help, --version\n"), std::string::npos);
    // A continuation line of a help text is indented 27 spaces to stay under the first.
    EXPECT_NE(usage.find("\n                           des moteurs (option répétable)\n"),
              std::string::npos);
}

// volute-sim in-process, with standard input, output and error as strings.
struct TInProcess {
    int status;
    std::string out, err;
};
// Runs the program's entry point with string streams and the ',' separator; outClosed makes
// standard output unwritable, and input is read as standard input.
TInProcess Sim(const TArgs& args, bool outClosed = false, const std::string& input = "") {
    std::istringstream in(input);
    std::ostringstream out, err;
    const int status = RunVoluteSim(args, ",", {in, out, err, outClosed});
    return {status, out.str(), err.str()};
}

// Status 0 is success, 1 a failed run and 2 a usage error, as the cases set them.
TEST(Modes, EndAlikeOnWhetherStandardOutputWasWritten) {
    const std::string lost = "Impossible d'écrire les résultats sur la sortie standard.\n";
    const struct {
        TArgs args;
        bool outClosed;
        int status;
        std::string err;  // its start
    } cases[] = {
        {{"--version"}, false, 0, ""},
        {{"--version"}, true, 1, lost},
        {{"--help"}, true, 1, lost},
        {{"--batch"}, true, 1, lost},
        {{"--mass", "9,58"}, true, 1, lost},
        // A refusal writes nothing there: nothing is reported lost.
        {{"--mass", "x"}, true, 1, "--mass : 'x' n'est pas"},
        {{"--points", "-"}, true, 1, "Impossible d'écrire les points sur la sortie standard.\n"},
        {{"--bogus"}, true, 2, "volute-sim : option inconnue : --bogus\nVoir volute-sim --help.\n"},
    };
    for (const auto& c : cases) {
        const TInProcess r = Sim(c.args, c.outClosed);
        EXPECT_EQ(r.status, c.status) << c.args[0] << ' ' << r.err;
        EXPECT_TRUE(r.err.starts_with(c.err)) << c.args[0] << ": " << r.err;
        // When the loss is expected, it must be the only text on standard error.
        if (c.err == lost) {
            EXPECT_EQ(r.err, lost);
        }
    }
    // With standard output open, --help writes exactly the usage text.
    EXPECT_EQ(Sim({"--help"}).out, Usage(","));
    // A usage error gives its line and the way to the rest, not the whole help.
    EXPECT_EQ(Sim({"--bogus"}).err, "volute-sim : option inconnue : --bogus\nVoir volute-sim --help.\n");
}

TEST(Modes, JsonAndBatchWriteTheSameFlight) {
    const TInProcess single = Sim({"--json", "--two-stage"});
    // Two empty batch lines take every setting from the command line, so each must give the same
    // flight as --json.
    const TInProcess batch = Sim({"--batch", "--two-stage", "--threads", "2"}, false, "{}\n{}\n");
    ASSERT_EQ(single.status, 0) << single.err;
    ASSERT_EQ(batch.status, 0) << batch.err;
    const TJson a = TJson::parse(single.out);
    const std::string line = batch.out.substr(0, batch.out.find('\n'));
    EXPECT_EQ(a, TJson::parse(line));
    // Each input line gives exactly one output line.
    EXPECT_EQ(batch.out, line + '\n' + line + '\n');
    // --json keeps the shortest text of each number.
    EXPECT_NE(single.out.find("\"step\":"), std::string::npos);
    // Writing the parsed document back with JsonLine must reproduce the --json text byte for byte.
    EXPECT_EQ(single.out, JsonLine(a) + '\n');
}

TEST(JsonLine, WritesNumbersAsShortestTextAndEscapesOnlyWhatJsonNeeds) {
    TJson j;
    j["a"] = 1.0;
    j["b"] = 0.1;
    j["c"] = std::int64_t{-3};
    j["d"] = "é\"\\\n\x01";
    j["e"] = {true, nullptr, 1e-7};
    EXPECT_EQ(JsonLine(j),
              "{\"a\":1,\"b\":0.1,\"c\":-3,\"d\":\"é\\\"\\\\\\n\\u0001\",\"e\":[true,null,1e-07]}");
    // The written text reads back as the same document.
    EXPECT_EQ(TJson::parse(JsonLine(j)), j);
}

// The separator is named only where it could explain the refusal: a malformed number names it,
// while a negative parachute value and a message not tied to a field do not.
TEST(CliRefusals, NameTheOptionOrTheKeyAndTheSeparatorTheTextWasReadWith) {
    const struct {
        TArgs args;
        std::string err;
    } cases[] = {
        {{"--mass", "9.58"},
         "--mass : '9.58' n'est pas une valeur en virgule flottante correcte "
         "(séparateur décimal : « , »).\n"},
        {{"--decimal-separator", ".", "--cx2", "0,4"},
         "--cx2 : '0,4' n'est pas une valeur en virgule flottante correcte "
         "(séparateur décimal : « . »).\n"},
        // A number the field cannot take: the separator is not the cause.
        {{"--parachute1", "-1"},
         "--parachute1 : '-1' : la valeur de « Parachute Cx.S » ne peut pas être négative.\n"},
        // Not a field's refusal: the message as the window's box shows it.
        {{"--motor1", "Chamois", "--time-step", "0"},
         "Le pas de calcul doit être un nombre strictement positif.\n"},
    };
    for (const auto& c : cases) {
        const TInProcess r = Sim(c.args);
        // Each of these runs ends with status 1 and that exact text on standard error.
        EXPECT_EQ(r.status, 1) << c.args[1];
        EXPECT_EQ(r.err, c.err);
    }
    // In batch mode the same refusal becomes an error object on standard output, prefixed with the
    // input line number and naming the JSON key.
    const TInProcess batch = Sim({"--batch"}, false, "{\"launch-angle\": \"85.5\"}\n");
    EXPECT_EQ(batch.out,
              "{\"error\":\"ligne 1 : \\\"launch-angle\\\" : '85.5' n'est pas une valeur en "
              "virgule flottante correcte (séparateur décimal : « , »).\"}\n");
}

TEST(CliRefusals, CutLongTextsInTheMiddleAndEscapeControlCharacters) {
    // Short texts stay whole; long ones keep 200 code points each side of
    // "…", never cut inside a UTF-8 character.
    EXPECT_EQ(CutInTheMiddle(std::string(400, 'a')), std::string(400, 'a'));
    // 600 code points are cut to the first 200, the ellipsis and the last 200.
    EXPECT_EQ(CutInTheMiddle(std::string(300, 'a') + std::string(300, 'b')),
              std::string(200, 'a') + "…" + std::string(200, 'b'));
    std::string accents;
    // 401 alternating three-byte and two-byte characters: the result's 401 code points are 200,
    // the ellipsis and 200, and both ends are whole characters.
    for (int i = 0; i < 401; ++i) accents += i % 2 ? "é" : "€";
    const std::string cut = CutInTheMiddle(accents);
    EXPECT_EQ(CodePoints(cut), 401u);
    EXPECT_TRUE(cut.starts_with("€é€")) << cut;
    EXPECT_TRUE(cut.ends_with("é€")) << cut;

    EXPECT_EQ(EscapeControls("\x1b[2Jnom\t\x7f\xc2\x9b" "1m é\n"), "\\x1b[2Jnom\\x09\\x7f\\u009b1m é\\x0a");
    // With the second argument true, newlines are kept but a carriage return is still escaped.
    EXPECT_EQ(EscapeControls("a\nb\r", true), "a\nb\\x0d");

    // On standard error and in a batch line: a few hundred characters of a
    // 100 000-character text, and no escape character.
    const std::string huge(100'000, '7');
    // A 100 000-digit value ending in an escape sequence: the message stays short, is cut with
    // '…', and shows the tail escaped just before the closing quote.
    const TInProcess single = Sim({"--mass", huge + "x\x1b[2J"});
    EXPECT_EQ(single.status, 1);
    EXPECT_LT(single.err.size(), 1000u);
    EXPECT_TRUE(single.err.starts_with("--mass : '777")) << single.err;
    EXPECT_NE(single.err.find("…"), std::string::npos);
    EXPECT_EQ(single.err.find('\x1b'), std::string::npos);
    EXPECT_NE(single.err.find("x\\x1b[2J'"), std::string::npos) << single.err;
    // An unknown option's own text is escaped the same way in a usage error.
    const TInProcess usage = Sim({"--\x1b[2J"});
    EXPECT_EQ(usage.err, "volute-sim : option inconnue : --\\x1b[2J\nVoir volute-sim --help.\n");
    // A batch line's error is cut as well.
    const TInProcess batch = Sim({"--batch"}, false, "{\"mass\": \"" + huge + "\"}\n");
    EXPECT_LT(batch.out.size(), 1000u);
    EXPECT_NE(batch.out.find("ligne 1 : \\\"mass\\\" : '777"), std::string::npos) << batch.out;
}

TEST(Batch, EveryLineGetsItsOwnAnswerWhateverItHolds) {
    const std::string lines[] = {
        "{\"mass\":\"1\"}",
        "{\"mass\":-1e309}",        // beyond the double range as JSON reads it
        "{\"mass\":1e400}",
        "{\"mass\":18446744073709551616}",
        "[1, 2]",
        "\"texte\"",
        "{\"two-stage\": 1}",
        "{\"motor1\": 7}",
        "{\"mass\": \"1e999\"}",  // the number rule's overflow
        "{\"mass\": \"9,58\"}",
    };
    std::string input;
    for (const std::string& l : lines) input += l + '\n';
    // Two threads must still give one answer per input line, each naming its own line number.
    const TInProcess r = Sim({"--batch", "--threads", "2"}, false, input);
    EXPECT_EQ(r.status, 0) << r.err;
    std::istringstream out(r.out);
    std::vector<TJson> answers;
    for (std::string line; std::getline(out, line);) answers.push_back(TJson::parse(line));
    ASSERT_EQ(answers.size(), std::size(lines)) << r.out;
    for (std::size_t i = 0; i < answers.size(); ++i) {
        // Only the text '1', the integer too large for 64 bits and '9,58' under ',' give results;
        // every other line is refused.
        const bool good = i == 0 || i == 3 || i + 1 == answers.size();
        EXPECT_EQ(answers[i].contains("results"), good) << lines[i] << " -> " << answers[i];
        if (!good) {
            EXPECT_TRUE(answers[i]["error"].get<std::string>().starts_with(
                "ligne " + std::to_string(i + 1) + " : "))
                << answers[i];
        }
    }
    // A number beyond the double range is refused as unreadable JSON.
    EXPECT_EQ(answers[1]["error"],
              "ligne 2 : JSON illisible : un nombre dépasse les limites d'un double");
}

// Output paths are checked before the run: a missing folder, a path that is a folder and a parent
// that is a file each give status 1 and their own message.
TEST(CliOutputs, AFolderThatCannotHoldTheFileIsSaidBeforeAnyFlight) {
    const struct {
        TArgs args;
        std::string err;
    } cases[] = {
        {{"--points", "/nonexistent-volute/p.csv"},
         "Impossible d'écrire les points dans '/nonexistent-volute/p.csv' : le dossier "
         "'/nonexistent-volute' n'existe pas.\n"},
        {{"--points", "/"}, "Impossible d'écrire les points dans '/' : '/' est un dossier.\n"},
        {{"--points", "/etc/hostname/p.csv"},
         "Impossible d'écrire les points dans '/etc/hostname/p.csv' : '/etc/hostname' n'est pas "
         "un dossier.\n"},
        // The flights would come first if the folder were not looked at
        // (--until bounds them should it not be).
        {{"--dispersion", "1000000000000", "--until", "apogee=1000000", "--samples", "/nonexistent-volute/s.csv"},
         "Impossible d'écrire les variantes dans '/nonexistent-volute/s.csv' : le dossier "
         "'/nonexistent-volute' n'existe pas.\n"},
        {{"--dispersion", "1000000000000", "--until", "apogee=1000000", "--plot", "/nonexistent-volute/d.png"},
         "Impossible d'écrire l'image dans '/nonexistent-volute/d.png' : le dossier "
         "'/nonexistent-volute' n'existe pas.\n"},
    };
    for (const auto& c : cases) {
        const TInProcess r = Sim(c.args);
        EXPECT_EQ(r.status, 1) << c.args[1];
        EXPECT_EQ(r.err, c.err);
        // Nothing reaches standard output, so no flight was written before the refusal.
        EXPECT_EQ(r.out, "");
    }
}

}  // namespace
