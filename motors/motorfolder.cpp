#include "motors/motorfolder.h"

#include <string_view>

namespace {

// `value` without its trailing slashes, "/" kept whole.
std::string_view WithoutTrailingSlashes(std::string_view value) {
    while (value.size() > 1 && value.back() == '/') value.remove_suffix(1);
    return value;
}

bool Absolute(const char* value) {
    return value && value[0] == '/';
}

std::string Under(std::string_view base, std::string_view rest) {
    base = WithoutTrailingSlashes(base);
    std::string folder(base == "/" ? "" : base);
    folder += rest;
    return folder;
}

}  // namespace

std::string MotorFolder(const char* xdgDataHome, const char* home) {
    // A relative XDG_DATA_HOME is invalid and ignored, as the XDG base
    // directory rules ask.
    if (Absolute(xdgDataHome)) return Under(xdgDataHome, "/Volute/motors");
    if (Absolute(home)) return Under(home, "/.local/share/Volute/motors");
    return {};
}
