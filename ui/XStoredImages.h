// Images kept inside a component's stored form (the tray's state icons): TXStoredImages owns
// a TXImageCollection of TXImageItem, each holding the bytes of one image file, the name of
// its graphic class (ImageClass: TIcon, TBitmap, TMetafile or TJPEGImage) and a region's
// bytes. In stored form the two blocks of bytes are the binary properties "IData" and "RData".
//
// Ownership: the component owns its collection, the collection its items, an item its two
// streams. GUI thread. LoadImage and AddCopy swallow every error (false); LoadInto raises
// EInvalidGraphic (or EClassNotFound) for bytes or a class it cannot use.
#pragma once

#include <string>

#include "foundation/XCollection.h"
#include "foundation/XComponent.h"
#include "foundation/XStreams.h"

class TPicture;

class TXImageItem : public TXCollectionItem {
    QB_DECLARE_CLASS(TXImageItem)
public:
    std::string XFilter;     // carried and copied; not read by the program
    std::string ImageClass;  // the graphic class of Image
    TMemoryStream& Image() { return image_; }
    const TMemoryStream& Image() const { return image_; }
    TMemoryStream& Rgn() { return rgn_; }  // carried and copied; not read by the program
    const TMemoryStream& Rgn() const { return rgn_; }

    // With image bytes: the picture gets a new graphic of ImageClass loaded from Image's
    // start; true. Without: false, the picture unchanged.
    bool LoadInto(TPicture& picture);

    // From another image item: ImageClass and both streams, then the inherited fields.
    void Assign(const TPersistent* source) override;
    void DefineProperties(TDefinedProperties& props) override;
    static void Publish(TPublisher<TXImageItem>& p);

private:
    TMemoryStream image_;
    TMemoryStream rgn_;
};

class TXImageCollection : public TXCollection {
    QB_DECLARE_CLASS(TXImageCollection)
public:
    TXImageCollection() : TXCollection(nullptr, TXImageItem::StaticClass()) {}
    explicit TXImageCollection(TPersistent* owner) : TXCollection(owner, TXImageItem::StaticClass()) {}

    TXImageItem* GetItem(int index) const { return ItemsAs<TXImageItem>(index); }
    // A new item with a copy of source and, when name is not empty, that name. False for a
    // nil source or when the copy failed (nothing is added then).
    bool AddCopy(const TXImageItem* source, const std::string& name);
    // LoadInto of item index; false for an index outside the items or on any error.
    bool LoadImage(int index, TPicture& picture);
};

class TXStoredImages : public TComponent {
    QB_DECLARE_CLASS(TXStoredImages)
public:
    TXStoredImages() = default;
    explicit TXStoredImages(TComponent* owner) : TComponent(owner) {}

    TXImageCollection& Images() { return images_; }
    const TXImageCollection& Images() const { return images_; }
    static void Publish(TPublisher<TXStoredImages>& p);

private:
    TXImageCollection images_{this};
};
