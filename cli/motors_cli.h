#pragma once
// The motors volute-sim flies and lists: the catalogue's, those of the
// user's motor folder, then those of the files given on the command line.

#include <ostream>
#include <string>
#include <vector>

#include "motors/motorset.h"

// Adds to `set` the motors of the user's motor folder, then those of each of
// `files` in order. Every problem found is written to `err`, one French line
// each, and the good motors are kept. False when one of `files` cannot be
// read at all (missing, unreadable, too large): the run stops there.
bool LoadSimMotors(const std::vector<std::string>& files, TMotorSet& set, std::ostream& err);

// Writes every motor of `set` with its burn time, total impulse, average and
// peak thrust, propellant mass and source: an aligned table whose numbers
// use `decimalSeparator`, or with `json` a JSON array.
void ListMotors(const TMotorSet& set, bool json, const std::string& decimalSeparator,
                std::ostream& out);
