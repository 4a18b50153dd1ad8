#pragma once
// The one way a double and a JSON value are written as text: every JSON
// file, report, state and line volute-sim and the window write goes through
// JsonText.

#include <nlohmann/json.hpp>
#include <string>

// The shortest decimal text that reads back as the same double: "1", "0.1",
// "-0", "1e+300", "5e-324", "1e+05"; the fixed form when it is no longer
// than the exponent form. Not finite: "inf", "-inf", "nan".
std::string ShortestText(double v);

// `json` laid out as nlohmann's dump(indent) lays it out (compact for -1;
// for indent n >= 0 the same line breaks, spaces and order), its strings,
// integers, booleans and nulls as dump writes them (bytes that are not UTF-8
// as `invalid` says), and its floating-point numbers as ShortestText: "1",
// not dump's "1.0"; negative zero as "-0.0", since JSON readers (nlohmann's
// among them) read "-0" as the integer 0. A number that is not finite is
// null, as dump writes it.
std::string JsonText(const nlohmann::ordered_json& json, int indent = -1,
                     nlohmann::ordered_json::error_handler_t invalid =
                         nlohmann::ordered_json::error_handler_t::strict);
