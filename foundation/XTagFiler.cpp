/*
 * Writes the groups of a tag filer as tag text and reads them back. Writing wraps each named
 * group's header line and item lines in an element of its name, and the whole in the root tag.
 * Every read scans the text once with TXTagScan and, for each group, reads the header. Merging
 * then appends the items of the text, while updating matches them by folded name against an
 * existing collection and frees the unnamed ones. LoadFromString picks one of the two through
 * LoadByMode. Inner steps run with InnerRaise, and XTagResult or XProtected turns a failure into
 * one result.
 */
#include "foundation/XTagFiler.h"

#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/Win1252.h"
#include "foundation/XConsts.h"
#include "foundation/XStrUtils.h"
#include "foundation/XTagHelpers.h"
#include "foundation/XTagScan.h"
#include "foundation/XTagUpdate.h"

QB_IMPLEMENT_CLASS(TXTagFilerGroup, TXTextFilerGroup)
QB_IMPLEMENT_CLASS(TXTagFiler, TXTextFiler)
QB_IMPLEMENT_CLASS(TXTagCollectionList, TXObjectList)

// ---- Writing ----

bool TXTagFilerGroup::GetHeaderText(bool, std::string& text)
{
    // The default header fields are empty, and success.
    text.clear();
    return true;
}

bool TXTagFilerGroup::GetItemText(TObject*, bool, std::string& text)
{
    // The default item fields are empty too, so an item is written as its named tag with nothing
    // inside.
    text.clear();
    return true;
}

// Null when the group's filer is no tag filer.
TXTagFiler* TXTagFilerGroup::TagFiler() const { return dynamic_cast<TXTagFiler*>(Filer); }

bool TXTagFilerGroup::WriteHeaderText(std::string& text, TXProgressItem*, bool raise)
{
    text.clear();
    // A group without a header object or a header tag writes no header line, and that counts as
    // success.
    if (!HeaderObject || HeaderTag.empty()) return true;
    std::string fields;
    if (!GetHeaderText(raise, fields)) return false;
    text = MakeTagRaw(HeaderTag, fields, true) + CRLF;
    return true;
}

bool TXTagFilerGroup::WriteItemText(TObject* item, std::string& text, TXProgressItem*, bool raise)
{
    text.clear();
    if (!item) return true;
    std::string name;
    // The name is taken from the display name of a collection item, else from Name of a TXObject;
    // any other object is written with an empty name.
    if (auto* c = dynamic_cast<TCollectionItem*>(item)) name = c->GetDisplayName();
    else if (auto* o = dynamic_cast<TXObject*>(item)) name = o->Name;
    std::string fields;
    if (!GetItemText(item, raise, fields)) return false;
    text = MakeNamedTagText(ItemTag, name, fields, true) + CRLF;
    return true;
}

bool TXTagFilerGroup::WriteAllText(std::string& text, TXProgressItem* progress, bool raise)
{
    text.clear();
    // The base writer runs with InnerRaise, so its first failure ends the lambda and XProtected
    // reports it under the group's name; on failure any partial text is cleared.
    const bool ok = XProtected(xeWrite, raise, [&] {
        std::string inner;
        if (!TXTextFilerGroup::WriteAllText(inner, progress, InnerRaise)) return false;
        // An unnamed group's lines go straight into the filer's text; a named one is wrapped in an
        // element of its name, each part on its own line.
        if (Name.empty()) text = std::move(inner);
        else text = MakeOpenTag(Name) + CRLF + inner + CRLF + MakeCloseTag(Name) + CRLF;
        return true;
    }, Name);
    if (!ok) text.clear();
    return ok;
}

bool TXTagFiler::SaveToString(std::string& text, TXProgressItem* progress, bool raise)
{
    text.clear();
    const bool ok = XTagResult(xeWrite, raise, [&] {
        std::string inner;
        if (!TXTextFiler::SaveToString(inner, progress, InnerRaise)) return false;
        // The same wrapping with the root tag, except that the close tag ends the text with no
        // line break after it.
        if (RootTag.empty()) text = std::move(inner);
        else text = MakeOpenTag(RootTag) + CRLF + inner + CRLF + MakeCloseTag(RootTag);
        return true;
    });
    if (!ok) text.clear();
    return ok;
}

// ---- Reading ----

