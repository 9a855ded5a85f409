/*
 * Turns the complex filter editor's state into a filter's rule graph and back, and writes a
 * filter's readable description. BuildFilter resets the filter. It adds an optional size node,
 * then one node per term list that holds a term, in EditorLists order, and links the nodes by the
 * rule mode. Only then does it set body need, priority and description, which all read the
 * finished nodes. LoadFilter reads the nodes back through EditorListOf, so links and tests without
 * a list are not kept. AddTermsToComplexFilter chains LoadFilter, AppendEditorTerm and BuildFilter
 * for learning.
 */
#include "app/qbAdvFilterState.h"

#include <algorithm>

#include "foundation/Win1252.h"
#include "foundation/XLanguage.h"
#include "foundation/XSafeFormat.h"
#include "foundation/XStringList.h"
#include "mail/qbFilterBase.h"
#include "mail/qbFilterItem.h"

// Rows follow TqbEditorList: six field groups of Is, Contains and not-Contains (pages 0 to 2),
// then the header and the body with two lists each. FirstListOfGroup and ListsOfGroup compute
// indices from this layout, so reordering rows breaks them. Only the Is rows have a nullptr
// BoxName, which BuildFilter and LoadFilter test to force AndTerms off.
const std::array<TqbEditorListInfo, qbEditorListCount> EditorLists{{
    {faFromIs, 0, 0, "NameIsList", nullptr},
    {faFromContain, 0, 1, "NameCoList", "NameCoBox"},
    {faFromNotContain, 0, 2, "NameDCoList", "NameDCoBox"},
    {faMailIs, 1, 0, "EmailIsList", nullptr},
    {faMailContain, 1, 1, "EmailCoList", "EmailCoBox"},
    {faMailNotContain, 1, 2, "EmailDCoList", "EmailDCoBox"},
    {faSubjectIs, 2, 0, "SubjectIsList", nullptr},
    {faSubjectContain, 2, 1, "SubjectCoList", "SubjectCoBox"},
    {faSubjectNotContain, 2, 2, "SubjectDCoList", "SubjectDCoBox"},
    {faToIs, 3, 0, "ToIsList", nullptr},
    {faToContain, 3, 1, "ToCoList", "ToCoBox"},
    {faToNotContain, 3, 2, "ToDCoList", "ToDCoBox"},
    {faReplyToIs, 4, 0, "ReplyToIsList", nullptr},
    {faReplyToContain, 4, 1, "ReplyToCoList", "ReplyToCoBox"},
    {faReplyToNotContain, 4, 2, "ReplyToDCoList", "ReplyToDCoBox"},
    {faReturnPathIs, 5, 0, "ReturnPathIsList", nullptr},
    {faReturnPathContain, 5, 1, "ReturnPathCoList", "ReturnPathCoBox"},
    {faReturnPathNotContain, 5, 2, "ReturnPathDCoList", "ReturnPathDCoBox"},
    {faHeaderContain, 6, 0, "HeaderCoList", "HeaderCoBox"},
    {faHeaderNotContain, 6, 1, "HeaderDCoList", "HeaderDCoBox"},
    {faBodyContain, 7, 0, "BodyCoList", "BodyCoBox"},
    {faBodyNotContain, 7, 1, "BodyDCoList", "BodyDCoBox"},
}};

// Linear search over the 22 rows, where the first row with that test wins; size tests and any test
// not in the table give -1.
int EditorListOf(TqbFilterAction test)
{
    for (int i = 0; i < qbEditorListCount; ++i) {
        if (EditorLists[static_cast<size_t>(i)].Test == test) return i;
    }
    return -1;
}

// Groups 0 to 5 own three lists each and the header and body two, so group 2 starts at 6, group 6
// at 18 and group 7 at 20.
int FirstListOfGroup(int group) { return group < 6 ? group * 3 : 18 + (group - 6) * 2; }

int ListsOfGroup(int group) { return group < 6 ? 3 : 2; }

// An empty row or a row of only spaces, tabs, CR or LF is no term; any other character, even a
// lone dot, makes it one.
bool IsTermRow(const std::string& row)
{
    return std::any_of(row.begin(), row.end(), [](char c) { return c != ' ' && c != '\t' && c != '\r' && c != '\n'; });
}

