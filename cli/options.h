#pragma once
// The command line of volute-sim: one table of options, read in one pass.

#include <cstdint>
#include <array>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "design/design.h"
#include "dispersion/summary.h"
#include "dispersion/variation.h"
#include "cli/checks_cli.h"
#include "geo/field.h"
#include "inputs/fields.h"
#include "inputs/flightlog.h"

class TMotorLookup;

// What a single run needs, and what every mode shares.
struct TSimOptions {
    TFieldTexts texts;  // as the window's fields would hold them
    // --design FILE: the design the run starts from; its texts, check boxes
    // and motors are taken once the file is read, before any run, except
    // for the fields given after it (fieldGiven) and the flags given after it.
    std::optional<std::string> designPath;
    std::array<bool, kFields.size()> fieldGiven{};  // given after the last --design
    bool twoStage = false;
    bool ortho = false;
    bool json = false;
    std::optional<std::string> pointsPath;  // "-" for standard output
    // The flight's track as a table, and as map files (those need the pad's
    // position).
    std::optional<std::string> trackPath, kmlPath, gpxPath, geoJsonPath;
    std::string decimalSeparator;
    std::vector<std::string> motorFiles;  // --motor-file, in order
    // --wind-profile FILE: read once, before any run, into windProfile
    // (which a design or a merged study may give as well).
    std::optional<std::string> windProfilePath;
    std::vector<TProfileLevel> windProfile;
    // --flight-log FILE: an altimeter's log, read once before the flight
    // (with --log-units when its header does not give the heights' unit)
    // into flightLog, and compared with the flight; --fit-cx fits stage 1's
    // Cx to it.
    std::optional<std::string> flightLogPath;
    TLogUnit logUnits = luNone;
    bool fitCx = false;
    std::vector<TLogSample> flightLog;
    // The motors a run may fly: the built-ins, the motor folder's and those
    // of motorFiles (and a design's carried motors before them); set once
    // they are read, before any run.
    const TMotorLookup* motors = nullptr;
    // The motors read from files that the fields name, carried whole: those
    // of a merged study are flown before any other of their names; a
    // dispersion's state keeps them.
    std::vector<TCarriedMotor> carried;
    bool listMotors = false;
    // --check: the flight judged by a rule set, the default one or that of
    // --rules FILE, with --ceiling's apogee ceiling (m) added; the exit
    // status is 3 when a rule fails. `checks` is made once the rules, the
    // ceiling and the field are read, before any flight.
    bool check = false;
    std::optional<std::string> rulesPath;
    std::string ceilingText;
    std::optional<double> ceiling;
    std::shared_ptr<TCheckSetup> checks;
    bool help = false;
    bool version = false;
};

// The options of the many-flight modes: --batch and --dispersion with what
// goes with them.
struct TScaleOptions {
    bool batch = false;
    std::optional<std::uint64_t> dispersion;  // the number of variants
    unsigned threads = 0;                     // 0: every core
    std::uint64_t seed = 1;
    std::vector<std::string> varyTexts;
    std::vector<TVariation> variations;
    std::vector<std::string> untilTexts;
    std::vector<TUntil> until;
    std::optional<std::string> samplesPath;
    std::optional<std::string> plotPath;
    std::optional<std::string> zonePlotPath;  // --zone-plot: where the flights land
    std::vector<std::string> exceedTexts;
    std::vector<TExceed> exceed;
    // --paired FILE: a design each variant is flown on as well.
    std::optional<std::string> pairedPath;
    // --shard I/K: the I-th of K parts of the variants, from 1.
    struct TShard {
        std::uint64_t index = 1, count = 1;
    };
    std::optional<TShard> shard;
    std::optional<std::string> checkpointPath;
    bool merge = false;
    std::vector<std::string> mergeFiles;  // the arguments after --merge
    // --field-radius, --field and --keep-out as given; the field they give,
    // once read (a merged study gives it read).
    TFieldChoice fieldChoice;
    std::optional<TLandingField> field;
    // With --check, the rule set a dispersion judges its flights by, once
    // read with its ceiling and field rule (a merged study gives it read).
    std::optional<TRuleSet> rules;

    // The threads to use: the option's count, else one per core.
    unsigned Threads() const;
};

struct TCommandLine {
    TSimOptions options;
    TScaleOptions scale;
};

// A command line volute-sim cannot understand.
class TUsageError : public std::exception {
  public:
    explicit TUsageError(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }

  private:
    std::string message_;
};

// The sections of the help text an option is listed in.
enum TOptionGroup : std::uint8_t {
    ogField,  // a field of the window
    ogRun,    // a single run's, shared by every mode
    ogScale,  // the many-flight modes'
};

// One option of the table. `set` receives the option's value, empty for a
// flag; a row without `set` only adds a line to the help text (another
// spelling of an option listed above it).
struct TOption {
    std::string_view name;  // without "--"
    bool takesValue;
    std::string_view valueName;  // in the help text: "FICHIER"
    std::string_view help;       // French; lines after the first start at column 27
    TOptionGroup group;
    void (*set)(TCommandLine&, const std::string& value);
    const TField* field = nullptr;  // a field's option sets its text
};

// The table: the fields' options, from kFields, then the others.
const std::vector<TOption>& OptionTable();

// Parses the arguments after the program name. Fields left out take the
// window's default texts written with the active decimal separator, which is
// `localeSeparator` unless --decimal-separator gives one. Throws TUsageError.
TCommandLine ParseCommandLine(const std::vector<std::string>& args,
                              const std::string& localeSeparator);

// Reads the --vary, --until and --exceed texts of `scale` with the
// separator and texts of `options`, and refuses combinations of the
// many-flight options that make no sense. Throws TUsageError.
void ResolveScaleOptions(TScaleOptions& scale, const TSimOptions& options);

// The inputs of a run of `options`: its texts read by the number rule, its
// motors and its wind profile. Throws what ReadFlightInputs throws.
TFlightInputs FlightInputsOf(const TSimOptions& options);

// The text of --help; the fields' defaults are written with `separator`.
std::string Usage(const std::string& separator);
