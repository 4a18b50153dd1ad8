#pragma once
// Where the variants of a dispersion come down. For each stage as flown,
// and for its ballistic landing when a parachute is set or varied, a cloud
// of landing points in the nominal flight's launch frame (x down-range, y to
// its left): the exact sums of x, y, x², y² and xy, from which the mean
// point and the covariance come, so shards merge to the same bits; the
// distances from the pad in a quantile sketch, which gives the measured
// radii within which a share of the flights landed; the landings outside
// the field; and the first landing points flown, capped, for the pictures.
//
// The ellipses are a model: those of the bivariate normal law with the
// cloud's mean and covariance that hold a share of that law. The radii and
// the share outside are measured.

#include <array>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dispersion/stats.h"
#include "engine/flight.h"
#include "geo/field.h"

struct TLandingPoint {
    double x = 0.0, y = 0.0;  // m, in the nominal flight's launch frame
};

// The ellipse of a bivariate normal law holding `share` of it: semi-axes
// √(λ k²), k² = -2 ln(1 - share), λ the covariance's eigenvalues; the major
// axis `angle` degrees from +x towards +y, in (-90, 90].
struct TLandingEllipse {
    double share = 0.0;
    TLandingPoint center;
    double major = 0.0, minor = 0.0;  // semi-axes, m
    double angle = 0.0;               // degrees
};

// The shares the reports give ellipses and radii for.
inline constexpr std::array<double, 4> kLandingShares = {0.5, 0.9, 0.95, 0.99};

// The ellipse of share `share` of the normal law of mean `center` and
// covariance [[xx, xy], [xy, yy]].
TLandingEllipse EllipseOf(TLandingPoint center, double xx, double yy, double xy, double share);

class TLandingCloud {
  public:
    // The landing points kept for the pictures: the first ones flown.
    static constexpr std::size_t kPointsKept = 20000;

    // A landing at `p`, `distance` metres from the pad, outside the field
    // or not.
    void Add(TLandingPoint p, double distance, bool outside);
    // The other cloud's landings after this one's (its points while there
    // is room): the same sums, sketch and counts as one cloud of both.
    void Merge(const TLandingCloud& other);

    std::uint64_t Count() const { return x_.Count(); }
    TLandingPoint Mean() const { return {x_.Mean(), y_.Mean()}; }
    // The covariance, divided by n - 1; 0 below two landings.
    double CovXX() const;
    double CovYY() const;
    double CovXY() const;
    TLandingEllipse Ellipse(double share) const;
    // The distance within which `share` of the landings are, from the
    // sketch (within its relative accuracy); 0 with none.
    double Radius(double share) const { return distances_.Quantile(share); }
    // The 95 % interval of that radius from the ranks of the binomial law
    // (n share ± 1.96 √(n share (1 - share))), as the sketch reads them.
    std::pair<double, double> RadiusInterval95(double share) const;
    double MaxDistance() const { return distances_.Max(); }
    std::uint64_t Outside() const { return outside_; }
    const std::vector<TLandingPoint>& Points() const { return points_; }

    // The sums, sketch and counts as JSON (not the points), and read back:
    // throws std::runtime_error (French) for a state that does not read or
    // whose counts disagree.
    nlohmann::ordered_json State() const;
    static TLandingCloud FromState(const nlohmann::ordered_json& state);

  private:
    TMoments x_, y_;
    TExactSum xy_;
    TQuantileSketch distances_;
    std::uint64_t outside_ = 0;
    std::vector<TLandingPoint> points_;
};

// One cloud a dispersion reports.
struct TCloudKind {
    std::string_view name;  // "landing", "landing2", "ballistic-landing", "ballistic-landing2"
    int stage = 1;
    bool ballistic = false;
};

// The clouds of a dispersion: each stage's as flown when landings are
// reported, then the ballistic ones with a parachute set or varied.
std::vector<TCloudKind> CloudKinds(bool twoStage, bool landing, bool ballistic);

// A cloud's French name: "Zone de chute", "Zone de chute, étage 2",
// "Zone de chute sans parachute", "Zone de chute sans parachute, étage 2".
std::string CloudLabel(const TCloudKind& kind, bool twoStage);

// The landing point of `kind` of a flight, in its own launch frame.
TLandingPoint LandingOf(const TFlightResults& results, const TCloudKind& kind);

// Every cloud of a dispersion, and the flights of which a stage as flown
// landed outside the field.
class TLandingZone {
  public:
    TLandingZone() = default;
    // `azimuthDrawn`: the place among a variant's drawn values of the
    // launch azimuth, when it varies (its landings are turned into the
    // nominal frame).
    TLandingZone(std::vector<TCloudKind> kinds, TLandingField field, double nominalAzimuth,
                 std::optional<std::size_t> azimuthDrawn);

    // One flown variant: its results and its drawn values.
    void Add(const TFlightResults& results, std::span<const double> drawn);
    void Merge(const TLandingZone& other);

    const std::vector<TCloudKind>& Kinds() const { return kinds_; }
    const std::vector<TLandingCloud>& Clouds() const { return clouds_; }
    const TLandingField& Field() const { return field_; }
    double NominalAzimuth() const { return azimuth_; }
    // The flights of which a stage as flown landed outside the field.
    std::uint64_t AnyOutside() const { return anyOutside_; }
    // Whether the landing of `kind` of `results` (a flight of the nominal
    // azimuth) is outside the field.
    bool Outside(const TFlightResults& results, const TCloudKind& kind) const;
    // The same for a variant, launched towards its own drawn azimuth.
    bool OutsideDrawn(const TFlightResults& results, std::span<const double> drawn,
                      const TCloudKind& kind) const;

    nlohmann::ordered_json State() const;
    // Throws std::runtime_error (French) for a state that does not read, is
    // not of these clouds or whose counts are not `flown`.
    void LoadState(const nlohmann::ordered_json& state, std::uint64_t flown);

  private:
    double AzimuthOf(std::span<const double> drawn) const;
    bool OutsideAt(TLandingPoint own, double azimuth) const;

    std::vector<TCloudKind> kinds_;
    TLandingField field_;
    double azimuth_ = 0.0;
    std::optional<std::size_t> azimuthDrawn_;
    std::vector<TLandingCloud> clouds_;
    std::uint64_t anyOutside_ = 0;
};
