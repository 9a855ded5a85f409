// The writer of shared/KvRtf.h: character and paragraph properties are written where they
// change, each link as a field around all the runs that share it and the links inside it, so
// the output grows with the input the document was read from, not with its runs times their
// links or tab stops.
#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/Win1252.h"
#include "shared/KvRtf.h"
#include "shared/KvRtfCodePage.h"

namespace {

// The paragraph properties the writer has put in force.
struct TParaProps {
    int Left = 0, First = 0;
    TRtfAlign Align = TRtfAlign::Left;
    TRtfShared<std::vector<TRtfTab>> Tabs;
    bool operator==(const TParaProps&) const = default;
};


bool HasText(const TRtfParagraph& p)
{
    return std::any_of(p.Runs.begin(), p.Runs.end(), [](const TRtfRun& r) { return !r.Text.empty(); });
}

void AppendByte(std::string& out, char c)
{
    static const char* hex = "0123456789abcdef";
    const auto b = static_cast<unsigned char>(c);
    if (c == '\\' || c == '{' || c == '}') {
        out += '\\';
        out += c;
    } else if (c == '\t') {
        out += "\\tab ";
    } else if (c == '\n') {
        out += "\\line ";
    } else if (b >= 0x80 || b < 0x20) {
        out += "\\'";
        out += hex[b >> 4];
        out += hex[b & 15];
    } else {
        out += c;
    }
}

// Text of Windows-1252 bytes, or of UTF-8 whose characters beyond Windows-1252 become \uN
// (with "?" for readers that cannot show them; a character beyond U+FFFF as its pair of
// surrogates).
void AppendEscaped(std::string& out, std::string_view text, bool utf8 = false)
{
    const auto unicode = [&out](uint32_t unit) {
        out += "\\u" + std::to_string(unit > 0x7FFF ? static_cast<int>(unit) - 0x10000 : static_cast<int>(unit)) + '?';
    };
    for (size_t p = 0; p < text.size();) {
        if (!utf8 || static_cast<unsigned char>(text[p]) < 0x80) {
            AppendByte(out, text[p++]);
            continue;
        }
        const uint32_t cp = NextCodePoint(text, p);
        const int byte = win1252::FromCodePoint(cp);
        if (byte >= 0) {
            AppendByte(out, static_cast<char>(byte));
        } else if (cp <= 0xFFFF) {
            unicode(cp);
        } else {
            unicode(0xD800 + ((cp - 0x10000) >> 10));
            unicode(0xDC00 + ((cp - 0x10000) & 0x3FF));
        }
    }
}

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

// Writes a document. Links and paragraph properties that the reader could bring back for a
// few bytes (a link's result holding other links, a group that ends and restores the tab
// stops in force) are written so that they come back as cheaply:
// - a link whose runs stand around those of other links stays open as a field, and the others
//   are fields inside its result (at most kMaxFields deep);
// - a paragraph's properties count at its "\par", but they may be put at any field depth the
//   paragraph passes through on its way there: outside a field that the paragraph opens, they
//   stay in force after the field closes (for the paragraphs after it), inside it they fall
//   back when it closes. Each paragraph takes the depth where its properties cost least, with
//   what they cost the next paragraph that comes back to each depth, so that what is in force
//   outside a link is written once, and a link never holds what must outlive it;
// - at that depth they change in groups of their own (at most kMaxParaGroups above each
//   field), so that going back to those in force before costs one closing brace; which way to
//   go is chosen by what it costs to write this paragraph's properties and those of the next
//   paragraph at that depth with others after them. Properties that the next paragraphs
//   there come back to after others, or the part of them that others add to, go beneath those
//   groups instead (StateBeneathGroups), so that a state that alternates with others by groups is
//   written once.
// Every group is closed at the end, and the last paragraph takes its properties outside all.
class TRtfWriter {
public:
    std::string Write(const TRtfDocument& doc)
    {
        Header(doc);
        Index(doc);
        FindHomeDepths(doc);
        size_t run = 0;  // of the runs with text, in document order
        for (size_t i = 0; i < doc.Paragraphs.size(); ++i) {
            const TRtfParagraph& p = doc.Paragraphs[i];
            // Fields that a run does not stand in close before it; at the end, the fields that
            // the next run does not stand in. The last paragraph takes the properties in force
            // at the end of the document, outside every group.
            const bool last = i + 1 == doc.Paragraphs.size();
            const size_t at = last ? kNone : PlanProps(doc, i, run);
            size_t point = 0;
            Steps(doc, i, run, nextLinkFrom_, [&](const TRtfRun* r, const std::string* link, size_t index) {
                const TFieldStep step = StepFor(fields_, link, index, r != nullptr);
                CloseFields(step.Keep);
                if (point++ == at) SetProps(doc);
                if (step.Opens) {
                    OpenField(*link);
                    if (point++ == at) SetProps(doc);
                }
                if (r == nullptr) return;
                SetFormat(r->Format);
                AppendText(r->Text, doc.Utf8);
            });
            if (last) {
                CloseTo(0);
                SetPropsInPlace(PropsOf(doc, i));
            }
            // "\par" ends every paragraph but the last; an empty last one needs it to exist.
            if (!last || !HasText(p)) out_ += "\\par\r\n";
            if (counting_ && Counted()) break;
        }
        CloseTo(0);
        out_ += '}';
        return std::move(out_);
    }

