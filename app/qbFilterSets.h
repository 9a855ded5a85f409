// The active set of spam filters and the check marks of the filter windows. Three windows
// hold what the user has switched on: the prebuilt filter list, the nine simple filter boxes
// and the complex filter list. Between a LoadFilterSets and the next SaveFilterSets those
// marks are the only record of it; the checking run sees them only through
// TqbFilters::ActiveSpamFilters as the routines here fill it.
//
// The windows reach their marks through the three small interfaces below; until a window
// exists, TqbFilterMarksState stands in for all three. The marks refer to filters owned by
// the filter base, never own them.
// GUI thread only. Load and collect never fail; SaveFilterSets reports a failed write of the
// filter base file by asking the user (SaveFiltersAsking).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class TKvXSkinTFilterBase;
class TqbFilters;

// One box of the simple filter window: the id written into SpFilters and the built-in spam
// filters it makes active (indices into TqbFilters::BuiltinSpamFilters; Aggressive is -1
// when the test has no always-delete list).
struct TqbSimpleFilterRow {
    const char* CheckBoxName;
    int32_t FilterID;
    int Normal;
    int Aggressive;
};
inline constexpr int qbSimpleFilterCount = 9;
inline constexpr std::array<TqbSimpleFilterRow, qbSimpleFilterCount> SimpleFilterRows{{
    {"SpFromIsChk", -101, 1, 2},
    {"SpFromCoChk", -102, 3, 4},
    {"SpFromEChk", -103, 5, -1},
    {"SpEmailIsChk", -104, 6, 7},
    {"SpEmailCoChk", -105, 8, 9},
    {"SpEmailEChk", -106, 10, -1},
    {"SpSubjectIsChk", -107, 11, 12},
    {"SpSubjectCoChk", -108, 13, 14},
    {"SpSubjectEChk", -109, 15, -1},
}};
// The row of the box that writes id; -1 for any other id (0, -100, friend ids, positive ids).
int SimpleFilterRowOf(int32_t id);
// The large-message filter: built-in spam filter 0, active exactly when DeleteSize50 is set.
inline constexpr int qbSizeFilterIndex = 0;
// Sets the large-message filter's limit from DeleteSizeKB: kilobytes times 1024, a negative
// count as 0 and a count too large for the limit as the largest limit (never wrapped).
void ApplySizeLimit(TqbFilters& filters);

// The prebuilt filter list ("*.flt" files): one row per filter, each with a check mark.
class TqbPrebuiltMarks {
public:
    virtual ~TqbPrebuiltMarks() = default;
    // Replaces the rows by one unticked row per filter, in order, with nothing selected.
    virtual void FillPrebuilt(const std::vector<TKvXSkinTFilterBase*>& filters) = 0;
    virtual int PrebuiltCount() const = 0;
    virtual TKvXSkinTFilterBase* PrebuiltFilter(int index) const = 0;
    virtual bool PrebuiltTicked(int index) const = 0;
    virtual void SetPrebuiltTicked(int index, bool ticked) = 0;
};

// The nine boxes of the simple filter window, by row of SimpleFilterRows. Setting a box
// fires no handler.
class TqbSimpleMarks {
public:
    virtual ~TqbSimpleMarks() = default;
    virtual bool SimpleTicked(int row) const = 0;
    virtual void SetSimpleTicked(int row, bool ticked) = 0;
};

// The complex filter list; its marks mirror FilterActive and are only read here.
class TqbComplexMarks {
public:
    virtual ~TqbComplexMarks() = default;
    virtual int ComplexCount() const = 0;
    virtual TKvXSkinTFilterBase* ComplexFilter(int index) const = 0;
    virtual bool ComplexTicked(int index) const = 0;
};

// The three sets of marks the routines work on. A missing set counts as empty.
struct TqbFilterMarks {
    TqbPrebuiltMarks* Prebuilt = nullptr;
    TqbSimpleMarks* Simple = nullptr;
    TqbComplexMarks* Complex = nullptr;
};

// Plain marks standing in for the windows: the prebuilt rows and the simple boxes are held
// here; the complex list is the filter base's CustomFilters, ticked by FilterActive.
class TqbFilterMarksState : public TqbPrebuiltMarks, public TqbSimpleMarks, public TqbComplexMarks {
public:
    explicit TqbFilterMarksState(TqbFilters* filters) : filters_(filters) {}

    void FillPrebuilt(const std::vector<TKvXSkinTFilterBase*>& filters) override;
    int PrebuiltCount() const override { return static_cast<int>(rows_.size()); }
    TKvXSkinTFilterBase* PrebuiltFilter(int index) const override { return rows_.at(static_cast<size_t>(index)).Filter; }
    bool PrebuiltTicked(int index) const override { return rows_.at(static_cast<size_t>(index)).Ticked; }
    void SetPrebuiltTicked(int index, bool ticked) override { rows_.at(static_cast<size_t>(index)).Ticked = ticked; }

    bool SimpleTicked(int row) const override { return simple_.at(static_cast<size_t>(row)); }
    void SetSimpleTicked(int row, bool ticked) override { simple_.at(static_cast<size_t>(row)) = ticked; }

    int ComplexCount() const override;
    TKvXSkinTFilterBase* ComplexFilter(int index) const override;
    bool ComplexTicked(int index) const override;

    // All three sets on this object.
    TqbFilterMarks Marks() { return {this, this, this}; }

private:
    struct Row {
        TKvXSkinTFilterBase* Filter;
        bool Ticked;
    };
    TqbFilters* filters_;
    std::vector<Row> rows_;
    std::array<bool, qbSimpleFilterCount> simple_{};
};

// Stored settings -> marks and active set: the prebuilt rows are refilled (each filter's
// switches taken from its PrebuiltFiltersIni entry, when it has one), every mark is cleared,
// and the fields of SpFilters tick the prebuilt rows (positive ids) and simple boxes (their
// ids); the large-message filter comes first when DeleteSize50 is set.
void LoadFilterSets(TqbFilters& filters, const TqbFilterMarks& marks);
// Marks -> SpFilters and active set, then the filter base is saved (SaveFiltersAsking).
// False when the save failed and the user gave up; FiltersModified stays set then.
bool SaveFilterSets(TqbFilters& filters, const TqbFilterMarks& marks);
// Appends the ticked prebuilt and complex filters to ActiveSpamFilters and sorts it.
void CollectActiveFilters(TqbFilters& filters, const TqbFilterMarks& marks);

// The windows that hold marks put themselves here when made and take themselves out when
// freed; the two routines below use them. A window that does not exist is stood in for by a
// plain state, which the load fills from SpFilters, so a save writes back what it held.
TqbFilterMarks& FilterWindowMarks();
// LoadFilterSets and SaveFilterSets over the registered windows: the routines every filter
// window calls after a change.
void LoadFilterSets(TqbFilters& filters);
bool SaveFilterSets(TqbFilters& filters);

// The one save routine of every filter window: while the filter base must be saved and the
// save fails, asks (warning, Retry/Cancel, Retry first) naming the file. True when nothing
// is left unsaved; on Cancel false, with FiltersModified still set.
bool SaveFiltersAsking();
