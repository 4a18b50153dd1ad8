// The one JSON writer: nlohmann's layout and escapes, every double in the
// shortest text that reads back as the same double.

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "files/jsontext.h"

namespace {

using TJson = nlohmann::ordered_json;

std::uint64_t Bits(double v) {
    return std::bit_cast<std::uint64_t>(v);
}

TEST(ShortestText, IsTheShortestTextThatReadsBackToTheSameBits) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const struct {
        double v;
        const char* text;  // ShortestText's
        const char* json;  // JsonText's, where nlohmann's dump writes what follows
        const char* dump;
    } cases[] = {
        {0.0, "0", "0", "0.0"},
        // JSON readers read "-0" as the integer 0: negative zero keeps its ".0".
        {-0.0, "-0", "-0.0", "-0.0"},
        {1.0, "1", "1", "1.0"},
        {0.1, "0.1", "0.1", "0.1"},
        {-2.5, "-2.5", "-2.5", "-2.5"},
        {300.0, "300", "300", "300.0"},
        {100000.0, "1e+05", "1e+05", "100000.0"},
        {1e15, "1e+15", "1e+15", "1e+15"},
        {0.0001, "1e-04", "1e-04", "0.0001"},
        {0.00012, "0.00012", "0.00012", "0.00012"},
        {1e-7, "1e-07", "1e-07", "1e-07"},
        {1e300, "1e+300", "1e+300", "1e+300"},
        {5e-324, "5e-324", "5e-324", "5e-324"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308", "1.7976931348623157e+308",
         "1.7976931348623157e+308"},
        // The fixed form is no longer than the exponent form, and in it
        // the digits of the integer are exact (as printf's %f writes them).
        {123456789012345680000.0, "123456789012345683968", "123456789012345683968",
         "1.2345678901234568e+20"},
        {kInf, "inf", "null", "null"},
        {-kInf, "-inf", "null", "null"},
        {std::numeric_limits<double>::quiet_NaN(), "nan", "null", "null"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ShortestText(c.v), c.text) << c.dump;
        EXPECT_EQ(JsonText(TJson(c.v)), c.json) << c.dump;
        EXPECT_EQ(TJson(c.v).dump(), c.dump);
        if (!std::isfinite(c.v)) continue;
        // Back to the same bits, by the C++ library and by the JSON reader.
        double back = 1.5;
        const std::string text = ShortestText(c.v);
        std::from_chars(text.data(), text.data() + text.size(), back);
        EXPECT_EQ(Bits(back), Bits(c.v)) << text;
        EXPECT_EQ(Bits(TJson::parse(JsonText(TJson::array({c.v})))[0].get<double>()), Bits(c.v))
            << text;
    }
}

// Strings that need escapes, in keys and values, empty and nested
// containers, and numbers whose text is the same in both writers.
TJson Nested() {
    TJson j;
    j["plain"] = "é → ✓";
    j["escapes \"\\\n"] = std::string("\"\\/\b\f\n\r\t\x01\x1f\x7f", 12);
    j["numbers"] = {std::int64_t{-3}, std::uint64_t{18446744073709551615u}, 0.5, -2.5, 1e300, 1e-07};
    j["flags"] = {true, false, nullptr};
    j["empty"] = {{"object", TJson::object()}, {"array", TJson::array()}, {"text", ""}};
    j["deep"] = TJson::array({TJson::array({TJson{{"a", TJson::array({1, TJson::object()})}}}), 2});
    return j;
}

TEST(JsonText, LaysOutAndEscapesAsNlohmannsDumpForEveryIndent) {
    const TJson j = Nested();
    for (const int indent : {-1, 0, 1, 2, 4}) {
        EXPECT_EQ(JsonText(j, indent), j.dump(indent)) << indent;
        EXPECT_EQ(JsonText(j, indent, TJson::error_handler_t::replace),
                  j.dump(indent, ' ', false, TJson::error_handler_t::replace))
            << indent;
    }
    // Only the numbers differ where dump adds ".0".
    TJson whole = j;
    whole["numbers"].push_back(1.0);
    whole["more"] = {{"x", -0.0}, {"y", 2.0}};
    std::string expected = whole.dump(2);
    for (const auto& [from, to] : {std::pair{"    1.0\n", "    1\n"}, std::pair{"2.0", "2"}}) {
        ASSERT_EQ(expected.find(from), expected.rfind(from)) << from;
        expected.replace(expected.find(from), std::string(from).size(), to);
    }
    EXPECT_EQ(JsonText(whole, 2), expected);
    EXPECT_EQ(TJson::parse(JsonText(whole, 2)), whole);
}

TEST(JsonText, BytesThatAreNotUtf8AreHandledAsDumpHandlesThem) {
    const TJson j = {{"name", "moteur \xff\xfe fin"}, {"\xc3", 1.0}};
    EXPECT_EQ(JsonText(j, -1, TJson::error_handler_t::replace),
              "{\"name\":\"moteur \xef\xbf\xbd\xef\xbf\xbd fin\",\"\xef\xbf\xbd\":1}");
    EXPECT_EQ(JsonText(j, 1, TJson::error_handler_t::ignore), "{\n \"name\": \"moteur  fin\",\n \"\": 1\n}");
    EXPECT_THROW(JsonText(j), TJson::type_error);
    EXPECT_THROW(j.dump(), TJson::type_error);
}

}  // namespace
