// The complex filter editor without its window: the editor's state (name, how the rules
// combine, the two switches, the 22 term lists with their and/or choices, the body-line and
// size settings), the rule graph built from it (BuildFilter), the state read back from a
// filter (LoadFilter), the editor's reset values (ClearEditorState) and the readable
// description of a filter (BuildDescription). The editor window only moves values between its
// controls and a TqbAdvFilterState, so every graph is made and checked here.
//
// BuildFilter makes one rule node per list that holds a term and one for the size limit:
// "any rule" answers delete on the first test that holds; "all rules" needs one list of every
// group (the lists of a field, of the header, of the body, the size) to hold. Rows of blanks
// are no terms. The filter's FilterActive is left as it is: only the user switches a filter
// on or off.
//
// Plain data; GUI thread (texts come from the language table Lg). Nothing here fails: values
// out of range are brought into range.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "mail/qbFilterTypes.h"

class TKvXSkinTFilterBase;
class TKvXSkinTCustomFilterBase;

// The term lists of the editor in the order the nodes are built.
enum TqbEditorList : uint8_t {
    elNameIs, elNameCo, elNameDCo,
    elEmailIs, elEmailCo, elEmailDCo,
    elSubjectIs, elSubjectCo, elSubjectDCo,
    elToIs, elToCo, elToDCo,
    elReplyToIs, elReplyToCo, elReplyToDCo,
    elReturnPathIs, elReturnPathCo, elReturnPathDCo,
    elHeaderCo, elHeaderDCo,
    elBodyCo, elBodyDCo,
};
inline constexpr int qbEditorListCount = 22;
// The tabs of term lists: six fields, the header and the body.
inline constexpr int qbEditorGroupCount = 8;

struct TqbEditorListInfo {
    TqbFilterAction Test;
    int Group;             // the tab, 0 .. 7
    int Page;              // the page of the tab's notebook
    const char* ListName;  // the editor's list control
    const char* BoxName;   // its and/or choice; nullptr for the Is lists
};
extern const std::array<TqbEditorListInfo, qbEditorListCount> EditorLists;
// The list of a test; -1 for a test the editor has no list for.
int EditorListOf(TqbFilterAction test);
// The first list of a group (its Is list, or Contains for the header and the body).
int FirstListOfGroup(int group);
// The number of lists of a group (3, or 2 for the header and the body).
int ListsOfGroup(int group);

// Choices of RulesBox and SizeBox.
enum : int { rbAnyRule = 0, rbAllRules = 1 };
enum : int { sbNone = 0, sbSmaller = 1, sbLarger = 2 };

// The ranges of KbUpDown and LinesUpDown: the kilobytes times 1024 fit a signed 32-bit Bytes;
// 80000000 + lines stays below the whole-message priority 99999999.
inline constexpr int32_t qbEditorMaxKB = 2097151;
inline constexpr int32_t qbEditorMaxLines = 19999998;
inline constexpr int32_t qbEditorDefaultKB = 50;
inline constexpr int32_t qbEditorDefaultLines = 50;

// The priorities of complex filters.
inline constexpr int32_t HeaderOnlyPriority = 77777777;
inline constexpr int32_t BodyLinesPriorityBase = 80000000;
inline constexpr int32_t WholeMessagePriority = 99999999;

struct TqbEditorTermList {
    std::vector<std::string> Rows;  // one term per row, as the user typed it
    bool AndTerms = false;          // the and/or choice: all terms (true) or any
};

struct TqbAdvFilterState {
    std::string Name;
    int Rules = rbAnyRule;
    bool DoubleCheck = false;
    bool AlwaysDelete = false;
    std::array<TqbEditorTermList, qbEditorListCount> Lists;
    bool BodyChk = false;  // search only the first BodyLines lines of the body
    int32_t BodyLines = qbEditorDefaultLines;
    int SizeBox = sbNone;
    int32_t KB = qbEditorDefaultKB;
};

// True when a row holds something other than blanks (space, tab, CR, LF).
bool IsTermRow(const std::string& row);
// The rows of a list that are terms, in order.
std::vector<std::string> TermsOfRows(const std::vector<std::string>& rows);

// The editor's reset values: everything empty or off, item 0 everywhere, 50 KB, 50 lines.
void ClearEditorState(TqbAdvFilterState& state);
// Writes the state into f as its rule graph, priority and description (see the top of this
// file). FilterActive is kept; everything else starts from the filter's Reset.
void BuildFilter(const TqbAdvFilterState& state, TKvXSkinTCustomFilterBase& f);
// The state that shows f: its name, switches, the terms of every node the editor has a list
// for, the size limit in kilobytes (rounded), the body line count. Other tests and the
// links are not read (BuildFilter makes them anew).
void LoadFilter(const TKvXSkinTCustomFilterBase& f, TqbAdvFilterState& state);
// Sets f's FilterDescription from its switches and nodes.
void BuildDescription(TKvXSkinTFilterBase& f);
// The description text BuildDescription would set.
std::string DescriptionOf(const TKvXSkinTFilterBase& f, bool anyRuleSatisfied);

// Appends a term to the editor list of a test, as learning does (a subject-contains term
// with several lines gives one row per line). False for a test without a list.
bool AppendEditorTerm(TqbAdvFilterState& state, TqbFilterAction test, const std::string& term);
// Learning into a complex filter: loads f, appends every (test, term), and builds f again.
void AddTermsToComplexFilter(TKvXSkinTCustomFilterBase& f,
                             const std::vector<std::pair<TqbFilterAction, std::string>>& terms);

// The kilobytes a size node's Bytes shows: rounded to the nearest, within 0 .. qbEditorMaxKB.
int32_t KilobytesOfBytes(int32_t bytes);
