#pragma once
// Where a file that is saved goes, the same for the window's exports and
// volute-sim's outputs.

#include <QString>

// A link is followed to the file it names, so that the link stays a link;
// any other path is its own target.
QString SaveTarget(const QString& path);

// Anything that exists and is not a regular file or a folder (a device, a
// FIFO) is written straight into: it has no folder to hold a temporary file,
// and renaming over it would replace it.
bool WritesStraight(const QString& target);
