// The planning of the RTF writer (shared/KvRtfWrite.cpp; internal to it): where paragraph
// properties go and which groups carry them, weighed in the bytes that the words and braces
// cost. The writer asks, for each paragraph whose properties change, what each way costs with
// what the next paragraphs there pay (CheapestWayToProps, StateBeneathGroups) and which states
// the next paragraphs come back to one after another (ComingBack).
//
// Why the written form stays near the input. Every state the writer puts in force is one that
// a paragraph holds, or the part of one that the next change there shares (its first stops),
// and it is written with the words that change it from a state the writer has open: no more
// than the input pays for the same change from the same state, but for a "\pard" and the
// indents and alignment that it resets, which the writer writes as their words (21 bytes at
// most). A state that the input brings back by closing groups, the writer brings back by
// closing its own where it has one for it: where the next paragraphs there come back to it
// (the state beneath the groups, a state the next change returns to, or a staircase of states
// each with fewer stops than the one before, as nested groups make them) it stands in a group
// of its own or beneath the groups. A state brought back by a group of the input that the
// writer has not opened is written again: this is not shown to stay within the bound for every
// input (the cheapest nesting of groups for a run of states is a search over all ways to nest
// them, and a document the control makes again from what it shows keeps no trace of the
// input's groups); the tests and the fuzz target check the bound on the shapes that bring
// states back by groups (alternating, added to, a stop at a time, inside links or not).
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
