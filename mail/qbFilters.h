// The filter base (TqbFilters, the one process-wide Filters): the 22 built-in word-list
// filters (6 for friends, 16 for spam), the prebuilt filters read from the "*.flt" files of
// the program folder, the user's complex filters, the two active sets a checking run applies,
// the filter settings and the filter hit log; with the routines that load and save it
// ("Filters.ini", "Filters.log") and the flag that says it must be saved.
//
// Ownership: the filter base owns the built-ins, the settings, the log and the filters of
// CustomFilters and PrebuiltFilters; the active sets only refer to filters held elsewhere
// (a filter freed elsewhere leaves them by itself). GUI thread only.
// Failure: load and save return false and record the detail in XError; they never raise.
// A filter base file that could not be read whole is copied aside first (KeptAsideFile), so
// no later save can cost the user's data.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/XClasses.h"
#include "mail/qbDataFiles.h"
#include "mail/qbFilterBase.h"
#include "mail/qbFilterIni.h"
#include "mail/qbFilterLog.h"

class TXProgressItem;
class TXProcedureObject;

// A list of filters (components). An owning list frees its filters when they leave it.
class TqbFilterList : public TXComponentList {
    QB_DECLARE_CLASS(TqbFilterList)
public:
    explicit TqbFilterList(bool ownsObjects = true) : TXComponentList(ownsObjects) {}
    TKvXSkinTFilterBase* GetItem(int index) const { return static_cast<TKvXSkinTFilterBase*>(Items(index)); }
    // Puts the same filters in the given order (filters is a permutation of the list).
    void Reorder(const std::vector<TKvXSkinTFilterBase*>& filters);
    std::vector<TKvXSkinTFilterBase*> ToVector() const;
};

// One built-in filter as the program defines it.
struct TqbBuiltinFilterInfo {
    int32_t FilterID;
    TqbFilterAction Test;
    const char* WordListName;  // the list's name in the filter base file; nullptr for none
    bool AlwaysDelete;
    int32_t Priority;
    int32_t Bytes;             // the size limit of the size test
    const char* LanguageKey;   // caption key of FilterName and FilterDescription
};

inline constexpr int qbBuiltinFriendCount = 6;
inline constexpr int qbBuiltinSpamCount = 16;
extern const std::array<TqbBuiltinFilterInfo, qbBuiltinFriendCount> BuiltinFriendTable;
extern const std::array<TqbBuiltinFilterInfo, qbBuiltinSpamCount> BuiltinSpamTable;
// The word-list triples (friend, normal spam, always-delete spam) by index into the tables.
struct TqbSiblingTriple {
    int Friend;
    int Spam;
    int AlwaysDeleteSpam;
};
extern const std::array<TqbSiblingTriple, 6> BuiltinSiblingTriples;

// The priorities of the active spam filters (lower runs first).
inline constexpr int32_t FriendFilterPriority = 0;
inline constexpr int32_t SizeFilterPriority = 1;
inline constexpr int32_t SpamFilterPriority = 10;
// The limit of the size filter before the settings apply DeleteSizeKB.
inline constexpr int32_t DefaultSizeFilterBytes = 51200;

// The index of friend built-in 2, the "frmail.dat" list (sender e-mail is), the list the
// auto-accept passwords add senders to.
inline constexpr int qbFriendMailIsIndex = 2;

class TqbFilters : public TComponent {
    QB_DECLARE_CLASS(TqbFilters)
public:
    explicit TqbFilters(TComponent* owner = nullptr);
    ~TqbFilters() override;

    TKvXSkinTFilterBase* BuiltinFriendFilters(int index) const { return friends_.at(static_cast<size_t>(index)); }
    TKvXSkinTFilterBase* BuiltinSpamFilters(int index) const { return spam_.at(static_cast<size_t>(index)); }
    // The user's complex filters (TKvXSkinTCustomFilterBase), stored in the filter base file.
    TqbFilterList* CustomFilters() const { return custom_.get(); }
    // The filters of the "*.flt" files of the program folder.
    TqbFilterList* PrebuiltFilters() const { return prebuilt_.get(); }
    TqbFilterIni* FilterIni() const { return ini_.get(); }
    // The friend filters a run applies, in order (not owning).
    TqbFilterList* ActiveFriendFilters() const { return activeFriend_.get(); }
    // The spam filters a run applies, in the order of SortActiveSpamFilters (not owning).
    TqbFilterList* ActiveSpamFilters() const { return activeSpam_.get(); }
    TqbFilterLogCollection* FilterLog() const { return log_.get(); }

