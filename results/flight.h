#pragma once
// One flight as a value: its three series, its events and, once it ran to
// the end, its results. The window's current flight, a kept flight and
// volute-sim's output are each one of these; a copy holds its own points.

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/flight.h"
#include "engine/ground.h"
#include "results/series.h"

// A stage's ground track seen from above: its points (east, north, the kind
// of its path point) in the order of the flight and, for stage 2, at the
// same index, the time (x, s) and the altitude (y, m) each was reached at
// (stage 1's are its altitude line's: see TFlight::TrackWhen). Both live in
// series stores: they grow without copying their points and give back the
// memory a larger run left once read.
struct TGroundTrack {
    TSeriesData points;
    TSeriesData when;

    TGroundTrack() { points.SetFlightOrder(true); }
    void Clear() {
        points.Clear();
        when.Clear();
    }
};

struct TFlight {
    TSeriesData series1;  // stage 1's path: x, z
    TSeriesData series2;  // stage 2's path, on its own from separation on
    TSeriesData series3;  // stage 1's altitude against time
    // Each stage's ground track, when the run was asked to keep it (see
    // FlyInto); stage 2's from its separation on.
    TGroundTrack track1;
    TGroundTrack track2;
    std::vector<TFlightEvent> events;
    // Only for a run that reached the ground.
    std::optional<TFlightResults> results;
    // What it flew. A run is bound to its motor set, which a flight does not
    // keep: `inputs.motors` is not to be followed.
    TFlightInputs inputs;

    const TSeriesData& Series(TSeriesId id) const {
        switch (id) {
            case siSeries1:
                return series1;
            case siSeries2:
                return series2;
            case siTrack1:
                return track1.points;
            case siTrack2:
                return track2.points;
            case siSeries3:
                break;
        }
        return series3;
    }
    TSeriesData& Series(TSeriesId id) {
        return const_cast<TSeriesData&>(std::as_const(*this).Series(id));
    }
    const TGroundTrack& Track(int stage) const { return stage == 1 ? track1 : track2; }
    // The time (x) and altitude (y) point i of stage `stage`'s track was
    // reached at. Stage 1's track holds a point for each of its points in
    // the air, which come first on its altitude line, in the same order.
    const TSeriesPoint& TrackWhen(int stage, std::size_t i) const {
        return stage == 1 ? series3[i] : track2.when[i];
    }
};

// The series a flight point goes to, with the kind it is stored as, in the
// order they are stored: a stage-1 point that still moves on the path, then
// the altitude line; a stage-2 point on its path. `underParachute`: the
// point's stage moved under its open parachute (a step after the one it
// opened in).
template <typename F>
void ForEachSeriesPoint(const TFlightPoint& p, F&& add, bool underParachute = false) {
    const TPointKind path = underParachute ? pkParachute : PathKind(p.phase);
    if (p.stage == 1) {
        if (p.phase != fpLanded) add(siSeries1, p.x, p.z, path);
        add(siSeries3, p.t, p.z, underParachute ? pkParachuteAltitude : pkAltitude);
    } else {
        add(siSeries2, p.x, p.z, path);
    }
}

// Writes a run into a flight: its series and events are emptied once the run
// is known to be computable, so that a refused run leaves the flight as it
// was, and an arithmetic fault leaves the points and events before it. The
// memory of the points emptied serves the new ones.
class TFlightRecorder final : public TFlightObserver {
  public:
    using TMathErrorHandler = std::function<void(std::string_view function, std::string_view kind)>;
    // With `pathsInFlightOrder` the two paths are kept in the order of the
    // flight (a stage drifting with the wind turns back in x), else in x
    // order as ever. Without `keepPoints` the points are counted, not kept.
    explicit TFlightRecorder(TFlight& flight, TMathErrorHandler onMathError = {},
                             bool pathsInFlightOrder = false, bool keepPoints = true)
        : flight_(flight),
          onMathError_(std::move(onMathError)),
          pathsInFlightOrder_(pathsInFlightOrder),
          keepPoints_(keepPoints) {}

    void OnStart() override;
    // Keeps each stage's ground track too, for a rail pointing `azimuth`
    // degrees clockwise from north; before the run.
    void KeepTrack(double azimuth) {
        keepTrack_ = true;
        ground_ = TGroundFrame(azimuth);
    }

    void OnPoint(const TFlightPoint& p) override {
        const bool underParachute = p.step > parachuteSteps_[p.stage - 1];
        ForEachSeriesPoint(
            p,
            [this](TSeriesId s, double x, double y, TPointKind kind) {
                ++counts_[s];
                if (keepPoints_) flight_.Series(s).AddPoint(x, y, kind);
            },
            underParachute);
        if (keepTrack_ && p.phase != fpLanded) [[unlikely]]
            AddTrackPoint(p, underParachute);
    }
    void OnEvent(const TFlightEvent& e) override {
        if (e.kind == evParachute) parachuteSteps_[e.stage - 1] = e.step;
        flight_.events.push_back(e);
    }
    // Whether the run got past its refusals and emptied the flight.
    bool Started() const { return started_; }
    // The points each series received, kept or not.
    const std::array<std::uint64_t, 3>& Counts() const { return counts_; }
    void OnMathError(std::string_view function, std::string_view kind) override {
        if (onMathError_) onMathError_(function, kind);
    }

  private:
    void AddTrackPoint(const TFlightPoint& p, bool underParachute);

    TFlight& flight_;
    TMathErrorHandler onMathError_;
    bool pathsInFlightOrder_;
    bool keepPoints_;
    bool keepTrack_ = false;
    TGroundFrame ground_{0.0};
    bool started_ = false;
    std::array<std::uint64_t, 3> counts_{};
    // The step each stage's parachute opened in; none yet: past every step.
    static constexpr std::int64_t kNoParachute = std::numeric_limits<std::int64_t>::max();
    std::array<std::int64_t, 2> parachuteSteps_{kNoParachute, kNoParachute};
};

// Whether a flight's paths are kept in flight order: with a wind (along
// the plane, across it or by altitude), a stage may drift back over the
// ground it flew over.
inline bool PathsInFlightOrder(const TFlightInputs& inputs) {
    return inputs.wind != 0.0 || inputs.crosswind != 0.0 || !inputs.windProfile.empty();
}

// Flies `inputs` into `flight` (see TFlightRecorder) and keeps the inputs
// and results; with equal axes asked for, adds the equal-axes points after a
// complete run; with `withTrack`, keeps the stages' ground tracks too (else
// they are left empty). Throws what RunFlight throws; the flight then holds what the
// run reached, or, for a run stopped before its first step, what it held.
const TFlightResults& FlyInto(TFlight& flight, const TFlightInputs& inputs, bool equalAxes = false,
                              TFlightRecorder::TMathErrorHandler onMathError = {},
                              bool withTrack = false);
