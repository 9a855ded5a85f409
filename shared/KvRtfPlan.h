// The planning of the RTF writer (shared/KvRtfWrite.cpp; internal to it): where paragraph
// properties go and which groups carry them. A document read from RTF carries how its input
// nested the groups that set paragraph properties and the results of its links
// (TRtfParaGroup, one table for both); the writer nests its own groups and its links' fields
// the same way (TRtfWriter::MirrorTo), and the bound below follows from that. A document made
// in the control, or edited there so that a run holds a link the table does not, takes the
// planner instead: it weighs the ways in the bytes that the words and braces cost: for each
// paragraph whose properties change, what each way costs with what the next paragraphs there
// pay (CheapestWayToProps, StateBeneathGroups) and which states the next paragraphs come back
// to one after another (ComingBack).
//
// Why the written form of a document read stays within its input's. Call the groups of the
// table nodes, and call items the runs with text (each at the node of its link's result;
// none: outside all) and the paragraphs' ends (each at the node it ended in). The reader makes
// a node for a link's result where the result opens, and for a group of paragraph
// properties at the first paragraph end or link result inside it where its properties differ
// from those it began with, as a child of the innermost node then open; so a node's ancestors
// are the nodes made before it whose braces stand around it, and the nodes made up to an
// item whose braces stand around it are the ancestors of its node (for a run, with groups
// inside its link that do not matter to a run). The writer keeps open a path of nodes from
// the outermost: at a paragraph's end it closes what is not on the way to the paragraph's
// node and opens the rest of that way; at a run it closes the fields inside its link's, or,
// where that is not open, what is not on the way to it, and opens the rest. What it closes
// at an item has no item of its own after it: a node open at item x and holding an item at
// y > x was made before x with braces around x, so it is on the way to x's node (or, for a
// run, a group inside its link, which a run does not close). So the writer opens each node
// at most once, a link's field too (its address is written once, as the input wrote it), with
// its braces; a field's result holds what the input's result held, and a paragraph's
// properties stand where the input had them when its end came. It opens a group with the
// words that take what was in force when the input opened it to what was in force when the
// input opened the next node on the way (or ended the paragraph there); it changes in place,
// in the innermost node left open, what was in force there at the last item to what the
// input had there when it opened the next node or came to the item. So each of its changes
// goes from one state to another that the input went between with words of its own, in its
// own group and between the same two items: every word the input wrote is answered at most
// once. A group that the input's words put in a link's result (TRtfParaGroup::InResult) is
// changed in place in the field's result, where the field's end undoes it, as the input's
// did. PropsWords writes no more than those words, but for a "\pard" of the input, after
// which it writes the indents and alignment that the "\pard" reset as words ("\li0\fi0\ql":
// six bytes more than the "\pard"), and the blank that ends the words: at most seven bytes
// more for each change of the input, which is three bytes at least. A group that would change
// nothing is not opened. The last paragraph takes its properties outside all groups: one
// change of at most 443 bytes (five, 21 for the indents and alignment, 13 for each of 32
// stops), within the 1 KB that the bound allows. So the paragraph properties written stay
// within about three times what the input spent on them. The writer nests no deeper than the
// input but for a brace for each link whose field group itself changed the properties, so
// it opens a group only where eight fields more would still be read (176 braces with no field
// open); deeper it changes in place, which the bound above does not cover. The writer's own
// output, read again, holds its groups and fields as the writer opened them and is written
// again as it was.
//
// The planner's states: every state it puts in force is one that a paragraph holds, or the
// part of one that the next change there shares (its first stops), and it is written with
// the words that change it from a state the writer has open: no more than the input pays for
// the same change from the same state, but for a "\pard" and the indents and alignment that it
// resets, which the writer writes as their words (21 bytes at most). A state that the input
// brings back by closing groups, the writer brings back by closing its own where it has one
// for it: where the next paragraphs there come back to it (the state beneath the groups, a
// state the next change returns to, or a staircase of states each with fewer stops than the
// one before, as nested groups make them) it stands in a group of its own or beneath the
// groups. A document made in the control has no input to be bounded by; the tests and the
// fuzz target check the planner on the shapes that bring states back by groups.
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
