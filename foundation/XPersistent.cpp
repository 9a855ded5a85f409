/*
 * Assign sends a non-null source to the source's AssignTo. The base AssignTo calls the
 * destination's AssignError, which throws EConvertError naming both classes, or "nil" for a null
 * source.
 */
#include "foundation/XPersistent.h"

QB_IMPLEMENT_CLASS(TPersistent, TObject)

void TPersistent::Assign(const TPersistent* source)
{
    if (source) {
        source->AssignTo(this);
        return;
    }
    AssignError(nullptr);
}

void TPersistent::AssignTo(TPersistent* dest) const { dest->AssignError(this); }

void TPersistent::DefineProperties(TDefinedProperties&) {}

void TPersistent::AssignError(const TPersistent* source) const
{
    const std::string from = source ? source->ClassName() : std::string("nil");
    throw EConvertError("Cannot assign a " + from + " to a " + ClassName());
}
