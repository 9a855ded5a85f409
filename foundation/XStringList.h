// String lists: TStrings, the abstract list of lines with an attached object per line (text,
// comma text, name=value access, files), and TStringList, the list that stores them: sorted
// or not, case-insensitive (the Windows-1252 fold table, byte values after folding) or
// case-sensitive (byte values), duplicates ignored, accepted or refused, with change events.
// TObjStringList is a TStringList that owns its objects. The object-text writer and reader
// treat a published property holding a TStrings as a list of lines.
//
// Ownership: a list frees its attached objects only when OwnsObjects is set (Delete, Clear,
// destruction). PutObject replaces without freeing, so setting nil takes an object back out
// of an owning list. Two lists never own one object: a list that owns its objects takes only
// the strings from Assign and AddStrings. An object whose line a sorted list refuses as a
// duplicate stays the caller's.
// Failure: indexes out of range, changing the order of a sorted list by position and
// refused duplicates raise EListError; the file functions raise the stream errors of
// XStreams.h. GUI thread (no locks).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/XPersistent.h"
#include "foundation/XTypes.h"

class TStream;

enum class TDuplicates { dupIgnore, dupAccept, dupError };

// One line and its object.
struct TStringItem {
    std::string S;
    TObject* Object = nullptr;
};

class TStrings : public TPersistent {
    QB_DECLARE_CLASS(TStrings)
public:
    // ---- What a descendant provides ----
    virtual int Count() const = 0;
    virtual std::string Get(int index) const = 0;
    virtual TObject* GetObject(int index) const = 0;
    virtual void Put(int index, const std::string& s) = 0;
    virtual void PutObject(int index, TObject* obj) = 0;
    virtual void InsertObject(int index, const std::string& s, TObject* obj) = 0;
    virtual void Delete(int index) = 0;
    virtual void Clear() = 0;

    // ---- Built on those ----
    // Index of the new line (or of the equal line a sorted list kept instead).
    virtual int AddObject(const std::string& s, TObject* obj);
    int Add(const std::string& s) { return AddObject(s, nullptr); }
    void Insert(int index, const std::string& s) { InsertObject(index, s, nullptr); }
    // Adds many lines at once (a sorted list sorts them once).
    void AddStrings(const std::vector<std::string>& lines);
    void AddStrings(const TStrings& source);
    virtual int IndexOf(std::string_view s) const;
    int IndexOfObject(const TObject* obj) const;
    virtual void Exchange(int index1, int index2);
    virtual void Move(int curIndex, int newIndex);
    bool Equals(const TStrings& other) const;
    std::vector<std::string> ToVector() const;

    // Every line followed by CR LF.
    std::string Text() const;
    // Replaces the lines by those of text, split at CR, LF or CR LF; a break at the very end
    // adds no empty line.
    virtual void SetText(std::string_view text);
    // Lines separated by ","; a line holding a blank, a control character, "," or a double
    // quote is double-quoted with inner quotes doubled.
    std::string CommaText() const;
    void SetCommaText(std::string_view text);

    // name=value lines (the separator is NameValueSeparator; names compare as the list's
    // lines do). Setting an empty value deletes the line.
    char NameValueSeparator = '=';
    std::string Names(int index) const;
    int IndexOfName(std::string_view name) const;
    std::string Values(std::string_view name) const;
    void SetValues(std::string_view name, std::string_view value);
    std::string ValueFromIndex(int index) const;
    void SetValueFromIndex(int index, std::string_view value);

    // Copies the lines (and, unless this list owns its objects, the objects) of another
    // TStrings; the list keeps its own sorting and duplicate rules.
    void Assign(const TPersistent* source) override;

    // Nested updates: OnChange fires once at the outermost EndUpdate.
    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return updateCount_; }

    // Reads the rest of the stream (at most MaxTextFileSize bytes, else EReadError) as Text.
    void LoadFromStream(TStream& stream);
    void SaveToStream(TStream& stream) const;
    void LoadFromFile(const std::string& fileName);
    // Written through a temporary file renamed over the target (SaveTextToFile).
    void SaveToFile(const std::string& fileName) const;