    // Counts what Write writes instead of keeping it; stops once that is more than max.
    size_t Count(const TRtfDocument& doc, size_t max)
    {
        counting_ = true;
        max_ = max;
        const size_t rest = Write(doc).size();
        return counted_ + rest;
    }

private:
    static constexpr size_t kMaxFields = kRtfMaxLinkNesting;
    static constexpr size_t kMaxParaGroups = 4;
    // Paragraph groups above a field at most (a staircase of them), and groups of all kinds
    // (fields count twice): the reader skips groups nested deeper than 200.
    static constexpr size_t kMaxStates = 40;
    static constexpr size_t kMaxGroups = 150;
    static constexpr size_t kNone = std::string::npos;

    // A group the writer has open: a link's field (two braces: the field and its result) or
    // a group of paragraph properties; closing it brings back what was in force at its start.
    struct TGroup {
        bool Field = false;
        TRtfFormat FormatAtOpen;
        TParaProps PropsAtOpen;
    };

    // The links of the fields open, the outermost first.
    struct TFieldStack {
        std::array<const std::string*, kMaxFields> Links{};
        size_t Size = 0;
    };

    // What one step (a run, or the end of a paragraph) does to the fields open: how many stay
    // open, and whether one opens after them for the run's link.
    struct TFieldStep {
        size_t Keep = 0;
        bool Opens = false;
    };

    // Where a paragraph puts its properties: the properties, and those of the next paragraph
    // with others that comes back to the same depth (its own when none does).
    struct TPropsPlan {
        size_t Paragraph = 0;
        size_t Depth = 0;
        TParaProps Props;
        TParaProps Next;
    };

    // A way to a paragraph's properties at one depth: what it costs (with the way on to the
    // next properties there) and how many paragraph groups close first.
    struct TWayToProps {
        size_t Cost = kNone;
        size_t Close = 0;
    };

    // A count of Words: the states (their tab lists by identity) and the bytes.
    struct TWordsEntry {
        bool Used = false;
        const void* FromTabs = nullptr;
        const void* ToTabs = nullptr;
        TParaProps From, To;  // without their tab lists
        size_t Bytes = 0;
    };

    // What one remembers of a search for the next paragraph at a depth with other properties
    // than `Props`: from paragraph From on, the answer is Found (null: none) up to Until.
    struct TNextAtMemo {
        bool Valid = false;
        size_t From = 0, Until = 0;
        TParaProps Props;
        const TRtfParagraph* Found = nullptr;
    };

