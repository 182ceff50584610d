#include "console/format_patterns.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <random>
#include <vector>

#include "platform/sjis.h"

namespace tavik {
namespace {

struct PatternCase {
    const char* pattern;
    std::vector<FormatArg> values;
    std::string expected;
};

TEST(FormatPatterns, FieldsLiteralsAndRounding) {
    const std::vector<PatternCase> cases = {
        // numeric fields: width, decimals, the zero before the point
        {"#######.###", {0.0f}, "      0.000"},
        {"###.### ", {1.5f}, "  1.500 "},
        {"SP##;", {1}, "SP 1;"},
        {"#######.###", {-1.0f}, "     -1.000"},
        {"#######.###", {0.5f}, "      0.500"},
        {"PU########_,########;", {100, 200}, "PU     100,     200;"},
        {"LT-3,###.###;", {2}, "LT-3,  2.000;"},
        // halves go away from zero
        {"#.##", {0.125}, "0.13"},
        {"####", {-2.5}, "  -3"},
        {"####", {2.5}, "   3"},
        {"##", {0.5f}, " 1"},
        {"##.#", {-0.25}, "-0.3"},
        {"#.#", {-0.25}, "%-0.3"},
        // a negative value that rounds to zero is written without "-"
        {"##.##", {-0.004}, " 0.00"},
        {"###", {-0.4f}, "  0"},
        // float32 values whose nearest double lies just below the half
        {"#.##", {0.145f}, "0.15"},
        {"#.##", {2.675f}, "2.68"},
        {"##.##", {1.005f}, " 1.01"},
        {"####.#", {1234.45f}, "1234.5"},
        // overflow: "%" and the full digits
        {"####", {12345}, "%12345"},
        {"##.#", {123.45}, "%123.5"},
        {"###", {-100}, "%-100"},
        // one pattern over several values
        {" #####.###", {1.5f, -2.25f}, "     1.500    -2.250"},
        {"###,", {1, 2, 3}, "  1,  2,  3,"},
        // a field without a value is not printed; the literal up to it is
        {"A## B## C", {5}, "A 5 B"},
        {"A## B## C", {5, 6}, "A 5 B 6 C"},
        {"x##y", {}, "x"},
        // text fields
        {"&    &", {"ABCDEFGH"}, "ABCDEF"},
        {"&    &", {"AB"}, "AB    "},
        {"&&", {"XYZ"}, "XY"},
        {"\"&  &\" ", {"No.1"}, "\"No.1\" "},
        {"\"&    &\" ", {"No.1"}, "\"No.1  \" "},
        // no field: "&", blank, x, "&" stays literal
        {"& x&", {"Q"}, "& x&"},
        {"a & b", {}, "a & b"},
        // escapes
        {"#_##", {7}, "7#"},
        {"##_,##", {1, 2}, " 1, 2"},
        {"ab##_", {7}, "ab 7_"},  // a "_" that ends the pattern is itself
        {"x_&y##z", {3}, "x&y 3z"},
        // the seven fields of a decoration line with its trailing blank
        {" #### #### #### #### ####.# ####.# ####.# ",
         {3, 1, 2, 5, 80.0f, 1.25f, -45.0f},
         "    3    1    2    5   80.0    1.3  -45.0 "},
    };
    for (const PatternCase& c : cases) {
        EXPECT_EQ(formatWithPattern(c.pattern, c.values), c.expected) << "pattern \"" << c.pattern << "\"";
    }
}

TEST(FormatPatterns, DoubleByteTextAndLiterals) {
    // A field cut in the middle of a double-byte character keeps its first byte.
    std::string kanji = sjis(u8"漢字漢");
    EXPECT_EQ(formatWithPattern("&  &", {kanji}), kanji.substr(0, 4));
    EXPECT_EQ(formatWithPattern("& &", {kanji}), kanji.substr(0, 3));
    // The trail byte of "＼" is "_": it must not be taken for an escape.
    std::string pattern = sjis(u8"＼##");
    EXPECT_EQ(formatWithPattern(pattern, {12}), sjis(u8"＼12"));
    // A double-byte literal followed by a field.
    EXPECT_EQ(formatWithPattern(sjis(u8"管径###"), {300}), sjis(u8"管径300"));
}

// A pattern read once gives, value by value, what the engine gives.
TEST(FormatPatterns, PreparedPatternsWriteWhatThePatternDoes) {
    const std::string patterns[] = {"###.###", "#####.###", "&      &", "No.###_#  ", "#_##", "x&y", "",
                                    "ab##_", "\"&  &\" ", "& x&##", "##,##", sjis(u8"管径###mm"), "##.#X&  &"};
    const FormatArg values[] = {FormatArg(12.345f), FormatArg(-0.0005f), FormatArg(123456.0f), FormatArg(7),
                                FormatArg(std::string("ABCDEFGHIJ")), FormatArg(std::string("1.5m")),
                                FormatArg(std::string("")), FormatArg(2.675), FormatArg(-99.0f)};
    for (const std::string& pattern : patterns) {
        PreparedPattern prepared = preparePattern(pattern);
        for (const FormatArg& v : values) {
            std::string out = "<";
            appendPrepared(out, prepared, v);
            EXPECT_EQ(out, "<" + formatWithPattern(pattern, {v})) << "pattern \"" << pattern << "\"";
            if (v.kind == FormatArg::Kind::Text) {
                // A text handed over as it is gives the same.
                std::string text = "<";
                appendPreparedText(text, prepared, v.text);
                EXPECT_EQ(text, out) << "pattern \"" << pattern << "\", text \"" << v.text << "\"";
            }
        }
    }
}

// Prepared patterns against texts worked out by hand from the rules: a
// numeric field right-aligned, halves away from zero, "%" and the digits when
// it does not fit; a text field cut or padded to its width; "_" makes the
// next character literal; output stops after the literal text that follows
// the last value.
TEST(FormatPatterns, PreparedPatternsWorkedOutByHand) {
    struct Case {
        std::string pattern;
        FormatArg value;
        std::string expected;
    };
    const Case cases[] = {
        {"###.###", FormatArg(12.345f), " 12.345"},
        {"###.###", FormatArg(-99.0f), "-99.000"},              // exactly seven characters
        {"###.###", FormatArg(123456.0f), "%123456.000"},
        {"#####.###", FormatArg(-0.0005f), "   -0.001"},        // a half, away from zero
        {"#####.###", FormatArg(-0.0004f), "    0.000"},        // no "-0"
        {"&      &", FormatArg(std::string("ABCDEFGHIJ")), "ABCDEFGH"},
        {"&      &", FormatArg(std::string("1.5m")), "1.5m    "},
        {"No.###_#  ", FormatArg(7), "No.  7#  "},
        {"\"&  &\" ", FormatArg(std::string("1.5m")), "\"1.5m\" "},
        {sjis(u8"管径###mm"), FormatArg(7), sjis(u8"管径  7mm")},
        {"##.#X&  &", FormatArg(12.345f), "12.3X"},             // the text field has no value
        {"#####.###", FormatArg(2.675), "    2.675"},
    };
    for (const Case& c : cases) {
        std::string out = "<";
        appendPrepared(out, preparePattern(c.pattern), c.value);
        EXPECT_EQ(out, "<" + c.expected) << "pattern \"" << c.pattern << "\"";
    }
}

// The quick whole-number fields against texts worked out by hand; a value
// of 2^24 or more, or one that does not fit, is left to the engine.
TEST(FormatPatterns, QuickWholeNumberFieldsWorkedOutByHand) {
    struct Case {
        float value;
        const char* three;  // nullptr: not written
        const char* eight;
    };
    const Case cases[] = {
        {0, "  0", "       0"},
        {-0.4f, "  0", "       0"},
        {2.5f, "  3", "       3"},
        {-2.5f, " -3", "      -3"},
        {99.5f, "100", "     100"},
        {-99.4f, "-99", "     -99"},
        {-99.5f, nullptr, "    -100"},
        {8388607.5f, nullptr, " 8388608"},
        {-16777215, nullptr, nullptr},  // nine characters: the engine writes "%-16777215"
        {16777216, nullptr, nullptr},
        {3e7f, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        char three[3], eight[8];
        const bool wroteThree = writeWholeNumberField<3>(three, c.value);
        EXPECT_EQ(wroteThree, c.three != nullptr) << c.value;
        if (wroteThree && c.three) {
            EXPECT_EQ(std::string(three, 3), c.three) << c.value;
        }
        const bool wroteEight = writeWholeNumberField<8>(eight, c.value);
        EXPECT_EQ(wroteEight, c.eight != nullptr) << c.value;
        if (wroteEight && c.eight) {
            EXPECT_EQ(std::string(eight, 8), c.eight) << c.value;
        }
    }
}

// The quick form of a whole-number field is the engine's text wherever it
// is used, and steps aside where the value is too large or does not fit.
template <std::size_t Width>
void expectQuickFieldsAsTheEngine(const std::string& pattern) {
    std::vector<float> values = {0, -0.0f, 0.5f, -0.5f, 1.5f, 2.5f, -2.5f, 0.49999997f, 99.5f, -99.5f, 999.4f,
                                 -99.4f, 8388607.5f, -8388607.5f, 16777215, -16777215, 16777216, 3e7f, -1e30f};
    for (int i = -3000; i <= 3000; ++i) values.push_back(static_cast<float>(i) * 0.37f);
    for (float v : values) {
        char field[Width];
        const std::string engine = formatWithPattern(pattern, {v});
        if (writeWholeNumberField<Width>(field, v)) {
            EXPECT_EQ(std::string(field, Width), engine) << v;
        } else {
            EXPECT_TRUE(engine[0] == '%' || std::fabs(v) >= 16777216.0f) << v << " -> \"" << engine << "\"";
        }
    }
}

TEST(FormatPatterns, QuickWholeNumberFieldsAreTheEnginesText) {
    expectQuickFieldsAsTheEngine<3>("###");
    expectQuickFieldsAsTheEngine<8>("########");
}

struct GeneralCase {
    double value;
    bool asFloat;
    const char* expected;
};

TEST(GeneralNumberForm, FixedPointAndExponent) {
    const std::vector<GeneralCase> cases = {
        {400, false, " 400"},
        {0, false, " 0"},
        {-0.0, false, " 0"},
        {0.5, false, " .5"},
        {-0.5, false, "-.5"},
        {0.001, false, " .001"},
        {2.1, true, " 2.1"},
        {-2.5, false, "-2.5"},
        {0.1, true, " .1"},
        {1e7, false, " 1E+07"},
        {1234567, false, " 1234567"},
        {12345678, false, " 1.234568E+07"},
        {0.12345678, false, " .1234568"},
        {0.012345678, false, " 1.234568E-02"},
        {1e-7, false, " .0000001"},
        {1e-8, false, " 1E-08"},
        {1.0000005, false, " 1.000001"},
        {9999999.5, false, " 1E+07"},
        {123.456789, true, " 123.4568"},
        {-1500000000, false, "-1.5E+09"},
        // A float rounded once from its own value: 568.800048828125 is
        // 568.8000|488..., not its shortest decimal 568.80005 rounded again.
        {568.800048828125, true, " 568.8"},
        {-568.800048828125, true, "-568.8"},
        // 12345665 is a float; its eighth digit is an exact 5, which rounds up.
        {12345665, true, " 1.234567E+07"},
        {12345664, true, " 1.234566E+07"},
        // 16777215 = 2^24 - 1: eighth digit 5, up.
        {16777215, true, " 1.677722E+07"},
        {0.1234567f, true, " .1234567"},
    };
    for (const GeneralCase& c : cases) {
        std::string got = c.asFloat ? generalNumber(static_cast<float>(c.value)) : generalNumber(c.value);
        EXPECT_EQ(got, c.expected) << c.value;
    }
    EXPECT_EQ(generalNumberItem(400.0), " 400 ");
    EXPECT_EQ(generalNumberItem(-3.0f), "-3 ");
}

// A float whose shortest decimal has more digits than a float holds is
// rounded from its own value, as the general number form rounds it; a
// shorter one is the number as typed (2.675 is 2.68, not 2.6749999523...).
TEST(FormatPatterns, FloatsBeyondSevenDigitsRoundOnce) {
    EXPECT_EQ(formatWithPattern("###.####", {568.800048828125f}), "568.8000");
    EXPECT_EQ(formatWithPattern("####.####", {-568.800048828125f}), "-568.8000");
    EXPECT_EQ(formatWithPattern("###.#####", {568.800048828125f}), "568.80005");
    EXPECT_EQ(formatWithPattern("#.##", {2.675f}), "2.68");
    EXPECT_EQ(formatWithPattern("##.##", {-2.675f}), "-2.68");
    // A double keeps its shortest decimal: 1.00005 is 1.0001.
    EXPECT_EQ(formatWithPattern("#.####", {1.00005}), "1.0001");
}

TEST(NumericPrefix, LongestNumberPrefix) {
    struct Case {
        const char* text;
        double value;
        std::size_t used;
    } cases[] = {
        {"12", 12, 2},     {"-99", -99, 3},   {"1.2.3", 1.2, 3}, {"-", 0, 0},
        {"", 0, 0},        {"  3.5x", 3.5, 5}, {".5", 0.5, 2},   {"abc", 0, 0},
    };
    for (const Case& c : cases) {
        std::size_t used = 99;
        EXPECT_DOUBLE_EQ(numericPrefixValue(c.text, &used), c.value) << c.text;
        EXPECT_EQ(used, c.used) << c.text;
    }
}


// Reference: the shortest decimal of the value, rounded half away from zero
// digit by digit.
std::string referenceFixed(double value, bool asFloat, int decimals) {
    char buf[64];
    auto r = asFloat ? std::to_chars(buf, buf + 64, std::fabs(static_cast<float>(value)), std::chars_format::fixed)
                     : std::to_chars(buf, buf + 64, std::fabs(value), std::chars_format::fixed);
    std::string s(buf, r.ptr);
    // A float's shortest decimal of more than seven digits stands for the
    // float's own value, whose exact digits are rounded instead.
    if (asFloat && s.find_first_not_of("0.") != std::string::npos) {
        std::string sig = s.substr(s.find_first_not_of("0."));
        sig.erase(std::remove(sig.begin(), sig.end(), '.'), sig.end());
        sig.erase(sig.find_last_not_of('0') + 1);
        if (sig.size() > 7) {
            char exact[400];
            auto e = std::to_chars(exact, exact + sizeof exact, std::fabs(static_cast<double>(static_cast<float>(value))),
                                   std::chars_format::fixed, 200);
            s.assign(exact, e.ptr);
        }
    }
    std::size_t dot = s.find('.');
    std::string whole = dot == std::string::npos ? s : s.substr(0, dot);
    std::string frac = dot == std::string::npos ? "" : s.substr(dot + 1);
    frac.resize(static_cast<std::size_t>(decimals) + 1, '0');
    bool up = frac.back() >= '5';
    frac.pop_back();
    std::string digits = whole + frac;
    if (up) {
        int i = static_cast<int>(digits.size()) - 1;
        while (i >= 0 && digits[i] == '9') digits[i--] = '0';
        if (i < 0) digits.insert(digits.begin(), '1');
        else ++digits[i];
    }
    std::string intPart = digits.substr(0, digits.size() - decimals);
    std::string out = intPart + (decimals ? "." + digits.substr(digits.size() - decimals) : "");
    bool zero = out.find_first_not_of("0.") == std::string::npos;
    return (std::signbit(value) && !zero ? "-" : "") + out;
}

TEST(FormatPatterns, AgreesWithDecimalRoundingOverManyValues) {
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> mantissa(-1, 1);
    std::uniform_int_distribution<int> exponent(-4, 7), places(0, 4);
    const char* patterns[] = {"################", "##############.#", "#############.##", "############.###",
                              "###########.####"};
    for (int k = 0; k < 200000; ++k) {
        int d = places(rng);
        double v = mantissa(rng) * std::pow(10.0, exponent(rng));
        if (k % 4 == 0) v = std::round(v * std::pow(10.0, d + 1)) / std::pow(10.0, d + 1);  // many exact halves
        bool asFloat = k % 2 == 0;
        std::string got = asFloat ? formatWithPattern(patterns[d], {static_cast<float>(v)})
                                  : formatWithPattern(patterns[d], {v});
        std::string want = referenceFixed(v, asFloat, d);
        ASSERT_EQ(got.substr(got.find_first_not_of(' ')), want) << v << " float=" << asFloat << " d=" << d;
    }
}

}  // namespace
}  // namespace tavik
