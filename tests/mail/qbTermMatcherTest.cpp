#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "foundation/Win1252.h"
#include "mail/qbTermMatcher.h"
#include "mail/qbTermMatcherWindows.h"

namespace {

using TStrategy = TqbTermMatcher::TStrategy;
using TPath = TqbTermWindows::TPath;

// How a matcher is built: one by one, a full automaton, one whose deeper states have no
// transition rows (a budget of one row: only the root has one), or hashed windows, tested
// the way this CPU does by default or forced to each way (skipped where the CPU lacks it).
struct Way {
    const char* name;
    TStrategy strategy;
    size_t rowBudget;
    std::optional<TPath> path = std::nullopt;  // none: as this CPU does by default
};
const Way kWays[] = {
    {"OneByOne", TStrategy::OneByOne, TqbTermMatcher::DefaultRowBudget},
    {"Automaton", TStrategy::Automaton, TqbTermMatcher::DefaultRowBudget},
    {"AutomatonRootRowOnly", TStrategy::Automaton, 1},
    {"AutomatonFewRows", TStrategy::Automaton, 40},
    {"Windows", TStrategy::Windows, TqbTermMatcher::DefaultRowBudget},
    {"WindowsPlain", TStrategy::Windows, TqbTermMatcher::DefaultRowBudget, TPath::Plain},
    {"WindowsAvx2", TStrategy::Windows, TqbTermMatcher::DefaultRowBudget, TPath::Avx2},
    {"WindowsAvx512", TStrategy::Windows, TqbTermMatcher::DefaultRowBudget, TPath::Avx512},
};

// Scans take the way's path while it lives; the default again afterwards.
class PathScope {
public:
    explicit PathScope(std::optional<TPath> path) : supported_(!path || TqbTermWindows::UsePath(*path)) {}
    ~PathScope() { TqbTermWindows::UsePath(before_); }
    PathScope(const PathScope&) = delete;
    PathScope& operator=(const PathScope&) = delete;
    bool Supported() const { return supported_; }

private:
    TPath before_ = TqbTermWindows::Path();
    bool supported_;
};

// The plain reading: try the terms one by one in list order.
int referenceFirstContained(const std::vector<std::string>& terms, const std::string& text)
{
    const std::string t = AnsiUpperCase(text);
    for (size_t i = 0; i < terms.size(); ++i) {
        const std::string f = AnsiUpperCase(terms[i]);
        if (!f.empty() && t.find(f) != std::string::npos) return static_cast<int>(i);
    }
    return -1;
}

bool referenceAllContained(const std::vector<std::string>& terms, const std::string& text)
{
    if (terms.empty()) return false;
    const std::string t = AnsiUpperCase(text);
    for (const std::string& term : terms) {
        const std::string f = AnsiUpperCase(term);
        if (f.empty() || t.find(f) == std::string::npos) return false;
    }
    return true;
}

// Every question asked of m about text gives the term-by-term answer: the first term, all
// terms, and the set of terms found.
void expectAgrees(const TqbTermMatcher& m, const std::vector<std::string>& terms, const std::string& text)
{
    const std::string folded = AnsiUpperCase(text);
    EXPECT_EQ(m.FirstContained(folded), referenceFirstContained(terms, text)) << text;
    EXPECT_EQ(m.AllContained(folded), referenceAllContained(terms, text)) << text;
    std::vector<int32_t> found;
    std::vector<uint32_t> stamp(terms.size(), 0);
    m.CollectContained(folded, found, stamp, 1);
    std::sort(found.begin(), found.end());
    std::vector<int32_t> expected;
    for (size_t i = 0; i < terms.size(); ++i) {
        const std::string t = AnsiUpperCase(terms[i]);
        if (!t.empty() && folded.find(t) != std::string::npos) expected.push_back(static_cast<int32_t>(i));
    }
    EXPECT_EQ(found, expected) << text;
}

class TermMatcherEveryWay : public ::testing::TestWithParam<Way> {
protected:
    void SetUp() override
    {
        if (!path_.Supported()) GTEST_SKIP() << "this CPU lacks the instructions";
    }
    TqbTermMatcher Make(std::vector<std::string> terms) const
    {
        return TqbTermMatcher(std::move(terms), GetParam().strategy, GetParam().rowBudget);
    }

private:
    PathScope path_{GetParam().path};
};

TEST_P(TermMatcherEveryWay, FirstContainedIsFirstInListOrderNotInText)
{
    const std::vector<std::string> terms{"zeta", "alpha", "", "pha", "win"};
    const TqbTermMatcher m = Make(terms);
    struct Row {
        const char* text;
        int want;
    } rows[] = {
        {"ALPHA then ZETA", 0},  // zeta is first in the list though later in the text
        {"alphabet", 1},
        {"sphaera", 3},
        {"Windows", 4},          // no word boundaries
        {"", -1},
        {"nothing here", -1},
        {"ph", -1},              // a partial term is no match
    };
    for (const Row& r : rows) {
        EXPECT_EQ(m.FirstContained(AnsiUpperCase(r.text)), r.want) << r.text;
    }
}

TEST_P(TermMatcherEveryWay, AllContained)
{
    const TqbTermMatcher ab = Make({"a", "b"});
    EXPECT_TRUE(ab.AllContained("XAXBX"));
    EXPECT_FALSE(ab.AllContained("XAX"));
    EXPECT_FALSE(Make({}).AllContained("ANY"));
    EXPECT_FALSE(Make({"a", ""}).AllContained("A"));  // an empty term is never found
    // Overlapping terms, one the suffix of another.
    const TqbTermMatcher nested = Make({"abcd", "bcd", "cd", "d", "xyz"});
    EXPECT_FALSE(nested.AllContained("ABCD"));
    EXPECT_TRUE(nested.AllContained("ABCD XYZ"));
}

TEST_P(TermMatcherEveryWay, FirstEqualIgnoresCaseAndMatchesEmptyTerm)
{
    const TqbTermMatcher m = Make({"John", "", "\xE9t\xE9"});  // été
    EXPECT_EQ(m.FirstEqual(AnsiUpperCase("JOHN")), 0);
    EXPECT_EQ(m.FirstEqual(AnsiUpperCase("john ")), -1);
    EXPECT_EQ(m.FirstEqual(""), 1);
    EXPECT_EQ(m.FirstEqual(AnsiUpperCase("\xC9T\xC9")), 2);  // ÉTÉ
}

TEST_P(TermMatcherEveryWay, AgreesWithTermByTermSearchOnRandomInput)
{
    std::mt19937 rng(7);
    const std::string alphabet = "abAB c\xE9\xC9";
    auto word = [&](int maxLen) {
        std::string s(static_cast<size_t>(rng() % static_cast<unsigned>(maxLen + 1)), ' ');
        for (char& c : s) c = alphabet[rng() % alphabet.size()];
        return s;
    };
    for (int round = 0; round < 400; ++round) {
        std::vector<std::string> terms(rng() % 12);
        for (auto& t : terms) t = word(5);
        const TqbTermMatcher m = Make(terms);
        for (int k = 0; k < 5; ++k) {
            const std::string text = word(40);
            const std::string folded = AnsiUpperCase(text);
            ASSERT_EQ(m.FirstContained(folded), referenceFirstContained(terms, text)) << text;
            ASSERT_EQ(m.AllContained(folded), referenceAllContained(terms, text)) << text;
        }
    }
}

// Texts of every length around the places where the scan changes its step: the last whole
// block of eight positions, the end of a chunk of positions, the last bytes; terms planted at
// the very start and end and across those places.
TEST_P(TermMatcherEveryWay, AgreesWithTermByTermSearchOnLongTexts)
{
    std::mt19937 rng(11);
    const std::string alphabet = "ABCDE";
    auto text = [&](size_t n) {
        std::string s(n, ' ');
        for (char& c : s) c = alphabet[rng() % alphabet.size()];
        return s;
    };
    std::vector<std::string> terms;
    for (int i = 0; i < 60; ++i) terms.push_back(text(3 + rng() % 10));
    const TqbTermMatcher m = Make(terms);
    for (size_t n : {15, 16, 17, 23, 24, 25, 31, 32, 33, 1031, 1032, 1033, 1039, 1040, 1041, 2080, 2100}) {
        for (int round = 0; round < 6; ++round) {
            std::string t = text(n);
            const std::string& planted = terms[rng() % terms.size()];
            const size_t places[] = {0, n - std::min(n, planted.size()), 1020, 1027, 2045, rng() % n};
            const size_t at = places[static_cast<size_t>(round)];
            if (at + planted.size() <= n) t.replace(at, planted.size(), planted);
            SCOPED_TRACE(std::to_string(n) + " " + std::to_string(round));
            expectAgrees(m, terms, t);
            if (HasFailure()) return;
        }
    }
}

// The places a wrong window, a wrong comparison of a pattern's first or last bytes, or a wrong
// fold would answer wrongly: terms at the very start and end of the text, overlapping terms,
// terms far longer than any window (up to 16 bytes compared from their entries, longer ones
// byte by byte) met with one byte off at either end, the letters of the code page whose
// capitals lie elsewhere, and terms that begin or end another.
TEST_P(TermMatcherEveryWay, EdgeCasesAgreeWithTermByTermSearch)
{
    struct Case {
        const char* name;
        std::vector<std::string> terms;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {"StartAndEnd",
         {"alpha", "omega77", "mid-term"},
         {"alpha", "alpha then", "then omega77", "alphaomega77", "lpha omega7", "mid-ter", "id-term"}},
        {"Overlapping",
         {"abcdefgh", "defghijk", "ghijklmnop", "fgh"},
         {"abcdefghijklmnop", "abcdefghij", "xdefghijkx", "hijklmnop", "abcdefg hijk"}},
        {"LongerThanTheWindow",
         {"0123456789", "0123456789ab", "0123456789abcdef", "0123456789abcdefg", "x0123456789abcdefghijklmnopqrstuv"},
         {"0123456789abcdefg", "_123456789abcdef", "0123456789abcde_", "0123456789abcdef_",
          "x0123456789abcdefghijklmnopqrstuv", "x0123456789abcdefghijklmnopqrstu_", "_0123456789abcdefghijklmnopqrstuv",
          "0123456789a"}},
        {"Folding1252",
         {"\xE9t\xE9 ici", "stra\xDF" "e", "\x9A\x9C\x9E\xFF", "cr\xE8me br\xFBl\xE9" "e", "\xB5" "m"},
         {"\xC9T\xC9 ICI", "STRA\xDF" "E", "STRASSE", "\x8A\x8C\x8E\x9F", "CR\xC8ME BR\xDBL\xC9" "E!",
          "CR\xC8ME BR\xDBLEE", "\xB5M", "\xCCM"}},
        {"PrefixAndSuffix",
         {"newsletter", "news", "newsletters", "letter", "sletter"},
         {"NEWS", "newsletter", "newsletters!", "letters", "newsletteR", "sletters"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TqbTermMatcher m = Make(c.terms);
        for (const std::string& text : c.texts) expectAgrees(m, c.terms, text);
    }
}

// Thousands of terms, so that windows share table slots and bit table entries, met in texts
// made of the same syllables.
TEST_P(TermMatcherEveryWay, ManyTermsAgreeWithTermByTermSearch)
{
    std::mt19937 rng(5);
    const char* const syllables[] = {"ka", "lo", "mi", "ne", "ru", "sa", "te", "vo"};
    auto word = [&](unsigned minSyllables, unsigned maxSyllables) {
        std::string w;
        for (unsigned i = minSyllables + rng() % (maxSyllables - minSyllables + 1); i > 0; --i) w += syllables[rng() % 8];
        return w;
    };
    std::vector<std::string> terms;
    for (int i = 0; i < 3000; ++i) terms.push_back(word(3, 10));
    const TqbTermMatcher m = Make(terms);
    for (int round = 0; round < 8; ++round) {
        std::string text;
        while (text.size() < 600) text += word(1, 6) + (rng() % 4 == 0 ? " " : "");
        expectAgrees(m, terms, text);
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, TermMatcherEveryWay, ::testing::ValuesIn(kWays),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TermMatcherTest, ManyTermsUseTheAutomaton)
{
    EXPECT_FALSE(TqbTermMatcher({"a", "b"}).UsesAutomaton());
    std::vector<std::string> many;
    for (int i = 0; i < 50; ++i) many.push_back("t" + std::to_string(i));
    const TqbTermMatcher m(many);
    EXPECT_TRUE(m.UsesAutomaton());
    EXPECT_EQ(m.FirstContained("XX T49"), 4);  // t4 comes before t49 in the list
}

}  // namespace

namespace {

// Term sets that give the hashed windows every shape: windows of several lengths side by
// side, long terms filed under a slice from their middle, many terms sharing one long
// prefix, bytes 0 and 255, terms at the very start and end of the text.
struct WindowCase {
    const char* name;
    std::vector<std::string> terms;
    std::vector<std::string> texts;
};

std::vector<WindowCase> windowCases()
{
    std::vector<WindowCase> cases;
    cases.push_back({"EveryLength",
                     {"q", "ab", "abc", "abcd", "bcdef", "cdefgh", "defghij", "efghijkl", "fghijklmn", "xyz"},
                     {"", "q", "ab", "zabcdefghijklmnz", "fghijklm", "..xyz", "efghijklmn", "EFGHIJKL"}});
    std::vector<std::string> addresses;
    for (int i = 0; i < 40; ++i) addresses.push_back("user" + std::to_string(i) + "@mail" + std::to_string(i % 7) + ".example.com");
    addresses.push_back("a@b.c");  // far shorter than the rest
    cases.push_back({"LongTerms", addresses,
                     {"From: USER17@MAIL3.EXAMPLE.COM", "user17@mail3.example.co", "xuser39@mail4.example.comx",
                      "a@b.c", "user1@mail1.example.com", "user10@mail3.example.com user0@mail0.example.com",
                      "user17@mail3.example.cox", "xser17@mail3.example.com"}});  // one byte off at either end
    std::vector<std::string> shared;
    for (int i = 0; i < 30; ++i) shared.push_back("http://www.casino" + std::to_string(i) + ".com");
    cases.push_back({"SharedPrefix", shared,
                     {"see HTTP://WWW.CASINO29.COM now", "http://www.casino.com", "http://www.casino3.co",
                      "http://www.casino3.com", "http://www.casino3.con", "xttp://www.casino3.com"}});
    cases.push_back({"ZeroAndHighBytes",
                     {std::string("a\0b", 3), std::string("\0\0\0\0", 4), "\xFF\xFE\xFD", "\xE9t\xE9 ici", "z"},
                     {std::string("xa\0bx", 5), std::string("\0\0\0\0\0", 5), std::string("\0\0\0", 3),
                      "\xFF\xFE\xFD", "\xC9T\xC9 ICI", "\xE9t\xE9 ic"}});
    return cases;
}

}  // namespace

TEST(TermMatcherTest, HashedWindowsOfEveryShapeAgreeWithTermByTermSearch)
{
    for (const WindowCase& c : windowCases()) {
        SCOPED_TRACE(c.name);
        for (const Way& way : kWays) {
            SCOPED_TRACE(way.name);
            const PathScope path(way.path);
            if (!path.Supported()) continue;
            const TqbTermMatcher m(c.terms, way.strategy, way.rowBudget);
            for (const std::string& text : c.texts) expectAgrees(m, c.terms, text);
        }
    }
}

TEST(TermMatcherTest, WindowShapeFollowsTheTermLengths)
{
    const auto shape = [](std::vector<std::string> terms) {
        std::vector<std::string_view> views(terms.begin(), terms.end());
        const TqbTermWindows w(views, std::vector<uint32_t>(views.size(), 0));
        return std::vector<int>{w.WindowLength(), w.Groups()};
    };
    // Six-byte terms: windows of six, one group.
    EXPECT_EQ(shape({"KALOMI", "RUSATE", "VOZIPE"}), (std::vector<int>{6, 1}));
    // Addresses: the widest window; the one short term windowed whole.
    std::vector<std::string> addresses{"X"};
    for (int i = 0; i < 12; ++i) addresses.push_back("USER" + std::to_string(i) + "@EXAMPLE.COM");
    EXPECT_EQ(shape(addresses), (std::vector<int>{8, 2}));
    // Short terms only: a group per length and no main group.
    EXPECT_EQ(shape({"A", "BC", "DEF"}), (std::vector<int>{0, 3}));
}

TEST(TermMatcherTest, LargeTermSetsUseHashedWindows)
{
    std::vector<std::string> many;
    for (int i = 0; i < 400; ++i) many.push_back("term" + std::to_string(i));
    const TqbTermMatcher m(many);
    EXPECT_TRUE(m.UsesWindows());
    EXPECT_FALSE(m.UsesAutomaton());
    EXPECT_EQ(m.FirstContained("XX TERM399 TERM5"), 3);  // term3 is inside TERM399 and first in the list
    EXPECT_EQ(m.FirstContained("XX TERM5 TERM4"), 4);
    EXPECT_EQ(m.FirstContained("TERM"), -1);
}