    // Where the "*.flt" files are looked for; empty means the program folder.
    std::string PrebuiltFiltersFolder;

    // Sets FilterName and FilterDescription of every built-in from its caption key. Runs on
    // creation and whenever the language changes.
    void RefreshBuiltinNames();

    // Replaces the custom and prebuilt filters, the settings and the terms of the built-ins
    // by what the file and the "*.flt" files hold; empties the active sets. A missing file is
    // no failure (the built-ins keep empty lists). A file that cannot be read whole gives
    // false: what could be read is kept, and the file is first copied aside (KeptAsideFile).
    // A damaged "*.flt" file is skipped.
    bool LoadFilterBase(const std::string& fileName, TXProgressItem* progress);
    // Writes the filter base through a temporary file beside fileName that replaces it
    // only once complete, with mode 0600 (it holds the auto-accept passwords); a failure
    // leaves the old file and removes the temporary file.
    bool SaveFilterBase(const std::string& fileName, TXProgressItem* progress);
    // Replaces FilterLog by the file's entries; true when read or when there is no file.
    bool LoadFilterLog(const std::string& fileName, TXProgressItem* progress);

    // The copy of the last filter base file that could not be read whole (empty when none).
    const std::string& KeptAsideFile() const { return damaged_.KeptAside(); }
    // What the last load kept aside, or could not (the file itself then stays unwritten).
    const TDamagedFileGuard& DamagedFile() const { return damaged_; }

    // The index of the first custom filter whose FilterName is name (with case); -1 if none.
    int IndexOfCustomFilter(const std::string& name) const;
    // The first spam built-in with that id, else the first friend built-in with it, else
    // nullptr. For an id shared by a normal and an always-delete list: the normal one.
    TKvXSkinTFilterBase* FindBuiltinFilter(int32_t id) const;
    // Always-delete filters first, ascending FilterPriority within each group (see source).
    void SortActiveSpamFilters();

    // Adds a sender that an auto-accept password befriended to the "frmail.dat" list (its
    // sibling spam lists are left alone) and sets FiltersModified when the term is new.
    // False when the address is empty or already listed (ignoring case).
    bool AddAutoAcceptedSender(const std::string& email);

    // Imports (qbFilterImport.cpp); neither saves nor raises. A name clash with a complex
    // filter asks the user (replace, add beside it, or leave out); a file that cannot be read
    // is reported in a message box and nothing of it is merged.
    // A complex filter file of the version-4 program ("*.cfl", object text); a filter
    // without rules is left out.
    void ImportCustomFilter(const std::string& fileName);
    // Another copy's filter base file: its complex filters, the terms of its built-in word
    // lists (added spam lists first, then friend lists, so a term in both ends as a friend)
    // and its auto-accept passwords and ignored words (no duplicates, ignoring case). Active
    // sets, size filter and prebuilt switches are not taken over.
    void ImportFilterBase(const std::string& fileName, TXProgressItem* progress);

private:
    void createBuiltins();
    bool readFilterBase(const std::string& fileName, TXProgressItem* progress);
    bool loadPrebuiltFilters(TXProgressItem* progress);

    std::array<TKvXSkinTFilterBase*, qbBuiltinFriendCount> friends_{};
    std::array<TKvXSkinTFilterBase*, qbBuiltinSpamCount> spam_{};
    std::unique_ptr<TqbFilterLogCollection> log_;
    std::unique_ptr<TqbFilterIni> ini_;
    std::unique_ptr<TqbFilterList> custom_;
    std::unique_ptr<TqbFilterList> prebuilt_;
    std::unique_ptr<TqbFilterList> activeFriend_;
    std::unique_ptr<TqbFilterList> activeSpam_;
    TXProcedureObject* languageListener_ = nullptr;
    TDamagedFileGuard damaged_;
};

// The filter base of the program; made at start-up (CreateFilters), freed with its owner.
extern TqbFilters* Filters;
// Set by every change of the filter base; never cleared, so once set every
// SaveFiltersIfModified writes the file.
extern bool FiltersModified;
// Working folder + "Filters.ini" and + "Filters.log", set once the working folder is known.
extern std::string FiltersFileName;
extern std::string FilterLogFileName;

// Makes the global Filters (owned by owner) and clears FiltersModified.
TqbFilters* CreateFilters(TComponent* owner);
// When FiltersModified is set: SaveFilterBase of Filters to FiltersFileName. Returns the
// save's result (true when nothing had to be written), so callers can warn and retry.
bool SaveFiltersIfModified();
