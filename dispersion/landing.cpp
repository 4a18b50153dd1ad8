/*
 * Gathers the landing points of a dispersion's flights into clouds and turns their exact sums into
 * means, covariances and normal-law ellipses. TLandingZone holds one TLandingCloud per cloud kind.
 * For each flight, its Add takes every kind's landing from the results, tests it against the field
 * at the variant's own azimuth, turns it into the nominal launch frame and hands it to that kind's
 * cloud. Each cloud adds x, y and xy to exact sums and the distance to a quantile sketch, and
 * keeps the first points. Merge adds parts together, while State and LoadState write the counts as
 * JSON and read them back, rejecting counts that cannot belong to a part of the given flights.
 */
#include "dispersion/landing.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <numbers>
#include <stdexcept>

#include "engine/ground.h"

using TJson = nlohmann::ordered_json;

TLandingEllipse EllipseOf(TLandingPoint center, double xx, double yy, double xy, double share) {
    TLandingEllipse e;
    e.share = share;
    e.center = center;
    // The eigenvalues of [[xx, xy], [xy, yy]]: their mean ± the half-gap.
    const double mean = (xx + yy) / 2;
    const double gap = std::hypot((xx - yy) / 2, xy);
    // Example: xx = 4, yy = 1, xy = 0 and share 0.95 give k² = -2 ln 0.05 ≈ 5.99, a major
    // semi-axis of √(4·5.99) ≈ 4.9 m, a minor one of ≈ 2.45 m and angle 0.
    const double k2 = -2.0 * std::log1p(-share);
    // The eigenvalues are clamped at 0 so that a slightly negative one from rounding does not make
    // the square root NaN.
    e.major = std::sqrt(std::max(mean + gap, 0.0) * k2);
    e.minor = std::sqrt(std::max(mean - gap, 0.0) * k2);
    // atan2 is in (-180°, 180°]: half of it in (-90°, 90°].
    e.angle = 0.5 * std::atan2(2 * xy, xx - yy) * 180.0 / std::numbers::pi;
    // Only xy = -0 with xx < yy makes atan2 return -180°, giving -90°. That case is moved to +90°
    // to stay in (-90, 90].
    if (e.angle <= -90.0) e.angle += 180.0;
    return e;
}

// Each landing feeds the moments of x and y, the exact xy sum and the distance sketch. Only the
// first kPointsKept points are stored, and later landings count in the statistics alone.
void TLandingCloud::Add(TLandingPoint p, double distance, bool outside) {
    x_.Add(p.x);
    y_.Add(p.y);
    xy_.AddProduct(p.x, p.y);
    distances_.Add(distance);
    if (outside) ++outside_;
    if (points_.size() < kPointsKept) points_.push_back(p);
}

void TLandingCloud::Merge(const TLandingCloud& other) {
    x_.Merge(other.x_);
    y_.Merge(other.y_);
    xy_.Add(other.xy_);
    distances_.Merge(other.distances_);
    outside_ += other.outside_;
    // The room is 0 once this cloud is full. other's points fill the room in their own order, so
    // the merged cloud keeps this part's earliest points, then other's.
    const std::size_t room = kPointsKept - std::min(kPointsKept, points_.size());
    points_.insert(points_.end(), other.points_.begin(),
                   other.points_.begin() +
                       static_cast<std::ptrdiff_t>(std::min(room, other.points_.size())));
}

namespace {

// A covariance from the exact sums of n pairs: n Σvw - Σv Σw over n (n - 1).
double Covariance(std::uint64_t n, const TExactSum& vw, const TExactSum& v, const TExactSum& w) {
    // Fewer than two landings give 0 rather than a division by zero.
    if (n < 2) return 0.0;
    const double d = static_cast<double>(n);
    return CoMoment(n, vw, v, w) / (d * (d - 1.0));
}

}  // namespace

double TLandingCloud::CovXX() const {
    return Covariance(Count(), x_.Squares(), x_.Sum(), x_.Sum());
}

double TLandingCloud::CovYY() const {
    return Covariance(Count(), y_.Squares(), y_.Sum(), y_.Sum());
}

double TLandingCloud::CovXY() const {
    return Covariance(Count(), xy_, x_.Sum(), y_.Sum());
}

TLandingEllipse TLandingCloud::Ellipse(double share) const {
    return EllipseOf(Mean(), CovXX(), CovYY(), CovXY(), share);
}

