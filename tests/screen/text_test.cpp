// The string helpers.
#include "screen/text.h"

#include "screen_test.h"

namespace {

TEST(TextTest, UpperCaseTouchesOnlyAsciiLetters) {
    PString out;
    UpperCase(out, P("c:\\tw-150\\Mail_{az}\x81\x84"));
    EXPECT_EQ(S(out), "C:\\TW-150\\MAIL_{AZ}\x81\x84");
}

TEST(TextTest, TrimTrailing) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"TARN_", "TARN"},  {"TARN _", "TARN"}, {"____", ""}, {"TW_150", "TW_150"},
        {"A _ _  __", "A"}, {"", ""},           {" ", ""},    {"C:\\TW ", "C:\\TW"},
        {"\t", "\t"},
    };
    for (const Case& c : cases) {
        PString out;
        TrimTrailing(out, P(c.in));
        EXPECT_EQ(S(out), c.out) << '"' << c.in << '"';
    }
}

TEST(TextTest, RepeatChar) {
    struct Case {
        int16_t n;
        std::string out;
    } cases[] = {{0, ""}, {-1, ""}, {-32768, ""}, {3, "***"}, {300, std::string(255, '*')}};
    for (const Case& c : cases) {
        PString out;
        RepeatChar(out, '*', c.n);
        EXPECT_EQ(S(out), c.out) << c.n;
    }
}

TEST(TextTest, FitWidth) {
    struct Case {
        std::string in;
        int16_t w;
        std::string out;
    } cases[] = {
        {"abc", 5, "abc  "},
        {"abcdef", 4, "abcd"},
        {"", 3, "   "},
        {"abc", 3, "abc"},
        {"abc", 0, ""},
        {"abc", -5, ""},
        {"a", 300, "a" + std::string(254, ' ')},
    };
    for (const Case& c : cases) {
        PString out;
        FitWidth(out, P(c.in), c.w);
        EXPECT_EQ(S(out), c.out) << '"' << c.in << "\" " << c.w;
    }
}

TEST(TextTest, CentreText) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"OK    ", "  OK  "},
        {"OK   ", "  OK "},
        {"OK", "OK"},
        {"A B  ", " A B "},
        {"Single-line 1.50 / 15 October '92" + std::string(17, ' '),
         std::string(9, ' ') + "Single-line 1.50 / 15 October '92" + std::string(8, ' ')},
        {"Press any key to begin installation procedure" + std::string(35, ' '),
         std::string(18, ' ') + "Press any key to begin installation procedure" +
             std::string(17, ' ')},
    };
    for (const Case& c : cases) {
        PString out;
        CentreText(out, P(c.in));
        EXPECT_EQ(S(out), c.out) << '"' << c.in << '"';
    }
}

TEST(TextTest, ResultsMayOverwriteTheirArgument) {
    PString s = P("ok__ ");
    UpperCase(s, s);
    TrimTrailing(s, s);
    FitWidth(s, s, 6);
    CentreText(s, s);
    EXPECT_EQ(S(s), "  OK  ");
}

} // namespace
