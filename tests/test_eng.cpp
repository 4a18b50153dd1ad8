// Motors read from .eng files: the reader, its faults and limits, the motor
// set built from the catalogue and the files, the look-up of long curves and
// the figures listed for a motor.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "motors/eng.h"
#include "motors/motorfolder.h"
#include "motors/motors.h"
#include "motors/motorset.h"
#include "tests/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Collects the problem messages in the reader's order, so a test can compare the whole list at
// once and print it when an expectation fails.
std::vector<std::string> Messages(const TEngRead& read) {
    std::vector<std::string> messages;
    for (const TEngProblem& p : read.problems) messages.push_back(p.message);
    return messages;
}

TEST(EngReader, ReadsARealShapedFile) {
    const std::string text =
        "; Club motor, measured 2023\r\n"
        ";  more comments\r\n"
        "\r\n"
        "Chevreuil\t29 124 4-7-P 0.0398 0.0905 Club ; maker in a comment\r\n"
        "0.0 5.5\r\n"
        "0.01\t23.4 ; ignition spike\r\n"
        "  0.5   21\r\n"
        "1.25 0\r\n";
    const TEngRead read = ParseEng(text, "club.eng");
    EXPECT_TRUE(read.problems.empty()) << testing::PrintToString(Messages(read));
    ASSERT_EQ(read.motors.size(), 1u);
    const TEngMotor& m = read.motors[0];
    EXPECT_EQ(m.name, "Chevreuil");
    EXPECT_EQ(m.diameter, 29.0);
    EXPECT_EQ(m.length, 124.0);
    EXPECT_EQ(m.delays, "4-7-P");
    EXPECT_EQ(m.propellantMass, 0.0398);
    EXPECT_EQ(m.totalMass, 0.0905);
    EXPECT_EQ(m.maker, "Club");
    EXPECT_EQ(m.line, 4);
    EXPECT_EQ(m.fileName, "club.eng");
    // The point at time 0 replaces the implicit (0, 0).
    ASSERT_EQ(m.points.size(), 4u);
    // The expected points are floats because the curve holds single precision, so 0.01f compares
    // exactly with the parsed 0.01.
    const TBreakpoint expected[] = {{0.0f, 5.5f}, {0.01f, 23.4f}, {0.5f, 21.0f}, {1.25f, 0.0f}};
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(m.points[k].time, expected[k].time) << k;
        EXPECT_EQ(m.points[k].thrust, expected[k].thrust) << k;
    }
    // Here the burn time is the time of the last point, the zero-thrust one at 1.25 s.
    EXPECT_EQ(m.BurnTime(), 1.25f);
}

TEST(EngReader, AddsTheImplicitStartAndReadsNumbersWithAPointInAnyForm) {
    // The numbers ".012", "2.4E-2", "+.5", "1e2" and "1." are all accepted. No data line is at
    // time 0, so the reader puts (0, 0) in front, and two data lines give three points.
    const TEngRead read = ParseEng("X 18 70 0 .012 2.4E-2 M\n+.5 1e2\n1. 0\n", "a.eng");
    ASSERT_EQ(read.motors.size(), 1u) << testing::PrintToString(Messages(read));
    const auto& p = read.motors[0].points;
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[0].time, 0.0f);
    EXPECT_EQ(p[0].thrust, 0.0f);
    EXPECT_EQ(p[1].time, 0.5f);
    EXPECT_EQ(p[1].thrust, 100.0f);
    EXPECT_EQ(p[2].time, 1.0f);
    EXPECT_EQ(read.motors[0].totalMass, 0.024);
}

// Holds the test-instance name, the file text, and the one message expected for it.
struct TBadCase {
    const char* what;
    const char* text;
    const char* message;
};

class EngFault : public testing::TestWithParam<TBadCase> {};

// Every bad case must leave no motor and exactly one problem, whose message names the file and the
// line.
TEST_P(EngFault, NamesTheFileAndTheLine) {
    const TBadCase& c = GetParam();
    const TEngRead read = ParseEng(c.text, "club.eng");
    EXPECT_TRUE(read.motors.empty());
    EXPECT_EQ(Messages(read), std::vector<std::string>{c.message});
}