    void Header(const TRtfDocument& doc)
    {
        out_ = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}";
        std::string table;
        for (const TRtfParagraph& p : doc.Paragraphs) {
            for (const TRtfRun& r : p.Runs) {
                const uint32_t c = r.Format.Color;
                if (!r.Format.HasColor || colors_.count(c)) continue;
                colors_.emplace(c, static_cast<int>(colors_.size()) + 1);
                table += "\\red" + std::to_string(c & 0xFF) + "\\green" + std::to_string((c >> 8) & 0xFF) +
                         "\\blue" + std::to_string((c >> 16) & 0xFF) + ";";
            }
        }
        if (!table.empty()) out_ += "{\\colortbl ;" + table + '}';
        out_ += "\r\n";
    }

    static const std::string* LinkOf(const TRtfRun& r) { return r.Format.Link.Get().empty() ? nullptr : &r.Format.Link.Get(); }

    // The last run (counting the runs with text) of each link; and room in the output for
    // about what it will take (growing it step by step would take fresh memory each time).
    void Index(const TRtfDocument& doc)
    {
        size_t run = 0, bytes = 0;
        for (const TRtfParagraph& p : doc.Paragraphs) {
            for (const TRtfRun& r : p.Runs) {
                if (r.Text.empty()) continue;
                if (const std::string* link = LinkOf(r)) lastUse_[link] = run;
                ++run;
                bytes += r.Text.size();
            }
        }
        if (!counting_) out_.reserve(out_.size() + bytes + 4 * run + 8 * doc.Paragraphs.size() + 64);
        InternTabs(doc);
    }

    // One tab list for each value the paragraphs hold (the reader makes a list for each
    // paragraph whose stops it sets), so that the writer tells states apart by identity.
    void InternTabs(const TRtfDocument& doc)
    {
        struct THash {
            size_t operator()(const std::vector<TRtfTab>* tabs) const
            {
                size_t h = tabs->size();
                for (const TRtfTab& t : *tabs) h = h * 1000003u + static_cast<size_t>(t.Position) * 4u + t.Kind;
                return h;
            }
        };
        struct TEqual {
            bool operator()(const std::vector<TRtfTab>* a, const std::vector<TRtfTab>* b) const { return *a == *b; }
        };
        std::unordered_map<const std::vector<TRtfTab>*, uint32_t> byObject;
        std::unordered_map<const std::vector<TRtfTab>*, uint32_t, THash, TEqual> byValue;
        tabLists_.assign(1, TRtfShared<std::vector<TRtfTab>>());
        tabList_.resize(doc.Paragraphs.size());
        for (size_t i = 0; i < doc.Paragraphs.size(); ++i) {
            const TRtfShared<std::vector<TRtfTab>>& tabs = doc.Paragraphs[i].Tabs;
            if (tabs.Get().empty()) continue;
            if (i > 0 && tabs.SameAs(doc.Paragraphs[i - 1].Tabs)) {
                tabList_[i] = tabList_[i - 1];
                continue;
            }
            auto known = byObject.find(&tabs.Get());
            if (known == byObject.end()) {
                const auto made = byValue.emplace(&tabs.Get(), static_cast<uint32_t>(tabLists_.size()));
                if (made.second) tabLists_.push_back(tabs);
                known = byObject.emplace(&tabs.Get(), made.first->second).first;
            }
            tabList_[i] = known->second;
        }
    }

    // The paragraph properties of paragraph i, with its tab list as InternTabs keeps it.
    TParaProps PropsOf(const TRtfDocument& doc, size_t i) const
    {
        const TRtfParagraph& p = doc.Paragraphs[i];
        return {p.LeftIndent, p.FirstIndent, p.Align, tabLists_[tabList_[i]]};
    }

    // Calls step(run, its link, its number) for each run with text of paragraph i, then
    // step(null, the link of the next run with text, its number) for the paragraph's end (no
    // link after the last paragraph). `run` and `from` (NextLink's) go on past the paragraph.
    template <class F>
    void Steps(const TRtfDocument& doc, size_t i, size_t& run, size_t& from, F&& step) const
    {
        for (const TRtfRun& r : doc.Paragraphs[i].Runs) {
            if (r.Text.empty()) continue;
            step(&r, LinkOf(r), run);
            ++run;
        }
        step(nullptr, i + 1 < doc.Paragraphs.size() ? NextLink(doc, i, from) : nullptr, run);
    }

