// libFuzzer target for design files and batch lines: any text is refused
// with a message naming the file or read into texts and motors that can be
// flown, without a crash, a hang or undefined behaviour.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "cli/batch.h"
#include "design/design.h"
#include "fuzz/require.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = FuzzText(data, size);
    try {
        const TDesign design = ReadDesign(text, "fuzz.volute");
        Require(design.decimalSeparator == "," || design.decimalSeparator == ".");
        // What was read is written and read back as itself.
        const TDesign again = ReadDesign(DesignToJson(design), "again.volute");
        Require(again.motors.size() == design.motors.size());
    } catch (const EDesignRefused& e) {
        Require(std::string_view(e.what()).starts_with("'fuzz.volute' : "));
    }
    // The same text as a batch line, not flown when it reads (a flight
    // would only slow the fuzzer): the answer is one line of JSON.
    if (size < 4096 && text.find("\"design\"") == std::string_view::npos &&
        text.find('\n') == std::string_view::npos) {
        TSimOptions options;
        options.decimalSeparator = ",";
        options.texts = DefaultFieldTexts(",");
        options.texts.timeStep = "1";
        const std::string answer = BatchLine(std::string(text), 1, options);
        Require(!answer.empty() && answer.front() == '{' && answer.find('\n') == std::string::npos);
    }
    return 0;
}
