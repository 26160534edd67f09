/*
 * Checks isStrictJsonText against a table of byte strings, each named and paired with the verdict
 * it must get, and then against very deep nesting. The accepted cases cover every part of the JSON
 * grammar. The rejected cases cover what looser readers allow: unknown or short escapes, unpaired
 * surrogates, raw control bytes, ill-formed UTF-8, loose number forms, bad punctuation, and space
 * characters other than the four JSON allows. A byte order mark fails before the value but passes
 * inside a string.
 */
#include "KorUtils/Formatting/StrictJsonText.h"

#include <gtest/gtest.h>

TEST(StrictJsonTextTest, TakesJsonAndRefusesWhatOnlyLenientReadersTake)
{
    // The raw nul case is built with an explicit length of 7, because a plain literal would end at
    // the NUL byte. The same three bytes EF BB BF fail before "{}" and pass inside a string, so
    // the checker judges them by where they stand.
    const struct { const char* name; QByteArray text; bool strict; } cases[] = {
        {"an object", R"({"a":1,"b":[true,false,null],"c":{}})", true},
        {"white space everywhere it may stand", " \t\r\n{ \"a\" : [ 1 , 2 ] , \"b\" : { } } \n", true},
        {"a bare value", R"("text")", true},
        {"numbers in every form", "[0,-0,12,-3.25,1e5,1E+2,2.5e-3,0.0]", true},
        {"every short escape", R"(["\"\\\/\b\f\n\r\t"])", true},
        {"unicode escapes in either case", R"(["\u0000\u00e9\u00E9\u2028"])", true},
        {"a surrogate pair", R"(["\uD83D\uDE00","\ud83d\ude00"])", true},
        {"raw delete and raw UTF-8", "[\"\x7f caf\xC3\xA9 \xF0\x9F\x98\x80\"]", true},
        {"empty", "", false},
        {"only white space", "  ", false},
        {"an unknown escape", R"(["\q"])", false},
        {"an escape cut short", R"(["\u00e"])", false},
        {"an escape with a capital U", R"(["\U0041"])", false},
        {"a raw control character", "[\"a\x01b\"]", false},
        {"a raw tab", "[\"a\tb\"]", false},
        {"a raw nul", QByteArray("[\"a\0b\"]", 7), false},
        {"a lone high surrogate", R"(["\uD800"])", false},
        {"a high surrogate before a character", R"(["\uD800a"])", false},
        {"a high surrogate before another escape", R"(["\uD800\u0041"])", false},
        {"two high surrogates", R"(["\uD83D\uD83D"])", false},
        {"a lone low surrogate", R"(["\uDC00"])", false},
        {"ill-formed UTF-8", "[\"\xC3(\"]", false},
        {"an encoded surrogate", "[\"\xED\xA0\x80\"]", false},
        {"a point without digits after", "[1.]", false},
        {"a point without digits before", "[.5]", false},
        {"a minus before a point", "[-.5]", false},
        {"a point before an exponent", "[1.e5]", false},
        {"an exponent without digits", "[1e]", false},
        {"a leading zero", "[01]", false},
        {"a plus sign", "[+1]", false},
        {"a minus alone", "[-]", false},
        {"a hexadecimal number", "[0x10]", false},
        {"NaN", "[NaN]", false},
        {"a capitalised literal", "[True]", false},
        {"a cut literal", "[tru]", false},
        {"a trailing comma in an object", R"({"a":1,})", false},
        {"a trailing comma in an array", "[1,]", false},
        {"a leading comma", R"({,"a":1})", false},
        {"a name without quotes", "{a:1}", false},
        {"a name in single quotes", "{'a':1}", false},
        {"a name that is a number", "{1:1}", false},
        {"a missing colon", R"({"a" 1})", false},
        {"a missing comma", "[1 2]", false},
        {"a bracket left open", R"({"a":[1})", false},
        {"a bracket closed twice", "[1]]", false},
        {"mismatched brackets", "[1}", false},
        {"two values", "{}{}", false},
        {"a byte order mark first", "\xEF\xBB\xBF{}", false},
        {"U+FEFF in a text", "[\"\xEF\xBB\xBF\"]", true},
        {"a form feed as space", "\x0c{}", false},
        {"a vertical tab after", "{}\x0b", false},
    };
    for (const auto& c : cases) {
        // Each failure message then carries the case name, so a failing row can be found in the
        // table.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isStrictJsonText(c.text), c.strict);
    }
}

TEST(StrictJsonTextTest, DeepNestingIsCheckedWithoutRecursion)
{
    // A million brackets is deep enough that one call frame per bracket would likely exceed a
    // thread's stack. Passing therefore needs the open brackets to be tracked without recursion.
    constexpr int depth = 1'000'000;
    const QByteArray nested = QByteArray(depth, '[') + QByteArray(depth, ']');
    EXPECT_TRUE(isStrictJsonText(nested));
    // Dropping the last ']' leaves exactly one of the million brackets open, so the depth count
    // must be exact, not just bounded.
    EXPECT_FALSE(isStrictJsonText(nested.left(nested.size() - 1)));
}
