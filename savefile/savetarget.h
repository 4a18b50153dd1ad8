#pragma once
// Where a file that is saved goes, the same for design files, the window's
// exports and volute-sim's outputs, and what stops it being written there.

#include <QString>
#include <string>

// A link is followed to the file it names, so that the link stays a link;
// any other path is its own target.
QString SaveTarget(const QString& path);

// Anything that exists and is not a regular file or a folder (a device, a
// FIFO) is written straight into: it has no folder to hold a temporary file,
// and renaming over it would replace it.
bool WritesStraight(const QString& target);

// A link that leads back to itself names no file: following it fails with
// ELOOP, and renaming over it would replace a link with a file.
bool LinksLoop(const std::string& path);

// What stops a file being written at `path`, checked before a long run: a
// link loop, a folder that does not exist or cannot be written, or a folder
// given as the file; empty when nothing does.
std::string OutputProblem(const std::string& path);
