/*
 * Implements the binary items of a language: publishing Format and AllowTranslate, copying an item
 * together with its bytes, and adding a new item to a collection from a stream.
 */
#include "foundation/XLanguageItems.h"

QB_IMPLEMENT_CLASS_PUBLISHED(TXB, TXCollectionItem)
QB_IMPLEMENT_CLASS(TXBCollection, TXCollection)

void TXB::Publish(TPublisher<TXB>& p)
{
    p.String("Format", &TXB::Format);
    p.Boolean("AllowTranslate", &TXB::AllowTranslate).WithDefault(0);
}

void TXB::Assign(const TPersistent* source)
{
    if (auto* src = dynamic_cast<const TXB*>(source)) {
        Format = src->Format;
        AllowTranslate = src->AllowTranslate;
        // Without this check, assigning an item to itself would clear data_ before reading it back
        // from itself, leaving it empty.
        if (src != this) {
            data_.Clear();
            data_.WriteString(src->data_.DataString());
            data_.SetPosition(0);
        }
    }
    TXCollectionItem::Assign(source);
}

TXB* TXBCollection::AddItem(const std::string& name, const std::string& format, TStream& stream, bool allowTranslate)
{
    TXB* item = Add();
    item->SetDisplayName(name);
    item->Format = format;
    item->AllowTranslate = allowTranslate;
    item->Data().CopyFrom(stream, 0);
    // Rewinds the item's own bytes so that a reader starts at offset 0.
    item->Data().SetPosition(0);
    return item;
}