// Example: share 0.95 with 400 landings gives half = 1.96·√(0.95·0.05/400) ≈ 0.0214, so the sketch
// is read at 0.9286 and 0.9714. Both ends are clamped to [0, 1].
std::pair<double, double> TLandingCloud::RadiusInterval95(double share) const {
    const double n = static_cast<double>(Count());
    if (n < 1) return {0.0, 0.0};
    const double half = 1.96 * std::sqrt(share * (1 - share) / n);
    return {distances_.Quantile(std::max(share - half, 0.0)),
            distances_.Quantile(std::min(share + half, 1.0))};
}

TJson TLandingCloud::State() const {
    return {{"x", x_.State()},
            {"y", y_.State()},
            {"xy", xy_.Text()},
            {"distances", distances_.State()},
            {"outside", outside_}};
}

// Every part must read, and the xy sum must parse back and be finite, before the counts are
// cross-checked.
TLandingCloud TLandingCloud::FromState(const TJson& state) {
    TLandingCloud c;
    c.x_ = TMoments::FromState(state.at("x"));
    c.y_ = TMoments::FromState(state.at("y"));
    const TJson& xy = state.at("xy");
    if (!xy.is_string()) throw std::runtime_error("somme illisible : " + xy.dump().substr(0, 40));
    const auto sum = TExactSum::FromText(xy.get<std::string>());
    if (!sum || !std::isfinite(sum->Value()))
        throw std::runtime_error("somme illisible : " + xy.get<std::string>().substr(0, 40));
    c.xy_ = *sum;
    c.distances_ = TQuantileSketch::FromState(state.at("distances"));
    const TJson& outside = state.at("outside");
    if (!outside.is_number_unsigned()) throw std::runtime_error("comptes incohérents");
    c.outside_ = outside.get<std::uint64_t>();
    const std::uint64_t n = c.x_.Count();
    // Every landing adds to each sum and to the sketch; a distance is never
    // negative; no more landings outside than landings. (Σxy)² ≤ Σx² Σy².
    if (c.y_.Count() != n || c.distances_.Count() != n || c.outside_ > n ||
        (n > 0 && c.distances_.Min() < 0))
        throw std::runtime_error("comptes incohérents");
    // Σx²Σy² - (Σxy)² is formed exactly and only rounded when read, so a consistent state cannot
    // come out negative through rounding.
    TExactSum xx = c.x_.Squares() * c.y_.Squares();
    xx.Subtract(c.xy_ * c.xy_);
    if (xx.Value() < 0) throw std::runtime_error("sommes incohérentes");
    return c;
}

// The order fixes each cloud's index in TLandingZone: the as-flown clouds first, then the
// ballistic ones. There are no clouds at all when landings are not reported.
std::vector<TCloudKind> CloudKinds(bool twoStage, bool landing, bool ballistic) {
    std::vector<TCloudKind> kinds;
    if (!landing) return kinds;
    kinds.push_back({"landing", 1, false});
    if (twoStage) kinds.push_back({"landing2", 2, false});
    if (ballistic) {
        kinds.push_back({"ballistic-landing", 1, true});
        if (twoStage) kinds.push_back({"ballistic-landing2", 2, true});
    }
    return kinds;
}

std::string CloudLabel(const TCloudKind& kind, bool twoStage) {
    std::string label = kind.ballistic ? "Zone de chute sans parachute" : "Zone de chute";
    if (twoStage) label += ", étage " + std::to_string(kind.stage);
    return label;
}

TLandingPoint LandingOf(const TFlightResults& r, const TCloudKind& kind) {
    // A flight that had no parachute to fail lands ballistically where it
    // lands.
    const bool ballistic = kind.ballistic && r.ballistic;
    if (kind.stage == 1)
        return ballistic ? TLandingPoint{r.ballisticLandingX1, r.ballisticLandingY1}
                         : TLandingPoint{r.landingX1, r.landingY1};
    return ballistic ? TLandingPoint{r.ballisticLandingX2, r.ballisticLandingY2}
                     : TLandingPoint{r.landingX2, r.landingY2};
}

TLandingZone::TLandingZone(std::vector<TCloudKind> kinds, TLandingField field,
                           double nominalAzimuth, std::optional<std::size_t> azimuthDrawn)
    : kinds_(std::move(kinds)),
      field_(std::move(field)),
      azimuth_(nominalAzimuth),
      azimuthDrawn_(azimuthDrawn),
      clouds_(kinds_.size()) {}

