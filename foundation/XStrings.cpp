// TStrings: the operations every string list has, built on the primitives of a descendant.
#include <algorithm>
#include <cstring>

#include "foundation/Win1252.h"
#include "foundation/XStreams.h"
#include "foundation/XStringList.h"
#include "foundation/XTextIO.h"

QB_IMPLEMENT_CLASS(TStrings, TPersistent)

namespace {

// Bytes are compared unsigned, so characters above 127 are not treated as blanks; an empty string
// needs no quotes.
bool NeedsQuotes(std::string_view s)
{
    return std::any_of(s.begin(), s.end(), [](char c) {
        return static_cast<unsigned char>(c) <= ' ' || c == '"' || c == ',';
    });
}

// NUL is excluded, so only bytes 1 to 32 count as blanks.
bool IsBlank(char c) { return c != '\0' && static_cast<unsigned char>(c) <= ' '; }

// Runs f as one update of the list: OnChange fires once, also when f throws.
template <class F>
void Updating(TStrings& list, F&& f)
{
    // The rethrow path also calls EndUpdate, so the update count returns to its earlier value.
    list.BeginUpdate();
    try {
        f();
    } catch (...) {
        list.EndUpdate();
        throw;
    }
    list.EndUpdate();
}

}  // namespace

// Appends at Count and returns that index, which is the one InsertObject was given.
int TStrings::AddObject(const std::string& s, TObject* obj)
{
    const int index = Count();
    InsertObject(index, s, obj);
    return index;
}

// Each AddObject fires its own change events unless an update is already open.
void TStrings::AddItems(std::vector<TStringItem>&& items)
{
    for (TStringItem& it : items) AddObject(it.S, it.Object);
}

// The items are built before the update opens; AddItems then runs inside a single update, so
// listeners see one change.
void TStrings::AddStrings(const std::vector<std::string>& lines)
{
    std::vector<TStringItem> items;
    items.reserve(lines.size());
    for (const std::string& s : lines) items.push_back({s, nullptr});
    Updating(*this, [&] {
        AddItems(std::move(items));
    });
}

void TStrings::AddStrings(const TStrings& source)
{
    // A list that owns its objects takes only the strings, so no object ends up owned by two
    // lists.
    const bool withObjects = TakesForeignObjects();
    std::vector<TStringItem> items;
    const int n = source.Count();
    items.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) items.push_back({source.Get(i), withObjects ? source.GetObject(i) : nullptr});
    Updating(*this, [&] {
        AddItems(std::move(items));
    });
}

int TStrings::CompareStrings(std::string_view a, std::string_view b) const { return AnsiCompareText(a, b); }

int TStrings::IndexOf(std::string_view s) const
{
    const int n = Count();
    for (int i = 0; i < n; ++i) {
        if (CompareStrings(Get(i), s) == 0) return i;
    }
    return -1;
}

int TStrings::IndexOfObject(const TObject* obj) const
{
    const int n = Count();
    for (int i = 0; i < n; ++i) {
        if (GetObject(i) == obj) return i;
    }
    return -1;
}

void TStrings::Exchange(int index1, int index2)
{
    const std::string s1 = Get(index1);
    TObject* o1 = GetObject(index1);
    Put(index1, Get(index2));
    PutObject(index1, GetObject(index2));
    Put(index2, s1);
    PutObject(index2, o1);
}

// The object is detached with PutObject(nullptr) first, so Delete cannot free it in an owning
// list. newIndex refers to positions after the delete.
void TStrings::Move(int curIndex, int newIndex)
{
    if (curIndex == newIndex) return;
    const std::string s = Get(curIndex);
    TObject* o = GetObject(curIndex);
    Updating(*this, [&] {
        PutObject(curIndex, nullptr);
        Delete(curIndex);
        InsertObject(newIndex, s, o);
    });
}

// Lines are compared byte for byte with != rather than with CompareStrings, and objects are
// ignored.
bool TStrings::Equals(const TStrings& other) const
{
    const int n = Count();
    if (n != other.Count()) return false;
    for (int i = 0; i < n; ++i) {
        if (Get(i) != other.Get(i)) return false;
    }
    return true;
}

