#include "shared/KvRtfPlan.h"

#include <algorithm>

// The control words that take the paragraph properties in force from `from` to `to`: only
// what changes when the tab stops of `from` begin those of `to` (a reader adds stops to the
// ones set), else "\pard" and all of them. Only counts their bytes when out is null.
size_t PropsWords(const TParaProps& from, const TParaProps& to, std::string* out)
{
    size_t n = 0;
    const auto put = [&](std::string_view word, int value, bool withValue) {
        if (out != nullptr) {
            *out += word;
            if (withValue) *out += std::to_string(value);
        }
        n += word.size();
        if (withValue) {
            const unsigned v = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
            const size_t digits = v < 10 ? 1 : v < 100 ? 2 : v < 1000 ? 3 : v < 10000 ? 4 : v < 100000 ? 5 : std::to_string(v).size();
            n += (value < 0 ? 1 : 0) + digits;
        }
    };
    const std::vector<TRtfTab>& had = from.Tabs.Get();
    const std::vector<TRtfTab>& tabs = to.Tabs.Get();
    const bool adds = from.Tabs.SameAs(to.Tabs) ||
                      (had.size() <= tabs.size() && std::equal(had.begin(), had.end(), tabs.begin()));
    const TParaProps none;
    const TParaProps& base = adds ? from : none;
    if (!adds) put("\\pard", 0, false);
    if (to.Left != base.Left) put("\\li", to.Left, true);
    if (to.First != base.First) put("\\fi", to.First, true);
    static constexpr std::string_view kAlign[] = {"\\ql", "\\qc", "\\qr", "\\qj"};
    if (to.Align != base.Align) put(kAlign[static_cast<int>(to.Align) & 3], 0, false);
    static constexpr std::string_view kKind[] = {"", "\\tqc", "\\tqr", "\\tqdec"};
    for (size_t i = adds ? had.size() : 0; i < tabs.size(); ++i) {
        put(kKind[tabs[i].Kind & 3], 0, false);
        put("\\tx", tabs[i].Position, true);
    }
    if (n > 0) put(" ", 0, false);
    return n;
}

// What PropsWords writes from one state to another, in bytes, remembered for the pairs
// weighed last: the paragraphs share their tab lists (the document holds them while the
// writer writes), and the writer weighs the same pairs again and again.
size_t TRtfPlanner::Words(const TParaProps& from, const TParaProps& to)
{
    const TWordsEntry key{true,
                          &from.Tabs.Get(),
                          &to.Tabs.Get(),
                          from.Left,
                          from.First,
                          to.Left,
                          to.First,
                          static_cast<uint8_t>(from.Align),
                          static_cast<uint8_t>(to.Align),
                          0};
    const uint64_t h = uint64_t(reinterpret_cast<uintptr_t>(key.FromTabs)) * 0x9E3779B97F4A7C15ull ^
                       uint64_t(reinterpret_cast<uintptr_t>(key.ToTabs)) * 0xC2B2AE3D27D4EB4Full ^
                       (uint64_t(uint32_t(key.FromLeft)) << 32 | uint32_t(key.FromFirst)) * 0x165667B19E3779F9ull ^
                       (uint64_t(uint32_t(key.ToLeft)) << 32 | uint32_t(key.ToFirst)) * 0xD6E8FEB86659FD93ull ^
                       (uint64_t(key.FromAlign) << 8 | key.ToAlign) * 0xFF51AFD7ED558CCDull;
    TWordsEntry& w = wordsCache_[(h >> 32) % wordsCache_.size()];
    if (!w.SameStates(key)) {
        w = key;
        w.Bytes = PropsWords(from, to, nullptr);
    }
    return w.Bytes;
}

// The next paragraph after i at home at depth d (with `props`: the next with other properties than
// `props`, passing over those with the same); null when a paragraph at home below d
// comes first (the field at d closes before) or none follows.
const TRtfParagraph* TRtfPlanner::NextParagraphAtDepth(const TRtfDocument& doc, size_t i, size_t d, const TParaProps* props)
{
    TNextAtMemo& memo = nextAtMemo_[d];
    if (props != nullptr && memo.Valid && i >= memo.From && i < memo.Until && memo.Props == *props) return memo.Found;
    size_t k = i + 1;
    while (k < doc.Paragraphs.size() &&
           (homeDepth_[k] > d || (homeDepth_[k] == d && props != nullptr && PropsOf(doc, k) == *props)))
        ++k;
    const TRtfParagraph* found = k < doc.Paragraphs.size() && homeDepth_[k] == d ? &doc.Paragraphs[k] : nullptr;
    if (props != nullptr) memo = {true, i, k, *props, found};
    return found;
}

// Of the ways from the last of `states` (those in force) to p, the one that costs least
// for p and then next, in bytes: close some of the paragraph groups (the states before
// the last, which closing them brings back), then, unless that brings back p, open a group
// of the words that change them (not when kMaxParaGroups are open); a brace for each
// group closed, and a brace and the words for a group opened.
TRtfPlanner::TWayToProps TRtfPlanner::CheapestWayToProps(std::span<const TParaProps* const> states, const TParaProps& p, const TParaProps& next)
{
    const size_t n = states.size();
    std::array<size_t, kMaxStates + 2> toP, toNext;  // the first n
    for (size_t k = 0; k < n; ++k) {
        toP[k] = Cost(*states[k], p);
        toNext[k] = Cost(*states[k], next);
    }
    const size_t pToNext = Cost(p, next);
    TWayToProps best;
    for (size_t close = 0; close < n; ++close) {
        const size_t k = n - 1 - close;  // the state closing brings back
        if (close == 0 && toP[k] > 0 && n > kMaxParaGroups) continue;  // no room for a group
        const size_t first = close + toP[k];
        // Then from the states left (and p when a group was opened for it) to next.
        const size_t m = k + 1 + (toP[k] > 0 ? 1 : 0);
        size_t second = kNone;
        for (size_t c = 0; c < m; ++c) {
            const size_t j = m - 1 - c;
            const size_t step = j == k + 1 ? pToNext : toNext[j];
            if (c == 0 && step > 0 && m > kMaxParaGroups) continue;
            second = std::min(second, c + step);
        }
        if (second != kNone && first + second < best.Cost) best = {first + second, close};
    }
    return best;
}

