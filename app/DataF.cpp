#include "app/DataF.h"

#include "foundation/XLanguageBuiltin.h"
#include "ui/XAboutDialog.h"

TData::TData(QObject* parent) : QObject(parent), AboutDlg(std::make_unique<TXAboutDialog>()) {}

TData::~TData() = default;

TStream& TData::lgStream() { return BuiltinEnglishStream(); }