namespace {

using TElements = std::vector<TXTagScan::TItemElement>;
using TRange = TXTagScan::TRange;

void CheckRoot(const std::string& root, const std::string& text)
{
    // Only a plain search for the root name anywhere in the text, not a parse of the element; the
    // error is set with its raise flag on.
    if (!root.empty() && text.find(root) == std::string::npos)
        XError.SetError(xeRead, 0, "The text lacks its root element \"" + root + "\"", true);
}

void CheckHook(bool ok, const std::string& what)
{
    // SetFirstError keeps an earlier report, so the caller sees the first failing hook, not the
    // last.
    if (!ok) XError.SetFirstError(xeRead, 0, what, true);
}

void ReadHeader(TXTagFilerGroup& g, const TXTagScan& scan, const TXTagScan::TRange& groupText,
                TXProgressItem* progress)
{
    if (!g.HeaderObject || g.HeaderTag.empty()) return;
    const TXTagScan::TRange r = scan.Element(g.HeaderTag, groupText, false);
    // A missing header element still reaches the group as an empty text, so the group decides what
    // an absent header means.
    const std::string header(r.Found ? scan.Of(r) : std::string_view());
    CheckHook(g.ReadHeaderText(header, progress, InnerRaise), "The header \"" + g.HeaderTag + "\" does not read");
}

// A new object of the class the element names, for an object list: made by the class's
// factory, and only of the group's item class or a descendant.
std::unique_ptr<TObject> MakeListObject(const TXTagFilerGroup& g, const std::string& className)
{
    const TClassInfo* cls = FindClass(className);
    // Without an ItemClass, any creatable descendant of TPersistent is accepted.
    const TClassInfo& base = g.ItemClass ? *g.ItemClass : TPersistent::StaticClass();
    if (!cls || !cls->CanCreate() || !cls->InheritsFrom(base)) {
        XError.SetError(xeRead, 0, "Class " + className + " is not a class of group \"" + g.Name + "\"", true);
    }
    return std::unique_ptr<TObject>(cls->Create());
}

void AddItems(TXTagFilerGroup& g, const TElements& elements)
{
    if (TCollection* c = g.ItemCollection()) {
        for (const auto& e : elements) {
            TCollectionItem* item = c->Add();
            // The item gets its name from the element before its fields are read; the result of
            // that read is not checked here.
            item->SetDisplayName(std::string(e.Name));
            g.ReadItemText(item, std::string(e.Text), nullptr, InnerRaise);
        }
        return;
    }
    TObjectList* list = g.ItemObjectList();
    if (!list) return;
    for (const auto& e : elements) {
        const std::string text(e.Text);
        const std::string className = ReadTagRaw(xc::TagClass, text, 1);
        // An element without a class tag is skipped without an error.
        if (className.empty()) continue;
        std::unique_ptr<TObject> made = MakeListObject(g, className);
        g.ReadItemText(made.get(), text, nullptr, InnerRaise);
        if (auto* o = dynamic_cast<TXObject*>(made.get())) o->Name = std::string(e.Name);
        // The unique_ptr owns the object until the list takes it, so an object whose read raises
        // is freed.
        list->Add(made.release());
    }
}

// Takes the items the update did not name out of the collection and frees them, from the
// last to the first, keeping the order of the others. The items are taken out from the end,
// which costs nothing per item, so the pass stays linear however many go.
void DropUnnamed(TCollection& c, const std::unordered_set<TCollectionItem*>& named)
{
    // When every item was named, nothing is removed. named holds only items of this collection,
    // either found in it or added to it.
    if (static_cast<size_t>(c.Count()) == named.size()) return;
    std::vector<TCollectionItem*> kept;
    kept.reserve(named.size());
    c.BeginUpdate();
    for (int i = c.Count() - 1; i >= 0; --i) {
        TCollectionItem* item = c.Items(i);
        // Each item is detached before it is kept or freed, walking from the last item to the
        // first.
        item->SetCollection(nullptr);
        if (named.count(item)) kept.push_back(item);
        else delete item;
    }
    // Reattaching in the reverse of the walk restores the old order: for items A, B, C with B
    // unnamed, the walk keeps C then A, and this loop adds A then C.
    for (auto it = kept.rbegin(); it != kept.rend(); ++it) (*it)->SetCollection(&c);
    c.EndUpdate();
}

void UpdateItems(TXUpdateTagFilerGroup& g, TCollection& c, const TElements& elements)
{
    // Names are matched through one hash of the folded display names: the first item of a
    // name, as a search in index order would find it.
    std::unordered_map<std::string, TCollectionItem*> byName;
    byName.reserve(static_cast<size_t>(c.Count()) + elements.size());
    for (int i = 0; i < c.Count(); ++i) {
        TCollectionItem* item = c.Items(i);
        // emplace keeps the first item of each folded name, so a later item with the same name is
        // never matched.
        byName.emplace(AnsiUpperCase(item->GetDisplayName()), item);
        if (auto* x = dynamic_cast<TXCollectionItem*>(item))
            x->Value &= ~(UpdateNamed | UpdateNeeded | UpdateFilesDone);
    }
    std::unordered_set<TCollectionItem*> named;
    named.reserve(elements.size());
    for (const auto& e : elements) {
        const std::string name(e.Name);
        // A new folded name appends an item named as written. Names repeated in the update reach
        // the same item, which then reads each of their texts in turn.
        auto [it, added] = byName.emplace(AnsiUpperCase(name), nullptr);
        if (added) {
            it->second = c.Add();
            it->second->SetDisplayName(name);
        }
        TCollectionItem* item = it->second;
        named.insert(item);
        if (auto* x = dynamic_cast<TXCollectionItem*>(item)) x->Value |= UpdateNamed;
        CheckHook(g.ReadItemUpdate(item, std::string(e.Text), InnerRaise),
                  "An update of \"" + name + "\" does not read");
    }
    // Items that existed before but that no element named are freed here.
    DropUnnamed(c, named);
}

// The steps every read shares: the limits, the root, one fold of the text, and per tag group
// its header; readItems then reads the items of each named group that binds a list.
template <class ReadItems>
bool ReadTagGroups(TXTagFiler& filer, const std::string& text, TXProgressItem* progress, ReadItems&& readItems)
{
    // The size limit and the root are checked before any scanning.
    CheckTagTextSize(text);
    CheckRoot(filer.RootTag, text);
    const TXTagScan scan(text);
    // One progress step per group, including groups that are no tag groups and are skipped.
    ProgressSetTotal(progress, static_cast<uint32_t>(filer.Groups.Count()));
    for (int i = 0; i < filer.Groups.Count(); ++i) {
        TXProgressItem* step = ProgressBeginStep(progress);
        auto* g = dynamic_cast<TXTagFilerGroup*>(filer.Groups.Group(i));
        if (!g) continue;
        // An unnamed group reads from the whole text. A named group whose element is missing gets
        // a range with Found false, so its header reads as empty.
        const TXTagScan::TRange groupText = g->Name.empty() ? scan.Whole() : scan.Element(g->Name, scan.Whole(), false);
        ReadHeader(*g, scan, groupText, step);
        // Items are read only for a group that binds an item list and has a name.
        if (g->Items && !g->Name.empty()) readItems(*g, scan, groupText);
    }
    ProgressDone(progress);
    return true;
}

}  // namespace

