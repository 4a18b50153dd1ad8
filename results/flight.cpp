/*
 * Starts a recording by emptying the flight, adds ground-track points, and runs a flight through a
 * recorder before storing the inputs and results.
 */
#include "results/flight.h"

#include "geo/map.h"

// Emptying here, not in the constructor, leaves the flight untouched if the run is refused before
// it starts.
void TFlightRecorder::OnStart() {
    started_ = true;
    counts_ = {};
    parachuteSteps_ = {kNoParachute, kNoParachute};
    flight_.series1.Clear();
    flight_.series2.Clear();
    flight_.series3.Clear();
    flight_.series1.SetFlightOrder(pathsInFlightOrder_);
    flight_.series2.SetFlightOrder(pathsInFlightOrder_);
    flight_.events.clear();
    flight_.results.reset();
    flight_.track1.Clear();
    flight_.track2.Clear();
}

void TFlightRecorder::AddTrackPoint(const TFlightPoint& p, bool underParachute) {
    // Stage 1 goes to track1 and any other stage to track2. Only stage 2 records its time and
    // altitude, since stage 1's come from series3.
    TGroundTrack& track = p.stage == 1 ? flight_.track1 : flight_.track2;
    const TGroundPoint ground = ground_.At(p.x, p.y);
    track.points.AddPoint(ground.east, ground.north,
                          underParachute ? pkParachute : PathKind(p.phase));
    if (p.stage == 2) track.when.AddPoint(p.t, p.z, pkAltitude);
}

const TFlightResults& FlyInto(TFlight& flight, const TFlightInputs& inputs, bool equalAxes,
                              TFlightRecorder::TMathErrorHandler onMathError, bool withTrack) {
    TFlightRecorder recorder(flight, std::move(onMathError), PathsInFlightOrder(inputs));
    if (withTrack) recorder.KeepTrack(inputs.launchAzimuth);
    TFlightResults results;
    try {
        results = RunFlight(inputs, recorder);
    } catch (...) {
        // The inputs are stored only if the flight was already emptied, so a run refused before
        // starting leaves both its points and its inputs as they were.
        if (recorder.Started()) flight.inputs = inputs;
        throw;
    }
    flight.inputs = inputs;
    AddMapResults(results, inputs);
    // Added only after a run that returned, because a throw leaves through the rethrow above.
    if (equalAxes) AddEqualAxesPoints(flight.series1, results.maxRange1, results.maxAltitude1);
    // The times are read only under the mouse: what a larger run left of
    // their memory goes back now.
    flight.track2.when.Points();
    // Any earlier results are replaced, and the reference points to the copy kept in the flight.
    return flight.results.emplace(results);
}