std::vector<std::string> TStrings::ToVector() const
{
    std::vector<std::string> r;
    const int n = Count();
    r.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) r.push_back(Get(i));
    return r;
}

// Every line, the last included, gets CR LF, so SetText reading the result back adds no empty
// line.
std::string TStrings::Text() const
{
    std::string r;
    const int n = Count();
    for (int i = 0; i < n; ++i) {
        r += Get(i);
        r += "\r\n";
    }
    return r;
}

void TStrings::SetText(std::string_view text)
{
    std::vector<TStringItem> lines;
    const char* const begin = text.data();
    const size_t size = text.size();
    // Room for every line at once: line breaks are LF, CR LF, or (rarely) CR alone.
    size_t breaks = 0;
    // Only LF bytes are counted. For example, "a\r\nb\n" has 2 breaks and reserves room for 3
    // lines.
    for (size_t at = 0; at < size; ++at) {
        const void* lf = std::memchr(begin + at, '\n', size - at);
        if (!lf) break;
        ++breaks;
        at = static_cast<size_t>(static_cast<const char*>(lf) - begin);
    }
    lines.reserve(breaks + 1);
    // Each line ends at its first CR or LF; a CR right before an LF ends it with the LF.
    size_t start = 0;
    while (start < size) {
        const void* lf = std::memchr(begin + start, '\n', size - start);
        size_t end = lf ? static_cast<size_t>(static_cast<const char*>(lf) - begin) : size;
        size_t next = lf ? end + 1 : size;
        // If the CR sits right before the LF, next stays past the LF; otherwise the next line
        // starts after the CR. For example, "a\rb\n" gives a and b, while "a\r\n" gives only a.
        if (const void* cr = std::memchr(begin + start, '\r', end - start)) {
            const size_t at = static_cast<size_t>(static_cast<const char*>(cr) - begin);
            if (!(lf && at + 1 == end)) next = at + 1;
            end = at;
        }
        lines.push_back({std::string(text.substr(start, end - start)), nullptr});
        start = next;
    }
    // Clear and AddItems share one update, so listeners see the replacement as a single change.
    Updating(*this, [&] {
        Clear();
        AddItems(std::move(lines));
    });
}

std::string TStrings::CommaText() const
{
    const int n = Count();
    // A single empty line is written as "" so it differs from an empty list, which gives an empty
    // string. Inner quotes are doubled, so a"b becomes "a""b".
    if (n == 1 && Get(0).empty()) return "\"\"";
    std::string r;
    for (int i = 0; i < n; ++i) {
        if (i) r += ',';
        const std::string s = Get(i);
        if (!NeedsQuotes(s)) {
            r += s;
            continue;
        }
        r += '"';
        for (char c : s) {
            if (c == '"') r += '"';
            r += c;
        }
        r += '"';
    }
    return r;
}

void TStrings::SetCommaText(std::string_view text)
{
    // Anything after the first NUL is ignored.
    text = text.substr(0, text.find('\0'));
    std::vector<TStringItem> lines;
    size_t p = 0;
    auto skipBlanks = [&] {
        while (p < text.size() && IsBlank(text[p])) ++p;
    };
    skipBlanks();
    while (p < text.size()) {
        std::string s;
        // A quoted item runs to the first quote not followed by another quote; without a closing
        // quote it takes the rest of the text.
        if (text[p] == '"') {
            for (++p; p < text.size(); ++p) {
                if (text[p] != '"') {
                    s += text[p];
                } else if (p + 1 < text.size() && text[p + 1] == '"') {
                    s += '"';
                    ++p;
                } else {
                    ++p;
                    break;
                }
            }
        } else {
            // An unquoted item ends at a blank or a comma, so the text a b gives two lines, and
            // a,,b gives a, an empty line and b.
            const size_t b = p;
            while (p < text.size() && !IsBlank(text[p]) && text[p] != ',') ++p;
            s.assign(text.substr(b, p - b));
        }
        lines.push_back({std::move(s), nullptr});
        skipBlanks();
        // An empty line is added only when the comma is the very last byte: "a," gives a and an
        // empty line, but "a, " gives only a.
        if (p < text.size() && text[p] == ',') {
            if (p + 1 == text.size()) lines.push_back({std::string(), nullptr});  // a trailing ","
            ++p;
            skipBlanks();
        }
    }
    Updating(*this, [&] {
        Clear();
        AddItems(std::move(lines));
    });
}