namespace {

// A landing of a flight launched towards `azimuth`, in the frame of one
// launched towards `nominal`: the same point when they are the same.
TLandingPoint InFrame(TLandingPoint p, double azimuth, double nominal) {
    // Exact equality skips the round trip, so a flight at the nominal azimuth keeps its bits
    // unchanged.
    if (azimuth == nominal) return p;
    const TGroundPoint g = GroundOf(p.x, p.y, azimuth);
    const double a = nominal * std::numbers::pi / 180.0;
    // The point's east and north are projected on the nominal down-range direction (sin a, cos a)
    // for x and on its left (-cos a, sin a) for y.
    return {g.east * std::sin(a) + g.north * std::cos(a),
            -g.east * std::cos(a) + g.north * std::sin(a)};
}

}  // namespace

double TLandingZone::AzimuthOf(std::span<const double> drawn) const {
    // The drawn azimuth is used only when the azimuth varies and the variant carries a value at
    // that place. Otherwise the nominal azimuth is used.
    return azimuthDrawn_ && *azimuthDrawn_ < drawn.size() ? drawn[*azimuthDrawn_] : azimuth_;
}

bool TLandingZone::OutsideAt(TLandingPoint own, double azimuth) const {
    // An unset field puts no landing outside.
    return field_.Set() && field_.Outside(GroundOf(own.x, own.y, azimuth), DistanceOf(own.x, own.y));
}

// Every cloud records whether its own landing is outside, but only the as-flown clouds count
// towards anyOutside_. A flight therefore adds at most one, however many of its stages landed
// outside.
void TLandingZone::Add(const TFlightResults& results, std::span<const double> drawn) {
    const double azimuth = AzimuthOf(drawn);
    bool anyOutside = false;
    for (std::size_t k = 0; k < kinds_.size(); ++k) {
        const TLandingPoint own = LandingOf(results, kinds_[k]);
        const bool outside = OutsideAt(own, azimuth);
        if (!kinds_[k].ballistic) anyOutside = anyOutside || outside;
        clouds_[k].Add(InFrame(own, azimuth, azimuth_), DistanceOf(own.x, own.y), outside);
    }
    if (anyOutside) ++anyOutside_;
}

// Clouds are paired by index, up to the shorter list, so both zones should list their kinds in the
// same order.
void TLandingZone::Merge(const TLandingZone& other) {
    for (std::size_t k = 0; k < clouds_.size() && k < other.clouds_.size(); ++k)
        clouds_[k].Merge(other.clouds_[k]);
    anyOutside_ += other.anyOutside_;
}

bool TLandingZone::Outside(const TFlightResults& results, const TCloudKind& kind) const {
    return OutsideAt(LandingOf(results, kind), azimuth_);
}

bool TLandingZone::OutsideDrawn(const TFlightResults& results, std::span<const double> drawn,
                                const TCloudKind& kind) const {
    return OutsideAt(LandingOf(results, kind), AzimuthOf(drawn));
}

TJson TLandingZone::State() const {
    TJson clouds = TJson::object();
    for (std::size_t k = 0; k < kinds_.size(); ++k)
        clouds[std::string(kinds_[k].name)] = clouds_[k].State();
    return {{"clouds", std::move(clouds)}, {"anyOutside", anyOutside_}};
}

// Each kind's cloud must be present under its name and count exactly flown landings, since every
// flown variant adds one to every cloud. The members are replaced only after every check passes.
void TLandingZone::LoadState(const TJson& state, std::uint64_t flown) {
    const TJson& clouds = state.at("clouds");
    if (!clouds.is_object() || clouds.size() != kinds_.size())
        throw std::runtime_error("autres zones de chute que celles de l'étude");
    std::vector<TLandingCloud> read;
    for (const TCloudKind& kind : kinds_) {
        read.push_back(TLandingCloud::FromState(clouds.at(std::string(kind.name))));
        if (read.back().Count() != flown) throw std::runtime_error("comptes incohérents");
    }
    const TJson& any = state.at("anyOutside");
    if (!any.is_number_unsigned() || any.get<std::uint64_t>() > flown)
        throw std::runtime_error("comptes incohérents");
    clouds_ = std::move(read);
    anyOutside_ = any.get<std::uint64_t>();
}
