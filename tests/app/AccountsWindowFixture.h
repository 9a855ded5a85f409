// The fixture of the account, auto-reply and option window tests: the built-in English, a
// stand-in main window whose accounts object is the global Accounts, the accounts file in a
// fresh folder, and message boxes answered by the test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/XLanguage.h"
#include "foundation/XLanguageBuiltin.h"
#include "foundation/XLanguageWizard.h"
#include "foundation/XMessageDialog.h"
#include "mail/qbAccounts.h"
#include "support/TempRoot.h"
#include "tests/app/FakeMainWindow.h"

class TAccountsWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(wizard.AddLanguageStream(BuiltinEnglishStream()));
        ASSERT_TRUE(wizard.SwitchLanguage(0));
        Accounts = &main.accounts;
        AccountsModified = false;
        AccountsFileName = dir.Path() + "Accounts.ini";
    }
    void TearDown() override
    {
        Accounts = nullptr;
        AccountsModified = false;
        Lg.Clear();
    }
    // Answers every message box with answer and records its text in messages.
    TXMessageDialogScope Answer(int32_t answer)
    {
        return TXMessageDialogScope([this, answer](const std::string& text, const std::string&, int32_t, int32_t,
                                                   const TXMsgBoxButtons&) {
            messages.push_back(text);
            return answer;
        });
    }

    qbtest::TempRoot dir;
    TXLgWizard wizard{LgQuellboxAppID, LgQuellboxAppVer};
    TFakeMainWindow main;
    std::vector<std::string> messages;
};
