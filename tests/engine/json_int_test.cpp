// Whole numbers read from content: every value that is not an integer of the field's range gives
// one error line naming the file and the key, and the default.
#include "engine/json_int.h"
#include "engine/log.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace qs {
namespace {

// Parses small JSON documents and checks both the number read and what was logged about it.
// JsonInt gives the default and one error line for an unsuitable value, while JsonWholeNumber
// gives an empty optional and leaves the reaction to its caller. Each case builds its own Reading,
// whose capture is attached to a fresh log, so line counts start from zero.
struct Reading {
    Log log{"content", false};
    LogCapture capture;
    Reading() { capture.AttachTo(log); }
};

TEST(JsonInt, ReadsWholeNumbersOfTheFieldsRangeAndLogsEverythingElse) {
    struct Case {
        const char* document;
        std::int32_t expected;
        const char* errorLine;  // null: no line at all
    };
    // The shared middle of each message. For 2.5 the whole line is: world.json: "n" must be a
    // whole number from -2147483648 to 2147483647, not 2.5; 5 is used.
    const std::string range = "must be a whole number from -2147483648 to 2147483647, not ";
    // A missing key or a document that is not an object gives the default silently. 24.0 is
    // accepted because its value is whole. In the last case the quoted value is cut after 40
    // characters, the opening quote and 39 digits.
    const Case cases[] = {
        {R"({"n": 7})", 7, nullptr},
        {R"({"n": -2147483648})", -2147483648, nullptr},
        {R"({"n": 2147483647})", 2147483647, nullptr},
        {R"({"n": 24.0})", 24, nullptr},
        {R"({"other": 1})", 5, nullptr},
        {R"([1, 2])", 5, nullptr},
        // Too large even for 64 bits unsigned: the parser keeps it as a floating-point number.
        {R"({"n": 18888888888888888234})", 5, "1.888888888888889e+19; 5 is used"},
        {R"({"n": 18446744073709551615})", 5, "18446744073709551615; 5 is used"},
        {R"({"n": 2147483648})", 5, "2147483648; 5 is used"},
        {R"({"n": -2147483649})", 5, "-2147483649; 5 is used"},
        {R"({"n": 1e30})", 5, "1e+30; 5 is used"},
        {R"({"n": -1e30})", 5, "-1e+30; 5 is used"},
        {R"({"n": 2.5})", 5, "2.5; 5 is used"},
        {R"({"n": "12"})", 5, "\"12\"; 5 is used"},
        {R"({"n": null})", 5, "null; 5 is used"},
        {R"({"n": true})", 5, "true; 5 is used"},
        {R"({"n": "0123456789012345678901234567890123456789xyz"})", 5,
         "\"012345678901234567890123456789012345678...; 5 is used"},
    };
    for (const Case& k : cases) {
        Reading r;
        // The default 5 differs from each number the table expects to be accepted, so a fallback
        // cannot pass for a reading.
        EXPECT_EQ(JsonInt<std::int32_t>(nlohmann::json::parse(k.document), "n", 5, "world.json", r.log), k.expected)
            << k.document;
        if (!k.errorLine) {
            EXPECT_TRUE(r.capture.Lines().empty()) << k.document;
            continue;
        }
        EXPECT_EQ(r.capture.Count(LogLevel::Error, "world.json: \"n\" " + range + k.errorLine), 1) << k.document;
        EXPECT_EQ(r.capture.Lines().size(), 1u) << k.document;
    }
}

TEST(JsonInt, TheWidestFieldStillRejectsWhatDoesNotFit) {
    // 9223372036854775808 is one above the signed 64-bit maximum and must not wrap to a negative
    // number. The floating-point cases lie on either side of 2^63, about 9.223e18: 9.2e18 fits and
    // 9.3e18 does not.
    const std::pair<const char*, bool> cases[] = {
        {"9223372036854775807", true},
        {"-9223372036854775808", true},
        {"9223372036854775808", false},
        {"9.3e18", false},
        {"-9.3e18", false},
        {"9.2e18", true},
    };
    for (const auto& [number, fits] : cases) {
        const auto v = JsonWholeNumber(nlohmann::json::parse(number), std::numeric_limits<std::int64_t>::min(),
                                       std::numeric_limits<std::int64_t>::max());
        EXPECT_EQ(v.has_value(), fits) << number;
    }
    // Both ends of the range belong to it: with 0 to 9, 9 is accepted while 10 and -1 are not.
    EXPECT_EQ(JsonWholeNumber(nlohmann::json::parse("10"), 0, 9), std::nullopt);
    EXPECT_EQ(JsonWholeNumber(nlohmann::json::parse("-1"), 0, 9), std::nullopt);
    EXPECT_EQ(JsonWholeNumber(nlohmann::json::parse("9"), 0, 9), 9);
}

}  // namespace
}  // namespace qs
