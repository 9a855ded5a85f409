// The planning of the RTF writer (shared/KvRtfWrite.cpp; internal to it): where paragraph
// properties go and which groups carry them. A document read from RTF carries how its input
// nested the groups that set paragraph properties (TRtfParaGroup). Where no field that the
// writer opens stays open from one paragraph through the next (every paragraph but the last
// passes outside all fields on its way: a document without links, or whose links end where
// their paragraphs do or before), the writer nests its own groups the same way, beneath every
// field (TRtfWriter::MirrorProps), and the bound below follows from that. Otherwise (a
// document made in the control, or one with a link around one paragraph's end and the next
// one's start) the planner weighs the ways in the bytes that the words and braces cost: for
// each paragraph whose properties change, what each way costs with what the next paragraphs
// there pay (CheapestWayToProps, StateBeneathGroups) and which states the next paragraphs come
// back to one after another (ComingBack).
//
// Why the written form of such a document stays within its input's. The paragraphs that end
// inside a group of the input follow one another, so the writer, going from each paragraph's
// groups to the next one's (closing those the next did not end in, opening those it did),
// opens each group of the input once and closes it once: its braces are the input's. It opens
// a group with the words that take what was in force when the input opened it to what was in
// force when the input opened the next group inside it, or ended the paragraph there; and
// between two paragraphs it changes in place, in the innermost group they share, what was in
// force there at the first one's end (or brought back by the group that closed) to what the
// input had there when it opened the next group or ended the second. So each of its changes
// goes from one state to another that the input went between with words of its own, in its
// own group and between the same two paragraph ends: every word the input wrote is answered
// at most once. PropsWords writes no more than those words, but for a "\pard" of the input,
// after which it writes the indents and alignment that the "\pard" reset as words
// ("\li0\fi0\ql": six bytes more than the "\pard"), and the blank that ends the words: at
// most seven bytes more for each change of the input, which is three bytes at least. A group
// that would change nothing is not opened. The writer goes from one paragraph's groups to the
// next one's where the next passes outside all fields, so its groups stand beneath every
// field: no field's end closes one of them, and no change is made inside a field's result,
// where the field's end would undo it. The last paragraph takes its properties outside all
// groups: one change of at most 443 bytes (five, 21 for the indents and alignment, 13 for
// each of 32 stops), within the 1 KB that the bound allows. So the paragraph properties
// written stay within about three times what the input spent on them, and the groups nest no
// deeper than the input's (the reader keeps none deeper than it reads). The writer's own
// output, read again, holds its groups as the writer opened them and is written again as it
// was.
//
// Where a field stays open from one paragraph through the next, the fields the writer opens
// (one for each stretch of runs that share a link) stand where the link's first and last runs
// are, not where the input's field began and ended, so the input's groups and the writer's
// fields do not always nest alike (a group that the input opened inside a link's result may
// have to stand around the field, and be written again after it closes); a paragraph's
// properties must be written where they outlive the fields that close before its end. Every
// state the planner puts in force is one that a paragraph holds, or the part of one that the
// next change there shares (its first stops), and it is written with the words that change it
// from a state the writer has open: no more than the input pays for the same change from the
// same state, but for a "\pard" and the indents and alignment that it resets, which the
// writer writes as their words (21 bytes at most). A state that the input brings back by
// closing groups, the writer brings back by closing its own where it has one for it: where
// the next paragraphs there come back to it (the state beneath the groups, a state the next
// change returns to, or a staircase of states each with fewer stops than the one before, as
// nested groups make them) it stands in a group of its own or beneath the groups. A state
// brought back by a group of the input that the writer has not opened is written again: for
// these documents this is not shown to stay within the bound for every input; the tests and
// the fuzz target check the bound on the shapes that bring states back by groups
// (alternating, added to, a stop at a time, inside links or not) and on random nestings.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "shared/KvRtf.h"

// The paragraph properties the writer has put in force.
struct TParaProps {
    int Left = 0, First = 0;
    TRtfAlign Align = TRtfAlign::Left;
    TRtfShared<std::vector<TRtfTab>> Tabs;
    bool operator==(const TParaProps&) const = default;
};