    // The link of the first run with text after paragraph i (null: none, or no run); `from`
    // remembers the paragraph found last, so that each is passed over once.
    static const std::string* NextLink(const TRtfDocument& doc, size_t i, size_t& from)
    {
        if (from <= i) {
            from = i + 1;
            while (from < doc.Paragraphs.size() && !HasText(doc.Paragraphs[from])) ++from;
        }
        if (from >= doc.Paragraphs.size()) return nullptr;
        for (const TRtfRun& r : doc.Paragraphs[from].Runs)
            if (!r.Text.empty()) return LinkOf(r);
        return nullptr;
    }

    // The fields that run `run` of link `link` (a run, or at a paragraph's end the next run)
    // does not stand in close: all for no link; those inside the field of the link when one is
    // open; else those whose link has no runs after this one. A run whose link is not open
    // opens a field for it, closing the innermost first when kMaxFields are open.
    TFieldStep StepFor(const TFieldStack& open, const std::string* link, size_t run, bool isRun) const
    {
        if (link == nullptr) return {0, false};
        for (size_t k = open.Size; k-- > 0;)
            if (open.Links[k] == link) return {k + 1, false};
        TFieldStep step{open.Size, isRun};
        while (step.Keep > 0 && lastUse_.at(open.Links[step.Keep - 1]) <= run) --step.Keep;
        if (step.Opens && step.Keep >= kMaxFields) --step.Keep;
        return step;
    }

    // The home of each paragraph: the least number of fields open at a step of it (where its
    // properties stay in force for everything it opens after).
    void FindHomeDepths(const TRtfDocument& doc)
    {
        homeDepth_.resize(doc.Paragraphs.size());
        TFieldStack open;
        size_t run = 0, from = 0;
        for (size_t i = 0; i < doc.Paragraphs.size(); ++i) {
            size_t least = open.Size;
            Steps(doc, i, run, from, [&](const TRtfRun* r, const std::string* link, size_t index) {
                const TFieldStep step = StepFor(open, link, index, r != nullptr);
                open.Size = step.Keep;
                least = std::min(least, open.Size);
                if (step.Opens) open.Links[open.Size++] = link;
            });
            homeDepth_[i] = static_cast<uint8_t>(least);
        }
    }

    // The properties in force at field depth d once the fields from the d-th on are closed,
    // and (in `states`, up to their number, the last) those that closing the paragraph groups
    // above the field before it would bring back, the outermost first.
    size_t StatesAt(size_t d, std::array<const TParaProps*, kMaxStates + 2>& states) const
    {
        const size_t floor = d == 0 ? 0 : fieldGroup_[d - 1] + 1;
        const size_t end = d < fields_.Size ? fieldGroup_[d] : groups_.size();
        size_t n = 0;
        for (size_t g = floor; g < end && n + 1 < states.size(); ++g) states[n++] = &groups_[g].PropsAtOpen;
        states[n++] = d < fields_.Size ? &groups_[end].PropsAtOpen : &props_;
        return n;
    }

    // What PropsWords writes from one state to another, in bytes, remembered for the pairs
    // weighed last: the paragraphs share their tab lists (the document holds them while the
    // writer writes), and the writer weighs the same pairs again and again.
    size_t Words(const TParaProps& from, const TParaProps& to)
    {
        const void* const fromTabs = &from.Tabs.Get();
        const void* const toTabs = &to.Tabs.Get();
        const auto mix = [](uint64_t h, uint64_t v) { return (h ^ v) * 0x100000001b3ull; };
        uint64_t h = 0xcbf29ce484222325ull;
        for (const uint64_t v : {uint64_t(reinterpret_cast<uintptr_t>(fromTabs)), uint64_t(reinterpret_cast<uintptr_t>(toTabs)),
                                 uint64_t(uint32_t(from.Left)), uint64_t(uint32_t(from.First)), uint64_t(uint32_t(to.Left)),
                                 uint64_t(uint32_t(to.First)), uint64_t(from.Align) << 8 | uint64_t(to.Align)})
            h = mix(h, v);
        TWordsEntry& w = wordsCache_[(h >> 20) % wordsCache_.size()];
        if (!w.Used || w.FromTabs != fromTabs || w.ToTabs != toTabs || w.From.Left != from.Left || w.From.First != from.First ||
            w.From.Align != from.Align || w.To.Left != to.Left || w.To.First != to.First || w.To.Align != to.Align) {
            w = {true, fromTabs, toTabs, {from.Left, from.First, from.Align, {}}, {to.Left, to.First, to.Align, {}},
                 PropsWords(from, to, nullptr)};
        }
        return w.Bytes;
    }

