// The filter settings the user edits (TqbFilterIni): the switches per prebuilt filter, the
// active spam and friend filter ids, the large-message filter, the auto-accept passwords and
// the words the Word List Builder leaves out. Stored as the header object of the filter base
// file. Also the reading and writing of the active-ids text ("-101,-102,": each id followed by
// ",").
//
// Ownership: the settings own their collection and both string lists. GUI thread only.
// Nothing here fails.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/XClasses.h"
#include "foundation/XStringList.h"

// The user's switches for one prebuilt filter, found by FilterID.
class TqbFilterIniItem : public TXCollectionItem {
    QB_DECLARE_CLASS(TqbFilterIniItem)
public:
    int32_t FilterID = 0;
    bool DoubleCheckFriends = false;
    bool AlwaysDelete = false;

    // From another TqbFilterIniItem the three fields; any other source goes to the base.
    void Assign(const TPersistent* source) override;
    static void Publish(TPublisher<TqbFilterIniItem>& p);
};

class TqbFilterIniCollection : public TXCollection {
    QB_DECLARE_CLASS(TqbFilterIniCollection)
public:
    TqbFilterIniCollection() : TXCollection(nullptr, TqbFilterIniItem::StaticClass()) {}
    explicit TqbFilterIniCollection(TPersistent* owner) : TXCollection(owner, TqbFilterIniItem::StaticClass()) {}
    TqbFilterIniItem* GetItem(int index) const { return ItemsAs<TqbFilterIniItem>(index); }
    TqbFilterIniItem* Add() { return static_cast<TqbFilterIniItem*>(TCollection::Add()); }
};

// The default active sets: the six normal spam word lists and the six friend lists.
inline constexpr const char* DefaultSpFilters = "-101,-102,-104,-105,-107,-108,";
inline constexpr const char* DefaultFrFilters = "-1,-2,-4,-5,-7,-8,";
inline constexpr int32_t DefaultDeleteSizeKB = 50;

class TqbFilterIni : public TPersistent {
    QB_DECLARE_CLASS(TqbFilterIni)
public:
    TqbFilterIni();
    ~TqbFilterIni() override;

    // --- Published, in stored order ---
    // The switches per prebuilt filter; rebuilt from the prebuilt filters at every save.
    TqbFilterIniCollection* PrebuiltFiltersIni() const { return prebuilt_.get(); }
    std::string SpFilters = DefaultSpFilters;  // active spam filter ids (active-ids text)
    std::string FrFilters = DefaultFrFilters;  // active friend filter ids
    bool DeleteSize50 = false;                 // the large-message filter is active
    int32_t DeleteSizeKB = DefaultDeleteSizeKB;  // its limit in kilobytes
    // The auto-accept passwords and the words left out by the Word List Builder: sorted,
    // duplicates ignored, compared without regard to case.
    TStringList* FrPassword() const { return frPassword_.get(); }
    TStringList* IgnoredWords() const { return ignoredWords_.get(); }

    // Copies every setting from another TqbFilterIni.
    void Assign(const TPersistent* source) override;

    static void Publish(TPublisher<TqbFilterIni>& p);

private:
    std::unique_ptr<TqbFilterIniCollection> prebuilt_;
    std::unique_ptr<TStringList> frPassword_;
    std::unique_ptr<TStringList> ignoredWords_;
};

// The ids of an active-ids text, in order: every field that a "," ends; a last field without
// "," is not read. A field that is not a decimal integer (leading blanks allowed) gives 0,
// which names no filter.
std::vector<int32_t> ActiveFilterIds(std::string_view text);
// The active-ids text of ids: each id in decimal followed by ",".
std::string ActiveFilterIdsText(const std::vector<int32_t>& ids);
