#include "app/DataF.h"

#include "foundation/XLanguageBuiltin.h"

TData::TData(QObject* parent) : QObject(parent) {}

TStream& TData::lgStream() { return BuiltinEnglishStream(); }
