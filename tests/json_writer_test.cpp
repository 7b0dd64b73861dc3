/*
 * Compares the JSON writing functions byte for byte with what the JSON library dumps for the same
 * value. Strings and numbers go straight to the append functions, while JsonValueWriter is fed by
 * replay, which walks a parsed value recursively and passes it on as open, key, scalar and close
 * events. The writer is given its output string by start before any event, and the result of close
 * tells whether the outermost container has ended.
 */
#include "json_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "json.h"

namespace nolt {
namespace {

// Every written text is held to what the JSON library dumps for the same value.

TEST(JsonWriter, StringsAsTheLibraryWritesThem) {
    // The text with a nul inside is built with an explicit length, since construction from the
    // bare literal would stop at the nul.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"plain", "plain"},
        {"empty", ""},
        {"quote and backslash", "a \" b \\ c / d"},
        {"named control escapes", "\b\f\n\r\t"},
        {"other controls as \\u00XX", std::string("\x01\x1f and nul \0 end", 15)},
        {"delete kept", "\x7f"},
        {"UTF-8 kept as it is", "\u00e9 \u6f22 \U0001F600"},
        {"escape at both ends", "\nmiddle\n"},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        // The text already there shows that the function appends and does not overwrite.
        std::string out = "prefix";
        append_json_string(out, text);
        EXPECT_EQ(out, "prefix" + Json(text).dump());
    }
}

TEST(JsonWriter, NumbersAsTheLibraryWritesThem) {
    // Includes a whole number held as a double, negative zero, the smallest subnormal and a value
    // near the top of the range, where number formatting tends to differ.
    const std::vector<double> doubles = {48, -74.01, 1e100, 1e-7, 0.1, 123456789012345680.0, -0.0, 5e-324, 1.5e308};
    for (const double d : doubles) {
        std::string out;
        append_json_double(out, d);
        EXPECT_EQ(out, Json(d).dump()) << d;
    }
    // JSON has no spelling for NaN, so null stands in for it.
    std::string nan;
    append_json_double(nan, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(nan, "null");

    for (const std::int64_t n : {std::numeric_limits<std::int64_t>::min(), std::int64_t{-1}, std::int64_t{0}}) {
        std::string out;
        append_json_integer(out, n);
        EXPECT_EQ(out, Json(n).dump());
    }
    // This value lies above the signed 64-bit range, so it must not pass through std::int64_t on
    // its way out.
    std::string max;
    append_json_integer(max, std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(max, Json(std::numeric_limits<std::uint64_t>::max()).dump());
}

// A value the library parses, replayed as a reader's events.
void replay(const Json& value, JsonValueWriter& writer) {
    if (value.is_object() || value.is_array()) {
        ASSERT_TRUE(writer.open(value.is_object() ? '{' : '['));
        for (const auto& item : value.items()) {
            // For an array, items() gives the index as the key, which must not be written.
            if (value.is_object()) writer.key(item.key());
            replay(item.value(), writer);
        }
        writer.close(value.is_object() ? '}' : ']');
    } else if (value.is_string()) {
        writer.scalar(&value.get_ref<const std::string&>());
    } else if (value.is_boolean()) {
        // The unsigned test that follows has to precede the integer one, because is_number_integer
        // also holds for unsigned values. 18446744073709551615 would otherwise be read as a signed
        // number.
        writer.scalar(value.get<bool>());
    } else if (value.is_number_unsigned()) {
        writer.scalar(value.get<std::uint64_t>());
    } else if (value.is_number_integer()) {
        writer.scalar(value.get<std::int64_t>());
    } else if (value.is_number_float()) {
        writer.scalar(value.get<double>());
    } else {
        writer.scalar(nullptr);
    }
}

TEST(JsonValueWriter, PlacesCommasAndColonsAsTheLibraryDoes) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"empty object", "{}"},
        {"empty array", "[]"},
        {"one key", R"({"a":1})"},
        {"keys of every kind", R"({"s":"x\ny","t":true,"f":false,"n":null,"i":-3,"u":18446744073709551615,"d":2.5})"},
        {"nested, empty ones among them", R"({"a":[1,[],{},[2,{"b":[3]}]],"c":{"d":{}}})"},
        {"array of objects", R"([{"x":1},{"y":2},{}])"},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        const Json value = Json::parse(text);
        std::string out;
        JsonValueWriter writer;
        writer.start(&out);
        replay(value, writer);
        EXPECT_EQ(out, value.dump());
    }
}

TEST(JsonValueWriter, ClosingTheOutermostContainerCompletesTheValue) {
    std::string out;
    JsonValueWriter writer;
    writer.start(&out);
    ASSERT_TRUE(writer.open('{'));
    writer.key("a");
    ASSERT_TRUE(writer.open('['));
    // Closing the inner array leaves the object open, hence false; the next close ends the whole
    // value.
    EXPECT_FALSE(writer.close(']'));
    EXPECT_TRUE(writer.close('}'));
    EXPECT_EQ(out, R"({"a":[]})");
}

TEST(JsonValueWriter, RefusesToNestDeeperThanItsLimit) {
    std::string out;
    JsonValueWriter writer;
    writer.start(&out);
    // Exactly kMaxDepth containers may be open at once; the next one is refused, whichever kind it
    // is.
    for (std::size_t depth = 0; depth < JsonValueWriter::kMaxDepth; ++depth) ASSERT_TRUE(writer.open('['));
    const std::string before = out;
    EXPECT_FALSE(writer.open('['));
    EXPECT_FALSE(writer.open('{'));
    EXPECT_EQ(out, before) << "a refused container writes nothing";
}

TEST(JsonValueWriter, StartBeginsAFreshValue) {
    std::string first;
    std::string second;
    JsonValueWriter writer;
    writer.start(&first);
    ASSERT_TRUE(writer.open('['));
    writer.scalar(std::int64_t{1});
    // Abandoned half-way (a decoder failing), then used again.
    writer.start(&second);
    // A depth or comma state left over from the abandoned array would show here, as a stray comma
    // in the text or as a close that does not report completion.
    ASSERT_TRUE(writer.open('['));
    writer.scalar(std::int64_t{2});
    EXPECT_TRUE(writer.close(']'));
    EXPECT_EQ(second, "[2]");
}

}  // namespace
}  // namespace nolt
