/*
 * Implements the load and save helpers by filer class. withFiler clears XError, then runs its work
 * inside XProtected with the caller's code and raise. That work makes a filer of the class through
 * makeFiler, attaches the data object and runs the one operation. The filer's unique_ptr frees it
 * when the call ends. Inner filer calls run with DefaultRaise, and the outer raise decides what
 * reaches the caller.
 */
#include "foundation/XFilerIO.h"

#include <memory>

#include "foundation/XSysUtils.h"

namespace {

// A filer of the class attached to data; nullptr when the class is no creatable filer.
std::unique_ptr<TXFiler> makeFiler(const TClassInfo& filerClass, TObject* data)
{
    // A class outside the TXFiler tree, or one that cannot be created, gives nullptr, so the
    // static_cast below only ever sees a filer class.
    if (!filerClass.InheritsFrom(TXFiler::StaticClass()) || !filerClass.CanCreate()) return nullptr;
    std::unique_ptr<TXFiler> filer(static_cast<TXFiler*>(filerClass.Create()));
    // Attach makes the groups that every load and save works through, so it runs before the filer
    // is handed to an operation.
    filer->Attach(data);
    return filer;
}

// Runs op on a new filer with the report pattern of these helpers.
template <class Op>
bool withFiler(const TClassInfo& filerClass, TObject* data, int32_t code, bool raise, Op op)
{
    // Cleared first so that XError starts this call without a code left by an earlier one.
    XError.Clear();
    return XProtected(code, raise, [&] {
        std::unique_ptr<TXFiler> filer = makeFiler(filerClass, data);
        // The reason is recorded without raising; the false returned next is what XProtected then
        // reports under code and raise.
        if (!filer) XError.SetError(code, 0, filerClass.Name() + " is no filer class", false);
        return filer && op(*filer);
    });
}

}  // namespace

bool LoadObjectFromStream(TStream& stream, const TClassInfo& filerClass, TObject* data, TXProgressItem* progress,
                          bool raise)
{
    return withFiler(filerClass, data, xeRead, raise,
                     [&](TXFiler& f) { return f.LoadFromStream(stream, progress, DefaultRaise); });
}

bool LoadObjectFromFile(const std::string& fileName, const TClassInfo& filerClass, TObject* data,
                        TXProgressItem* progress, bool raise)
{
    // Checked before any filer is made, so a missing file reports code 25 rather than the read
    // code, and the data object is never touched.
    if (!IsFile(fileName)) {  // a folder of that name is no file either
        XError.SetError(xeFileMissing, 0, fileName, raise);
        return false;
    }
    return withFiler(filerClass, data, xeRead, raise,
                     [&](TXFiler& f) { return f.LoadFromFile(fileName, progress, DefaultRaise); });
}

bool SaveObjectToFile(const std::string& fileName, const TClassInfo& filerClass, TObject* data,
                      TXProgressItem* progress, bool raise)
{
    return withFiler(filerClass, data, xeWrite, raise,
                     [&](TXFiler& f) { return f.SaveToFile(fileName, progress, DefaultRaise); });
}

bool SaveObjectToFileSafe(const std::string& fileName, const TClassInfo& filerClass, TObject* data,
                          TXProgressItem* progress, bool raise)
{
    // Identical to SaveObjectToFile, whose filer SaveToFile already replaces the old file only
    // after a complete write.
    return SaveObjectToFile(fileName, filerClass, data, progress, raise);
}

bool AppendObjectToFile(const std::string& fileName, const TClassInfo& filerClass, TObject* data,
                        TXProgressItem* progress, bool raise)
{
    return withFiler(filerClass, data, xeWrite, raise,
                     [&](TXFiler& f) { return f.AppendToFile(fileName, progress, DefaultRaise); });
}
