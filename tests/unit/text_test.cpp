// The framework's text functions, case by case.
#include "framework/Text.h"

#include <gtest/gtest.h>
#include <limits>

namespace fw {
namespace {

// InStr returns a 1-based byte position of the first match, or 0 when there is none; an empty find
// also gives 0. Example: in "プリセット" each character is three UTF-8 bytes, so セ starts at byte 7.
// Overlapping matches such as "aa" in "aaa" give the first.
TEST(Text, InStr) {
    struct Case {
        const char* source;
        const char* find;
        int expected;
    } cases[] = {
        {"14.0.0", "14", 1}, {"13.0.14", "14", 6}, {"13.0.14", "13", 1}, {"12.0.1", "14", 0},
        {"", "14", 0},       {"abc", "", 0},       {"Hello", "LLO", 3},  {"プリセット", "セ", 7},
        {"aaa", "aa", 1},    {"x", "xy", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InStr(c.source, c.find), c.expected) << c.source << " / " << c.find;
}

// Val reads a decimal number after leading blanks and ignores what follows. Text that starts with
// no number gives 0, and so do "nan", "inf" and hex. An exponent past the double range gives
// infinity, and one below it gives 0.
TEST(Text, ValReadsTheLeadingNumber) {
    struct Case {
        const char* text;
        double expected;
    } cases[] = {
        {"100", 100},
        {"-300", -300},
        {"  42abc", 42},
        {"+7", 7},
        {"3.75", 3.75},
        {".5", 0.5},
        {"1e3", 1000},
        {"", 0},
        {"abc", 0},
        {"-", 0},
        {"nan", 0},
        {"inf", 0},
        {"0x10", 0},
        {"12 34", 12},
        {"\t9", 9},
        {"1e999", std::numeric_limits<double>::infinity()},
        {"-1e999", -std::numeric_limits<double>::infinity()},
        {"1e-999", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Val(c.text), c.expected) << '"' << c.text << '"';
}

// Conversion truncates toward zero, clamps to the int32 range, and maps NaN to 0.
TEST(Text, ToInt32DropsTheFractionAndHoldsTheRange) {
    EXPECT_EQ(ToInt32(180.9), 180);
    EXPECT_EQ(ToInt32(-300.7), -300);
    EXPECT_EQ(ToInt32(1e12), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(ToInt32(-1e12), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(ToInt32(std::numeric_limits<double>::quiet_NaN()), 0);
    // Round trip: the smallest int32, written with Str and read back with Val, converts back to
    // itself.
    EXPECT_EQ(ToInt32(Val(Str(-2147483648LL))), std::numeric_limits<std::int32_t>::min());
}

// Each case lists every field, so the field count is always one more than the number of markers
// found.
TEST(Text, FieldsCountFromOneAndEndWithTheTextAfterTheLastMarker) {
    struct Case {
        const char* source;
        const char* marker;
        std::vector<std::string> fields;
    } cases[] = {
        {"Tools<@>a.jsx<>b.scpt<></>c.js</>", "</>", {"Tools<@>a.jsx<>b.scpt<>", "c.js", ""}},
        {"a.jsx<>b.scpt<>", "<>", {"a.jsx", "b.scpt", ""}},
        {"", "<>", {""}},
        {"run.scpt", ".", {"run", "scpt"}},
        {"notes.", ".", {"notes", ""}},
        {"js", ".", {"js"}},
        {"aXbxc", "x", {"a", "b", "c"}}, // letter case ignored in the marker
        {"<><>", "<>", {"", "", ""}},
    };
    for (const Case& c : cases) {
        int count = static_cast<int>(c.fields.size());
        EXPECT_EQ(CountFields(c.source, c.marker), count) << c.source;
        for (int k = 1; k <= count; ++k)
            EXPECT_EQ(NthField(c.source, c.marker, k), c.fields[static_cast<std::size_t>(k) - 1])
                << c.source << " " << k;
        // Positions outside 1..count give an empty string rather than failing.
        EXPECT_EQ(NthField(c.source, c.marker, 0), "");
        EXPECT_EQ(NthField(c.source, c.marker, count + 1), "");
        std::vector<std::string> split;
        // SplitFields yields views into the source; they are copied here so they compare with the
        // expected strings.
        for (std::string_view field : SplitFields(c.source, c.marker))
            split.emplace_back(field);
        EXPECT_EQ(split, c.fields) << c.source;
    }
}

// Fields are found left to right without overlap, wherever a marker falls against the eight-byte
// words the search reads: checked against a plain search on texts made of marker pieces, with
// markers that repeat a byte, overlap themselves or are multibyte characters.
TEST(Text, FieldsAgreeWithAPlainSearchOnEveryAlignment) {
    // Reference split: std::string_view::find resumes just past each match, so matches never
    // overlap. Example: "<<<" split on "<<" gives "" and "<".
    auto plainSplit = [](std::string_view source, std::string_view marker) {
        std::vector<std::string_view> fields;
        std::size_t start = 0;
        for (std::size_t at; (at = source.find(marker, start)) != std::string_view::npos;
             start = at + marker.size())
            fields.push_back(source.substr(start, at - start));
        fields.push_back(source.substr(start));
        return fields;
    };
    // '=' and '\xE2' differ from a marker's first byte in the lowest bit only.
    const char alphabet[] = {'<', '=', '>', '/', 'a', '\xE3', '\xE2', '\x81', '\x82', '\0'};
    // A fixed seed makes every run build the same texts.
    unsigned seed = 12345;
    // The last marker is built with an explicit length, because a literal alone would stop at its
    // leading nul.
    const std::string_view markers[] = {"<>", "</>", "<<", "<", "\xE3\x81\x82", std::string_view("\0<", 2)};
    for (std::string_view marker : markers) {
        for (int round = 0; round < 400; ++round) {
            std::string source;
            // Lengths cycle from 0 to 40, so markers land at every offset across several
            // eight-byte words.
            for (int length = round % 41; length > 0; --length) {
                seed = seed * 1103515245u + 12345u;
                // Only the bits from 16 up are used, because the low bits of this
                // multiplier-and-increment step repeat in short cycles.
                source += alphabet[(seed >> 16) % sizeof alphabet];
            }
            std::vector<std::string_view> expected = plainSplit(source, marker);
            EXPECT_EQ(SplitFields(source, marker), expected) << source;
            EXPECT_EQ(CountFields(source, marker), static_cast<int>(expected.size())) << source;
        }
    }
}

// The count is in bytes, so one byte of a multibyte character can be returned, and a count past
// the end gives the whole text.
TEST(Text, LeftBTakesBytes) {
    EXPECT_EQ(LeftB(".hidden", 1), ".");
    EXPECT_EQ(LeftB("", 1), "");
    EXPECT_EQ(LeftB("プ", 1), "\xE3");
    EXPECT_EQ(LeftB("ab", 5), "ab");
}

// Letter case is ignored beyond ASCII too, for accented and full-width letters, while spaces,
// extra words and differing bytes still make texts unequal.
TEST(Text, EqualityIgnoresLetterCase) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    } cases[] = {
        {"Illustrator", "ILLUSTRATOR", true},
        {"korvane", "Korvane", true},
        {"", "", true},
        {"Illustrator", " Illustrator", false},
        {"Illustrator", "Adobe Illustrator", false},
        {"Ä", "ä", true},
        {"ＡＢ", "ａｂ", true},
        {"スクリプト", "スクリプト", true},
        {"\xff", "\xfe", false},
        {"scpt", "SCPT", true},
        {"js", "jsx", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextEquals(c.a, c.b), c.equal) << c.a << " / " << c.b;
}

} // namespace
} // namespace fw
