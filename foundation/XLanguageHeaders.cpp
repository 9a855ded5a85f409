/*
 * Implements the language descriptions: publishing and copying a header's fields, lookups in the
 * header list by id or by built-in stream, and the list's sort. The sort puts the default language
 * first and orders the rest by name. It reorders the headers by taking each one out with Extract
 * and adding them back in sorted order.
 */
#include "foundation/XLanguageHeaders.h"

#include <algorithm>
#include <vector>

QB_IMPLEMENT_CLASS_PUBLISHED(TXLgHeader, TXObject)
QB_IMPLEMENT_CLASS(TXLgProject, TXLgHeader)
QB_IMPLEMENT_CLASS(TXLgHeaderList, TXObjectList)

void TXLgHeader::Publish(TPublisher<TXLgHeader>& p)
{
    p.String("Name", &TXLgHeader::Name);
    p.Integer("LgID", &TXLgHeader::LgID);
    p.Integer("AppID", &TXLgHeader::AppID);
    p.Integer("AppVer", &TXLgHeader::AppVer);
    p.String("Revision", &TXLgHeader::Revision);
    p.String("Author", &TXLgHeader::Author);
    p.String("Contact", &TXLgHeader::Contact);
    p.String("Comments", &TXLgHeader::Comments);
    p.String("Data", &TXLgHeader::Data);
}

void TXLgHeader::Assign(const TPersistent* source)
{
    if (auto* src = dynamic_cast<const TXLgHeader*>(source)) {
        LgID = src->LgID;
        AppID = src->AppID;
        AppVer = src->AppVer;
        Revision = src->Revision;
        Author = src->Author;
        Contact = src->Contact;
        Comments = src->Comments;
        Data = src->Data;
        // FileName and the Stream pointer are copied, so the copy reads its language from the same
        // place; the stream itself is shared, not duplicated.
        FileName = src->FileName;
        Stream = src->Stream;
    }
    TXObject::Assign(source);
}

int TXLgHeaderList::IndexOfLgID(int32_t id) const
{
    for (int i = 0; i < Count(); ++i) {
        if (Headers(i)->LgID == id) return i;
    }
    return -1;
}

int TXLgHeaderList::IndexOfDefault() const
{
    for (int i = 0; i < Count(); ++i) {
        // Any header with a non-null Stream counts, whatever its LgID; DefaultLgID is not compared
        // here.
        if (Headers(i)->Stream) return i;
    }
    return -1;
}

namespace {

// Language names are ordered by their letters A-Z regardless of case; other bytes by value.
int CompareNames(const std::string& a, const std::string& b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        // Only ASCII a-z are folded, by subtracting 32; other bytes compare by raw value. For
        // "dansk" against "Deutsch", 'd' folds to 68 and equals 'D', then 'A' (65) is below 'E'
        // (69), so "dansk" sorts first.
        if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
        if (x != y) return x < y ? -1 : 1;
    }
    // When one name is a prefix of the other, the shorter comes first: "Eng" sorts before
    // "English".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace

void TXLgHeaderList::Sort()
{
    if (Count() < 2) return;
    std::vector<TXLgHeader*> order;
    for (int i = 0; i < Count(); ++i) order.push_back(Headers(i));
    std::stable_sort(order.begin(), order.end(), [](const TXLgHeader* a, const TXLgHeader* b) {
        // The default language sorts before any other whatever its name; between two defaults, or
        // between two others, the names decide.
        const bool da = a->LgID == DefaultLgID, db = b->LgID == DefaultLgID;
        if (da != db) return da;
        return CompareNames(a->Name, b->Name) < 0;
    });
    // Every header is extracted first and then added back in sorted order, so each appears exactly
    // once; stable_sort keeps equal names in their former order.
    for (TXLgHeader* h : order) Extract(h);
    for (TXLgHeader* h : order) Add(h);
}
