// The filer of the accounts file "Accounts.ini": a chunked container (tag base "Kv") with the
// header kind 8000, application 2000, version 500, flags 0 and the name "Account", holding one
// group "Account" (record kind 2005): a header record with the object text of TqbAccountIni,
// then one record per account in collection order (entry 0 the item's Text, entry 1 the
// object text of the TqbAccountItem).
//
// Passwords: each account runs StorePassword just before it is written (CPassword is the
// session password only when RememberPassword) and RestorePassword just after it is read.
// Files are created with mode 0600.
//
// Failure: the filer operations' Boolean results and XError (12 wrong file, 13 read, 14 write).
// GUI thread.
#pragma once

#include "foundation/XRStreamFiler.h"

class TqbAccountFilerGroup : public TXRStreamFilerGroup {
    QB_DECLARE_CLASS(TqbAccountFilerGroup)
public:
    TqbAccountFilerGroup();
    bool AfterReadItem(TObject* item, bool raise) override;
    bool BeforeWriteItem(TObject* item, bool raise) override;
};

class TqbAccountFiler : public TXRStreamFiler {
    QB_DECLARE_CLASS(TqbAccountFiler)
public:
    TqbAccountFiler();
    // For a TqbAccounts: the group "Account" with its account collection as items and its
    // TqbAccountIni as header object. Any other object gets no group.
    void Attach(TObject* data) override;
};
