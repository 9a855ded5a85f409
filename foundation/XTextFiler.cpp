/*
 * Text formats save by joining each group's text in group order, and load by turning a stream into
 * one string for MergeFromString or UpdateFromString, which this class refuses with a read error.
 * SaveToStream builds the whole text through SaveToString before anything reaches the stream.
 * Progress is nested: the filer takes one step per group, and each group takes one step per item
 * plus one for its header.
 */
#include "foundation/XTextFiler.h"

QB_IMPLEMENT_CLASS(TXTextFilerGroup, TXFilerGroup)
QB_IMPLEMENT_CLASS(TXTextFiler, TXFiler)

namespace {

std::string wholeStream(TStream& stream)
{
    stream.SetPosition(0);
    const int64_t size = stream.Size();
    // A negative size counts as empty, so the string is never given a negative length.
    std::string text(static_cast<size_t>(size > 0 ? size : 0), '\0');
    // Read may give fewer bytes than Size promised, so the string is cut to what actually arrived.
    text.resize(static_cast<size_t>(stream.Read(text.data(), static_cast<int64_t>(text.size()))));
    return text;
}

}  // namespace

bool TXTextFilerGroup::WriteAllText(std::string& text, TXProgressItem* progress, bool raise)
{
    text.clear();
    bool ok = false;
    try {
        TCollection* items = ItemCollection();
        // A group of 3 items gets a total of 4: one header step and three item steps. The header
        // step is counted even when no header is written.
        if (items) ProgressSetTotal(progress, static_cast<uint32_t>(items->Count()) + 1);
        if (HasFilerPart(WriteParts, fpHeader)) {
            // A failing part sets an error with raising requested, and the catch below then leaves
            // ok false. The text built so far stays in text.
            if (!WriteHeaderText(text, ProgressBeginStep(progress), InnerRaise)) XError.SetError(xeWrite, 0, Name, true);
        }
        for (int i = 0; items && i < items->Count(); ++i) {
            std::string itemText;
            if (!WriteItemText(items->Items(i), itemText, ProgressBeginStep(progress), InnerRaise))
                XError.SetError(xeWrite, 0, Name, true);
            text += itemText;
        }
        ok = true;
    } catch (const std::exception&) {
        ok = false;
    }
    // Progress is closed on success and on failure alike.
    ProgressDone(progress);
    XError.SetResultFirst(ok, xeWrite, 0, Name, raise);
    return ok;
}

bool TXTextFiler::MergeFromString(const std::string&, TXProgressItem*, bool raise)
{
    XError.SetError(xeRead, 0, "This format cannot be read", raise);
    return false;
}

bool TXTextFiler::UpdateFromString(const std::string&, TXProgressItem*, bool raise)
{
    XError.SetError(xeRead, 0, "This format cannot be updated", raise);
    return false;
}

bool TXTextFiler::MergeFromStream(TStream& stream, TXProgressItem* progress, bool raise)
{
    // The stream is read from position 0 whatever its current position. The inner call uses
    // DefaultRaise, and the outer raise decides what reaches the caller.
    return XProtectedResult(xeRead, raise, [&] { return MergeFromString(wholeStream(stream), progress, DefaultRaise); });
}

bool TXTextFiler::UpdateFromStream(TStream& stream, TXProgressItem* progress, bool raise)
{
    return XProtectedResult(xeRead, raise, [&] { return UpdateFromString(wholeStream(stream), progress, DefaultRaise); });
}

bool TXTextFiler::LoadFromString(const std::string& text, TXProgressItem* progress, bool raise)
{
    return XProtectedResult(xeRead, raise, [&] {
        // LoadByMode picks merge or update by Mode. Both lambdas see the same text.
        return LoadByMode([&] { return MergeFromString(text, progress, DefaultRaise); },
                          [&] { return UpdateFromString(text, progress, DefaultRaise); }, DefaultRaise);
    });
}

bool TXTextFiler::SaveToString(std::string& text, TXProgressItem* progress, bool raise)
{
    // On failure, text holds the groups joined before the failing one. The first failing group
    // stops the loop.
    text.clear();
    const bool ok = XProtectedResult(xeWrite, raise, [&] {
        ProgressSetTotal(progress, static_cast<uint32_t>(Groups.Count()));
        for (int i = 0; i < Groups.Count(); ++i) {
            std::string part;
            if (!Groups.Group(i)->WriteAllText(part, ProgressBeginStep(progress), InnerRaise)) return false;
            text += part;
        }
        return true;
    });
    ProgressDone(progress);
    return ok;
}

bool TXTextFiler::SaveToStream(TStream& stream, TXProgressItem* progress, bool raise)
{
    return XProtectedResult(xeWrite, raise, [&] {
        std::string text;
        // The stream is written only after the whole text is built, so a failed save leaves it
        // unchanged.
        if (!SaveToString(text, progress, InnerRaise)) return false;
        stream.WriteString(text);
        return true;
    });
}
