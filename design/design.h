#pragma once
// A design: what the window's inputs hold (the seventeen field texts as
// typed, the two check boxes) and the file motors they name, carried with
// their .eng text so that the design flies the same on a machine whose
// motor folder lacks them. Saved as one JSON object whose keys are those of
// a volute-sim --batch line, plus the format's name and version:
//
//   {"format": "volute-design", "version": 1, "decimal-separator": ",",
//    "cx2": "0,4", …, "motor1": "K550", …, "two-stage": false, "ortho": false,
//    "motors": [{"name": "K550", "file": "club.eng", "eng": "K550 54 410 P …"}]}

#include <array>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "design/ruleschoice.h"
#include "geo/field.h"
#include "inputs/fields.h"
#include "inputs/windprofile.h"
#include "motors/eng.h"
#include "motors/motors.h"

class TMotorSet;

inline constexpr std::string_view kDesignFormat = "volute-design";
inline constexpr int kDesignVersion = 1;
// A design file over this size is not read.
inline constexpr std::size_t kDesignMaxFileBytes = 16 * 1024 * 1024;

// A motor read from a file, carried by a design under the name the fields
// give it (its listed name where it was saved: "K550" or "K550 (club.eng)").
struct TCarriedMotor {
    std::string listedName;
    TEngMotor motor;  // fileName: the file it came from, without folders
};

struct TDesign {
    TFieldTexts texts;                  // as typed, with decimalSeparator
    std::string decimalSeparator = ",";  // "," or "."
    bool twoStage = false;              // "Fusée bi-étage"
    bool ortho = false;                 // "Orthonormé"
    std::vector<TCarriedMotor> motors;
    // The wind by altitude ("wind-profile"), when the design has one.
    std::vector<TProfileLevel> windProfile;
    // The field a dispersion's landings are judged against ("field"), when
    // the design has one: its files as written in the design (see
    // ReadDesignFile for a relative one).
    TFieldChoice field;
    // The safety rules it is checked by ("rules"), when not Règles
    // générales without a ceiling; a relative rule file as for the field.
    TRulesChoice rules;
};