std::vector<std::string> TermsOfRows(const std::vector<std::string>& rows)
{
    std::vector<std::string> terms;
    for (const std::string& r : rows) {
        if (IsTermRow(r)) terms.push_back(r);
    }
    return terms;
}

// Assigning a freshly constructed state restores every member default, including 50 KB and 50
// lines.
void ClearEditorState(TqbAdvFilterState& state) { state = TqbAdvFilterState(); }

int32_t KilobytesOfBytes(int32_t bytes)
{
    // Rounds to the nearest kilobyte in 64 bits, so bytes near INT32_MAX cannot overflow: 1535
    // gives 1, 1536 gives 2 and 51200 gives 50, while negative bytes clamp to 0. A size
    // BuildFilter stored as kb * 1024 comes back as kb exactly.
    const int64_t kb = (static_cast<int64_t>(bytes) + 512) / 1024;
    return static_cast<int32_t>(std::clamp<int64_t>(kb, 0, qbEditorMaxKB));
}

// ---------------------------------------------------------------------------------------------
// BuildFilter

namespace {

// Adds node id with the answers of the mode; a raNext answer links to the next id.
TKvXBTFilterItem* addNode(TKvXSkinTCustomFilterBase& f, bool anyRule, TqbFilterAction test)
{
    // The node's id is its index in Data after Add, so a link to id + 1 names the node the next
    // addNode call appends.
    TKvXBTFilterItem* node = f.Data()->Add();
    const int32_t id = f.Data()->Count() - 1;
    node->ActionID = id;
    node->SetTFAction(test);
    // With any rule, a hit deletes at once and a miss tries the next node; with all rules, a hit
    // moves on and a miss leaves the message. Links to id + 1 may point past the last node until
    // closeChain settles the ends.
    node->YesAction = anyRule ? raDelete : raNext;
    node->NoAction = anyRule ? raNext : raLeave;
    node->YesNext = node->YesAction == raNext ? id + 1 : -1;
    node->NoNext = node->NoAction == raNext ? id + 1 : -1;
    return node;
}

// In all-rules mode the Is and Contains nodes of a group are alternatives: a yes leads past
// the group, a no to the group's next node.
void linkGroupAlternatives(TKvXSkinTCustomFilterBase& f, int firstNode)
{
    // afterGroup is the id the next group's first node will get, since this runs right after the
    // group's last node was appended.
    const int32_t afterGroup = f.Data()->Count();
    for (int32_t id = firstNode; id < afterGroup; ++id) {
        TKvXBTFilterItem* node = f.Data()->GetItem(id);
        const TqbTestKind kind = ShapeOfTest(node->TFAction()).Kind;
        // Not-contains nodes keep addNode's chain of yes to the next node and no leaving. Example:
        // Is at 3 and Contains at 4 give node 3 yes to 5 and no to 4, and node 4 yes to 5 with no
        // still leaving, as it is the group's last.
        if (kind != TqbTestKind::Is && kind != TqbTestKind::Contain) continue;
        node->YesNext = afterGroup;
        if (id + 1 < afterGroup) {
            node->NoAction = raNext;
            node->NoNext = id + 1;
        }
    }
}

// Settles the chain's ends once every node exists. In any-rule mode only the last node's miss,
// which addNode linked past the end, becomes leave. In all-rules mode every yes whose YesNext
// FindRule does not find becomes delete, so passing every group deletes the message.
void closeChain(TKvXSkinTCustomFilterBase& f, bool anyRule)
{
    const int count = f.Data()->Count();
    if (anyRule) {
        TKvXBTFilterItem* last = f.Data()->GetItem(count - 1);
        last->NoAction = raLeave;
        last->NoNext = -1;
        return;
    }
    for (int i = 0; i < count; ++i) {
        TKvXBTFilterItem* node = f.Data()->GetItem(i);
        if (node->YesAction == raNext && !f.FindRule(node->YesNext)) {
            node->YesAction = raDelete;
            node->YesNext = -1;
        }
    }
}

// Header-only filters get 77777777 and a whole-body search 99999999. A line limit gives 80000000
// plus the lines, so 50 lines give 80000050.
int32_t priorityOf(const TKvXSkinTFilterBase& f)
{
    if (!f.HasBodyRules()) return HeaderOnlyPriority;
    const int32_t lines = f.BodyLinesNeeded();
    if (lines <= 0) return WholeMessagePriority;
    return BodyLinesPriorityBase + std::min(lines, qbEditorMaxLines);
}

}  // namespace

