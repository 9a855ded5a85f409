/*
 * Writes and reads the update number of update items, compares the offered number with the applied
 * one to mark items, gathers the files the marked items need and applies their kept text once
 * those files are done. ReadItemUpdate stores the offer and the text. CollectItemFiles and
 * ApplyDownloads walk the group's item collection; ApplyDownloads matches downloaded files by URL
 * and calls ApplyItemFiles, which rereads the pending text through ReadItemText.
 */
#include "foundation/XTagUpdate.h"

#include <charconv>
#include <unordered_map>

#include "foundation/XConsts.h"
#include "foundation/XStrUtils.h"
#include "foundation/XTagHelpers.h"

QB_IMPLEMENT_CLASS_PUBLISHED(TXUpdateItem, TXCollectionItem)
QB_IMPLEMENT_CLASS(TXUpdateTagFilerGroup, TXTagFilerGroup)

void TXUpdateItem::Publish(TPublisher<TXUpdateItem>& p) { p.Integer("Update", &TXUpdateItem::Update); }

void TXUpdateItem::Assign(const TPersistent* source)
{
    if (auto* src = dynamic_cast<const TXUpdateItem*>(source)) {
        // Guards against self-assignment: clearing Files first would otherwise empty the very list
        // being copied from.
        if (src != this) {
            Update = src->Update;
            NewUpdate = src->NewUpdate;
            PendingText = src->PendingText;
            Files.Clear();
            Files.AddFrom(&src->Files);
        }
    }
    TXCollectionItem::Assign(source);
}

uint32_t ReadUpdateNumber(const std::string& text)
{
    const std::string digits = ReadTagRaw(xc::TagUpdate, text, 1);
    std::string_view s = digits;
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);  // from_chars takes "-" but not "+"
        // Rejects "+-5", which from_chars would read as -5 once the plus is gone.
        if (!s.empty() && s.front() == '-') return 0;
    }
    int64_t v = 0;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || ptr != s.data() + s.size()) return 0;
    return static_cast<uint32_t>(v);
}

bool TXUpdateTagFilerGroup::GetItemText(TObject* item, bool raise, std::string& text)
{
    if (!TXTagFilerGroup::GetItemText(item, raise, text)) return false;
    if (auto* u = dynamic_cast<TXUpdateItem*>(item)) {
        // The line break goes in only after inherited fields, so an item without them gets the
        // update element alone.
        if (!text.empty()) text += CRLF;
        text += MakeTagRaw(xc::TagUpdate, std::to_string(u->Update), false);
    }
    return true;
}

TObject* TXUpdateTagFilerGroup::ReadItemText(TObject* item, const std::string& text, TXProgressItem* progress,
                                             bool raise)
{
    TObject* read = TXTagFilerGroup::ReadItemText(item, text, progress, raise);
    // A full read sets both numbers, so the item counts as up to date and a later equal offer does
    // not mark it.
    if (auto* u = dynamic_cast<TXUpdateItem*>(read)) u->Update = u->NewUpdate = ReadUpdateNumber(text);
    return read;
}

bool TXUpdateTagFilerGroup::ReadItemUpdate(TObject* item, const std::string& text, bool raise)
{
    return XProtected(xeRead, raise, [&] {
        if (auto* u = dynamic_cast<TXUpdateItem*>(item)) {
            u->NewUpdate = ReadUpdateNumber(text);
            u->Files.Clear();
            u->PendingText = text;
            // The text is kept for ApplyItemFiles, and the mark follows the comparison: e.g.
            // applied 3 with offered 5 marks the item, while offered 3 clears the mark.
            u->SetState(UpdateNeeded, u->Update < u->NewUpdate);
        }
        return true;
    });
}

bool TXUpdateTagFilerGroup::ApplyItemFiles(TObject* item, bool raise)
{
    bool ok = false;
    std::string why = "Not an update item";
    try {
        if (auto* u = dynamic_cast<TXUpdateItem*>(item)) {
            bool done = true;
            // Stops at the first file that is not done or is not a download file; with no files,
            // done stays true and the item is applied.
            for (int i = 0; i < u->Files.Count() && done; ++i) {
                auto* f = dynamic_cast<TXDownloadFile*>(u->Files.Items(i));
                done = f && f->Done;
            }
            u->SetState(UpdateFilesDone, done);
            // The need mark is cleared whether or not the files are done; UpdateFilesDone records
            // which case it was.
            u->SetState(UpdateNeeded, false);
            why = "The files of \"" + u->GetDisplayName() + "\" are not all downloaded";
            if (done) {
                u->Update = u->NewUpdate;
                ReadItemText(u, u->PendingText, nullptr, InnerRaise);
                ok = true;
            }
        }
    } catch (const std::exception&) {
        ok = false;
        // A failure inside the raising ReadItemText replaces the default message with the one
        // recorded in XError.
        why = XError.GetMessage();
    }
    XError.SetResult(ok, xeRead, 0, ok ? std::string() : why, raise);
    return ok;
}

bool TXUpdateTagFilerGroup::CollectItemFiles(TXDownloadFiles& list, bool raise)
{
    XError.Clear();
    return XProtected(xeRead, raise, [&] {
        TCollection* c = ItemCollection();
        for (int i = 0; c && i < c->Count(); ++i) {
            auto* u = dynamic_cast<TXUpdateItem*>(c->Items(i));
            if (u && u->HasState(UpdateNeeded)) list.AddFrom(&u->Files);
        }
        return true;
    });
}

bool TXUpdateTagFilerGroup::ApplyDownloads(const TXDownloadFiles& downloaded, bool raise)
{
    XError.Clear();
    return XProtected(xeRead, raise, [&] {
        TCollection* c = ItemCollection();
        if (!c) return true;
        // The first downloaded file of each address, found without a pass per file.
        std::unordered_map<std::string, const TXDownloadFile*> byURL;
        for (int i = 0; i < downloaded.Count(); ++i) {
            // emplace keeps the first file of each URL; later duplicates are ignored.
            if (auto* f = dynamic_cast<const TXDownloadFile*>(downloaded.Items(i))) byURL.emplace(f->URL, f);
        }
        for (int i = 0; i < c->Count(); ++i) {
            auto* u = dynamic_cast<TXUpdateItem*>(c->Items(i));
            // A marked item with no files is neither given files nor applied here.
            if (!u || !u->HasState(UpdateNeeded) || u->Files.Count() == 0) continue;
            for (int k = 0; k < u->Files.Count(); ++k) {
                auto* f = dynamic_cast<TXDownloadFile*>(u->Files.Items(k));
                if (!f) continue;
                const auto it = byURL.find(f->URL);
                // Skips assigning a file to itself when the downloaded list holds the item's own
                // file object.
                if (it != byURL.end() && it->second != f) f->Assign(it->second);
            }
            ApplyItemFiles(u, InnerRaise);
        }
        return true;
    });
}
