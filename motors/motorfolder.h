#pragma once
// Where the user keeps motor files.

#include <string>

// The motor folder, without a trailing "/": $XDG_DATA_HOME/Volute/motors when
// XDG_DATA_HOME is an absolute path, else $HOME/.local/share/Volute/motors;
// empty when HOME is not an absolute path either. The arguments are the
// variables' values as getenv gives them: nullptr when unset.
std::string MotorFolder(const char* xdgDataHome, const char* home);