void BuildFilter(const TqbAdvFilterState& state, TKvXSkinTCustomFilterBase& f)
{
    // FilterActive is carried across Reset so that building never switches the filter on or off.
    const bool active = f.FilterActive;
    f.Reset();
    f.FilterActive = active;
    f.FilterName = state.Name;
    f.DoubleCheckFriends = state.DoubleCheck;
    f.AlwaysDelete = state.AlwaysDelete;
    // Any Rules value other than rbAllRules, including one out of range, builds an any-rule
    // filter.
    const bool anyRule = state.Rules != rbAllRules;
    f.AnyRuleSatisfied = anyRule;

    // The size node comes first and is left out for sbNone or 0 KB. The clamp keeps kb * 1024
    // within a signed 32-bit Bytes (2097151 * 1024 = 2147482624).
    const int32_t kb = std::clamp(state.KB, 0, qbEditorMaxKB);
    if ((state.SizeBox == sbSmaller || state.SizeBox == sbLarger) && kb > 0) {
        TKvXBTFilterItem* node = addNode(f, anyRule, state.SizeBox == sbSmaller ? faSizeLess : faSizeGreater);
        node->Bytes = kb * 1024;
    }
    // 0 when the body check is off; every body node of the build gets this same count.
    const int32_t lines = state.BodyChk ? std::clamp(state.BodyLines, 1, qbEditorMaxLines) : 0;
    for (int group = 0; group < qbEditorGroupCount; ++group) {
        // firstNode is the id this group's first node will get, taken before its lists are added,
        // for linkGroupAlternatives.
        const int firstNode = f.Data()->Count();
        const int first = FirstListOfGroup(group);
        for (int l = first; l < first + ListsOfGroup(group); ++l) {
            const TqbEditorListInfo& info = EditorLists[static_cast<size_t>(l)];
            const TqbEditorTermList& list = state.Lists[static_cast<size_t>(l)];
            std::vector<std::string> terms = TermsOfRows(list.Rows);
            if (terms.empty()) continue;
            TKvXBTFilterItem* node = addNode(f, anyRule, info.Test);
            node->TextList()->AddStrings(terms);
            // Is lists have no box, so their node's AndTerms is false whatever the state holds.
            node->AndTerms = info.BoxName != nullptr && list.AndTerms;
            if (IsBodyTest(info.Test)) node->SetBodyLines(lines);
        }
        if (!anyRule) linkGroupAlternatives(f, firstNode);
    }
    // With no node, the filter stays as Reset left it, without priority or description, because
    // closeChain's any-rule branch reads item Count - 1.
    if (f.Data()->Count() == 0) return;
    closeChain(f, anyRule);
    // UpdateBodyNeed runs before priorityOf and BuildDescription, which both read HasBodyRules and
    // BodyLinesNeeded.
    f.UpdateBodyNeed();
    f.FilterPriority = priorityOf(f);
    BuildDescription(f);
}

// ---------------------------------------------------------------------------------------------
// LoadFilter

void LoadFilter(const TKvXSkinTCustomFilterBase& f, TqbAdvFilterState& state)
{
    // Starting from the reset state means lists without a node stay empty, and the size and body
    // settings keep their defaults.
    ClearEditorState(state);
    state.Name = f.FilterName;
    state.Rules = f.AnyRuleSatisfied ? rbAnyRule : rbAllRules;
    state.DoubleCheck = f.DoubleCheckFriends;
    state.AlwaysDelete = f.AlwaysDelete;
    if (f.HasBodyRules()) {
        // A BodyLinesNeeded of 0 means the whole body and shows as the check off; any other value
        // is clamped to 1 .. qbEditorMaxLines.
        state.BodyChk = f.BodyLinesNeeded() != 0;
        if (state.BodyChk) state.BodyLines = std::clamp(f.BodyLinesNeeded(), 1, qbEditorMaxLines);
    }
    for (int i = 0; i < f.Data()->Count(); ++i) {
        const TKvXBTFilterItem& node = *f.Data()->GetItem(i);
        const TqbFilterAction test = node.TFAction();
        // When a filter has several size nodes, the last one read sets SizeBox and KB.
        if (test == faSizeLess || test == faSizeGreater) {
            state.SizeBox = test == faSizeLess ? sbSmaller : sbLarger;
            state.KB = KilobytesOfBytes(node.Bytes);
            continue;
        }
        const int l = EditorListOf(test);
        // Nodes of tests without a list are skipped here, so a rebuild from this state does not
        // recreate them.
        if (l < 0) continue;
        TqbEditorTermList& list = state.Lists[static_cast<size_t>(l)];
        std::vector<std::string> terms = node.TextList()->ToVector();
        // Several nodes of one test append to the same list, and the last node's AndTerms wins.
        list.Rows.insert(list.Rows.end(), terms.begin(), terms.end());
        list.AndTerms = EditorLists[static_cast<size_t>(l)].BoxName != nullptr && node.AndTerms;
    }
}