    size_t Cost(const TParaProps& from, const TParaProps& to) { return from == to ? 0 : 1 + Words(from, to); }

    // The next paragraph after i at home at depth d (with `props`: the next with other properties than
    // `props`, passing over those with the same); null when a paragraph at home below d
    // comes first (the field at d closes before) or none follows.
    const TRtfParagraph* NextParagraphAtDepth(const TRtfDocument& doc, size_t i, size_t d, const TParaProps* props)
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

    // Where paragraph i puts its properties: the step after which they are written (kNone:
    // those in force where it stands at its home are its own), at the depth that costs least:
    // the way there, and what the next paragraph at home at each depth it passes through pays
    // from what it then finds (at depths below the chosen one what is in force now, above it
    // the paragraph's properties). `run` is the number of the paragraph's first run.
    size_t PlanProps(const TRtfDocument& doc, size_t i, size_t run)
    {
        const size_t home = homeDepth_[i];
        std::array<const TParaProps*, kMaxStates + 2> states{};
        const size_t n = StatesAt(home, states);
        const TParaProps& now = *states[n - 1];
        const TRtfParagraph& own = doc.Paragraphs[i];
        if (own.LeftIndent == now.Left && own.FirstIndent == now.First && own.Align == now.Align &&
            tabLists_[tabList_[i]].SameAs(now.Tabs))
            return kNone;
        const TParaProps p = PropsOf(doc, i);
        if (p == now) return kNone;
        // The depth of each step, the last step at each depth and the depth at the end.
        std::array<size_t, kMaxFields + 1> lastAt{};
        TFieldStack open = fields_;
        size_t from = nextLinkFrom_, point = 0;
        Steps(doc, i, run, from, [&](const TRtfRun* r, const std::string* link, size_t index) {
            const TFieldStep step = StepFor(open, link, index, r != nullptr);
            open.Size = step.Keep;
            lastAt[open.Size] = point++;
            if (step.Opens) {
                open.Links[open.Size++] = link;
                lastAt[open.Size] = point++;
            }
        });
        const size_t end = open.Size;
        // The properties of the next paragraph with others at each depth (p where none), and
        // what the next paragraph at home at each depth pays from now and from p; at the home
        // depth, from now, the way there and on as this paragraph would go it.
        std::array<TParaProps, kMaxFields + 1> nexts;
        std::array<size_t, kMaxFields + 1> nextPaysFromNow{}, nextPaysFromP{};
        for (size_t d = home; d <= end; ++d) {
            const TRtfParagraph* differs = NextParagraphAtDepth(doc, i, d, &p);
            nexts[d] = differs != nullptr ? PropsOf(doc, differs - doc.Paragraphs.data()) : p;
            if (const TRtfParagraph* next = NextParagraphAtDepth(doc, i, d, nullptr)) {
                const TParaProps q = PropsOf(doc, next - doc.Paragraphs.data());
                nextPaysFromNow[d] = d == home ? CheapestWayToProps({states.data(), n}, q, q == p ? nexts[d] : q).Cost : Cost(now, q);
                nextPaysFromP[d] = Cost(p, q);
            }
        }
        size_t best = home, bestCost = kNone;
        for (size_t d = home; d <= end; ++d) {
            const TParaProps* fresh[] = {&now};
            size_t cost = d == home ? CheapestWayToProps({states.data(), n}, p, nexts[d]).Cost : CheapestWayToProps(fresh, p, nexts[d]).Cost;
            for (size_t e = home; e <= end; ++e) cost += e < d ? nextPaysFromNow[e] : e > d ? nextPaysFromP[e] : 0;
            if (cost < bestCost) {
                bestCost = cost;
                best = d;
            }
        }
        plan_ = {i, best, p, nexts[best]};
        return lastAt[best];
    }

