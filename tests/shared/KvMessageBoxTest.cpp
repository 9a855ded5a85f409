/*
 * Tests the message box button sets and the dialog entry points with no window layer present.
 * Button captions follow CurrentLanguage while InitKvSysUtils is in effect. MessageDialog and
 * MessageDialogCheck answer 2 unless a TKvMessageDialogScope supplies callbacks for its lifetime.
 */
#include "shared/KvMessageBox.h"

#include <gtest/gtest.h>

#include "shared/KvSysUtils.h"
#include "shared/KvXLang.h"

namespace {

// Flattens a set to "caption:modal result " per button, so whole sets compare as one string.
std::string Captions(const TKvMsgButtons& set)
{
    std::string s;
    for (const TKvMsgButton& b : set) s += b.Caption + ":" + std::to_string(b.ModalResult) + " ";
    return s;
}

}  // namespace

TEST(KvMessageBox, ButtonSetsFollowTheCurrentLanguage)
{
    InitKvSysUtils();
    TKvXLanguage german;
    TMemoryStream words(std::string("CapOK=Gut\r\nCapCancel=Abbrechen\r\nCapYes=Ja\r\nCapNo=Nein\r\n"
                                    "CapRetry=Wiederholen\r\nCapReplace=Ersetzen\r\nCapAppend=Anf\xfcgen\r\n"
                                    "CapOverwrite=\xdc" "berschreiben\r\nCapResume=Fortsetzen\r\nCapRename=Umbenennen\r\n"
                                    "CapContinue=Weiter\r\nCapExit=Beenden\r\n"));
    german.LoadWords(words, true);
    // Assigning the language while InitKvSysUtils is in effect updates the captions of the button
    // sets; the modal results stay fixed per button, such as Yes 6, No 7 and Cancel 2.
    CurrentLanguage.Assign(&german);

    struct Case {
        const TKvMsgButtons* set;
        std::string captions;
    } cases[] = {
        {&KvMsgButtonsOK, "Gut:1 "},
        {&KvMsgButtonsContinue, "Weiter:1 "},
        {&KvMsgButtonsOKCancel, "Gut:1 Abbrechen:2 "},
        {&KvMsgButtonsYesNo, "Ja:6 Nein:7 "},
        {&KvMsgButtonsYesNoCancel, "Ja:6 Nein:7 Abbrechen:2 "},
        {&KvMsgButtonsRetryCancel, "Wiederholen:4 Abbrechen:2 "},
        {&KvMsgButtonsReplaceAppendCancel, "Ersetzen:6 Anf\xfcgen:7 Abbrechen:2 "},
        {&KvMsgButtonsOverwriteResumeCancel, "\xdc" "berschreiben:4 Fortsetzen:1 Abbrechen:2 "},
        {&KvMsgButtonsOverwriteCancel, "\xdc" "berschreiben:4 Abbrechen:2 "},
        {&KvMsgButtonsRenameOverwriteCancel, "Umbenennen:1 \xdc" "berschreiben:4 Abbrechen:2 "},
        {&KvMsgButtonsIgnoreExit, ":1 Beenden:2 "},  // no CapIgnore line: empty
    };
    for (const Case& c : cases) EXPECT_EQ(Captions(*c.set), c.captions);
    // Eleven sets are registered, one for each case above.
    EXPECT_EQ(MsgButtonSets.size(), 11u);

    // Clearing the language and calling UpdateLanguage empties the captions but keeps the modal
    // results.
    CurrentLanguage.Clear();
    UpdateLanguage();
    EXPECT_EQ(Captions(KvMsgButtonsYesNo), ":6 :7 ");

    DoneKvSysUtils();
    CurrentLanguage.Assign(&german);
    EXPECT_EQ(Captions(KvMsgButtonsYesNo), ":6 :7 ");  // no longer listening
    // Calling InitKvSysUtils again reads the current language at once, without a further Assign.
    InitKvSysUtils();
    EXPECT_EQ(Captions(KvMsgButtonsYesNo), "Ja:6 Nein:7 ");
    // Leaves no language set when the test ends.
    CurrentLanguage.Clear();
    UpdateLanguage();
}

TEST(KvMessageBox, HeadlessAnswerAndScope)
{
    bool checked = true;
    // Without a scope, both dialogs answer 2 and the check value stays as it was.
    EXPECT_EQ(MessageDialog("text", "", 32514, 0, KvMsgButtonsYesNo), 2);
    EXPECT_EQ(MessageDialogCheck("text", "", "", 32514, 0, KvMsgButtonsYesNo, checked), 2);
    EXPECT_TRUE(checked);
    {
        std::string seen;
        // While the scope lives, the first callback answers MessageDialog and the second answers
        // MessageDialogCheck; here def 1 picks No in the Yes/No set, giving 7.
        TKvMessageDialogScope scope(
            [&](const std::string& text, const std::string&, int32_t icon, int32_t def, const TKvMsgButtons& b) {
                seen = text + "/" + std::to_string(icon) + "/" + std::to_string(def);
                return b[static_cast<size_t>(def)].ModalResult;
            },
            [](const std::string&, const std::string&, const std::string&, int32_t, int32_t, const TKvMsgButtons&,
               bool& c) {
                c = !c;
                return 7;
            });
        EXPECT_EQ(MessageDialog("Replace?", "", 32515, 1, KvMsgButtonsYesNo), 7);
        EXPECT_EQ(seen, "Replace?/32515/1");
        EXPECT_EQ(MessageDialogCheck("t", "", "", 0, 0, KvMsgButtonsYesNo, checked), 7);
        EXPECT_FALSE(checked);
    }
    // Once the scope has ended, the headless answer 2 comes back.
    EXPECT_EQ(MessageDialog("text", "", 0, 0, KvMsgButtonsOK), 2);
}