// ---------------------------------------------------------------------------------------------
// Learning

bool AppendEditorTerm(TqbAdvFilterState& state, TqbFilterAction test, const std::string& term)
{
    const int l = EditorListOf(test);
    if (l < 0) return false;
    // Each line of the term, as TStringList splits it, becomes its own row. Duplicates are
    // accepted and not compared with rows already there.
    TStringList lines(false, TDuplicates::dupAccept);
    lines.SetText(term);
    for (const std::string& line : lines.ToVector()) state.Lists[static_cast<size_t>(l)].Rows.push_back(line);
    return true;
}

void AddTermsToComplexFilter(TKvXSkinTCustomFilterBase& f,
                             const std::vector<std::pair<TqbFilterAction, std::string>>& terms)
{
    // Going through the editor state means the rebuilt graph is what the editor would make: links
    // and priority are made anew, and a term whose test has no list is dropped, as is any node
    // without a list.
    TqbAdvFilterState state;
    LoadFilter(f, state);
    for (const auto& [test, term] : terms) AppendEditorTerm(state, test, term);
    BuildFilter(state, f);
}

// ---------------------------------------------------------------------------------------------
// BuildDescription

namespace {

const char* headingKey(TqbFilterAction test)
{
    // Gives the language key of each test's heading; tests not listed give nullptr.
    switch (test) {
    case faHeaderContain: return "ytncudrlltby";
    case faHeaderNotContain: return "ythxvappjecc";
    case faBodyContain: return "ytgapuxesejo";
    case faBodyNotContain: return "ytgyshdfbbkx";
    case faFromIs: return "ytbjitmkckja";
    case faFromContain: return "ytmjjzeolviv";
    case faFromNotContain: return "ytwcwkobvtoi";
    case faMailIs: return "ytqjnpwulosg";
    case faMailContain: return "ytbjozhcrqof";
    case faMailNotContain: return "ytwcwkobvtoi";
    case faSubjectIs: return "ytfsegvngies";
    case faSubjectContain: return "ytkgmnkghfcp";
    case faSubjectNotContain: return "ytupjoaodxmu";
    case faToIs: return "ytcsyiiiktzs";
    case faToContain: return "ytznfohctone";
    case faToNotContain: return "ytdmginphrlo";
    case faReplyToIs: return "ytdlubxkddru";
    case faReplyToContain: return "ytaiqdyepzsv";
    case faReplyToNotContain: return "ytiyrtcnglou";
    case faReturnPathIs: return "ytjtwnujdfsp";
    case faReturnPathContain: return "ytbzqsyiyczc";
    case faReturnPathNotContain: return "yttnfqnfmbvj";
    case faSizeLess: return "ytrpwrcxddxz";
    case faSizeGreater: return "ytcqmhfchaup";
    default: return nullptr;
    }
}

// A test the editor has no heading for (from an imported filter) is named as it is stored.
std::string headingOf(TqbFilterAction test)
{
    if (const char* key = headingKey(test)) return Lg.Txt(key);
    const size_t index = static_cast<size_t>(test);
    // Without a key, the heading is the test's stored name by its index, or empty when the index
    // is outside that table.
    return index < FilterActionInfo.Names.size() ? FilterActionInfo.Names[index] : std::string();
}

// The rule group of a test: the field, the header, the body or the size.
int groupOf(TqbFilterAction test)
{
    // Consecutive nodes of one group are joined by the or word in the description. Fields give
    // their field value, and the header, body and size give 100 to 102. Any other test gives 200
    // plus its own value, so it is joined only to a neighbour of the same test.
    const TqbTestShape shape = ShapeOfTest(test);
    switch (shape.On) {
    case TqbTestShape::Subject::Field: return static_cast<int>(shape.Field);
    case TqbTestShape::Subject::Header: return 100;
    case TqbTestShape::Subject::Body: return 101;
    case TqbTestShape::Subject::Size: return 102;
    default: return 200 + static_cast<int>(test);
    }
}

std::string quoted(const std::string& term) { return "\"" + term + "\""; }

}  // namespace

