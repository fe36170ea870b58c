/*
 * Fixes the exact text of written JSON, down to spaces, line breaks and the case of escape digits,
 * so a change of layout fails here. Values start as scalars or from the Array and Object
 * factories, are filled through chained Add calls and become text in FormatJSON. An Add that does
 * not fit the kind of its target throws std::logic_error.
 */
#include "Platform.Json.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

namespace {

TEST(TJsonValue, WritesScalars) {
    // The string of control characters is built with an explicit length of 3, so that its zero
    // byte counts as content. The largest uint64_t must come out digit for digit; a detour through
    // double would round it up to 18446744073709551616.
    const struct {
        TJsonValue value;
        const char* expected;
    } cases[] = {
        {TJsonValue(""), R"("")"},
        {TJsonValue("say \"hi\" \\ to C:/"), R"("say \"hi\" \\ to C:/")"},
        {TJsonValue("\b\t\n\f\r"), R"("\b\t\n\f\r")"},
        {TJsonValue(std::string("\x01\x1f\x00", 3)), R"("\u0001\u001F\u0000")"},
        {TJsonValue("caf\xC3\xA9 \x7F"), "\"caf\xC3\xA9 \x7F\""}, // UTF-8 and DEL stand unchanged
        {TJsonValue(true), "true"},
        {TJsonValue(false), "false"},
        {TJsonValue(std::numeric_limits<int64_t>::min()), "-9223372036854775808"},
        {TJsonValue(std::numeric_limits<uint64_t>::max()), "18446744073709551615"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(c.value.FormatJSON(), c.expected);
    }
}

TEST(TJsonValue, IndentsNestedValuesTwoSpacesALevel) {
    TJsonValue list = TJsonValue::Array();
    list.Add(int64_t(1)).Add(TJsonValue::Object()).Add(TJsonValue::Array());
    TJsonValue inner = TJsonValue::Object();
    inner.Add("ok", true);
    TJsonValue root = TJsonValue::Object();
    root.Add("name", "chrome").Add("list", std::move(list)).Add("inner", std::move(inner));
    // Members keep the order in which they were added. An empty object stays on one line, while an
    // empty array still breaks before its closing bracket, which is indented to the array's own
    // level.
    EXPECT_EQ(root.FormatJSON(), "{\n"
                                 "  \"name\" : \"chrome\",\n"
                                 "  \"list\" : [\n"
                                 "    1,\n"
                                 "    {},\n"
                                 "    [\n"
                                 "    ]\n"
                                 "  ],\n"
                                 "  \"inner\" : {\n"
                                 "    \"ok\" : true\n"
                                 "  }\n"
                                 "}");
    EXPECT_EQ(TJsonValue::Object().FormatJSON(), "{}");
    EXPECT_EQ(TJsonValue::Array().FormatJSON(), "[\n]");
}

TEST(TJsonValue, RefusesMembersOutsideObjectsAndElementsOutsideArrays) {
    TJsonValue array = TJsonValue::Array();
    TJsonValue object = TJsonValue::Object();
    TJsonValue text("x");
    EXPECT_THROW(array.Add("name", true), std::logic_error);
    EXPECT_THROW(text.Add("name", true), std::logic_error);
    EXPECT_THROW(object.Add(true), std::logic_error);
    EXPECT_THROW(text.Add(true), std::logic_error);
    // A refused Add must leave its target as it was, here still empty.
    EXPECT_EQ(array.FormatJSON(), "[\n]");
    EXPECT_EQ(object.FormatJSON(), "{}");
}

} // namespace
