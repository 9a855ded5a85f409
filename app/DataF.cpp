/*
 * Constructs advStream from the built-in ads data and creates the about box along with the module.
 */
#include "app/DataF.h"

#include "foundation/XLanguageBuiltin.h"
#include "ui/XAboutDialog.h"
#include "ui/XAdvLoad.h"

TData::TData(QObject* parent)
    : QObject(parent), advStream(BuiltinAdsData()), AboutDlg(std::make_unique<TXAboutDialog>())
{
}

TData::~TData() = default;

TStream& TData::lgStream() { return BuiltinEnglishStream(); }