// A line without the separator has an empty name; ValueFromIndex likewise gives an empty value.
std::string TStrings::Names(int index) const
{
    const std::string s = Get(index);
    const size_t p = s.find(NameValueSeparator);
    return p == std::string::npos ? std::string() : s.substr(0, p);
}

// Lines without the separator are skipped, and names are compared with the list's CompareStrings.
int TStrings::IndexOfName(std::string_view name) const
{
    const int n = Count();
    for (int i = 0; i < n; ++i) {
        const std::string s = Get(i);
        const size_t p = s.find(NameValueSeparator);
        if (p != std::string::npos && CompareStrings(std::string_view(s).substr(0, p), name) == 0) return i;
    }
    return -1;
}

std::string TStrings::Values(std::string_view name) const
{
    const int i = IndexOfName(name);
    return i < 0 ? std::string() : ValueFromIndex(i);
}

// An empty value removes a found line and otherwise does nothing. A found line is replaced through
// Put, which on a sorted list may move it.
void TStrings::SetValues(std::string_view name, std::string_view value)
{
    const int i = IndexOfName(name);
    std::string line = std::string(name) + NameValueSeparator + std::string(value);
    if (value.empty()) {
        if (i >= 0) Delete(i);
    } else if (i < 0) {
        Add(line);
    } else {
        Put(i, line);
    }
}

std::string TStrings::ValueFromIndex(int index) const
{
    const std::string s = Get(index);
    const size_t p = s.find(NameValueSeparator);
    return p == std::string::npos ? std::string() : s.substr(p + 1);
}

// Names(index) keeps the current name; a line without the separator has an empty name, so it
// becomes "=value".
void TStrings::SetValueFromIndex(int index, std::string_view value)
{
    if (value.empty()) {
        Delete(index);
        return;
    }
    Put(index, Names(index) + NameValueSeparator + std::string(value));
}

// Sources that are not TStrings go to TPersistent::Assign. Self-assignment returns early, because
// Clear would otherwise empty the source before copying.
void TStrings::Assign(const TPersistent* source)
{
    const auto* src = dynamic_cast<const TStrings*>(source);
    if (!src) {
        TPersistent::Assign(source);
        return;
    }
    if (src == this) return;
    Updating(*this, [&] {
        Clear();
        NameValueSeparator = src->NameValueSeparator;
        AddStrings(*src);
    });
}

void TStrings::BeginUpdate()
{
    if (updateCount_ == 0) SetUpdateState(true);  // OnChanging fires before the count rises
    ++updateCount_;
}

// An EndUpdate without a matching BeginUpdate is ignored, so the count never goes negative.
void TStrings::EndUpdate()
{
    if (updateCount_ == 0) return;
    if (--updateCount_ == 0) SetUpdateState(false);
}

void TStrings::LoadFromStream(TStream& stream)
{
    const int64_t left = stream.Size() - stream.Position();
    if (left > MaxTextFileSize)
        throw EReadError("A text of " + std::to_string(left) + " bytes is more than the " +
                         std::to_string(MaxTextFileSize) + " allowed");
    // A position past the end makes left negative, which gives an empty text.
    std::string s(static_cast<size_t>(std::max<int64_t>(left, 0)), '\0');
    stream.ReadBuffer(s.data(), static_cast<int64_t>(s.size()));
    SetText(s);
}

void TStrings::SaveToStream(TStream& stream) const { WriteText(stream, Text()); }

void TStrings::LoadFromFile(const std::string& fileName)
{
    std::string s;
    LoadTextFromFile(fileName, s);
    SetText(s);
}

void TStrings::SaveToFile(const std::string& fileName) const { SaveTextToFile(fileName, Text()); }
