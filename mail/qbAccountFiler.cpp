/*
 * Sets up the filer of the accounts file with its container class, header and 0600 permissions.
 * Attach adds one "Account" group for a TqbAccounts. That group wraps each item's write and read
 * to move the password between SessionPassword and CPassword, then calls the base hook.
 */
#include "mail/qbAccountFiler.h"

#include "foundation/XQStream.h"
#include "mail/qbAccounts.h"
#include "mail/qbDataFiles.h"

QB_IMPLEMENT_CLASS(TqbAccountFilerGroup, TXRStreamFilerGroup)
QB_IMPLEMENT_CLASS(TqbAccountFiler, TXRStreamFiler)

namespace {
// 0600 lets only the file's owner read and write it.
constexpr unsigned AccountFileMode = 0600;  // the file holds passwords
}  // namespace

TqbAccountFilerGroup::TqbAccountFilerGroup()
{
    RecordKind = qbAccountRecordKind;
    HeaderEntries = 1;
    ItemEntries = 2;
}

bool TqbAccountFilerGroup::AfterReadItem(TObject* item, bool raise)
{
    // RestorePassword runs before the base hook, so SessionPassword is already set when the base
    // hook sees the item.
    if (auto* account = dynamic_cast<TqbAccountItem*>(item)) account->RestorePassword();
    return TXRStreamFilerGroup::AfterReadItem(item, raise);
}

bool TqbAccountFilerGroup::BeforeWriteItem(TObject* item, bool raise)
{
    if (auto* account = dynamic_cast<TqbAccountItem*>(item)) account->StorePassword();
    return TXRStreamFilerGroup::BeforeWriteItem(item, raise);
}

TqbAccountFiler::TqbAccountFiler()
{
    ContainerClass = &TKvQStream::StaticClass();
    FileHeader = DataFileHeader(qbAccountContainerName);
    FilePermissions = AccountFileMode;
}

void TqbAccountFiler::Attach(TObject* data)
{
    // The base Attach runs first. Any object other than a TqbAccounts gets no group.
    TXRStreamFiler::Attach(data);
    auto* accounts = dynamic_cast<TqbAccounts*>(data);
    if (!accounts) return;
    Groups.AddGroup<TqbAccountFilerGroup>(this, "Account", accounts->AccountIni(), accounts->Items());
}
