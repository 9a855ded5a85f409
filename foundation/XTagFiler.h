// Tag text: the text format of the query servers' answers, the server list, the ping and the
// update data. A tag filer writes and reads its groups as elements:
//
//   <root>                      (only when RootTag is set)
//   <group>                     (only for a group with a Name)
//   <header tag>  fields  </header tag>
//   <item tag name="display name">  fields  </item tag>   (one per item)
//   </group>
//   </root>
//
// every tag followed by CR LF, fields written by the groups (GetHeaderText, GetItemText) as
// "<field>escaped value</field>" lines. Reading is tolerant: tags match whatever their case,
// an element runs from its first open tag to the next close tag, elements nobody asks for
// are ignored, missing fields read as empty. Names are written without entities, so a name
// must not hold a double quote.
//
// Modes: merge adds the items read to the bound lists; update (update groups, XTagUpdate.h)
// matches items by name, marks those whose update number rose and deletes those the text did
// not name; other groups are emptied and read again. A group whose element is missing from
// the text, or not closed (an answer cut short), is left as it is by an update.
//
// Reading costs time in proportion to the text (XTagScan.h) and has limits: 16 MiB of text,
// 100,000 items per group, 4,096 bytes per name attribute, each a code-13 failure with its
// own message. Object lists bound to a group get objects made by their class's factory,
// only of the group's ItemClass (or any persistent class when that is nil) and descendants.
//
// Ownership, thread and failure reporting as in XFiler.h: Boolean results, code 13 reading,
// 14 writing, exceptions only on request.
#pragma once

#include <string>

#include "foundation/XTextFiler.h"

class TXTagFiler;
class TXDownloadFiles;

class TXTagFilerGroup : public TXTextFilerGroup {
    QB_DECLARE_CLASS(TXTagFilerGroup)
public:
    std::string HeaderTag;  // the group tag is Name
    std::string ItemTag;

    // The header's fields (empty here; descendants return theirs).
    virtual bool GetHeaderText(bool raise, std::string& text);
    // An item's fields (empty here).
    virtual bool GetItemText(TObject* item, bool raise, std::string& text);

    // The header element with GetHeaderText as fields, when there are a HeaderObject and a
    // HeaderTag; else empty.
    bool WriteHeaderText(std::string& text, TXProgressItem* progress, bool raise) override;
    // The item element with GetItemText as fields; empty for nil.
    bool WriteItemText(TObject* item, std::string& text, TXProgressItem* progress, bool raise) override;
    // The header and the items, inside the group element when the group has a Name.
    bool WriteAllText(std::string& text, TXProgressItem* progress, bool raise) override;

    // The filer as a tag filer (nil when the group belongs to another kind).
    TXTagFiler* TagFiler() const;
};

class TXTagFiler : public TXTextFiler {
    QB_DECLARE_CLASS(TXTagFiler)
public:
    std::string RootTag;
    // Put before a download path that does not begin with http (advertising data).
    std::string BaseURL;
    // Copied into a ping whenever a ping header is read; the caller sets it before a load.
    TDateTime TimeStamp = 0;

    // Reads every tag group's header and adds its items to the bound lists. Code 13.
    bool MergeFromString(const std::string& text, TXProgressItem* progress, bool raise) override;
    // Reads the headers; updates the items of update groups, replaces those of other
    // groups. Code 13.
    bool UpdateFromString(const std::string& text, TXProgressItem* progress, bool raise) override;
    // By Mode, as the text filer does, keeping the message of a failure. Code 13.
    bool LoadFromString(const std::string& text, TXProgressItem* progress, bool raise) override;
    // Every group's text, inside the root element when there is one. Code 14.
    bool SaveToString(std::string& text, TXProgressItem* progress, bool raise) override;

    // The files that the marked items of every update group need, appended to list as
    // copies. Code 13 (first error kept).
    bool CollectUpdateFiles(TXDownloadFiles& list, bool raise);
    // Hands the downloaded files to the marked items of every update group and applies
    // them, in order; stops at the first item whose files are not all done. Code 13 (first
    // error kept).
    bool ApplyUpdateFiles(const TXDownloadFiles& downloaded, bool raise);
};

// Runs body (which calls its inner steps raising and returns its success) and reports with
// SetResult(code) under raise, keeping the message of the inner failure.
template <class Body>
bool XTagResult(int32_t code, bool raise, Body&& body)
{
    bool ok = false;
    std::string why;
    XError.Clear();
    try {
        ok = body();
    } catch (const EXError&) {
        ok = false;
    } catch (const std::exception& e) {
        why = e.what();
    }
    if (!ok && why.empty()) why = XError.GetMessage();
    XError.SetResult(ok, code, 0, ok ? std::string() : why, raise);
    return ok;
}

// A list of collections that tag groups bind, one group each (the advertising data's ad
// collections). Owns its collections when created so.
class TXTagCollectionList : public TXObjectList {
    QB_DECLARE_CLASS(TXTagCollectionList)
public:
    explicit TXTagCollectionList(bool ownsObjects = true) : TXObjectList(ownsObjects) {}
    // The collection at index (nil when the member there is none).
    TCollection* GetItem(int index) const { return dynamic_cast<TCollection*>(Items(index)); }
};
