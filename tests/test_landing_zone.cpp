// Where a dispersion's flights come down: the landing clouds' moments and
// ellipses against closed forms and a known normal law, the field's
// inside and outside, and volute-sim's radii, share outside, stopping rules
// and merged shards end to end.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "dispersion/landing.h"
#include "dispersion/summary.h"
#include "geo/field.h"
#include "run_sim.h"
#include "tests/temp_folder.h"

namespace {

constexpr double kPi = std::numbers::pi;

// Each case gives the covariance entries xx, yy and xy, the share p, and the expected semi-axes
// and angle in degrees. The semi-axes are k times the square roots of the covariance's
// eigenvalues.
TEST(LandingEllipse, MatchesItsClosedForms) {
    // k² = -2 ln(1 - p): the 95 % ellipse of a unit circle law has a
    // radius of √(-2 ln 0.05) = 2.4477...
    struct TCase {
        const char* what;
        double xx, yy, xy, share;
        double major, minor, angle;
    };
    // For p = 0.5, -2 ln(1 - 0.5) = 2 ln 2, so k50 = √(2 ln 2) ≈ 1.1774. With variances 9 and 4,
    // the "along x" case therefore expects semi-axes 3·1.1774 ≈ 3.532 and 2·1.1774 ≈ 2.355.
    const double k95 = std::sqrt(-2 * std::log(0.05));
    const double k50 = std::sqrt(2 * std::log(2.0));
    // In the segment case the matrix [[1, 2], [2, 4]] has eigenvalues 5 and 0. Its major axis,
    // √5·k99, lies along (1, 2), at atan 2 ≈ 63.43°.
    const TCase cases[] = {
        {"unit circle, 95 %", 1, 1, 0, 0.95, k95, k95, 0},
        {"along x", 9, 4, 0, 0.5, 3 * k50, 2 * k50, 0},
        {"along y", 4, 9, 0, 0.5, 3 * k50, 2 * k50, 90},
        // Equal variances and a positive covariance: the axes at 45°, the
        // eigenvalues 1 ± 0.5.
        {"diagonal", 1, 1, 0.5, 0.95, std::sqrt(1.5) * k95, std::sqrt(0.5) * k95, 45},
        {"anti-diagonal", 1, 1, -0.5, 0.95, std::sqrt(1.5) * k95, std::sqrt(0.5) * k95, -45},
        // Perfectly correlated: a segment along y = 2x.
        {"segment", 1, 4, 2, 0.99, std::sqrt(5 * -2 * std::log(0.01)), 0,
         std::atan(2.0) * 180 / kPi},
        {"a single point", 0, 0, 0, 0.9, 0, 0, 0},
    };
    for (const TCase& c : cases) {
        const TLandingEllipse e = EllipseOf({10, -5}, c.xx, c.yy, c.xy, c.share);
        // The major axis gets a relative bound. The minor one gets a looser absolute bound,
        // because its eigenvalue can be zero (segment, point), and the square root of a rounding
        // residue near zero, such as √1e-16 = 1e-8, is far larger than the residue itself.
        EXPECT_NEAR(e.major, c.major, 1e-12 * (1 + c.major)) << c.what;
        EXPECT_NEAR(e.minor, c.minor, 1e-7) << c.what;
        EXPECT_NEAR(e.angle, c.angle, 1e-9) << c.what;
        // The angle is kept in (-90°, 90°], so "along y" must come out as 90 and not -90.
        EXPECT_GT(e.angle, -90.0) << c.what;
        EXPECT_LE(e.angle, 90.0) << c.what;
        // The centre given to EllipseOf comes back unchanged, whatever the covariance.
        EXPECT_EQ(e.center.x, 10.0);
        EXPECT_EQ(e.center.y, -5.0);
    }
}

TEST(LandingCloud, RecoversAKnownNormalLawWithinItsSamplingError) {
    // σ1 = 40 m along 30° from x, σ2 = 15 m across, centred at (200, -60).
    const double s1 = 40, s2 = 15, theta = 30 * kPi / 180;
    const double c = std::cos(theta), s = std::sin(theta);
    // The fixed seed makes the 20000 draws the same on every run, so each four-standard-error
    // bound below either always holds or always fails.
    std::mt19937_64 gen(12345);
    std::normal_distribution<double> normal;
    const int n = 20000;
    TLandingCloud cloud;
    int inside95 = 0;
    const double k2 = -2 * std::log(0.05);
    for (int i = 0; i < n; ++i) {
        const double a = s1 * normal(gen), b = s2 * normal(gen);
        // Each draw (a, b) in the law's own axes is turned by theta and moved to the centre (200,
        // -60).
        const TLandingPoint p{200 + a * c - b * s, -60 + a * s + b * c};
        // The distance from the origin goes in as the second argument, and false as the third, so
        // none of these landings counts as outside.
        cloud.Add(p, std::hypot(p.x, p.y), false);
        // A draw falls in the 95 % ellipse when its standardised squared norm is at most k2 = -2
        // ln 0.05 ≈ 5.991. This count checks the draws themselves, not the cloud.
        inside95 += (a / s1) * (a / s1) + (b / s2) * (b / s2) <= k2;
    }
    // Count() covers all 20000 landings, while Points() holds only kPointsKept of them.
    ASSERT_EQ(cloud.Count(), static_cast<std::uint64_t>(n));
    EXPECT_EQ(cloud.Points().size(), TLandingCloud::kPointsKept);
    // The mean within four standard errors.
    EXPECT_NEAR(cloud.Mean().x, 200, 4 * std::sqrt(s1 * s1 * c * c + s2 * s2 * s * s) / std::sqrt(n));
    EXPECT_NEAR(cloud.Mean().y, -60, 4 * std::sqrt(s1 * s1 * s * s + s2 * s2 * c * c) / std::sqrt(n));
    // A standard deviation's standard error is about σ / √(2n); an
    // eigenvector's angle's, √(λ1 λ2 / n) / (λ1 - λ2) radians.
    const TLandingEllipse e = cloud.Ellipse(0.95);
    const double k = std::sqrt(k2);
    // The expected semi-axis is k·s1 ≈ 2.4477·40 ≈ 97.9 m. Its standard error is that times
    // 1/√40000 = 0.005, so the bound is about ±1.96 m.
    EXPECT_NEAR(e.major, k * s1, 4 * k * s1 / std::sqrt(2.0 * n));
    EXPECT_NEAR(e.minor, k * s2, 4 * k * s2 / std::sqrt(2.0 * n));
    // √(1600·225/20000) = √18 ≈ 4.243, and 4.243 / 1375 ≈ 0.00309 rad ≈ 0.177°, so the angle may
    // stray about 0.71°.
    const double angleError = std::sqrt(s1 * s1 * s2 * s2 / n) / (s1 * s1 - s2 * s2) * 180 / kPi;
    EXPECT_NEAR(e.angle, 30, 4 * angleError);
    // The normal law's 95 % ellipse holds 95 % of its draws.
    EXPECT_NEAR(inside95 / double(n), 0.95, 4 * std::sqrt(0.95 * 0.05 / n));
}

TEST(LandingCloud, MergesToTheBitsOfOneCloudAndItsStateReadsBack) {
    std::mt19937_64 gen(7);
    std::uniform_real_distribution<double> u(-500, 500);
    TLandingCloud whole, a, b;
    for (int i = 0; i < 3000; ++i) {
        const TLandingPoint p{u(gen), u(gen)};
        const double d = std::hypot(p.x, p.y);
        // A landing counts as outside here when it lies beyond 400 m, so the outside count is
        // exercised by the merge.
        whole.Add(p, d, d > 400);
        (i < 1234 ? a : b).Add(p, d, d > 400);
    }
    // Cloud a holds the first 1234 landings and b the other 1766. The merge must give the same
    // state as the whole cloud exactly, not just within rounding.
    a.Merge(b);
    EXPECT_EQ(a.State(), whole.State());
    EXPECT_EQ(a.CovXY(), whole.CovXY());
    EXPECT_EQ(a.Outside(), whole.Outside());
    ASSERT_EQ(a.Points().size(), whole.Points().size());
    // Index 2000 lies past a's own 1234 points. It checks that a point b brought in sits where the
    // whole cloud holds it.
    EXPECT_EQ(a.Points()[2000].x, whole.Points()[2000].x);
    // A cloud read from a state gives that state back, and the figures derived from it, such as
    // the ellipse angle, match to the bit.
    const TLandingCloud read = TLandingCloud::FromState(whole.State());
    EXPECT_EQ(read.State(), whole.State());
    EXPECT_EQ(read.Ellipse(0.9).angle, whole.Ellipse(0.9).angle);

    // States that no cloud could have.
    const auto refused = [&](const char* what, auto change) {
        // Each change starts from a fresh copy of the whole cloud's state, so each refusal tests
        // one fault alone.
        nlohmann::ordered_json state = whole.State();
        change(state);
        EXPECT_THROW(TLandingCloud::FromState(state), std::runtime_error) << what;
    };
    // 5000 exceeds the 3000 landings the state counts.
    refused("more outside than landings", [](auto& s) { s["outside"] = 5000; });
    refused("a negative count", [](auto& s) { s["outside"] = -1; });
    // The y entry comes from a cloud of a single landing, so it no longer agrees with the rest of
    // a 3000-landing state.
    refused("y short of a landing", [&](auto& s) {
        TLandingCloud shorter;
        shorter.Add({1, 2}, 3, false);
        s["y"] = TLandingCloud::FromState(shorter.State()).State()["y"];
    });
    // With coordinates within ±500 over 3000 points, Σx² and Σy² are each at most 7.5e8.
    // Cauchy-Schwarz then bounds |Σxy| by 7.5e8, while this hex-float text stands for 2^80 ≈
    // 1.2e24.
    refused("Σxy beyond Cauchy-Schwarz", [](auto& s) { s["xy"] = "0x1p+80"; });
    refused("Σxy not a sum", [](auto& s) { s["xy"] = "beaucoup"; });
}

// A U-shaped field 400 m wide with a 100 m square hole in its right arm,
// and a road across its left arm kept out.
TLandingField UField() {
    TLandingField f;
    TGroundPolygon u;
    // The outer ring is a U. Its base spans north -200 to -100, its arms span east -200 to -100
    // and 100 to 200, and the notch between the arms is open above north -100.
    u.rings.push_back({{-200, -200}, {200, -200}, {200, 200}, {100, 200}, {100, -100},
                       {-100, -100}, {-100, 200}, {-200, 200}});
    // The second ring, the square east 125 to 175 by north 0 to 100, is a hole within the right
    // arm.
    u.rings.push_back({{125, 0}, {175, 0}, {175, 100}, {125, 100}});  // the hole
    f.areas.push_back(u);
    TGroundPolygon road;
    // The road, north 50 to 60, runs from east -210 to -90, past both edges of the left arm.
    road.rings.push_back({{-210, 50}, {-90, 50}, {-90, 60}, {-210, 60}});
    f.keepOut.push_back(road);
    return f;
}

TEST(LandingField, ConcaveFieldsHolesAndKeepOutAreasCountAsOutside) {
    const TLandingField field = UField();
    struct TCase {
        const char* what;
        TGroundPoint p;
        bool outside;
    };
    const TCase cases[] = {
        {"the pad, in the U's base", {0, -150}, false},
        {"inside the U's notch", {0, 100}, true},
        {"the left arm", {-150, 150}, false},
        {"the right arm", {150, 150}, false},
        {"the hole in the right arm", {150, 50}, true},
        {"the road across the left arm", {-150, 55}, true},
        {"beyond the field", {300, 0}, true},
    };
    // The distance is passed alongside the point. Polygons are judged by the point, and the circle
    // by the given distance.
    for (const TCase& c : cases)
        EXPECT_EQ(field.Outside(c.p, std::hypot(c.p.east, c.p.north)), c.outside) << c.what;

    TLandingField circle;
    circle.radius = 100;
    // (60, 80) lies exactly 100 m out. A distance equal to the radius is inside; the next double
    // above it is outside, for the same point.
    EXPECT_FALSE(circle.Outside({60, 80}, 100.0));
    EXPECT_TRUE(circle.Outside({60, 80}, std::nextafter(100.0, 200.0)));
    // Keep-out areas alone: the whole ground but them.
    TLandingField road;
    road.keepOut = UField().keepOut;
    // A field with keep-out areas only still counts as set, and with no areas, any point outside
    // them is inside.
    EXPECT_TRUE(road.Set());
    EXPECT_FALSE(road.Outside({5000, 5000}, 7000));
    // (-100, 55) lies on the road strip, which runs east from -210 to -90.
    EXPECT_TRUE(road.Outside({-100, 55}, 114));

    // The field as a state carries it, read back to its bits, and hostile
    // ones refused.
    TLandingField carried = UField();
    carried.areasFile = "terrain.csv";
    carried.keepOutFiles = {"route.csv"};
    const auto json = LandingFieldJson(carried);
    // The JSON carries the file names along with the polygons, and reading it back then writing it
    // again gives the same JSON.
    EXPECT_EQ(LandingFieldJson(LandingFieldFromJson(json)), json);
    // The refused inputs are a negative radius, a ring of two corners, a non-numeric coordinate, a
    // file that is not text, missing keys, and an array instead of an object.
    for (const char* bad :
         {R"({"radius": -1, "file": "", "areas": [], "keepOutFiles": [], "keepOut": []})",
          R"({"radius": 0, "file": "", "areas": [[[[0,0],[1,0]]]], "keepOutFiles": [], "keepOut": []})",
          R"({"radius": 0, "file": "", "areas": [[[[0,0],[1,0],["a",1]]]], "keepOutFiles": [], "keepOut": []})",
          R"({"radius": 0, "file": 3, "areas": [], "keepOutFiles": [], "keepOut": []})",
          R"({"radius": 0, "file": ""})", R"([])"})
        EXPECT_THROW(LandingFieldFromJson(nlohmann::ordered_json::parse(bad)), EAreaRefused) << bad;
}

TEST(LandingZone, AVariedAzimuthLandsInTheNominalFrame) {
    // A flight launched due east that lands 100 m down-range lies, in the
    // frame of a nominal flight launched due north, 100 m to its right.
    TLandingZone zone(CloudKinds(false, true, false), {}, 0.0, 0);
    TFlightResults r;
    r.landingX1 = 100;
    r.landingY1 = 0;
    // The drawn azimuth differs from the nominal one by 90°, so (100, 0) is turned to (0, -100),
    // with y counting negative to the right.
    const double drawn[] = {90.0};
    zone.Add(r, drawn);
    // At the nominal azimuth the landing is left as it is, hence the exact equalities.
    const double nominal[] = {0.0};
    zone.Add(r, nominal);
    const auto& points = zone.Clouds()[0].Points();
    ASSERT_EQ(points.size(), 2u);
    EXPECT_NEAR(points[0].x, 0, 1e-12);
    EXPECT_NEAR(points[0].y, -100, 1e-12);
    EXPECT_EQ(points[1].x, 100.0);
    EXPECT_EQ(points[1].y, 0.0);
}

TEST(Until, ReadsRadiusAndOutsideRules) {
    const TLandingRows rows{.landing = true, .ballistic = true, .space = true};
    // "R95" gives the share 0.95, and the % sign makes the half-width relative: 2 % becomes 0.02.
    const TUntil r95 = ReadUntil("R95=2%", true, rows, ",");
    EXPECT_EQ(r95.kind, ukRadius);
    EXPECT_EQ(r95.share, 0.95);
    EXPECT_TRUE(r95.relative);
    EXPECT_EQ(r95.halfWidth, 0.02);
    // With "," as the decimal separator, "3,5" reads as an absolute 3.5 m. The "ballistic" and
    // "-2" parts pick the result index from the listed order.
    const TUntil r50 = ReadUntil("ballistic-R50-2=3,5", true, rows, ",");
    EXPECT_EQ(r50.kind, ukRadius);
    EXPECT_EQ(r50.result, 3u);  // landing, landing2, ballistic-landing, ballistic-landing2
    EXPECT_FALSE(r50.relative);
    EXPECT_EQ(r50.halfWidth, 3.5);
    // 0.1 % becomes 0.1 / 100, which need not round to the double nearest 0.001, hence
    // EXPECT_DOUBLE_EQ.
    const TUntil outside = ReadUntil("outside=0.1%", false, rows, ",");
    EXPECT_EQ(outside.kind, ukOutside);
    EXPECT_DOUBLE_EQ(outside.halfWidth, 0.001);
    // A name that is neither a radius nor "outside" falls to a rule on a mean.
    EXPECT_EQ(ReadUntil("apogee=2", false, rows, ",").kind, ukMean);
    // R80 is not among the radii reported (R50, R90, R95, R99). "R95-2" is read with the second
    // argument false, while "ballistic-R50-2" was accepted with it true.
    for (const char* bad : {"R95=0", "R95=-1%", "R95=x", "R80=2", "outside=", "R95-2=1"})
        EXPECT_THROW(ReadUntil(bad, false, rows, ","), TToleranceError) << bad;
    // Without landings there is no radius to stop on.
    EXPECT_THROW(ReadUntil("R95=2", false, {}, ","), TToleranceError);
}

class LandingZoneSim : public testing::Test {
  protected:
    // Each run gets a fixed locale and the test's own temporary folder, so its output does not
    // depend on the shell.
    TRun Run(std::vector<std::string> args) {
        return Launch({.args = std::move(args), .locale = "C.UTF-8", .dir = dir_});
    }
    // Cells are split on bare commas with no quoting. This holds only because the runs set "." as
    // the decimal separator.
    std::vector<std::vector<std::string>> Samples(const std::string& name, std::string& header) {
        std::istringstream csv(Slurp(dir_ / name));
        std::getline(csv, header);
        std::vector<std::vector<std::string>> rows;
        for (std::string line; std::getline(csv, line);) {
            std::vector<std::string> cells;
            std::stringstream row(line);
            for (std::string cell; std::getline(row, cell, ',');) cells.push_back(cell);
            rows.push_back(cells);
        }
        return rows;
    }
    // On a missing name it records a failure and returns 0, so the test goes on rather than
    // stopping.
    static std::size_t Column(const std::string& header, const std::string& name) {
        std::stringstream h(header);
        std::size_t i = 0;
        for (std::string cell; std::getline(h, cell, ','); ++i)
            if (cell == name) return i;
        ADD_FAILURE() << name << " not in " << header;
        return 0;
    }