std::string DescriptionOf(const TKvXSkinTFilterBase& f, bool anyRuleSatisfied)
{
    std::vector<std::string> lines;
    // Each switch line, and the intro line below, is followed by an empty line.
    if (f.DoubleCheckFriends) {
        lines.push_back(Lg.Txt("ytzpvlvnufzv"));
        lines.emplace_back();
    }
    if (f.AlwaysDelete) {
        lines.push_back(Lg.Txt("ytdmnjigmofw"));
        lines.emplace_back();
    }
    lines.push_back(Lg.Txt("ytcesdzlffsy"));
    lines.emplace_back();
    const std::string orWord = Lg.W("ywczmpfosvxn");
    // The separator between groups is the uppercase or/and word on a line of its own, chosen by
    // anyRuleSatisfied. It is prefixed to the first line of each later group, so that entry holds
    // CR LF pairs itself.
    const std::string separator = "\r\n" + AnsiUpperCase(Lg.W(anyRuleSatisfied ? "ywczmpfosvxn" : "ywaqojsacgyu")) + "\r\n";
    const std::string allTerms = Lg.Txt("ythzeysjwjqk");
    const std::string anyTerm = Lg.Txt("ytvfslppindw");

    int previousGroup = -1;
    for (int i = 0; i < f.Data()->Count(); ++i) {
        const TKvXBTFilterItem& node = *f.Data()->GetItem(i);
        const TqbFilterAction test = node.TFAction();
        const int group = groupOf(test);
        std::string line;
        // Example: From-is then From-contains give "   heading" and "   or heading", and a
        // following Subject node starts with the separator.
        if (i > 0 && group == previousGroup) {
            line = "   " + orWord + " " + headingOf(test);
        } else {
            line = (i > 0 ? separator : std::string()) + "   " + headingOf(test);
        }
        previousGroup = group;
        const TqbTestKind kind = ShapeOfTest(test).Kind;
        // Size nodes show their Bytes as rounded kilobytes and list no terms.
        if (kind == TqbTestKind::SizeLess || kind == TqbTestKind::SizeGreater || kind == TqbTestKind::SizeIs) {
            lines.push_back(line + " " + std::to_string(KilobytesOfBytes(node.Bytes)) + " KB");
            continue;
        }
        if (kind == TqbTestKind::Contain || kind == TqbTestKind::NotContain) line += " " + (node.AndTerms ? allTerms : anyTerm);
        const int count = node.TextList()->Count();
        // With no terms or an empty-kind test, the heading stands alone. One term is quoted on the
        // same line. More terms give a colon, then each term quoted on its own line, indented six
        // spaces.
        if (kind == TqbTestKind::Empty || count == 0) {
            lines.push_back(line);
        } else if (count == 1) {
            lines.push_back(line + " " + quoted((*node.TextList())[0]));
        } else {
            lines.push_back(line + ": ");
            for (int t = 0; t < count; ++t) lines.push_back("      " + quoted((*node.TextList())[t]));
        }
    }
    // The line-limit note appears only for a positive count, so a whole-body search has none.
    if (f.HasBodyRules() && f.BodyLinesNeeded() >= 1) {
        lines.push_back("   " + SafeFormat(Lg.Txt("ytfbazhypvun"), f.BodyLinesNeeded()));
    }
    // The closing empty entry makes the joined text end in CR LF.
    lines.emplace_back();
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += "\r\n";
        text += lines[i];
    }
    return text;
}

void BuildDescription(TKvXSkinTFilterBase& f)
{
    // A filter that is not a custom filter has no AnyRuleSatisfied and is described as any rule.
    const auto* custom = dynamic_cast<const TKvXSkinTCustomFilterBase*>(&f);
    f.FilterDescription = DescriptionOf(f, custom ? custom->AnyRuleSatisfied : true);
}
