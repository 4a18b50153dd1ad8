#pragma once
// Files written whole or not at all: written under a temporary name in the
// target's folder, then renamed into place.

#include <optional>
#include <string>

// Creates an empty temporary file beside `path`, with the permissions a new
// file would get (or those of the file it will replace), and returns its
// name; none when it cannot be created.
std::optional<std::string> TempFileBeside(const std::string& path);