    void CloseTo(size_t depth)
    {
        while (groups_.size() > depth) {
            const TGroup& g = groups_.back();
            out_ += g.Field ? "}}" : "}";
            format_ = g.FormatAtOpen;
            props_ = g.PropsAtOpen;
            if (g.Field) --fields_.Size;
            groups_.pop_back();
        }
    }

    // Closes the fields from the keep-th on, with everything inside them.
    void CloseFields(size_t keep)
    {
        if (fields_.Size > keep) CloseTo(fieldGroup_[keep]);
    }

    void OpenField(const std::string& link)
    {
        fieldGroup_[fields_.Size] = groups_.size();
        fields_.Links[fields_.Size++] = &link;
        groups_.push_back({true, format_, props_});
        out_ += "{\\field{\\*\\fldinst{HYPERLINK \"";
        std::string target;
        for (const char c : link) target += c == '"' ? std::string("%22") : std::string(1, c);
        AppendEscaped(out_, target);
        out_ += "\"}}{\\fldrslt ";
    }

    // The character properties of f where they differ from those in force (the link aside).
    void SetFormat(const TRtfFormat& f)
    {
        const size_t start = out_.size();
        if (f.Bold != format_.Bold) out_ += f.Bold ? "\\b" : "\\b0";
        if (f.Italic != format_.Italic) out_ += f.Italic ? "\\i" : "\\i0";
        if (f.Underline != format_.Underline) out_ += f.Underline ? "\\ul" : "\\ulnone";
        if (f.Strike != format_.Strike) out_ += f.Strike ? "\\strike" : "\\strike0";
        if (f.HalfPoints != format_.HalfPoints) out_ += "\\fs" + std::to_string(std::max(f.HalfPoints, 0));
        if (f.HasColor != format_.HasColor || (f.HasColor && f.Color != format_.Color))
            out_ += "\\cf" + std::to_string(f.HasColor ? colors_.at(f.Color) : 0);
        if (out_.size() > start) out_ += ' ';
        TRtfShared<std::string> keep = std::move(format_.Link);
        format_ = f;
        format_.Link = std::move(keep);
    }

    void SetPropsInPlace(const TParaProps& p)
    {
        if (p == props_) return;
        PropsWords(props_, p, &out_);
        props_ = p;
    }

