// The yardstick for a whole run of volute-sim: the same flight, its points
// stored in arrays reserved up front for as many points as the run makes, so
// that nothing is ever copied or grown. Run as its own process, alternately
// with volute-sim, and compare the wall times:
//   tight_flight 0.00001   against   volute-sim --time-step 0,00001 --json
// With a second argument "none" the flight is told to no one and nothing is
// stored: tight_flight 0.00001 none against volute-sim --json without --points.
// With a second argument "plain" the arrays are std::vector's, reserved up
// front, in the system's ordinary pages; else they are point buffers reserved
// up front (large pages where the system offers them), never grown.
// Prints the point counts of the three series.

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "engine/flight.h"
#include "results/flight.h"
#include "results/pointbuffer.h"

namespace {

template <typename TArray>
class TTightSink final : public TFlightObserver {
  public:
    explicit TTightSink(std::size_t room) {
        for (auto& s : series_) s.reserve(room);
    }
    void OnPoint(const TFlightPoint& p) override {
        ForEachSeriesPoint(p, [this](TSeriesId s, double x, double y, TPointKind kind) {
            series_[s].push_back({x, y, kind});
        });
    }
    std::size_t Count(TSeriesId id) const { return series_[id].size(); }

  private:
    TArray series_[3];
};

template <typename TArray>
void Run(const TFlightInputs& in) {
    // Room for a flight of up to 40 s: reserved, touched only where written.
    TTightSink<TArray> sink(static_cast<std::size_t>(40.0 / in.timeStep) + 16);
    const TFlightResults r = RunFlight(in, sink);
    std::printf("Series1 %zu Series2 %zu Series3 %zu apogee %.17g\n", sink.Count(siSeries1),
                sink.Count(siSeries2), sink.Count(siSeries3), r.maxAltitude1);
}

}  // namespace

int main(int argc, char** argv) {
    TFlightInputs in;
    if (argc > 1) in.timeStep = std::strtod(argv[1], nullptr);
    if (!(in.timeStep > 0.0)) {
        std::fprintf(stderr, "usage: tight_flight TIME_STEP\n");
        return 2;
    }
    if (argc > 2 && std::string_view(argv[2]) == "none") {
        // The engine alone, told to no one: the yardstick for volute-sim
        // --json without --points, which counts the points and keeps none.
        const TFlightResults r = RunFlight(in);
        std::printf("apogee %.17g\n", r.maxAltitude1);
    } else if (argc > 2 && std::string_view(argv[2]) == "plain") {
        Run<std::vector<TSeriesPoint>>(in);
    } else {
        Run<TPointBuffer>(in);
    }
    return 0;
}