// The control words that take the paragraph properties in force from `from` to `to`: only
// what changes when the tab stops of `from` begin those of `to` (a reader adds stops to the
// ones set), else "\pard" and all of them. Only counts their bytes when out is null.
size_t PropsWords(const TParaProps& from, const TParaProps& to, std::string* out);

class TRtfPlanner {
public:
    static constexpr size_t kNone = std::string::npos;
    // Paragraph groups above a field that the writer opens one at a time; above a field with
    // a staircase of them (ComingBack); and groups of all kinds (fields count twice): the
    // reader skips groups nested deeper than 200.
    static constexpr size_t kMaxParaGroups = 4;
    static constexpr size_t kMaxStates = 40;
    static constexpr size_t kMaxGroups = 150;

    // A way to a paragraph's properties at one depth: what it costs (with the way on to the
    // next properties there) and how many paragraph groups close first.
    struct TWayToProps {
        size_t Cost = kNone;
        size_t Close = 0;
    };

    // The home depth of each paragraph and its tab list among the document's lists, as the
    // writer keeps them.
    TRtfPlanner(const std::vector<uint8_t>& homeDepth, const std::vector<uint32_t>& tabList,
                const std::vector<TRtfShared<std::vector<TRtfTab>>>& tabLists)
        : homeDepth_(homeDepth), tabList_(tabList), tabLists_(tabLists)
    {
    }

    // The paragraph properties of paragraph i, with its tab list as the writer keeps it.
    TParaProps PropsOf(const TRtfDocument& doc, size_t i) const
    {
        const TRtfParagraph& p = doc.Paragraphs[i];
        return {p.LeftIndent, p.FirstIndent, p.Align, tabLists_[tabList_[i]]};
    }

    size_t Words(const TParaProps& from, const TParaProps& to);
    size_t Cost(const TParaProps& from, const TParaProps& to) { return from == to ? 0 : 1 + Words(from, to); }
    const TRtfParagraph* NextParagraphAtDepth(const TRtfDocument& doc, size_t i, size_t d, const TParaProps* props);
    TWayToProps CheapestWayToProps(std::span<const TParaProps* const> states, const TParaProps& p, const TParaProps& next);
    std::optional<TParaProps> StateBeneathGroups(const TRtfDocument& doc, size_t i, size_t d, const TParaProps& base,
                                                 const TParaProps& p);
    bool ComingBack(const TRtfDocument& doc, size_t i, size_t d, const TParaProps* base, const TParaProps& p, size_t room);
    // What ComingBack found, the last state first.
    const std::vector<TParaProps>& Chain() const { return chain_; }

private:
    // A count of Words: the states (their tab lists by identity) and the bytes.
    struct TWordsEntry {
        bool Used = false;
        const void* FromTabs = nullptr;
        const void* ToTabs = nullptr;
        int FromLeft = 0, FromFirst = 0, ToLeft = 0, ToFirst = 0;
        uint8_t FromAlign = 0, ToAlign = 0;
        size_t Bytes = 0;
        bool SameStates(const TWordsEntry& o) const
        {
            return Used && o.Used && FromTabs == o.FromTabs && ToTabs == o.ToTabs && FromLeft == o.FromLeft &&
                   FromFirst == o.FromFirst && ToLeft == o.ToLeft && ToFirst == o.ToFirst && FromAlign == o.FromAlign &&
                   ToAlign == o.ToAlign;
        }
    };

    // What one remembers of a search for the next paragraph at a depth with other properties
    // than `Props`: from paragraph From on, the answer is Found (null: none) up to Until.
    struct TNextAtMemo {
        bool Valid = false;
        size_t From = 0, Until = 0;
        TParaProps Props;
        const TRtfParagraph* Found = nullptr;
    };
    const std::vector<uint8_t>& homeDepth_;
    const std::vector<uint32_t>& tabList_;
    const std::vector<TRtfShared<std::vector<TRtfTab>>>& tabLists_;
    std::array<TNextAtMemo, kRtfMaxLinkNesting + 1> nextAtMemo_;  // NextParagraphAtDepth, at each depth
    std::array<TWordsEntry, 256> wordsCache_;                     // Words
    std::vector<TRtfShared<std::vector<TRtfTab>>> beneathTabLists_;  // tab lists StateBeneathGroups made
    std::vector<TParaProps> chain_;                               // ComingBack
};
