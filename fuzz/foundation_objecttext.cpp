// Reads arbitrary bytes as object text into a settings-like component, and checks that the
// flat reader reads what the general parser reads whenever it takes a text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/XComponent.h"
#include "foundation/XObjectText.h"
#include "foundation/XObjectTextParse.h"

namespace {

// The declaration comes first because the value overload and the property-list overload call each
// other on nested values.
bool same(const TOTValue& a, const TOTValue& b);

bool same(const std::vector<TOTProperty>& a, const std::vector<TOTProperty>& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].name != b[i].name || a[i].line != b[i].line || !same(a[i].value, b[i].value)) return false;
    return true;
}

bool same(const TOTValue& a, const TOTValue& b)
{
    // Scalars, names and sizes are compared first, so the loops below only index lists of equal
    // length.
    if (a.kind != b.kind || a.i != b.i || a.s != b.s || a.names != b.names || a.list.size() != b.list.size() ||
        a.items.size() != b.items.size())
        return false;
    // A float that differs from itself is NaN, so two NaNs count as the same. For example, both
    // readers giving nan for one property passes, while nan against 0 fails.
    if (!(a.f == b.f || (a.f != a.f && b.f != b.f))) return false;
    for (size_t i = 0; i < a.list.size(); ++i)
        if (!same(a.list[i], b.list[i])) return false;
    for (size_t i = 0; i < a.items.size(); ++i)
        if (!same(a.items[i].props, b.items[i].props)) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    // This object lives across runs, so anything the flat reader leaves uncleared from an earlier
    // text shows up as a mismatch against the fresh parse.
    static TOTObject reused;  // as a loader keeps it between texts
    TOTObject general;
    std::string error;
    const bool parsed = ParseObjectText(text, general, error);
    // The flat reader may decline a text. When it accepts one, the general parser must accept it
    // too, with the same name, class and properties and no child objects.
    if (ParseFlatObjectText(text, reused)) {
        if (!parsed || reused.name != general.name || reused.className != general.className ||
            !general.children.empty() || !same(reused.props, general.props))
            std::abort();
    }
    TXStoredStream target;
    try {
        // Exceptions are an allowed outcome for malformed text, so they are caught and ignored
        // here and below.
        StringToComponent(text, &target);
    } catch (const Exception&) {
    }
    try {
        // With no target given, the returned component belongs to the caller and is deleted at
        // once.
        delete StringToComponent(text, nullptr);
    } catch (const Exception&) {
    }
    return 0;
}
