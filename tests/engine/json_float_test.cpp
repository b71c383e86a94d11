// Numbers with fractions read from content: a value that is not a number of the field's range
// gives one error line naming the file and the key, and the default.
#include "engine/json_float.h"
#include "engine/log.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace qs {
namespace {

TEST(JsonFloat, ReadsNumbersOfTheFieldsRangeAndLogsEverythingElse) {
    struct Case {
        const char* document;
        float expected;
        const char* errorTail;  // null: no line at all
    };
    const std::string range = "must be a number from -3.4028234663852886e+38 to 3.4028234663852886e+38, not ";
    const Case cases[] = {
        {R"({"n": 2.5})", 2.5f, nullptr},
        {R"({"n": -3})", -3, nullptr},
        {R"({"n": 3.4e38})", 3.4e38f, nullptr},
        {R"({"n": 18446744073709551615})", 18446744073709551615.0f, nullptr},
        {R"({"other": 1})", 5, nullptr},
        {R"([1.5])", 5, nullptr},
        {R"({"n": 1e300})", 5, "1e+300; 5 is used"},
        {R"({"n": -3.5e38})", 5, "-3.5e+38; 5 is used"},
        {R"({"n": "2.5"})", 5, "\"2.5\"; 5 is used"},
        {R"({"n": null})", 5, "null; 5 is used"},
        {R"({"n": [1]})", 5, "[1]; 5 is used"},
    };
    for (const Case& k : cases) {
        Log log("content", false);
        LogCapture capture;
        capture.AttachTo(log);
        EXPECT_EQ(JsonFloat(nlohmann::json::parse(k.document), "n", 5.0f, "player.json", log), k.expected) << k.document;
        if (!k.errorTail) {
            EXPECT_TRUE(capture.Lines().empty()) << k.document;
            continue;
        }
        EXPECT_EQ(capture.Count(LogLevel::Error, "player.json: \"n\" " + range + k.errorTail), 1) << k.document;
        EXPECT_EQ(capture.Lines().size(), 1u) << k.document;
    }
    // A double field takes what a float cannot, and a caller's own range is kept.
    Log log("content", false);
    EXPECT_EQ(JsonFloat(nlohmann::json::parse(R"({"n": 1e300})"), "n", 5.0, "world.json", log), 1e300);
    EXPECT_EQ(JsonNumber(nlohmann::json::parse("1.5"), 0, 1), std::nullopt);
    EXPECT_EQ(JsonNumber(nlohmann::json::parse("1"), 0, 1), 1.0);
}

}  // namespace
}  // namespace qs
