// The clash question and the failure box of the imports.
#include <gtest/gtest.h>

#include "mail/qbImportQuestions.h"
#include "qbImportTestUtil.h"

namespace {

TEST(ImportQuestions, ClashQuestionAndAnswers)
{
    qbtest::TImportTexts texts;
    qbtest::TScriptedDialogs dialogs;
    // The four scripted answers are used in order, one per question, and map to replace, add, skip
    // and skip; mrNone, which is not among the offered buttons, is treated like Cancel.
    dialogs.Answers = {mrYes, mrNo, mrCancel, mrNone};
    // The filter name carries both "%s" and a bare "%", so the text of the first box shows whether
    // the name is passed through unchanged.
    EXPECT_EQ(AskImportClash(qbkey::FilterClash, "Spam %s 100%"), TqbClashAnswer::caReplace);
    EXPECT_EQ(AskImportClash(qbkey::AccountClash, "Home"), TqbClashAnswer::caAdd);
    EXPECT_EQ(AskImportClash(qbkey::AccountClash, "Home"), TqbClashAnswer::caSkip);
    EXPECT_EQ(AskImportClash(qbkey::AccountClash, "Home"), TqbClashAnswer::caSkip);
    // All four questions showed a box, including the one answered with mrNone.
    ASSERT_EQ(dialogs.Shown.size(), 4u);
    const qbtest::TShownBox& box = dialogs.Shown[0];
    EXPECT_EQ(box.Text, "Replace the filter Spam %s 100%?");  // the name is an argument, never a format
    EXPECT_EQ(box.Caption, "Import");
    EXPECT_EQ(box.Icon, miQuestion);
    // Index 1 is the second button of the list checked below.
    EXPECT_EQ(box.DefaultIndex, 1);  // No
    EXPECT_EQ(box.Buttons, (std::vector<int32_t>{mrYes, mrNo, mrCancel}));
    EXPECT_EQ(dialogs.Shown[1].Text, "Replace the account Home?");
}

TEST(ImportQuestions, FailureBox)
{
    qbtest::TImportTexts texts;
    qbtest::TScriptedDialogs dialogs;
    // The failure box offers only Ok, so the scripted dialog returns mrOk at once and Answers,
    // empty here, is never read.
    ShowImportFailure(qbkey::AccountImportFailed, "/data/Accounts.ini");
    ASSERT_EQ(dialogs.Shown.size(), 1u);
    EXPECT_EQ(dialogs.Shown[0].Text, "Cannot import the accounts of /data/Accounts.ini");
    // Unlike the question's "Import" caption, the failure box carries no caption text.
    EXPECT_EQ(dialogs.Shown[0].Caption, "");
    EXPECT_EQ(dialogs.Shown[0].Icon, miWarning);
    EXPECT_EQ(dialogs.Shown[0].Buttons, (std::vector<int32_t>{mrOk}));
}

}  // namespace
