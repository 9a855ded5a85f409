#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "foundation/Win1252.h"
#include "mail/qbTermMatcher.h"

namespace {

using TStrategy = TqbTermMatcher::TStrategy;

// How a matcher is built: one by one, a full automaton, or one whose deeper states have no
// transition rows (a budget of one row: only the root has one).
struct Way {
    const char* name;
    TStrategy strategy;
    size_t rowBudget;
};
const Way kWays[] = {
    {"OneByOne", TStrategy::OneByOne, TqbTermMatcher::DefaultRowBudget},
    {"Automaton", TStrategy::Automaton, TqbTermMatcher::DefaultRowBudget},
    {"AutomatonRootRowOnly", TStrategy::Automaton, 1},
    {"AutomatonFewRows", TStrategy::Automaton, 40},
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

class TermMatcherEveryWay : public ::testing::TestWithParam<Way> {
protected:
    TqbTermMatcher Make(std::vector<std::string> terms) const
    {
        return TqbTermMatcher(std::move(terms), GetParam().strategy, GetParam().rowBudget);
    }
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
