#pragma once
// Files written whole or not at all: written under a temporary name in the
// target's folder, then renamed into place.

#include <optional>
#include <string>

// Creates an empty temporary file beside `path`, with the permissions a new
// file would get (or those of the file it will replace), and returns its
// name; none when it cannot be created.
std::optional<std::string> TempFileBeside(const std::string& path);

// Renames `temp` onto `path` when `written`; otherwise, or when the rename
// fails, removes it. True when `path` now holds the new file.
bool CommitTempFile(const std::string& temp, const std::string& path, bool written);