    // Of the ways from the last of `states` (those in force) to p, the one that costs least
    // for p and then next, in bytes: close some of the paragraph groups (the states before
    // the last, which closing them brings back), then, unless that brings back p, open a group
    // of the words that change them (not when kMaxParaGroups are open); a brace for each
    // group closed, and a brace and the words for a group opened.
    TWayToProps CheapestWayToProps(std::span<const TParaProps* const> states, const TParaProps& p, const TParaProps& next)
    {
        const size_t n = states.size();
        std::array<size_t, kMaxStates + 2> toP{}, toNext{};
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
    std::optional<TParaProps> StateBeneathGroups(const TRtfDocument& doc, size_t i, size_t d, const TParaProps& base, const TParaProps& p)
    {
        static constexpr size_t kWindow = 16, kLook = 256;
        const auto group = [this](const TParaProps& beneath, const TParaProps& q) { return beneath == q ? 0 : 1 + Cost(beneath, q); };
        // The common part is made for the weighing: its words are counted without Words.
        const auto groupOver = [](const TParaProps& beneath, const TParaProps& q) {
            return beneath == q ? 0 : 2 + PropsWords(beneath, q, nullptr);
        };
        std::optional<TParaProps> common;
        size_t keep = group(base, p), underP = Words(base, p), underCommon = 0;
        TParaProps last = p;
        size_t changes = 0;
        for (size_t k = i + 1; k < doc.Paragraphs.size() && k <= i + kLook && changes < kWindow; ++k) {
            if (homeDepth_[k] < d) break;
            if (homeDepth_[k] > d) continue;
            TParaProps q = PropsOf(doc, k);
            if (q == last) continue;
            if (changes++ == 0) {
                const std::vector<TRtfTab>& mine = p.Tabs.Get();
                const std::vector<TRtfTab>& theirs = q.Tabs.Get();
                const size_t shared = static_cast<size_t>(
                    std::mismatch(mine.begin(), mine.end(), theirs.begin(), theirs.end()).first - mine.begin());
                if (shared > 0 && shared < mine.size()) {
                    common = p;
                    common->Tabs = std::vector<TRtfTab>(mine.begin(), mine.begin() + static_cast<std::ptrdiff_t>(shared));
                    underCommon = PropsWords(base, *common, nullptr) + groupOver(*common, p);
                }
            }
            keep += group(base, q);
            underP += group(p, q);
            if (common) underCommon += groupOver(*common, q);
            last = std::move(q);
        }
        if (common && underCommon < underP && underCommon < keep) return common;
        if (underP < keep) return p;
        return std::nullopt;
    }

    // Puts the properties of the paragraph planned in force where the writer stands, and
    // those of the next paragraph there within reach: the way of CheapestWayToProps over the paragraph
    // groups above the innermost field, or beneath them what StateBeneathGroups says.
    void SetProps(const TRtfDocument& doc)
    {
        const TParaProps& p = plan_.Props;
        if (p == props_) return;
        std::array<const TParaProps*, kMaxStates + 2> states{};
        const size_t n = StatesAt(fields_.Size, states);
        const size_t close = CheapestWayToProps({states.data(), n}, p, plan_.Next).Close;
        if (p == *states[n - 1 - close]) {
            CloseTo(groups_.size() - close);
            return;
        }
        // The states that the next paragraphs here come back to one after another on the way
        // to p, each in a group of its own, so that each comes back with a brace: over what
        // closing `close` groups brings back when p's stops begin with its stops, else over
        // the last of them written in place beneath the groups here.
        const size_t depth = groups_.size() + fields_.Size;
        if (ComingBack(doc, states[n - 1 - close], p, std::min(kMaxStates - (n - close), kMaxGroups - std::min(kMaxGroups, depth - close)))) {
            CloseTo(groups_.size() - close);
            for (size_t c = chain_.size(); c-- > 0;) OpenGroup(chain_[c]);
            OpenGroup(p);
            return;
        }
        if (ComingBack(doc, nullptr, p, std::min(kMaxStates - 1, kMaxGroups - std::min(kMaxGroups, depth - (n - 1)))) &&
            chain_.size() >= 4) {
            CloseTo(groups_.size() - (n - 1));
            SetPropsInPlace(chain_.back());
            for (size_t c = chain_.size() - 1; c-- > 0;) OpenGroup(chain_[c]);
            OpenGroup(p);
            return;
        }
        if (std::optional<TParaProps> beneath = StateBeneathGroups(doc, plan_.Paragraph, plan_.Depth, *states[0], p)) {
            CloseTo(groups_.size() - (n - 1));
            if (!(*beneath == p)) beneathTabLists_.push_back(beneath->Tabs);  // its tab list stays while Words knows it
            SetPropsInPlace(*beneath);
            if (p == props_) return;
        } else {
            CloseTo(groups_.size() - close);
        }
        OpenGroup(p);
    }

    void OpenGroup(const TParaProps& p)
    {
        out_ += '{';
        groups_.push_back({false, format_, props_});
        SetPropsInPlace(p);
    }

    // The states that the paragraphs after the one planned come back to one after another at
    // its depth (in chain_, up to `room` of them, the last first), when each has fewer of p's
    // tab stops than the one before, and more than `base` (which p's begin with; none: any
    // number): a staircase of groups that each add stops brings each back with one brace.
    // Paragraphs at home deeper pass (not too many: this is looking ahead only).
    bool ComingBack(const TRtfDocument& doc, const TParaProps* base, const TParaProps& p, size_t room)
    {
        static constexpr size_t kPassing = 256;
        chain_.clear();
        const std::vector<TRtfTab>& mine = p.Tabs.Get();
        const std::vector<TRtfTab>* under = base != nullptr ? &base->Tabs.Get() : nullptr;
        if (under != nullptr && (mine.size() < under->size() + 2 || !std::equal(under->begin(), under->end(), mine.begin())))
            return false;
        const size_t d = plan_.Depth;
        size_t shorter = mine.size(), passed = 0;
        for (size_t k = plan_.Paragraph + 1; k < doc.Paragraphs.size() && chain_.size() < room; ++k) {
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

    std::string out_;
    // Counting only (Count): the bytes written and dropped so far, and where counting stops.
    bool counting_ = false;
    size_t counted_ = 0, max_ = 0;

    // When counting, the bytes written so far are counted and dropped once they are many (what
    // the writer writes next never depends on them); true once they are more than max_.
    bool Counted()
    {
        if (out_.size() >= (size_t(1) << 20)) {
            counted_ += out_.size();
            out_.clear();
        }
        return counted_ > max_;
    }

    // The text of a run; when counting, a long one in pieces that split no character.
    void AppendText(std::string_view text, bool utf8)
    {
        constexpr size_t kPiece = size_t(64) << 10;
        const auto isTrailByte = [&text](size_t i) { return (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80; };
        while (counting_ && text.size() > kPiece) {
            if (Counted()) return;
            // A byte that no lead byte within three before can take as its own.
            size_t cut = kPiece;
            while (utf8 && isTrailByte(cut) && !(isTrailByte(cut - 1) && isTrailByte(cut - 2) && isTrailByte(cut - 3))) --cut;
            AppendEscaped(out_, text.substr(0, cut), utf8);
            text.remove_prefix(cut);
        }
        AppendEscaped(out_, text, utf8);
    }

    std::unordered_map<uint32_t, int> colors_;  // colour -> its number in the table
    TRtfFormat format_;                         // in force
    TParaProps props_;                          // in force
    std::vector<TGroup> groups_;                // open, the innermost last
    TFieldStack fields_;                        // the fields among them
    std::array<size_t, kMaxFields> fieldGroup_{};  // where each stands in groups_
    std::unordered_map<const std::string*, size_t> lastUse_;
    std::vector<uint8_t> homeDepth_;                  // of each paragraph
    std::vector<uint32_t> tabList_;              // of each paragraph, in tabLists_
    std::vector<TRtfShared<std::vector<TRtfTab>>> tabLists_;  // one of each value; the first none
    std::array<TNextAtMemo, kMaxFields + 1> nextAtMemo_;  // NextParagraphAtDepth, at each depth
    TPropsPlan plan_;                            // of the paragraph being written
    std::array<TWordsEntry, 256> wordsCache_;              // Words
    std::vector<TRtfShared<std::vector<TRtfTab>>> beneathTabLists_;  // tab lists StateBeneathGroups made
    std::vector<TParaProps> chain_;              // ComingBack
    size_t nextLinkFrom_ = 0;                    // NextLink: the paragraph found last
};

}  // namespace

std::string WriteRtf(const TRtfDocument& doc) { return TRtfWriter().Write(doc); }

size_t WrittenRtfSize(const TRtfDocument& doc, size_t max) { return TRtfWriter().Count(doc, max); }

std::string RtfPlainText(const TRtfDocument& doc)
{
    std::string text;
    for (size_t i = 0; i < doc.Paragraphs.size(); ++i) {
        if (i > 0) text += "\r\n";
        for (const TRtfRun& r : doc.Paragraphs[i].Runs) {
            for (const char c : r.Text) {
                if (c == '\n')
                    text += "\r\n";
                else
                    text += c;
            }
        }
    }
    return text;
}
