// libFuzzer target for wind profiles: any text is refused with a message
// naming the file, or read into levels that can be flown and that read back
// as themselves once written.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/require.h"
#include "inputs/windprofile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = FuzzText(data, size);
    try {
        const auto levels = ReadWindProfile(text, "fuzz.csv");
        Require(!levels.empty() && levels.size() <= kProfileMaxLevels);
        Require(ProfileProblem(levels).empty());
        const auto again = ReadWindProfile(WindProfileText(levels), "again.csv");
        Require(again.size() == levels.size());
        for (std::size_t i = 0; i < levels.size(); ++i)
            Require(again[i].altitude == levels[i].altitude && again[i].speed == levels[i].speed &&
                    again[i].direction == levels[i].direction);
    } catch (const EProfileRefused& e) {
        Require(std::string_view(e.what()).starts_with("Profil de vent « fuzz.csv »"));
    }
    return 0;
}
