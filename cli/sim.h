#pragma once
// volute-sim as a function: the command line read, the mode chosen, its
// output written, the exit code returned.

#include <iosfwd>
#include <string>
#include <vector>

struct TSimStreams {
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
    // Standard output was closed when the program started: nothing written
    // to `out` arrives anywhere.
    bool outClosed = false;
};

// Runs volute-sim on the arguments after the program name. The locale's
// decimal separator is `localeSeparator`. Returns the exit code: 0, 1 for a
// refusal or a failed write, 2 for a usage error, 128 plus the signal's
// number for a dispersion stopped by Ctrl+C, SIGTERM or SIGHUP.
int RunVoluteSim(const std::vector<std::string>& args, const std::string& localeSeparator,
                 const TSimStreams& streams);