// A valid seven-field header, used where only the file size matters.
constexpr const char* kHeader = "M 29 124 5 0.04 0.09 Club\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, EngFault,
    testing::Values(
        TBadCase{"ShortHeader", "; c\nM 29 124 5 0.04 0.09\n0.5 10\n1 0\n",
                 "club.eng, ligne 2 : l'en-tête du moteur a 6 champs au lieu de 7 (nom, "
                 "diamètre, longueur, retards, masse de propergol, masse totale, fabricant)"},
        TBadCase{"DataWithoutHeader", "0.5 10\n1 0\n",
                 "club.eng, ligne 1 : l'en-tête du moteur a 2 champs au lieu de 7 (nom, "
                 "diamètre, longueur, retards, masse de propergol, masse totale, fabricant)"},
        TBadCase{"LongHeader", "M 29 124 5 0.04 0.09 Club Inc\n1 0\n",
                 "club.eng, ligne 1 : l'en-tête du moteur a 8 champs au lieu de 7 (nom, "
                 "diamètre, longueur, retards, masse de propergol, masse totale, fabricant)"},
        TBadCase{"CommaDecimal", "M 29 124 5 0,04 0.09 Club\n1 0\n",
                 "club.eng, ligne 1 : « 0,04 » n'est pas un nombre"},
        TBadCase{"TimeNotANumber", "M 29 124 5 0.04 0.09 Club\n0.5 10\n1s 0\n",
                 "club.eng, ligne 3 : « 1s » n'est pas un nombre"},
        TBadCase{"ThrustNotANumber", "M 29 124 5 0.04 0.09 Club\n0.5 dix\n1 0\n",
                 "club.eng, ligne 2 : « dix » n'est pas un nombre"},
        TBadCase{"DelaysNotUtf8", "M 29 124 3-\xff 0.04 0.09 Club\n1 0\n",
                 "club.eng, ligne 1 : les retards ne sont pas un texte UTF-8 valide"},
        TBadCase{"TimeRepeated", "M 29 124 5 0.04 0.09 Club\n0.5 10\n0.5 8\n1 0\n",
                 "club.eng, ligne 3 : l'instant 0.5 s n'est pas après l'instant précédent (0.5 s)"},
        TBadCase{"TimeBack", "M 29 124 5 0.04 0.09 Club\n0.5 10\n0.4 8\n1 0\n",
                 "club.eng, ligne 3 : l'instant 0.4 s n'est pas après l'instant précédent (0.5 s)"},
        TBadCase{"NegativeTime", "M 29 124 5 0.04 0.09 Club\n-0.1 10\n1 0\n",
                 "club.eng, ligne 2 : l'instant -0.1 s n'est pas après l'instant précédent (0 s)"},
        TBadCase{"SecondTimeZero", "M 29 124 5 0.04 0.09 Club\n0 10\n0 8\n1 0\n",
                 "club.eng, ligne 3 : l'instant 0 s n'est pas après l'instant précédent (0 s)"},
        // Distinct in the text, equal in single precision, as the curve holds them.
        TBadCase{"TimesEqualInSinglePrecision",
                 "M 29 124 5 0.04 0.09 Club\n0.1 10\n0.100000001 8\n1 0\n",
                 "club.eng, ligne 3 : l'instant 0.100000001 s n'est pas après l'instant "
                 "précédent (0.1 s)"},
        TBadCase{"NegativeThrust", "M 29 124 5 0.04 0.09 Club\n0.5 10\n0.8 -2\n1 0\n",
                 "club.eng, ligne 3 : la poussée est négative (-2 N)"},
        TBadCase{"NoFinalZero", "; c\nM 29 124 5 0.04 0.09 Club\n0.5 10\n1 2\n\n; end\n",
                 "club.eng, ligne 4 : le moteur « M » ne finit pas par un point de poussée "
                 "nulle, qui donne la durée de combustion"},
        TBadCase{"NoPoints", "M 29 124 5 0.04 0.09 Club\n",
                 "club.eng, ligne 1 : le moteur « M » n'a aucun point de poussée après "
                 "l'instant 0"},
        TBadCase{"OnlyAPointAtZero", "M 29 124 5 0.04 0.09 Club\n0 0\n",
                 "club.eng, ligne 1 : le moteur « M » n'a aucun point de poussée après "
                 "l'instant 0"},
        TBadCase{"ZeroPropellant", "M 29 124 5 0 0.09 Club\n1 0\n",
                 "club.eng, ligne 1 : la masse de propergol (0 kg) n'est pas supérieure à 0"},
        TBadCase{"NegativePropellant", "M 29 124 5 -0.04 0.09 Club\n1 0\n",
                 "club.eng, ligne 1 : la masse de propergol (-0.04 kg) n'est pas supérieure à 0"},
        TBadCase{"PropellantAboveTotal", "M 29 124 5 0.1 0.09 Club\n1 0\n",
                 "club.eng, ligne 1 : la masse de propergol (0.1 kg) dépasse la masse totale "
                 "(0.09 kg)"},
        TBadCase{"NaNThrust", "M 29 124 5 0.04 0.09 Club\n0.5 nan\n1 0\n",
                 "club.eng, ligne 2 : « nan » n'est pas une valeur finie"},
        TBadCase{"InfiniteMass", "M 29 124 5 0.04 inf Club\n1 0\n",
                 "club.eng, ligne 1 : « inf » n'est pas une valeur finie"},
        TBadCase{"BeyondDouble", "M 1e999 124 5 0.04 0.09 Club\n1 0\n",
                 "club.eng, ligne 1 : « 1e999 » n'est pas une valeur finie"},
        TBadCase{"BeyondSingle", "M 29 124 5 0.04 0.09 Club\n0.5 1e39\n1 0\n",
                 "club.eng, ligne 2 : « 1e39 » dépasse la simple précision (plus de 3,4e38)"},
        TBadCase{"DataLineOfThreeNumbers", "M 29 124 5 0.04 0.09 Club\n0.5 10 3\n1 0\n",
                 "club.eng, ligne 2 : une ligne de données doit avoir 2 nombres (instant et "
                 "poussée), celle-ci a 3 champs"},
        TBadCase{"NameNotUtf8", "M\xff 29 124 5 0.04 0.09 Club\n1 0\n",
                 "club.eng, ligne 1 : le nom du moteur n'est pas un texte UTF-8 valide"},
        // A quoted text is cut, and bytes that are no text are shown as "?".
        TBadCase{
            "LongGarbageQuoted",
            "M 29 124 5 0.04 0.09 Club\n0.5 \x01\xe9xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\n",
            "club.eng, ligne 2 : « ??xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx… » n'est pas un "
            "nombre"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(EngReader, ABadMotorNeverHidesTheGoodOnes) {
    const std::string text = std::string("; three motors\n") +
                             "A 18 70 3-5 0.01 0.02 Est\n0.2 8\n0.4 0\n"  // lines 2-4
                             "\n"
                             "B 18 70 3 0.01 0.02 Est\n0.2 8\n0.1 4\n0.4 0\n"  // lines 6-9
                             "C 24 95 P 0.02 0.04 Est\n0.3 12\n0.6 0\n"        // lines 10-12
                             "D 24 95 P 0.02 0.04\n0.3 12\n0.6 0\n"            // lines 13-15
                             "E 24 95 0 0.02 0.04 Est\n0.3 12\n";              // lines 16-17
    const TEngRead read = ParseEng(text, "club.eng");
    ASSERT_EQ(read.motors.size(), 2u);
    EXPECT_EQ(read.motors[0].name, "A");
    EXPECT_EQ(read.motors[1].name, "C");
    EXPECT_EQ(read.motors[1].line, 10);
    ASSERT_EQ(read.problems.size(), 3u);
    EXPECT_EQ(read.problems[0].line, 8);
    EXPECT_EQ(read.problems[1].line, 13);
    EXPECT_EQ(read.problems[2].line, 17);
    EXPECT_EQ(read.problems[2].fileName, "club.eng");
}

// Each motor keeps its text as the file writes it: a file read without a
// fault is shared out whole (comments, numbers as written, no "0 0" added,
// CR LF line ends, a missing last line end), each part reading back as its
// motor alone; beside a faulty motor, a good one keeps its own lines.
TEST(EngReader, EachMotorKeepsItsTextAsTheFileWritesIt) {
    // Starts with a UTF-8 byte-order mark and has no final line end. Both must survive in the
    // motor's text, because the expected text is the whole file.
    const std::string one = "\xEF\xBB\xBF; club motor, 2024\r\nK550 54 410 P 0.210 1.487 Club ; made here\r\n"
                            "0.013 120.333333\r\n; peak\r\n0.5 612.10\r\n2.3 0\r\n; end";
    const std::string a = "; two motors\nA 18 70 3-5 0.01 0.02 Est\n0.2 8\n0.4 0\n";
    // A blank line and comments between two motors go to the following motor, and the comment
    // after the last motor stays with it. B writes its own point at time 0, so reading its text
    // back gives the same point count.
    const std::string b = "\n; the second\nB 18 70 3 0.01 0.02 Est\n0 1\n0.4 0\n; after B\n";
    const std::string faulty = "; bad then good\nX 18 70 3 0.01 0.02 Est\n0.2 -8\n0.4 0\n"
                               "; good\nC 24 95 P 0.02 0.04 Est\n0.3 12\n0.6 0\n; after C\n";
    // `texts` lists, in order, the exact text expected for each good motor.
    const struct {
        const char* name;
        std::string text;
        std::vector<std::string> texts;
    } cases[] = {
        {"one motor", one, {one}},
        {"two motors", a + b, {a, b}},
        {"beside a fault", faulty, {"C 24 95 P 0.02 0.04 Est\n0.3 12\n0.6 0\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TEngRead read = ParseEng(c.text, "club.eng");
        ASSERT_EQ(read.motors.size(), c.texts.size());
        for (std::size_t i = 0; i < c.texts.size(); ++i) {
            const TEngMotor& motor = read.motors[i];
            EXPECT_EQ(motor.text, c.texts[i]) << i;
            // Each motor's text must read back as a file of one motor, with no problem and the
            // same name, masses and points.
            const TEngRead again = ParseEng(motor.text, "club.eng");
            EXPECT_TRUE(again.problems.empty()) << testing::PrintToString(Messages(again));
            ASSERT_EQ(again.motors.size(), 1u);
            const TEngMotor& back = again.motors[0];
            EXPECT_EQ(back.name, motor.name);
            EXPECT_EQ(back.propellantMass, motor.propellantMass);
            EXPECT_EQ(back.totalMass, motor.totalMass);
            ASSERT_EQ(back.points.size(), motor.points.size());
            for (std::size_t k = 0; k < motor.points.size(); ++k) {
                EXPECT_EQ(back.points[k].time, motor.points[k].time) << k;
                EXPECT_EQ(back.points[k].thrust, motor.points[k].thrust) << k;
            }
        }
    }
}

// Fails the test without stopping it when the text has any problem, and still hands back whatever
// motors were read.
std::vector<TEngMotor> Motors(const std::string& text, const std::string& fileName) {
    TEngRead read = ParseEng(text, fileName);
    EXPECT_TRUE(read.problems.empty()) << testing::PrintToString(Messages(read));
    return std::move(read.motors);
}

TEST(EngReader, TakesAnyWordForTheDelaysAsWritten) {
    // Published files write more than dash-separated seconds there.
    for (const char* delays : {"Plugged", "P", "0", "4-7-P", "3--5", "S-M-L", "6-10-14s"}) {
        // Each word is placed as the fourth header field, the delays.
        const TEngRead read =
            ParseEng(std::string("M 29 124 ") + delays + " 0.04 0.09 Club\n1 0\n", "club.eng");
        EXPECT_TRUE(read.problems.empty()) << testing::PrintToString(Messages(read));
        ASSERT_EQ(read.motors.size(), 1u) << delays;
        // The delays are stored exactly as written, even "3--5" or "6-10-14s".
        EXPECT_EQ(read.motors[0].delays, delays);
    }
}

// A thrust curve as a motor simulator exports it: one point per step of
// 0.1 ms, the first at time 0 with a token thrust, the thrust then growing
// linearly (a progressive grain), a final zero-thrust point and comment
// lines after it. 10,236 points take about 160 KB.
TEST(EngReader, ReadsAnExportedSimulationOfTenThousandPointsAndMore) {
    // kSteps lines of 0.1 ms, plus the final zero line, give 10236 points. The line at time 0
    // replaces the implicit start, so no point is added.
    constexpr int kSteps = 10235;  // the last step is the final zero
    constexpr double kDt = 1e-4, kSlope = 500.0;
    std::string text = "; exported from a simulation\nKNSB-38 38 300 P 0.52 0.91 openMotor\n";
    char line[64];
    for (int k = 0; k < kSteps; ++k) {
        // Step 0 gets 0.01 N, so the first point is not the implicit (0, 0). After that the thrust
        // rises by 0.05 N per step, which "%.4f" writes exactly.
        const double thrust = k == 0 ? 0.01 : 0.01 + kSlope * k * kDt;
        std::snprintf(line, sizeof line, "%.4f %.4f\n", k * kDt, thrust);
        text += line;
    }
    std::snprintf(line, sizeof line, "%.4f 0\n", kSteps * kDt);
    text += line;
    text += "; end of the simulated curve\n;\n";
    // The text must stay within the limit, or the reader refuses the whole file.
    ASSERT_LT(text.size(), kEngMaxFileBytes);

    std::vector<TEngMotor> motors = Motors(text, "knsb.eng");
    ASSERT_EQ(motors.size(), 1u);
    EXPECT_EQ(motors[0].points.size(), 10236u);
    EXPECT_EQ(motors[0].points.front().thrust, 0.01f);
    // The burn time is the time of the final zero, 10235 × 1e-4 = 1.0235 s, taken in single
    // precision.
    EXPECT_EQ(motors[0].BurnTime(), static_cast<float>(kSteps * kDt));

    // The area under the line 0.01 + kSlope t up to the last burning point,
    // then the triangle down to zero in the last step.
    const double lastBurning = (kSteps - 1) * kDt;
    // lastBurning = 1.0234 s and lastThrust = 511.71 N. This gives about 0.0102 + 261.837 + 0.0256
    // ≈ 261.873 N s, checked to a relative 1e-5.
    const double lastThrust = 0.01 + kSlope * lastBurning;
    const double impulse =
        0.01 * lastBurning + kSlope * lastBurning * lastBurning / 2.0 + lastThrust * kDt / 2.0;
    TMotorSet set;
    // The set takes the motors by move. "KNSB-38" clashes with no catalogue name, so it is listed
    // under its own name.
    set.Add(std::move(motors));
    const TMotorModel* motor = set.Find("KNSB-38");
    ASSERT_NE(motor, nullptr);
    EXPECT_NEAR(SummariseMotor(*motor).totalImpulse, impulse, impulse * 1e-5);
    // Time 0.5 s is breakpoint 5000, whose thrust is 0.01 + 250 = 250.01 N.
    EXPECT_FLOAT_EQ(motor->ThrustAt(0.5f), static_cast<float>(0.01 + kSlope * 0.5));
}

TEST(EngReader, RefusesTextOverOneMebibyte) {
    std::string text = std::string(kHeader) + "1 0\n";
    // Pads with ';' after "1 0\n", giving a comment line with no line end, and a text of exactly
    // the limit, which is accepted.
    text.resize(kEngMaxFileBytes, ';');
    EXPECT_EQ(ParseEng(text, "big.eng").motors.size(), 1u);
    // One byte over the limit refuses the file, and the message gives the size read, 1048577
    // bytes.
    text += '\n';
    const TEngRead read = ParseEng(text, "big.eng");
    EXPECT_TRUE(read.motors.empty());
    EXPECT_EQ(Messages(read),
              std::vector<std::string>{"big.eng : le fichier dépasse 1 Mio (1048577 octets)"});
}

class EngFiles : public testing::Test {
  protected:
    void Write(const std::string& name, const std::string& text) {
        // Written in binary mode so the bytes, including CR LF, reach the file as given.
        std::ofstream(dir_ / name, std::ios::binary) << text;
    }
    // Declared before dir_, so the folder is built first and dir_ can take its path, since members
    // are initialised in declaration order.
    TTempFolder folder_{"volute-eng"};
    fs::path dir_ = folder_.Path();
};

// The extension is matched without regard to case (a.ENG). d.txt and the directory f.eng are
// skipped without a message. The faulty c.eng and the oversized e.eng are reported, in file-name
// order. fileName is the bare name, and source is the full path.
TEST_F(EngFiles, ReadsAFolderInFileNameOrderAndSaysWhatItSkipped) {
    Write("b.eng", "B 18 70 0 0.01 0.02 Est\n0.5 5\n1 0\n");
    Write("a.ENG", "A 18 70 0 0.01 0.02 Est\n0.5 5\n1 0\n");
    Write("c.eng", "C 18 70 0 0.01 0.02 Est\n0.5 -5\n1 0\n");
    Write("d.txt", "D 18 70 0 0.01 0.02 Est\n0.5 5\n1 0\n");
    // One byte over the limit.
    Write("e.eng", std::string(kEngMaxFileBytes + 1, ';'));
    fs::create_directory(dir_ / "f.eng");
    const TEngRead read = ReadEngFolder(dir_);
    ASSERT_EQ(read.motors.size(), 2u);
    EXPECT_EQ(read.motors[0].name, "A");
    EXPECT_EQ(read.motors[0].fileName, "a.ENG");
    EXPECT_EQ(read.motors[0].source, (dir_ / "a.ENG").string());
    EXPECT_EQ(read.motors[1].name, "B");
    EXPECT_EQ(Messages(read),
              (std::vector<std::string>{"c.eng, ligne 2 : la poussée est négative (-5 N)",
                                        "e.eng : le fichier dépasse 1 Mio (1048577 octets)"}));
}

// An absent folder gives no motors and no problem. An absent file is a fault, and so is a folder
// passed as a file, reported under its bare name.
TEST_F(EngFiles, AMissingFolderHoldsNoMotorsAndAMissingFileIsAFault) {
    const TEngRead folder = ReadEngFolder(dir_ / "absent");
    EXPECT_TRUE(folder.motors.empty());
    EXPECT_TRUE(folder.problems.empty());
    EXPECT_EQ(Messages(ReadEngFile(dir_ / "absent.eng")),
              std::vector<std::string>{"absent.eng : le fichier est introuvable ou illisible"});
    EXPECT_EQ(Messages(ReadEngFile(dir_)),
              std::vector<std::string>{dir_.filename().string() +
                                       " : ce n'est pas un fichier ordinaire"});
}

// The catalogue comes first (Chamois, Koudou, Wapiti). A file motor whose name is taken gets "
// (club.eng)", then ", 2", ", 3". Numbering carries on across Add calls: the first Add yields
// "Isard (club.eng)", and the second yields ", 2" (30 N) and ", 3" (0.07 kg).
TEST(MotorSet, ListsTheCatalogueThenFileMotorsAndNeverReplacesANameAlreadyListed) {
    TMotorSet set;
    set.Add(
        Motors("Chamois 29 124 5 0.04 0.09 Club\n1 10\n2 0\n"
               "Isard 29 124 5 0.04 0.09 Club\n1 10\n2 0\n"
               "Isard 29 124 5 0.05 0.09 Club\n1 20\n2 0\n",
               "club.eng"));
    set.Add(
        Motors("Isard 29 124 5 0.06 0.09 Club\n1 30\n2 0\n"
               "Isard 29 124 5 0.07 0.09 Club\n1 40\n2 0\n",
               "club.eng"));
    std::vector<std::string> names;
    for (const TListedMotor& m : set.Motors()) names.emplace_back(m.model.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Chamois", "Koudou", "Wapiti", "Chamois (club.eng)",
                                               "Isard", "Isard (club.eng)", "Isard (club.eng, 2)",
                                               "Isard (club.eng, 3)"}));
    EXPECT_EQ(set.Motors()[0].source, kBuiltInSource);
    EXPECT_EQ(set.Motors()[3].source, "club.eng");

    // The catalogue's motors are the catalogue's own.
    ASSERT_NE(set.Find("Chamois"), nullptr);
    EXPECT_EQ(set.Find("Chamois")->curve.breakpoints.data(),
              FindMotor("Chamois")->curve.breakpoints.data());
    EXPECT_EQ(set.Find("Chamois")->massLaw, mlCatalogue);
    const TMotorModel* chamoisFile = set.Find("Chamois (club.eng)");
    ASSERT_NE(chamoisFile, nullptr);
    // File motors burn their propellant at a constant rate, unlike the catalogue's mass law.
    EXPECT_EQ(chamoisFile->massLaw, mlConstantRate);
    EXPECT_EQ(chamoisFile->ThrustAt(1.0f), 10.0f);
    EXPECT_EQ(set.Find("Isard (club.eng, 3)")->propellantMass, 0.07);
    EXPECT_EQ(set.Find("Isard (club.eng, 2)")->ThrustAt(1.0f), 30.0f);
    // Look-up is by exact name, so a change of case finds nothing.
    EXPECT_EQ(set.Find("isard"), nullptr);
    EXPECT_EQ(set.Find("Isard (club.eng, 4)"), nullptr);

    // A copy stands on its own once the original is gone.
    auto copy = std::make_unique<TMotorSet>(set);
    set = TMotorSet();
    EXPECT_EQ(set.Motors().size(), 3u);
    EXPECT_EQ(copy->Find("Isard (club.eng)")->ThrustAt(1.0f), 20.0f);
    EXPECT_EQ(copy->Motors()[5].source, "club.eng");
    EXPECT_EQ(copy->Motors()[5].model.name, "Isard (club.eng)");
}

// The look-up as the catalogue does it: a scan from the start.
std::size_t ScannedSegment(std::span<const TBreakpoint> p, float t) {
    // Advances while the next breakpoint is strictly before t, and never past the second-to-last
    // point, so k + 1 is always a valid index. Example: for times 0, 1, 2, 3 and t = 2, k stops at
    // 1, since 2 < 2 fails; a breakpoint's own time falls in the segment that ends there.
    std::size_t k = 0;
    while (k + 1 < p.size() - 1 && p[k + 1].time < t) ++k;
    return k;
}

TEST(CurveLookUp, LongCurvesPickTheSegmentTheScanPicks) {
    // A fixed seed makes every failure repeatable.
    std::mt19937 random(20240611);
    std::uniform_real_distribution<float> gap(1e-4f, 0.05f), force(0.0f, 2000.0f);
    for (int curve = 0; curve < 200; ++curve) {
        // The first hundred curves have 2 to 41 points, and the rest up to 3001.
        const std::size_t size = 2 + random() % (curve < 100 ? 40 : 3000);
        std::vector<TBreakpoint> p{{0.0f, force(random)}};
        while (p.size() < size) p.push_back({p.back().time + gap(random), force(random)});
        p.back().thrust = 0.0f;
        const TMotorModel model{"x", p.back().time, {p}};
        std::uniform_real_distribution<float> at(0.0f, p.back().time);
        for (int i = 0; i < 200; ++i) {
            // Random times and the breakpoints' own times, where the choice matters.
            const float t = i % 2 ? at(random) : p[random() % p.size()].time;
            // Times at or after the last breakpoint are skipped here and checked at the end
            // instead.
            if (t >= p.back().time) continue;
            const std::size_t k = ScannedSegment(p, t);
            ASSERT_EQ(CurveSegment(p, t), k) << "size " << size << " at " << t;
            // The expected thrust is interpolated in double and rounded once to float, and
            // ThrustAt must match it to the bit.
            const double slope = (static_cast<double>(p[k + 1].thrust) - p[k].thrust) /
                                 (static_cast<double>(p[k + 1].time) - p[k].time);
            const float thrust =
                static_cast<float>(p[k].thrust + slope * (static_cast<double>(t) - p[k].time));
            ASSERT_EQ(model.ThrustAt(t), thrust) << "size " << size << " at " << t;
        }
        // Thrust is zero from the burn time on and before time 0.
        EXPECT_EQ(model.ThrustAt(p.back().time), 0.0f);
        EXPECT_EQ(model.ThrustAt(-1e-3f), 0.0f);
    }
}

TEST(MotorSummary, GivesTheFiguresOfAKnownCurve) {
    TMotorSet set;
    set.Add(Motors("T 29 124 5 0.04 0.09 Club\n0 50\n1 100\n3 100\n4 0\n", "t.eng"));
    // Trapezoids: (50 + 100)/2 × 1 = 75, 100 × 2 = 200, and 100/2 × 1 = 50, giving 325 N s. Over 4
    // s this averages 81.25 N, with a peak of 100 N.
    const TMotorSummary s = SummariseMotor(*set.Find("T"));
    EXPECT_EQ(s.burnTime, 4.0);
    EXPECT_EQ(s.totalImpulse, 75.0 + 200.0 + 50.0);
    EXPECT_EQ(s.averageThrust, 325.0 / 4.0);
    EXPECT_EQ(s.peakThrust, 100.0);
    EXPECT_EQ(s.propellantMass, 0.04);

    const TMotorSummary koudou = SummariseMotor(*FindMotor("Koudou"));
    EXPECT_EQ(koudou.peakThrust, 800.0);
    // A catalogue motor lists no propellant mass, so the optional value is empty.
    EXPECT_FALSE(koudou.propellantMass.has_value());
}

TEST(MassLaw, FileMotorsBurnTheirPropellantAtAConstantRateUntilBurnOut) {
    TMotorSet set;
    // 0.04 kg over a 2 s burn gives 0.02 kg/s. That is 0.01 kg at 0.5 s, nothing before 0, and the
    // full 0.04 kg from 2 s on.
    set.Add(Motors("T 29 124 5 0.04 0.09 Club\n0.5 100\n2 0\n", "t.eng"));
    const TMotorModel& m = *set.Find("T");
    EXPECT_EQ(m.PropellantBurnt(-0.1), 0.0);
    EXPECT_EQ(m.PropellantBurnt(0.0), 0.0);
    EXPECT_EQ(m.PropellantBurnt(0.5), (0.04 / 2.0) * 0.5);
    EXPECT_EQ(m.PropellantBurnt(1.9999), (0.04 / 2.0) * 1.9999);
    EXPECT_EQ(m.PropellantBurnt(2.0), 0.04);
    EXPECT_EQ(m.PropellantBurnt(50.0), 0.04);
    EXPECT_EQ(FindMotor("Chamois")->massLaw, mlCatalogue);
    // Catalogue motors report no propellant burnt through this method.
    EXPECT_EQ(FindMotor("Chamois")->PropellantBurnt(1.0), 0.0);
}

TEST(MotorFolder, FollowsTheXdgDataFolder) {
    struct TCase {
        const char* xdg;
        const char* home;
        const char* folder;
    };
    // An absolute XDG path is used, with any trailing slash dropped. An unset, empty or relative
    // one falls back to home plus ".local/share", also without a doubled slash. "/" works with no
    // home, and with neither usable, the result is empty.
    const TCase cases[] = {
        {"/data", "/home/ana", "/data/Volute/motors"},
        {"/data/", "/home/ana", "/data/Volute/motors"},
        {nullptr, "/home/ana", "/home/ana/.local/share/Volute/motors"},
        {"", "/home/ana/", "/home/ana/.local/share/Volute/motors"},
        {"relative/data", "/home/ana", "/home/ana/.local/share/Volute/motors"},
        {"/", nullptr, "/Volute/motors"},
        {nullptr, nullptr, ""},
        {nullptr, "", ""},
    };
    // A null char pointer cannot be streamed, so unset values print as "(unset)".
    for (const TCase& c : cases)
        EXPECT_EQ(MotorFolder(c.xdg, c.home), c.folder)
            << (c.xdg ? c.xdg : "(unset)") << " " << (c.home ? c.home : "(unset)");
}

}  // namespace