// What paragraph i had best put in force at depth d beneath the paragraph groups there
// (closing them and writing it in place) before it puts p in force: nothing (p goes in a
// group over what is in force beneath them now, base), p itself, or the part of p that the
// next change there shares with it (its tab stops up to the first that differs), with p's
// own stops in a group over it. Weighed by what each costs with the changes of the next
// paragraphs at home there, each in a group over what is beneath (kWindow changes among at
// most kLook paragraphs): a state that comes back after others, or that others add to, is
// written once.
std::optional<TParaProps> TRtfPlanner::StateBeneathGroups(const TRtfDocument& doc, size_t i, size_t d, const TParaProps& base, const TParaProps& p)
{
    static constexpr size_t kWindow = 16, kLook = 256;
    const auto group = [this](const TParaProps& beneath, const TParaProps& q) { return beneath == q ? 0 : 2 + Words(beneath, q); };
    // The common part is made for the weighing: its words are counted without Words.
    const auto groupOver = [](const TParaProps& beneath, const TParaProps& q) {
        return beneath == q ? 0 : 2 + PropsWords(beneath, q, nullptr);
    };
    std::optional<TParaProps> common;
    bool made = false;  // common's tab list is one made here
    size_t keep = group(base, p), underP = Words(base, p), underCommon = 0;
    TParaProps last = p;
    size_t changes = 0;
    for (size_t k = i + 1; k < doc.Paragraphs.size() && k <= i + kLook && changes < kWindow; ++k) {
        if (homeDepth_[k] < d) break;
        if (homeDepth_[k] > d) continue;
        // The same state as the last (tab lists are one object for each value) passes.
        const TRtfParagraph& at = doc.Paragraphs[k];
        if (at.LeftIndent == last.Left && at.FirstIndent == last.First && at.Align == last.Align &&
            tabLists_[tabList_[k]].SameAs(last.Tabs))
            continue;
        TParaProps q = PropsOf(doc, k);
        if (changes++ == 0) {
            const std::vector<TRtfTab>& mine = p.Tabs.Get();
            const std::vector<TRtfTab>& theirs = q.Tabs.Get();
            const size_t shared = static_cast<size_t>(
                std::mismatch(mine.begin(), mine.end(), theirs.begin(), theirs.end()).first - mine.begin());
            if (shared > 0 && shared < mine.size()) {
                common = p;
                // The next change's own list when it is that part (the document holds it).
                made = shared < theirs.size();
                if (made)
                    common->Tabs = std::vector<TRtfTab>(mine.begin(), mine.begin() + static_cast<std::ptrdiff_t>(shared));
                else
                    common->Tabs = q.Tabs;
                underCommon = PropsWords(base, *common, nullptr) + groupOver(*common, p);
            }
        }
        keep += group(base, q);
        underP += group(p, q);
        if (common) underCommon += made ? groupOver(*common, q) : group(*common, q);
        last = std::move(q);
    }
    if (common && underCommon < underP && underCommon < keep) {
        if (made) beneathTabLists_.push_back(common->Tabs);  // its tab list stays while Words knows it
        return common;
    }
    if (underP < keep) return p;
    return std::nullopt;
}

// The states that the paragraphs after i come back to one after another at depth d (in
// Chain(), up to `room` of them, the last first), when each has fewer of p's
// tab stops than the one before, and more than `base` (which p's begin with; none: any
// number): a staircase of groups that each add stops brings each back with one brace.
// Paragraphs at home deeper pass (not too many: this is looking ahead only).
bool TRtfPlanner::ComingBack(const TRtfDocument& doc, size_t i, size_t d, const TParaProps* base, const TParaProps& p, size_t room)
{
    static constexpr size_t kPassing = 256;
    chain_.clear();
    const std::vector<TRtfTab>& mine = p.Tabs.Get();
    const std::vector<TRtfTab>* under = base != nullptr ? &base->Tabs.Get() : nullptr;
    if (under != nullptr && (mine.size() < under->size() + 2 || !std::equal(under->begin(), under->end(), mine.begin())))
        return false;
    size_t shorter = mine.size(), passed = 0;
    for (size_t k = i + 1; k < doc.Paragraphs.size() && chain_.size() < room; ++k) {
        if (homeDepth_[k] > d) {
            if (++passed > kPassing) break;
            continue;
        }
        if (homeDepth_[k] < d) break;
        TParaProps q = PropsOf(doc, k);
        if (q == (chain_.empty() ? p : chain_.back())) continue;
        const std::vector<TRtfTab>& theirs = q.Tabs.Get();
        if ((under != nullptr && theirs.size() <= under->size()) || theirs.size() >= shorter ||
            !std::equal(theirs.begin(), theirs.end(), mine.begin()))
            break;
        shorter = theirs.size();
        chain_.push_back(std::move(q));
    }
    return !chain_.empty();
}
