/*
 * Keeps images inside a component's stored form. Each item publishes two strings and defines two
 * binary properties over its memory streams, one for the image bytes and one for the region bytes.
 * LoadInto creates a graphic of the class named by ImageClass and fills it from the image bytes.
 * The collection adds copies of items and loads items by index, turning failures into false.
 */
#include "ui/XStoredImages.h"

#include <memory>

#include "foundation/gui/XPicture.h"
#include "ui/XGraphicClasses.h"

QB_IMPLEMENT_CLASS_PUBLISHED(TXImageItem, TXCollectionItem)
QB_IMPLEMENT_CLASS(TXImageCollection, TXCollection)
QB_IMPLEMENT_CLASS_PUBLISHED(TXStoredImages, TComponent)

namespace {

void CopyStream(const TMemoryStream& from, TMemoryStream& to)
{
    // Clears the target first, so the target ends up with exactly the source's bytes. It is then
    // rewound so the next read starts at byte 0.
    to.Clear();
    to.WriteString(from.DataString());
    to.SetPosition(0);
}

// A binary property over a memory stream: reading replaces the stream's bytes, writing
// copies the whole stream.
TDefinedProperty StreamProperty(const char* name, TMemoryStream& stream)
{
    // The final flag is true only when the stream already holds bytes. It is evaluated when the
    // property is defined.
    return {name,
            [&stream](TStream& from) {
                stream.Clear();
                stream.CopyFrom(from, 0);
                // Rewound after loading so LoadInto and the writer see the bytes from the start.
                stream.SetPosition(0);
            },
            [&stream](TStream& to) { to.WriteString(stream.DataString()); }, stream.Size() > 0};
}

}  // namespace

void TXImageItem::Publish(TPublisher<TXImageItem>& p)
{
    p.String("XFilter", &TXImageItem::XFilter);
    p.String("ImageClass", &TXImageItem::ImageClass);
}

void TXImageItem::DefineProperties(TDefinedProperties& props)
{
    TXCollectionItem::DefineProperties(props);
    props.push_back(StreamProperty("IData", image_));
    props.push_back(StreamProperty("RData", rgn_));
}

void TXImageItem::Assign(const TPersistent* source)
{
    if (const auto* src = dynamic_cast<const TXImageItem*>(source)) {
        // Without this check, CopyStream would clear this item's streams before reading them and
        // lose the bytes.
        if (src != this) {
            ImageClass = src->ImageClass;
            CopyStream(src->image_, image_);
            CopyStream(src->rgn_, rgn_);
        }
    }
    // Runs for every source, including this item and sources that are not image items.
    TXCollectionItem::Assign(source);
}

bool TXImageItem::LoadInto(TPicture& picture)
{
    // An empty image returns before any class lookup, so an item with no bytes never throws.
    if (image_.Size() == 0) return false;
    // Registers the graphic classes so GetClass can find ImageClass by name.
    RegisterGraphicClasses();
    const TClassInfo& info = GetClass(ImageClass);
    // The class must derive from TGraphic and be creatable. Otherwise this throws instead of
    // creating an object of the wrong type.
    if (!info.InheritsFrom(TGraphic::StaticClass()) || !info.CanCreate())
        throw EInvalidGraphic(ImageClass + " is no graphic class");
    std::unique_ptr<TGraphic> graphic(static_cast<TGraphic*>(info.Create()));
    // An earlier load or write may have left the position at the end of the stream.
    image_.SetPosition(0);
    graphic->LoadFromStream(image_);
    // The picture takes over the graphic only after it has loaded, so a throwing load leaves the
    // picture unchanged.
    picture.TakeGraphic(std::move(graphic));
    return true;
}

bool TXImageCollection::AddCopy(const TXImageItem* source, const std::string& name)
{
    if (!source) return false;
    TXImageItem* item = nullptr;
    try {
        item = static_cast<TXImageItem*>(Add());
        item->Assign(source);
        if (!name.empty()) item->SetDisplayName(name);
        return true;
    } catch (...) {
        delete item;  // leaves the collection
        return false;
    }
}

bool TXImageCollection::LoadImage(int index, TPicture& picture)
{
    if (index < 0 || index >= Count()) return false;
    try {
        // An exception from LoadInto, such as EInvalidGraphic, turns into false here.
        return GetItem(index)->LoadInto(picture);
    } catch (...) {
        return false;
    }
}

void TXStoredImages::Publish(TPublisher<TXStoredImages>& p)
{
    // The getter receives a const component but must return a non-const TPersistent pointer to its
    // collection, so it casts.
    p.Object("Images", [](const TXStoredImages& o) -> TPersistent* { return const_cast<TXImageCollection*>(&o.images_); });
}