// A design refused: the French message names the file and what was wrong.
class EDesignRefused : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A carried motor as an entry of "motors" ({"name", "file", "eng"}, "eng"
// being CarriedEngText), and
// read back from the entry at `index`: EDesignRefused says what does not
// read ("\"motors\"[0] : …", "moteur « K550 » : club.eng, ligne 3 : …").
nlohmann::ordered_json CarriedMotorJson(const TCarriedMotor& carried);
TCarriedMotor CarriedMotorFromJson(const nlohmann::ordered_json& entry, std::size_t index);

// A wind profile as JSON, a list of {"altitude", "speed", "direction"},
// and read back: EProfileRefused says what does not read (a level's key,
// a number, the altitudes' order, too many levels).
nlohmann::ordered_json WindProfileJson(const std::vector<TProfileLevel>& levels);
std::vector<TProfileLevel> WindProfileFromJson(const nlohmann::ordered_json& value);

// A field as JSON, {"radius": "500"} or {"file": "terrain.geojson",
// "keep-out": ["route.csv"]} (the members it has), and read back:
// EDesignRefused says what does not read ("\"field\" : …"): a member of
// another type or name, a radius and a file both, more than
// kDesignMaxKeepOuts keep-out files, a text over kDesignMaxFieldText bytes
// or holding a NUL.
inline constexpr std::size_t kDesignMaxKeepOuts = 64;
inline constexpr std::size_t kDesignMaxFieldText = 4096;
nlohmann::ordered_json FieldChoiceJson(const TFieldChoice& field);
TFieldChoice FieldChoiceFromJson(const nlohmann::ordered_json& value);

// The design as the text of a design file (indented JSON, a final newline).
std::string DesignToJson(const TDesign& design);

// Reads the text of a design file; `fileName` names it in messages. Throws
// EDesignRefused for broken or truncated JSON, another format, a newer
// version, a key that does not read (naming it) or a carried motor whose
// .eng text does not read. Fields left out take the window's defaults.
TDesign ReadDesign(std::string_view text, std::string_view fileName);

// Every refusal of a design names it by its path as given, then says what
// was wrong: "'r.volute' : <what>." (the full stop unless `what` ends with
// one), in the window's box as on volute-sim's standard error.
std::string DesignRefusalText(std::string_view path, std::string_view what);

// Reads the file at `path` (at most kDesignMaxFileBytes); messages name it
// by `path` as given (DesignRefusalText). The field's files
// are kept as the design writes them, but a relative one is taken from the
// design file's folder, not from wherever the program runs: it comes back
// joined to that folder (see FieldOfDesignFolder). Throws EDesignRefused.
TDesign ReadDesignFile(const std::filesystem::path& path);

// `field` with each relative file joined to `folder` (an empty folder
// leaves it as it is).
TFieldChoice FieldOfDesignFolder(TFieldChoice field, const std::filesystem::path& folder);

// Writes the design to `path` whole or not at all: a temporary file beside
// it is renamed into place, so that a refused write leaves the old file as
// it was. Throws EDesignRefused saying why.
void WriteDesign(const std::filesystem::path& path, const TDesign& design);

// The design's field texts read with `separator`: in the decimal fields the
// design's separator and the other one trade places, so that a text keeps
// its meaning (and a text that did not read still does not).
TFieldTexts DesignTexts(const TDesign& design, std::string_view separator);

// What a caller gives itself over a design (volute-sim's options after
// --design, a batch line's keys beside "design"): the texts of the fields
// `given` marks, and the check boxes it sets.
struct TOwnInputs {
    TFieldTexts texts;
    std::array<bool, kFields.size()> given{};
    std::optional<bool> twoStage;
    std::optional<bool> ortho;
};

// What flies from a design under what its caller gives itself.
struct TMergedDesign {
    TFieldTexts texts;
    bool twoStage = false;
    bool ortho = false;
    std::vector<TCarriedMotor> motors;  // to fly before any other of their names
    std::vector<TProfileLevel> windProfile;
    TFieldChoice field;
    TRulesChoice rules;
};

// The design's field texts read with `separator` (see DesignTexts) where
// `own` gives none, its check boxes where `own` sets none, and its carried
// motors. The window gives nothing of its own: the design whole.
TMergedDesign MergeDesign(TDesign design, std::string_view separator, const TOwnInputs& own = {});

// A motor's .eng text written from its values: one motor, its numbers in
// texts that read back as the very same values.
std::string EngText(const TEngMotor& motor);

// The .eng text a carried motor is saved and imported as: the text it was
// read from, byte for byte (comments, numbers as written, no point added);
// EngText for a motor that was not read from a text.
std::string CarriedEngText(const TCarriedMotor& carried);

// The file motors that `texts` name in `set`, to carry in a design: those
// of `carried` first (a design opened and saved again carries its motors
// on), then the motors of `set` read from files. The catalogue's motors and
// names nothing lists are not carried.
std::vector<TCarriedMotor> MotorsToCarry(const TFieldTexts& texts, const TMotorSet& set,
                                         const std::vector<TCarriedMotor>& carried = {});

// Carried motors that no motor of `folder` (its .eng files, as the motor
// folder is read) matches by name, points and propellant mass: those the
// window offers to import. A folder that does not exist matches none.
std::vector<TCarriedMotor> MotorsAbsentFrom(const std::vector<TCarriedMotor>& carried,
                                            const std::filesystem::path& folder);

// The motors a design flies: its carried motors under their names, then
// every motor of `base` whose name they do not take. A value; copies share
// the carried motors. `base` must outlive it and may be nullptr.
class TDesignMotors final : public TMotorLookup {
  public:
    TDesignMotors(std::vector<TCarriedMotor> carried, const TMotorLookup* base);
    const TMotorModel* Find(std::string_view name) const override;
    std::vector<std::string_view> ListedNames() const override;

  private:
    struct TOwned {
        std::vector<TCarriedMotor> carried;
        std::vector<TMotorModel> models;
    };
    std::shared_ptr<const TOwned> owned_;
    const TMotorLookup* base_;
};

// What keeps the design read from `path` from flying as `merged` gives it
// (its texts read with `separator`, its carried motors flown before those
// of `base`), as its refusal (DesignRefusalText): a field whose text does
// not read, named by its key,
//   'r.volute' : "mass" : '9,x' n'est pas une valeur en virgule flottante correcte (séparateur décimal : « , »).
// or a motor that no motor of the flight is listed as (checked as a flight
// checks them), with the names it could take, the carried ones among them,
//   'r.volute' : 'Zebulon' n'est pas un moteur connu (Moteur 1) : choisissez Chamois, Koudou ou Wapiti.
// Only what the design gives is its refusal: a field `given` marks is its
// caller's, whose refusal the flight tells as it would without a design.
// Nothing when the design flies.
std::optional<std::string> DesignRefusal(std::string_view path, const TMergedDesign& merged,
                                         std::string_view separator, const TMotorLookup* base,
                                         const std::array<bool, kFields.size()>& given = {});

// One key of a batch line or of a design, applied to `texts` and
// `twoStage`: a field's option with its text (a number is written with
// `separator`) or "two-stage" with true or false. Returns the French reason
// when the value does not fit the key, "clé inconnue" for another key.
std::optional<std::string> ApplyInputKey(const std::string& key,
                                         const nlohmann::ordered_json& value,
                                         std::string_view separator, TFieldTexts& texts,
                                         bool& twoStage);
