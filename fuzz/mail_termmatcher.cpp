// Fuzz target: the term search structure against the plain term-by-term search. The input is
// terms separated by newlines, then a NUL byte, then the text searched. Every way of building
// the matcher, and every way of testing the text's positions that this CPU supports, must
// give the answers of the plain search; a difference aborts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Win1252.h"
#include "mail/qbTermMatcher.h"
#include "mail/qbTermMatcherWindows.h"

namespace {

constexpr size_t kMaxTerms = 200;

int plainFirst(const std::vector<std::string>& folded, std::string_view text)
{
    for (size_t i = 0; i < folded.size(); ++i) {
        if (!folded[i].empty() && text.find(folded[i]) != std::string_view::npos) return static_cast<int>(i);
    }
    return -1;
}

bool plainAll(const std::vector<std::string>& folded, std::string_view text)
{
    if (folded.empty()) return false;
    for (const std::string& t : folded) {
        if (t.empty() || text.find(t) == std::string_view::npos) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    const size_t nul = in.find('\0');
    if (nul == std::string_view::npos) return 0;
    std::vector<std::string> terms;
    std::vector<std::string> folded;
    for (size_t p = 0; p <= nul && terms.size() < kMaxTerms;) {
        size_t e = in.find('\n', p);
        if (e == std::string_view::npos || e > nul) e = nul;
        terms.emplace_back(in.substr(p, e - p));
        folded.push_back(AnsiUpperCase(terms.back()));
        p = e + 1;
    }
    const std::string text = AnsiUpperCase(in.substr(nul + 1));
    const int first = plainFirst(folded, text);
    const bool all = plainAll(folded, text);
    using S = TqbTermMatcher::TStrategy;
    using P = TqbTermWindows::TPath;
    const P widest = TqbTermWindows::Path();
    struct Way {
        S strategy;
        size_t budget;
        P path;
    };
    std::vector<Way> ways;
    for (size_t budget : {TqbTermMatcher::DefaultRowBudget, size_t{1}, size_t{300}}) {
        for (S s : {S::OneByOne, S::Automaton, S::Auto}) ways.push_back({s, budget, widest});
    }
    for (P path : {P::Plain, P::Avx2, P::Avx512}) {
        if (TqbTermWindows::Supported(path)) ways.push_back({S::Windows, TqbTermMatcher::DefaultRowBudget, path});
    }
    for (const Way& way : ways) {
        TqbTermWindows::UsePath(way.path);
        const TqbTermMatcher m(terms, way.strategy, way.budget);
        if (m.FirstContained(text) != first || m.AllContained(text) != all) std::abort();
        // Every term found, each once, exactly those the plain search finds (the header
        // term index maps these back to its nodes).
        std::vector<int32_t> found;
        std::vector<uint32_t> stamp(terms.size(), 0);
        m.CollectContained(text, found, stamp, 7);
        std::vector<char> seen(terms.size(), 0);
        for (int32_t t : found) {
            if (t < 0 || static_cast<size_t>(t) >= terms.size() || seen[static_cast<size_t>(t)]) std::abort();
            seen[static_cast<size_t>(t)] = 1;
        }
        for (size_t i = 0; i < folded.size(); ++i) {
            const bool in = !folded[i].empty() && text.find(folded[i]) != std::string::npos;
            if (in != (seen[i] != 0)) std::abort();
        }
        for (size_t i = 0; i < folded.size(); ++i) {
            const int eq = m.FirstEqual(folded[i]);
            if (eq < 0 || folded[static_cast<size_t>(eq)] != folded[i] || static_cast<size_t>(eq) > i) std::abort();
        }
    }
    TqbTermWindows::UsePath(widest);
    return 0;
}
