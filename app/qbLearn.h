// Learning from messages without windows: what the Mark Message window starts from and what
// its OK makes of a message's learn record, the record applied to the filter base, the
// removal of a term a built-in list acted on, and the new subject words the Word List
// Builder offers.
//
// The window side (app/MainFLearn.cpp, app/MarkF) moves values between its controls and a
// TqbMarkChoices, so no window file needs an engine header. A record applies only when the
// direction of the last choice (AsSpam) equals the direction the user gave the row
// (MarkedAsSpam); a complex filter that was freed meanwhile is never used (the record forgets
// it by itself).
//
// GUI thread (the process-wide filter base and FiltersModified). Failures of the save are
// told by the results; nothing raises.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TKvXSkinTCustomFilterBase;
class TqbFilters;
class TqbMailLogCollection;
class TqbMailLogItem;
class TqbMarkFilterOptions;

// What the Mark Message window shows and gives back.
struct TqbMarkChoices {
    bool AlwaysDelete = false;
    bool UseComplex = false;
    TKvXSkinTCustomFilterBase* ComplexFilter = nullptr;  // selected in the filter box; none
    bool NameChecked = false;
    bool NameContains = false;
    std::string NameText;
    bool MailChecked = false;
    bool MailContains = false;
    std::string MailText;
    bool SubjectChecked = false;
    bool SubjectContains = false;  // the phrase view
    std::string SubjectText;       // the subject edit ("is")
    std::vector<std::string> Phrases;  // the phrase view's rows ("contains")
};

// The window's start for a message: the record's choice when it holds one of this direction
// (the phrases exactly as chosen), else the message's sender name, address and subject with
// every box unticked and "is". True when a choice was restored.
bool InitialMarkChoices(TqbMailLogItem& item, bool asSpam, TqbMarkChoices& choices);
// The window shows the subject decoded (ShownSubject); a subject taken unchanged for "is" is
// learned as the header has it (MSubject), which is what the subject filters match.
void KeepStoredSubject(const TqbMailLogItem& item, TqbMarkChoices& choices);
// OK of the window: the record cleared and filled from the choices. A test is set only when
// its box is ticked and its text (for subject "contains": one non-blank phrase) is not empty;
// the term is kept whenever the box is ticked. AnyChecked tells whether a test is set.
void StoreMarkChoices(const TqbMarkChoices& choices, bool asSpam, TqbMarkFilterOptions& record);

// The record's terms into the filter base: friendly into the friend lists, spam into the
// normal or (AlwaysDelete) aggressive lists or into the chosen complex filter; each built-in
// term leaves its sibling lists. Nothing without AnyChecked, nor when the two directions
// differ, nor for a complex choice whose filter is gone. With AnyChecked the filter base is
// marked modified (FiltersModified; the caller saves it). True when AnyChecked.
bool ApplyLearn(TqbFilters& filters, TqbMarkFilterOptions& record);

// Removes term from every built-in word list with FilterID id (a normal list and its
// aggressive twin share an id). False when no built-in list has that id.
bool RemoveFilteredTerm(TqbFilters& filters, int32_t id, const std::string& term);

// The words of the subjects (split at blanks only) longer than one character that are not in
// known, once each and sorted, both without regard to case (the first spelling met is kept).
std::vector<std::string> NewSubjectWords(const std::vector<std::string>& known,
                                         const std::vector<std::string>& subjects);
// The known words of the Word List Builder: the terms of the normal and aggressive spam
// "subject contains" lists, the friend "subject contains" list and the ignored words.
std::vector<std::string> KnownSubjectWords(const TqbFilters& filters);
// NewSubjectWords over the subjects of a log.
std::vector<std::string> CollectNewWords(const TqbFilters& filters, const TqbMailLogCollection& log);