bool TXTagFiler::MergeFromString(const std::string& text, TXProgressItem* progress, bool raise)
{
    return XTagResult(xeRead, raise, [&] {
        return ReadTagGroups(*this, text, progress, [](TXTagFilerGroup& g, const TXTagScan& scan, const TRange& group) {
            // A missing group element leaves the items as they are; found items are appended after
            // those the group already holds.
            if (!group.Found) return;
            TElements elements;
            scan.ScanItems(g.ItemTag, group, elements);
            AddItems(g, elements);
        });
    });
}

bool TXTagFiler::UpdateFromString(const std::string& text, TXProgressItem* progress, bool raise)
{
    return XTagResult(xeRead, raise, [&] {
        return ReadTagGroups(*this, text, progress, [](TXTagFilerGroup& g, const TXTagScan& scan, const TRange&) {
            // The items lie between the group's first open tag and its last close tag. A
            // group whose element is missing or cut short keeps its items and their marks.
            const TXTagScan::TRange groupText = scan.Element(g.Name, scan.Whole(), true);
            if (!groupText.Found) return;
            TElements elements;
            scan.ScanItems(g.ItemTag, groupText, elements);
            auto* ug = dynamic_cast<TXUpdateTagFilerGroup*>(&g);
            // Update groups bound to a collection are matched by name. Any other group is cleared
            // and refilled, so its items become exactly those of the text.
            if (ug && g.ItemCollection()) {
                UpdateItems(*ug, *g.ItemCollection(), elements);
            } else {
                g.Clear();
                AddItems(g, elements);
            }
        });
    });
}

bool TXTagFiler::LoadFromString(const std::string& text, TXProgressItem* progress, bool raise)
{
    return XTagResult(xeRead, raise, [&] {
        // Both readers run with InnerRaise, so the outer XTagResult reports a failure once.
        return LoadByMode([&] { return MergeFromString(text, progress, InnerRaise); },
                          [&] { return UpdateFromString(text, progress, InnerRaise); }, InnerRaise);
    });
}

// ---- The update cycle ----

namespace {

// Runs pass on every update group in order, each failure raising (first error kept), and
// reports code 13 under raise.
template <class Pass>
bool ForEachUpdateGroup(TXFilerGroupList& groups, bool raise, const char* what, Pass&& pass)
{
    // The error state is cleared first, so the error kept is the first failure of this pass.
    XError.Clear();
    return XProtected(xeRead, raise, [&] {
        for (int i = 0; i < groups.Count(); ++i) {
            // Groups that are no update groups are passed over; each failing hook is recorded and
            // raised, which ends the pass.
            if (auto* g = dynamic_cast<TXUpdateTagFilerGroup*>(groups.Group(i)))
                CheckHook(pass(*g), "The files of \"" + g->Name + "\" cannot be " + what);
        }
        return true;
    });
}

}  // namespace

bool TXTagFiler::CollectUpdateFiles(TXDownloadFiles& list, bool raise)
{
    return ForEachUpdateGroup(Groups, raise, "collected",
                              [&](TXUpdateTagFilerGroup& g) { return g.CollectItemFiles(list, InnerRaise); });
}

bool TXTagFiler::ApplyUpdateFiles(const TXDownloadFiles& downloaded, bool raise)
{
    return ForEachUpdateGroup(Groups, raise, "applied",
                              [&](TXUpdateTagFilerGroup& g) { return g.ApplyDownloads(downloaded, InnerRaise); });
}
