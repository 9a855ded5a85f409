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
#include "shared/KvRtfPlan.h"
#include "shared/KvRtfTabLists.h"

namespace {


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
// - at that depth they change in groups of their own (four opened one at a time above each
//   field), so that going back to those in force before costs one closing brace; which way to
//   go is chosen by what it costs to write this paragraph's properties and those of the next
//   paragraph at that depth with others after them. Properties that the next paragraphs
//   there come back to after others, or the part of them that others add to, go beneath those
//   groups instead (StateBeneathGroups), so that a state that alternates with others by
//   groups is written once; states that the next paragraphs come back to one after another,
//   each with fewer stops, stand in a staircase of groups (ComingBack).
// The weighing is TRtfPlanner's (shared/KvRtfPlan.h, which says why the written form stays
// near the input). A document read from RTF takes none of it: its paragraph properties go in
// the groups the input set them in, and its links' fields where the input opened their
// results, nested as the input nested them (MirrorTo).
// Every group is closed at the end, and the last paragraph takes its properties outside all.
class TRtfWriter {
public:
    std::string Write(const TRtfDocument& doc)
    {
        Header(doc);
        Index(doc);
        if (mirror_) return WriteAsTheInputNested(doc);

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

    // Write for a document whose groups and links' results the reader recorded (mirror_): each
    // run goes in the field of its link, opened where the input opened its result (MirrorRun);
    // each paragraph ends in the groups of the input it ended in (MirrorEnd).
    std::string WriteAsTheInputNested(const TRtfDocument& doc)
    {
        for (size_t i = 0; i < doc.Paragraphs.size(); ++i) {
            const TRtfParagraph& p = doc.Paragraphs[i];
            for (const TRtfRun& r : p.Runs) {
                if (r.Text.empty()) continue;
                MirrorRun(LinkOf(r));
                SetFormat(r.Format);
                AppendText(r.Text, doc.Utf8);
            }
            // The last paragraph takes the properties in force at the end of the document,
            // outside every group.
            const bool last = i + 1 == doc.Paragraphs.size();
            if (last) {
                CloseTo(0);
                SetPropsInPlace(PropsOf(doc, i));
            } else {
                MirrorEnd(doc, i);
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
    static constexpr size_t kMaxStates = TRtfPlanner::kMaxStates;
    static constexpr size_t kMaxGroups = TRtfPlanner::kMaxGroups;
    static constexpr size_t kNone = TRtfPlanner::kNone;
    static constexpr size_t kMaxDepth = TRtfLimits{}.MaxDepth;  // of groups nested, as the reader reads them

    // A group the writer has open: a link's field (two braces: the field and its result) or
    // a group of paragraph properties; closing it brings back what was in force at its start.
    struct TGroup {
        bool Field = false;
        TRtfFormat FormatAtOpen;
        TParaProps PropsAtOpen;
        uint32_t Input = 0;  // the input's group it stands for (MirrorTo; as TRtfParagraph::Group)
        bool Braceless = false;  // changes in the result of the field beneath it (MirrorTo)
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
        // The input's groups and links' results, where the reader recorded them: the writer
        // nests its groups and fields as they say where each link a run holds has one.
        inputGroups_ = doc.Groups.get();
        mirror_ = inputGroups_ != nullptr;
        // Written as the input nested it, each link's result the input opened is one field
        // at most: its words and address (quotes as "%22", three bytes) are room to keep too.
        size_t fieldBytes = 0;
        if (mirror_) {
            for (size_t g = 0; g < inputGroups_->size(); ++g)
                if (const TRtfParaGroup& input = (*inputGroups_)[g]; !input.Link.Get().empty()) {
                    lastUse_[&input.Link.Get()].Group = static_cast<uint32_t>(g + 1);
                    fieldBytes += 40 + input.Link.Get().size();
                }
        }
        size_t run = 0, bytes = 0;
        for (const TRtfParagraph& p : doc.Paragraphs) {
            for (const TRtfRun& r : p.Runs) {
                if (r.Text.empty()) continue;
                if (const std::string* link = LinkOf(r)) {
                    TLinkUse& use = lastUse_[link];
                    use.Last = run;
                    if (use.Group == 0) mirror_ = false;
                }
                ++run;
                bytes += r.Text.size();
            }
        }
        if (!counting_)
            out_.reserve(out_.size() + bytes + 4 * run + 8 * doc.Paragraphs.size() + (mirror_ ? fieldBytes : 0) + 64);
        InternTabs(doc);
    }

    // One tab list for each value the paragraphs hold (the reader makes a list for each
    // paragraph whose stops it sets), so that the writer tells states apart by identity; in
    // time within the stops of the lists times a logarithm, whatever their values.
    void InternTabs(const TRtfDocument& doc)
    {
        TRtfTabLists interned = InternRtfTabLists(doc.Paragraphs);
        tabLists_ = std::move(interned.Lists);
        tabList_ = std::move(interned.Of);
    }

    TParaProps PropsOf(const TRtfDocument& doc, size_t i) const { return planner_.PropsOf(doc, i); }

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
        while (step.Keep > 0 && lastUse_.at(open.Links[step.Keep - 1]).Last <= run) --step.Keep;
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

    // Where paragraph i puts its properties: the step after which they are written (kNone:
    // those in force where it stands at its home are its own), at the depth that costs least:
    // the way there, and what the next paragraph at home at each depth it passes through pays
    // from what it then finds (at depths below the chosen one what is in force now, above it
    // the paragraph's properties). `run` is the number of the paragraph's first run.
    size_t PlanProps(const TRtfDocument& doc, size_t i, size_t run)
    {
        const size_t home = homeDepth_[i];
        // Most paragraphs find their own properties in force at home.
        const TParaProps& now = home < fields_.Size ? groups_[fieldGroup_[home]].PropsAtOpen : props_;
        const TRtfParagraph& own = doc.Paragraphs[i];
        if (own.LeftIndent == now.Left && own.FirstIndent == now.First && own.Align == now.Align &&
            tabLists_[tabList_[i]].SameAs(now.Tabs))
            return kNone;
        std::array<const TParaProps*, kMaxStates + 2> states;
        const size_t n = StatesAt(home, states);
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
            const TRtfParagraph* differs = planner_.NextParagraphAtDepth(doc, i, d, &p);
            nexts[d] = differs != nullptr ? PropsOf(doc, differs - doc.Paragraphs.data()) : p;
            if (const TRtfParagraph* next = planner_.NextParagraphAtDepth(doc, i, d, nullptr)) {
                const TParaProps q = PropsOf(doc, next - doc.Paragraphs.data());
                nextPaysFromNow[d] = d == home ? planner_.CheapestWayToProps({states.data(), n}, q, q == p ? nexts[d] : q).Cost : planner_.Cost(now, q);
                nextPaysFromP[d] = planner_.Cost(p, q);
            }
        }
        size_t best = home, bestCost = kNone;
        for (size_t d = home; d <= end; ++d) {
            const TParaProps* fresh[] = {&now};
            size_t cost = d == home ? planner_.CheapestWayToProps({states.data(), n}, p, nexts[d]).Cost : planner_.CheapestWayToProps(fresh, p, nexts[d]).Cost;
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
            if (g.Input != 0) openAt_[Input(g.Input).Depth - 1] = 0;
            if (g.Braceless) {
                // What it changed stays until the field closes, or is taken back here.
                --braceless_;
                const TParaProps back = g.PropsAtOpen;
                groups_.pop_back();
                if (groups_.size() > depth)
                    props_ = back;
                else
                    SetPropsInPlace(back);
                continue;
            }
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

    void OpenField(const std::string& link, uint32_t input = 0)
    {
        fieldGroup_[fields_.Size] = groups_.size();
        fields_.Links[fields_.Size++] = &link;
        groups_.push_back({true, format_, props_, input});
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

    // Puts the properties of the paragraph planned in force where the writer stands, and
    // those of the next paragraph there within reach: the way of CheapestWayToProps over the paragraph
    // groups above the innermost field, or beneath them what StateBeneathGroups says.
    void SetProps(const TRtfDocument& doc)
    {
        const TParaProps& p = plan_.Props;
        if (p == props_) return;
        std::array<const TParaProps*, kMaxStates + 2> states;
        const size_t n = StatesAt(fields_.Size, states);
        const size_t close = planner_.CheapestWayToProps({states.data(), n}, p, plan_.Next).Close;
        if (p == *states[n - 1 - close]) {
            CloseTo(groups_.size() - close);
            return;
        }
        // The states that the next paragraphs here come back to one after another on the way
        // to p, each in a group of its own, so that each comes back with a brace: over what
        // closing `close` groups brings back when p's stops begin with its stops, else over
        // the last of them written in place beneath the groups here (when four or more come back so:
        // fewer are no staircase, and what is beneath may be what the next paragraphs come back to).
        const size_t depth = groups_.size() + fields_.Size;
        if (planner_.ComingBack(doc, plan_.Paragraph, plan_.Depth, states[n - 1 - close], p, std::min(kMaxStates - (n - close), kMaxGroups - std::min(kMaxGroups, depth - close)))) {
            CloseTo(groups_.size() - close);
            for (size_t c = planner_.Chain().size(); c-- > 0;) OpenGroup(planner_.Chain()[c]);
            OpenGroup(p);
            return;
        }
        if (planner_.ComingBack(doc, plan_.Paragraph, plan_.Depth, nullptr, p, std::min(kMaxStates - 1, kMaxGroups - std::min(kMaxGroups, depth - (n - 1)))) &&
            planner_.Chain().size() >= 4) {
            CloseTo(groups_.size() - (n - 1));
            SetPropsInPlace(planner_.Chain().back());
            for (size_t c = planner_.Chain().size() - 1; c-- > 0;) OpenGroup(planner_.Chain()[c]);
            OpenGroup(p);
            return;
        }
        if (std::optional<TParaProps> beneath = planner_.StateBeneathGroups(doc, plan_.Paragraph, plan_.Depth, *states[0], p)) {
            CloseTo(groups_.size() - (n - 1));
            SetPropsInPlace(*beneath);
            if (p == props_) return;
        } else {
            CloseTo(groups_.size() - close);
        }
        OpenGroup(p);
    }

    void OpenGroup(const TParaProps& p, uint32_t input = 0)
    {
        out_ += '{';
        groups_.push_back({false, format_, props_, input});
        SetPropsInPlace(p);
    }

    static TParaProps PropsAtOpen(const TRtfParaGroup& g) { return {g.LeftIndent, g.FirstIndent, g.Align, g.Tabs}; }

    // The input's group g (as TRtfParagraph::Group, not 0), and where the group the writer opened
    // for it stands in groups_ (kNone: none is open).
    const TRtfParaGroup& Input(uint32_t g) const { return (*inputGroups_)[g - 1]; }
    size_t OpenAt(uint32_t g) const
    {
        const uint32_t depth = Input(g).Depth;
        if (depth > openAt_.size() || openAt_[depth - 1] == 0) return kNone;
        const size_t at = openAt_[depth - 1] - 1;
        return groups_[at].Input == g ? at : kNone;
    }

    // Goes to the input's group g (0: none) with the properties `own` in force there (none: a
    // run, for which they do not count), as shared/KvRtfPlan.h says: closes the groups and
    // fields open that do not stand around g in the input, changes in place, in the innermost
    // one left, what the input changed there, and opens the others from there (a link's as
    // its field), each with the words that take what was in force when the input opened it to
    // what was in force when the input opened the next (the last: to `own`). A group that
    // would change nothing is not opened.
    void MirrorTo(uint32_t g, const TParaProps* own)
    {
        toOpen_.clear();
        size_t keep = 0;
        for (; g != 0; g = Input(g).Parent) {
            if (const size_t at = OpenAt(g); at != kNone) {
                keep = at + 1;
                break;
            }
            toOpen_.push_back(g);
        }
        CloseTo(keep);
        for (size_t k = toOpen_.size(); k-- > 0;) {
            const TRtfParaGroup& input = Input(toOpen_[k]);
            SetPropsInPlace(PropsAtOpen(input));
            const TParaProps* next = k > 0 ? nullptr : own;
            TParaProps nextProps;
            if (k > 0) {
                nextProps = PropsAtOpen(Input(toOpen_[k - 1]));
                next = &nextProps;
            }
            if (!input.Link.Get().empty()) {
                OpenField(input.Link.Get(), toOpen_[k]);
            } else if (next == nullptr || *next == props_) {
                continue;
            } else if (input.InResult && !groups_.empty() && groups_.back().Field && groups_.back().Input == input.Parent) {
                // It changed the properties in the link's result: so does the writer.
                groups_.push_back({false, format_, props_, toOpen_[k], true});
                ++braceless_;
                SetPropsInPlace(*next);
            } else if (Braces() + 1 + 3 * (kMaxFields - fields_.Size) > kMaxDepth) {
                continue;  // room for the fields that may open inside it, as the reader reads them
            } else {
                OpenGroup(*next, toOpen_[k]);
            }
            if (openAt_.size() < input.Depth) openAt_.resize(input.Depth);
            openAt_[input.Depth - 1] = groups_.size();
        }
        if (own != nullptr) SetPropsInPlace(*own);
    }

    // The braces open.
    size_t Braces() const { return groups_.size() + fields_.Size - braceless_; }

    // A run of link (null: none), where the input had it: outside every field, or in the field
    // of its link with no field inside it open.
    void MirrorRun(const std::string* link)
    {
        if (link == nullptr) {
            if (fields_.Size > 0) CloseTo(fieldGroup_[0]);
            return;
        }
        if (fields_.Size > 0 && fields_.Links[fields_.Size - 1] == link) return;
        for (size_t k = fields_.Size; k-- > 1;) {
            if (fields_.Links[k - 1] == link) {
                CloseTo(fieldGroup_[k]);
                return;
            }
        }
        MirrorTo(lastUse_.at(link).Group, nullptr);
    }

    // The end of paragraph i, in the group of the input it ended in, with its properties.
    void MirrorEnd(const TRtfDocument& doc, size_t i)
    {
        const TRtfParagraph& p = doc.Paragraphs[i];
        const uint32_t g = p.Group <= inputGroups_->size() ? p.Group : 0;
        if ((groups_.empty() ? 0 : groups_.back().Input) == g && p.LeftIndent == props_.Left &&
            p.FirstIndent == props_.First && p.Align == props_.Align && tabLists_[tabList_[i]] == props_.Tabs)
            return;
        const TParaProps own = PropsOf(doc, i);
        MirrorTo(g, &own);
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
    // Of each link: its last run (counting the runs with text), and the input's result of it
    // (as TRtfParagraph::Group; 0: none).
    struct TLinkUse {
        size_t Last = 0;
        uint32_t Group = 0;
    };
    std::unordered_map<const std::string*, TLinkUse> lastUse_;
    std::vector<uint8_t> homeDepth_;                  // of each paragraph
    std::vector<uint32_t> tabList_;              // of each paragraph, in tabLists_
    std::vector<TRtfShared<std::vector<TRtfTab>>> tabLists_;  // one of each value; the first none
    TPropsPlan plan_;                            // of the paragraph being written
    // Groups and fields as the input nested them (MirrorTo): whether the writer does so; for
    // each depth of the input's groups, where the one open for one stands (1 + its place in
    // groups_; 0: none); those to open; the braceless ones open.
    bool mirror_ = false;
    const TRtfParaGroups* inputGroups_ = nullptr;  // the document's
    std::vector<size_t> openAt_;
    std::vector<uint32_t> toOpen_;
    size_t braceless_ = 0;
    size_t nextLinkFrom_ = 0;                    // NextLink: the paragraph found last
    TRtfPlanner planner_{homeDepth_, tabList_, tabLists_};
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