protected:
    virtual void SetUpdateState(bool /*updating*/) {}
    // Negative, zero or positive; TStrings compares without regard to case.
    virtual int CompareStrings(std::string_view a, std::string_view b) const;
    // Adds many items; the base adds them one by one.
    virtual void AddItems(std::vector<TStringItem>&& items);
    // Whether lines added from another list keep their objects.
    virtual bool TakesForeignObjects() const { return true; }

private:
    int updateCount_ = 0;
};

// Compares the lines at index1 and index2 for CustomSort.
using TStringListSortCompare = std::function<int(const class TStringList& list, int index1, int index2)>;

class TStringList : public TStrings {
    QB_DECLARE_CLASS(TStringList)
public:
    TStringList() = default;
    TStringList(bool sorted, TDuplicates duplicates, bool caseSensitive = false);
    ~TStringList() override;

    int Count() const override { return static_cast<int>(items_.size()); }
    std::string Get(int index) const override { return (*this)[index]; }
    const std::string& operator[](int index) const;
    TObject* GetObject(int index) const override;
    // On a sorted list the line moves to its place (a duplicate is handled as by Add).
    void Put(int index, const std::string& s) override;
    void PutObject(int index, TObject* obj) override;
    // Raises EListError on a sorted list.
    void InsertObject(int index, const std::string& s, TObject* obj) override;
    void Delete(int index) override;
    void Clear() override;
    int AddObject(const std::string& s, TObject* obj) override;
    int IndexOf(std::string_view s) const override;
    // Raise EListError on a sorted list.
    void Exchange(int index1, int index2) override;
    void Move(int curIndex, int newIndex) override;

    // Sorted list: binary search; index is where s is (the first equal line) or would go.
    // Unsorted list: linear search; index is Count when s is missing.
    bool Find(std::string_view s, int& index) const;
    // Sorts by CompareStrings, keeping the order of equal lines.
    void Sort();
    // Sorts an unsorted list by compare (EListError on a sorted list).
    void CustomSort(const TStringListSortCompare& compare);

    bool Sorted() const { return sorted_; }
    // Turning sorting on sorts the list and applies the duplicate rule: later equal lines
    // are dropped (dupIgnore), kept (dupAccept) or refused with EListError (dupError).
    void SetSorted(bool sorted);
    TDuplicates Duplicates() const { return duplicates_; }
    void SetDuplicates(TDuplicates d) { duplicates_ = d; }
    bool CaseSensitive() const { return caseSensitive_; }
    void SetCaseSensitive(bool caseSensitive);
    bool OwnsObjects() const { return ownsObjects_; }
    void SetOwnsObjects(bool owns) { ownsObjects_ = owns; }

    TNotifyEvent OnChange;
    TNotifyEvent OnChanging;

protected:
    void SetUpdateState(bool updating) override;
    int CompareStrings(std::string_view a, std::string_view b) const override;
    void AddItems(std::vector<TStringItem>&& items) override;
    bool TakesForeignObjects() const override { return !ownsObjects_; }
    virtual void Changed();
    virtual void Changing();

private:
    void CheckIndex(int index, int count) const;
    void InsertItem(int index, std::string s, TObject* obj);
    void FreeObject(TObject* obj) const;
    // Index of a new sorted line, or -1 when an equal line is kept instead (*existing).
    int SortedInsertIndex(std::string_view s, int* existing) const;
    void SortItems();
    // Sorts and drops later equal lines under dupIgnore; true when equal lines remain.
    bool Resort();

    std::vector<TStringItem> items_;
    bool sorted_ = false;
    bool caseSensitive_ = false;
    bool ownsObjects_ = false;
    TDuplicates duplicates_ = TDuplicates::dupIgnore;
};

// A string list that owns the objects attached to its lines.
class TObjStringList : public TStringList {
    QB_DECLARE_CLASS(TObjStringList)
public:
    TObjStringList() { SetOwnsObjects(true); }
};