    TTempFolder folder_{"volute-landing-zone"};
    // dir_ is declared after folder_, so folder_ is built first and its path exists when dir_ is
    // set.
    std::filesystem::path dir_ = folder_.Path();
};

// A wind across the plane and a parachute: the stages land off the plane.
const std::vector<std::string> kWindy{
    "--dispersion", "600",       "--seed",          "3",   "--crosswind",   "3",
    "--parachute1", "0.8",       "--vary",          "crosswind=2", "--vary", "wind=2",
    "--vary",       "mass=2%",   "--decimal-separator", "."};

// The base arguments are taken by value, so kWindy itself is never changed.
std::vector<std::string> With(std::vector<std::string> a, std::initializer_list<std::string> more) {
    a.insert(a.end(), more);
    return a;
}

TEST_F(LandingZoneSim, RadiiAndTheShareOutsideAreThoseOfTheSamples) {
    // The field is a 230 m circle, and each flight's row is written to s.csv.
    const TRun r = Run(With(kWindy, {"--field-radius", "230", "--samples", "s.csv", "--json"}));
    ASSERT_EQ(r.status, 0) << r.err;
    std::string header;
    const auto rows = Samples("s.csv", header);
    ASSERT_EQ(rows.size(), 600u);
    const std::size_t distance = Column(header, "landing-distance");
    const std::size_t outsideColumn = Column(header, "outside");
    const std::size_t x = Column(header, "landing-x"), y = Column(header, "landing-y");
    std::vector<double> distances;
    int outside = 0;
    double sx = 0, sy = 0;
    for (const auto& row : rows) {
        ASSERT_EQ(row[Column(header, "status")], "flown");
        const double d = std::stod(row[distance]);
        distances.push_back(d);
        // The rule is strict: a landing at exactly 230 m is inside, as with the circle test above.
        outside += d > 230;
        EXPECT_EQ(row[outsideColumn], d > 230 ? "1" : "0");
        sx += std::stod(row[x]);
        sy += std::stod(row[y]);
    }
    // Requiring outside landings and inside ones keeps the share off both 0 and 1, so the interval
    // check below is not trivial.
    ASSERT_GT(outside, 0);
    ASSERT_LT(outside, 600);
    std::sort(distances.begin(), distances.end());
    const auto zone = nlohmann::json::parse(r.out)["landingZone"];
    const auto& cloud = zone["clouds"]["landing"];
    for (const auto& [name, share] : {std::pair{"R50", 0.5}, {"R90", 0.9}, {"R95", 0.95}, {"R99", 0.99}}) {
        // The sketch reads the value of rank floor(q (n - 1)) within its
        // relative accuracy.
        const double sorted = distances[static_cast<std::size_t>(std::floor(share * 599))];
        // For R95, floor(0.95·599) = floor(569.05) = 569, and for R50, floor(299.5) = 299. The
        // sketch may differ from the sorted value by 0.2 %.
        EXPECT_NEAR(cloud["radii"][name].get<double>(), sorted, 2e-3 * sorted) << name;
    }
    EXPECT_EQ(cloud["maxDistance"].get<double>(), distances.back());
    EXPECT_NEAR(cloud["mean"][0].get<double>(), sx / 600, 1e-9 * std::fabs(sx));
    // The absolute 1e-9 term keeps the bound from collapsing when the y sum is near zero.
    EXPECT_NEAR(cloud["mean"][1].get<double>(), sy / 600, 1e-9 * std::fabs(sy) + 1e-9);
    EXPECT_EQ(cloud["outside"]["count"], outside);
    // With a single stage, "any stage outside" counts the same landings as the stage's own cloud.
    EXPECT_EQ(zone["anyOutside"]["count"], outside);  // one stage
    // The interval must equal ClopperPearson95 over 600 flights to the bit.
    const TInterval ci = ClopperPearson95(static_cast<std::uint64_t>(outside), 600);
    EXPECT_EQ(cloud["outside"]["ci95"][0], ci.low);
    EXPECT_EQ(cloud["outside"]["ci95"][1], ci.high);
    EXPECT_EQ(cloud["ellipses"].size(), 4u);
    // The parachute in kWindy makes each flight fly its ballistic twin, which gets a cloud of its
    // own.
    EXPECT_TRUE(zone["clouds"].contains("ballistic-landing"));
    EXPECT_EQ(zone["field"]["radius"], 230.0);
}

TEST_F(LandingZoneSim, MergedShardsGiveTheWholeStudysLandingZone) {
    // A field from a file with a keep-out area, carried by the states.
    std::ofstream(dir_ / "field.csv") << "east,north\n-400,-100\n400,-100\n400,500\n-400,500\n";
    std::ofstream(dir_ / "road.csv") << "east,north\n-400,150\n400,150\n400,170\n-400,170\n";
    const auto study = With(kWindy, {"--field", "field.csv", "--keep-out", "road.csv"});
    const TRun one = Run(study);
    // The one-piece JSON run uses two threads, so the merge must match it regardless of thread
    // count.
    const TRun oneJson = Run(With(study, {"--json", "--threads", "2"}));
    ASSERT_EQ(one.status, 0) << one.err;
    ASSERT_EQ(oneJson.status, 0) << oneJson.err;
    // The text report names the keep-out area by its file.
    EXPECT_NE(one.out.find("hors zone interdite « road.csv »"), std::string::npos) << one.out;
    std::vector<std::string> merge{"--merge"};
    for (int i = 1; i <= 3; ++i) {
        const std::string name = "shard" + std::to_string(i) + ".json";
        const TRun r = Run(With(study, {"--shard", std::to_string(i) + "/3"}));
        ASSERT_EQ(r.status, 0) << r.err;
        // The output is written in binary so that the merge reads the shard's bytes unchanged.
        std::ofstream(dir_ / name, std::ios::binary) << r.out;
        merge.push_back(name);
    }
    // The field's files are gone: the states carry it.
    std::filesystem::remove(dir_ / "field.csv");
    std::filesystem::remove(dir_ / "road.csv");
    const TRun text = Run(merge);
    const TRun json = Run(With(merge, {"--json"}));
    ASSERT_EQ(text.status, 0) << text.err;
    // The merged text and JSON must equal the one-piece runs byte for byte.
    EXPECT_EQ(text.out, one.out);
    EXPECT_EQ(json.out, oneJson.out);
}

TEST_F(LandingZoneSim, ADesignsFieldJudgesItsDispersionUnlessTheCommandLineGivesOne) {
    // A design whose field is a CSV beside it, named relative to it.
    std::filesystem::create_directory(dir_ / "club");
    // The field is a 120 m square, written beside the design and named relative to it.
    std::ofstream(dir_ / "club" / "near.csv") << "east,north\n-60,-60\n60,-60\n60,60\n-60,60\n";
    std::ofstream(dir_ / "club" / "d.volute")
        << R"({"format": "volute-design", "version": 1, "decimal-separator": ".", "wind": "3",)"
        << R"( "parachute1": "0.8", "field": {"file": "near.csv"}})";
    const std::vector<std::string> study{"--design", "club/d.volute", "--dispersion", "200",
                                         "--vary", "wind=2", "--until", "outside=5%", "--json"};
    const TRun fromDesign = Run(study);
    ASSERT_EQ(fromDesign.status, 0) << fromDesign.err;
    const auto zone = nlohmann::json::parse(fromDesign.out)["landingZone"];
    // The file is reported relative to the run's folder, not the design's.
    EXPECT_EQ(zone["field"]["file"], "club/near.csv");
    // The parachute lands some 200 m down-range: outside the 60 m square.
    EXPECT_EQ(zone["clouds"]["landing"]["nominalOutside"], true);
    // A radius on the command line replaces the design's field entirely.
    const TRun given = Run(With(study, {"--field-radius", "1000"}));
    ASSERT_EQ(given.status, 0) << given.err;
    const auto wide = nlohmann::json::parse(given.out)["landingZone"];
    EXPECT_EQ(wide["field"]["radius"], 1000.0);
    // With a 1000 m circle, no flight lands outside.
    EXPECT_EQ(wide["anyOutside"]["count"], 0);
}

TEST_F(LandingZoneSim, StoppingRulesOnTheRadiusAndTheShareOutside) {
    // Two rules must both be met before the run stops short of 100000 flights.
    const TRun r = Run({"--dispersion", "100000", "--crosswind", "3", "--vary", "crosswind=2",
                        "--field-radius", "180", "--until", "R95=2%", "--until", "outside=2%",
                        "--json", "--decimal-separator", "."});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto j = nlohmann::json::parse(r.out);
    EXPECT_TRUE(j["stoppedByUntil"]);
    const std::uint64_t n = j["flown"];
    // The run stops early, but not before 100 flights.
    EXPECT_LT(n, 100000u);
    EXPECT_GE(n, 100u);
    const auto& any = j["landingZone"]["anyOutside"];
    // The half-width of the 95 % interval on the share outside, in any stage, is under the 2 %
    // asked for.
    EXPECT_LT((any["ci95"][1].get<double>() - any["ci95"][0].get<double>()) / 2, 0.02);

    // Refused: a rule on the share outside without a field, a field without
    // a dispersion, a field file that does not read.
    std::ofstream(dir_ / "bad.csv") << "east,north\n1,2\n";
    // bad.csv holds a single corner, which cannot make an area. Each case pairs arguments with a
    // piece of the error message.
    const struct {
        std::vector<std::string> args;
        std::string message;
    } refused[] = {
        {{"--dispersion", "10", "--crosswind", "3", "--until", "outside=1%"}, "demande un terrain"},
        {{"--field-radius", "100"}, "demandent --dispersion"},
        {{"--dispersion", "10", "--field-radius", "abc"}, "nombre de mètres"},
        {{"--dispersion", "10", "--field-radius", "10", "--field", "bad.csv"}, "ne vont pas ensemble"},
        {{"--dispersion", "10", "--field", "bad.csv"}, "bad.csv"},
        {{"--dispersion", "10", "--field", "absent.json"}, "--pad-latitude"},
    };
    // Each refused run must end with a non-zero status and name its reason on stderr.
    for (const auto& c : refused) {
        const TRun bad = Run(c.args);
        EXPECT_NE(bad.status, 0) << c.message;
        EXPECT_NE(bad.err.find(c.message), std::string::npos) << bad.err;
    }
}

}  // namespace
