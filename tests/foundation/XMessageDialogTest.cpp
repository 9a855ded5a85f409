// The message dialog variable without a window: the headless answer, the button sets and
// putting a replacement in place for a while.
#include <gtest/gtest.h>

#include "foundation/XMessageDialog.h"

namespace {

// The ModalResult of each button, in the set's order.
std::vector<int32_t> Results(const TXMsgBoxButtons& buttons)
{
    std::vector<int32_t> r;
    for (const TXMsgBoxButton& b : buttons) r.push_back(b.ModalResult);
    return r;
}

TEST(XMessageDialog, ButtonSetsCarryTheirResults)
{
    EXPECT_EQ(Results(MsgButtonsOK), (std::vector<int32_t>{1}));
    EXPECT_EQ(Results(MsgButtonsYesNo), (std::vector<int32_t>{6, 7}));
    EXPECT_EQ(Results(MsgButtonsRetryCancel), (std::vector<int32_t>{4, 2}));
    EXPECT_EQ(Results(MsgButtonsYesNoCancel), (std::vector<int32_t>{6, 7, 2}));
    // Every button in every set has a caption.
    for (const TXMsgBoxButtons* set : {&MsgButtonsOK, &MsgButtonsYesNo, &MsgButtonsRetryCancel, &MsgButtonsYesNoCancel})
        for (const TXMsgBoxButton& b : *set) EXPECT_FALSE(b.Caption.empty());
}

TEST(XMessageDialog, HeadlessAnswerIsCloseWithoutChoosing)
{
    // With no replacement in place, every call answers mrCancel.
    EXPECT_EQ(XMessageDialog("Save failed", "", miWarning, 0, MsgButtonsRetryCancel), mrCancel);
    bool checked = true;
    EXPECT_EQ(XMessageDialogCheck("text", "", "again?", miQuestion, 0, MsgButtonsYesNo, checked), mrCancel);
    // The check box value passed in is left as it was.
    EXPECT_TRUE(checked);
}

TEST(XMessageDialog, ScopeInstallsAndRestores)
{
    std::string seen;
    {
        // The replacement answers while the scope lives and receives the text, the icon and the
        // button set.
        TXMessageDialogScope scope([&](const std::string& text, const std::string&, int32_t icon, int32_t,
                                       const TXMsgBoxButtons& buttons) {
            seen = text + "/" + std::to_string(icon) + "/" + std::to_string(buttons.size());
            return mrRetry;
        });
        EXPECT_EQ(XMessageDialog("hello", "", miError, 0, MsgButtonsRetryCancel), mrRetry);
    }
    // The icon arrives unchanged as miError's value, and the retry/cancel set has 2 buttons.
    EXPECT_EQ(seen, "hello/32513/2");
    // Once the scope has ended the headless answer is back.
    EXPECT_EQ(XMessageDialog("hello", "", miError, 0, MsgButtonsRetryCancel), mrCancel);
}

}  // namespace
