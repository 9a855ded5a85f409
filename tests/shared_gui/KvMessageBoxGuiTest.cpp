/*
 * Tests message boxes: KvMessageGeometry, a layout computed from the measured letter M; the forms
 * that kv::CreateMessageForm and kv::CreateNamedMessageForm build to that layout; and the modal
 * MessageDialog calls. The fixture puts button words into CurrentLanguage through Assign, which
 * re-texts listeners, and TearDown empties them again. Modal calls are answered by zero timers
 * that find the active modal form and press a key or click its close box.
 */
#include "shared/gui/KvMessageBoxGui.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

#include "foundation/gui/XAppUtilsGui.h"
#include "foundation/gui/XTextBreaks.h"
#include "shared/KvSysUtils.h"
#include "shared/gui/KvCursors.h"
#include "shared/KvXLang.h"
#include "support/Screens.h"
#include "support/WindowSystem.h"

namespace {

TMessageLayoutInput Input(QSize text, std::vector<int> buttons, bool icon = false)
{
    TMessageLayoutInput in;
    // Worked example, the first case: the client is 20 + 200 + 20 = 240 wide and 16 + 16 text + 20
    // + 25 button + 16 = 93 high. The single 75-wide button sits at x (240 - 75) / 2 = 82 and y 16
    // + 16 + 20 = 52.
    in.LetterM = QSize(10, 16);  // HM 20, VM 16, HS 25, VS 20
    in.CaptionWidth = 100;
    in.Text = text;
    in.Icon = icon;
    in.ButtonTextWidths = std::move(buttons);
    return in;
}

}  // namespace

TEST(KvMessageGeometry, DistancesFromTheLetterM)
{
    struct Case {
        const char* name;
        TMessageLayoutInput in;
        QSize client;
        QRect icon, text, check;
        std::vector<QRect> buttons;
    };
    TMessageLayoutInput icon3 = Input(QSize(200, 16), {20, 60, 10}, true);
    TMessageLayoutInput check = icon3;
    check.CheckBox = true;
    check.CheckBoxHeight = 17;
    TMessageLayoutInput wideCheck = check;
    wideCheck.CheckBoxWidth = 400;
    // Right to left mirrors the icon to 318 - 20 - 32 = 266 and the text to 266 - 25 - 200 = 41,
    // while the buttons keep their places.
    TMessageLayoutInput rtl = icon3;
    rtl.RightToLeft = true;
    TMessageLayoutInput caption = icon3;
    caption.CaptionWidth = 500;
    // The 60-high text is taller than the icon, so it starts at the top margin 16, and the buttons
    // start at 16 + 60 + 20 = 96.
    TMessageLayoutInput tall = Input(QSize(100, 60), {10, 10}, true);
    // At 120 ppi the client is 20 + 100 + 20 = 140 wide, the 94-wide button sits at (140 - 94) / 2
    // = 23, and the height is 52 + 31 + 16 = 99.
    TMessageLayoutInput dpi = Input(QSize(100, 16), {10});
    dpi.PixelsPerInch = 120;
    // With an icon, the text starts at x 20 + 32 + 25 = 77 and y 16 + (32 - 16) / 2 = 24. Three
    // 88-wide buttons with gaps of 7 make a 278 row, so the client is 318 wide and the buttons sit
    // at y 16 + 32 + 20 = 68. A 17-high check box moves them to 68 + 17 + 20 = 105, and a wider
    // check box or caption recentres the row, for example (440 - 278) / 2 = 81.
    const Case cases[] = {
        {"one button, no icon", Input(QSize(200, 16), {20}), QSize(240, 93), QRect(), QRect(20, 16, 200, 16), QRect(),
         {QRect(82, 52, 75, 25)}},
        // A text lower than the icon is centred against it; the widest caption sets every width.
        {"icon, three buttons", icon3, QSize(318, 109), QRect(20, 16, 32, 32), QRect(77, 24, 200, 16), QRect(),
         {QRect(20, 68, 88, 25), QRect(115, 68, 88, 25), QRect(210, 68, 88, 25)}},
        {"check box", check, QSize(318, 146), QRect(20, 16, 32, 32), QRect(77, 24, 200, 16), QRect(20, 68, 278, 17),
         {QRect(20, 105, 88, 25), QRect(115, 105, 88, 25), QRect(210, 105, 88, 25)}},
        {"check caption wider than the rest", wideCheck, QSize(440, 146), QRect(20, 16, 32, 32),
         QRect(77, 24, 200, 16), QRect(20, 68, 400, 17),
         {QRect(81, 105, 88, 25), QRect(176, 105, 88, 25), QRect(271, 105, 88, 25)}},
        {"right to left", rtl, QSize(318, 109), QRect(266, 16, 32, 32), QRect(41, 24, 200, 16), QRect(),
         {QRect(20, 68, 88, 25), QRect(115, 68, 88, 25), QRect(210, 68, 88, 25)}},
        {"long caption", caption, QSize(500, 109), QRect(20, 16, 32, 32), QRect(77, 24, 200, 16), QRect(),
         {QRect(111, 68, 88, 25), QRect(206, 68, 88, 25), QRect(301, 68, 88, 25)}},
        {"tall text", tall, QSize(197, 137), QRect(20, 16, 32, 32), QRect(77, 16, 100, 60), QRect(),
         {QRect(20, 96, 75, 25), QRect(102, 96, 75, 25)}},
        // At 120 pixels per inch: gap 9, buttons 94 x 31; the letter M is measured, not scaled.
        {"120 ppi", dpi, QSize(140, 99), QRect(), QRect(20, 16, 100, 16), QRect(), {QRect(23, 52, 94, 31)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TMessageLayout l = KvMessageGeometry(c.in);
        EXPECT_EQ(l.Client, c.client);
        EXPECT_EQ(l.Icon, c.icon);
        EXPECT_EQ(l.Text, c.text);
        EXPECT_EQ(l.CheckBox, c.check);
        EXPECT_EQ(l.Buttons, c.buttons);
    }
}

class KvMessageBoxGuiTest : public testing::Test {
protected:
    void SetUp() override
    {
        InitWindowUtilities();
        InitKvSysUtils();
        InitKvMessageBoxGui();
        QGuiApplication::setApplicationDisplayName("Setup Test");
        SetLanguage("CapOK=OK\r\nCapCancel=Cancel\r\nCapYes=&Yes\r\nCapNo=&No\r\nCapReplace=&Replace\r\n"
                    "CapAppend=&Append\r\nTxtDoNotShowMessageAgain=Do not show this message again\r\n");
    }
    void TearDown() override
    {
        // UpdateLanguage after Clear lets the listeners re-text from the empty table before the
        // next test.
        CurrentLanguage.Clear();
        UpdateLanguage();
        QGuiApplication::setApplicationDisplayName(QString());
    }
    // Loads a separate language and Assigns it, because Assign re-texts every listener whatever
    // Active says.
    static void SetLanguage(const std::string& words)
    {
        TKvXLanguage l;
        TMemoryStream s(words);
        l.LoadWords(s, true);
        CurrentLanguage.Assign(&l);
    }
    // Builds, shows and activates the form, then saves a picture of it under the given name. The
    // caller owns the form, and it is deleted when the pointer goes.
    std::unique_ptr<TXMessageForm> Shown(const std::string& name, const std::string& text, int32_t icon,
                                         int32_t defaultIndex, const TKvMsgButtons& buttons, bool check = false,
                                         const std::string& checkCaption = "")
    {
        std::unique_ptr<TXMessageForm> form(
            kv::CreateMessageForm(check, text, "Quellbox Setup", checkCaption, icon, defaultIndex, buttons, true));
        form->show();
        form->activateWindow();
        EXPECT_TRUE(qbtest::SaveScreen(*form, "KvMessageBox", name));
        return form;
    }
};

TEST_F(KvMessageBoxGuiTest, KeysAndTheCloseBox)
{
    struct Case {
        const char* name;
        const TKvMsgButtons* buttons;
        int32_t defaultIndex;
        int key;         // 0: the close box
        int32_t result;  // -1: the dialog stays open
    } cases[] = {
        {"ok-enter", &KvMsgButtonsOK, 0, Qt::Key_Return, 1},
        {"ok-closebox", &KvMsgButtonsOK, 0, 0, 2},
        {"okcancel-esc", &KvMsgButtonsOKCancel, 0, Qt::Key_Escape, 2},
        {"yesno-enter-default-no", &KvMsgButtonsYesNo, 1, Qt::Key_Return, 7},
        {"yesno-esc", &KvMsgButtonsYesNo, 0, Qt::Key_Escape, -1},
        {"replace-append-cancel-esc", &KvMsgButtonsReplaceAppendCancel, 0, Qt::Key_Escape, 2},
        {"replace-append-cancel-enter", &KvMsgButtonsReplaceAppendCancel, 1, Qt::Key_Return, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto form = Shown(c.name, "The file already exists. Replace it?", 32514, c.defaultIndex, *c.buttons);
        // Setting -1 first means a key the dialog ignores leaves -1, so the case can tell that the
        // form stayed open. With Yes and No and no Cancel, Escape does nothing.
        form->setResult(-1);
        if (c.key == 0)
            qbtest::ClickCloseBox(*form);
        else
            qbtest::PressKey(*form, c.key);
        // Enter picks the button at defaultIndex. Escape and the close box give 2 where a Cancel
        // button or a lone OK is shown.
        EXPECT_EQ(form->result(), c.result);
        EXPECT_EQ(form->isVisible(), c.result == -1);
    }
}

TEST_F(KvMessageBoxGuiTest, BuiltWithThisGeometry)
{
    auto form = Shown("icon-three-buttons", "Replace the existing file?", 32515, 0, KvMsgButtonsReplaceAppendCancel);
    const TMessageLayout& l = form->Layout();
    // The form is sized to the layout's Client, so the geometry numbers are what appears on
    // screen.
    EXPECT_EQ(form->size(), l.Client);
    ASSERT_EQ(l.Buttons.size(), 3u);
    // Centred: the same space on both sides of the row (give or take the odd pixel).
    EXPECT_LE(std::abs(l.Buttons.front().left() - (l.Client.width() - 1 - l.Buttons.back().right())), 1);
    EXPECT_EQ(form->findChild<QLabel*>("MessageLabel")->geometry(), l.Text);
    EXPECT_EQ(form->Button(0)->text(), "&Replace");
    EXPECT_EQ(form->windowTitle(), "Quellbox Setup");
    for (int32_t icon : {32513, 32514, 32516, 0}) {
        auto f = Shown("icon-" + std::to_string(icon), "A message.", icon, 0, KvMsgButtonsOK);
        // Each non-zero icon adds an IconImage label; 0 adds none.
        EXPECT_EQ(f->findChild<QLabel*>("IconImage") != nullptr, icon != 0);
    }
}

TEST_F(KvMessageBoxGuiTest, CheckBoxStateComesBackAndItsCaptionDefaults)
{
    auto form = Shown("check-default-caption", "Show the readme file?", 32514, 0, KvMsgButtonsYesNo, true);
    ASSERT_NE(form->CheckBox(), nullptr);
    EXPECT_EQ(form->CheckBox()->text(), "Do not show this message again");
    EXPECT_EQ(form->CheckBox()->geometry(), form->Layout().CheckBox);
    // The check box is at least as wide as its size hint, so the layout made room for the whole
    // caption.
    EXPECT_GE(form->CheckBox()->width(), form->CheckBox()->sizeHint().width());  // the caption is not cut
    auto own = Shown("check-own-caption", "Delete the folder?", 32515, 0, KvMsgButtonsYesNo, true, "Always");
    EXPECT_EQ(own->CheckBox()->text(), "Always");

    bool checked = true;
    // This runs inside MessageDialogCheck's modal loop. Unchecking reaches checked through its
    // reference, and Enter picks the button at default index 1, which answers 7.
    QTimer::singleShot(0, [] {
        auto* modal = qobject_cast<TXMessageForm*>(QApplication::activeModalWidget());
        ASSERT_NE(modal, nullptr);
        modal->CheckBox()->setChecked(false);
        qbtest::PressKey(*modal, Qt::Key_Return);
    });
    EXPECT_EQ(MessageDialogCheck("Again?", "", "", 0, 1, KvMsgButtonsYesNo, checked), 7);
    EXPECT_FALSE(checked);

    // The close box on an OK-only box answers 2, as in the ok-closebox case.
    QTimer::singleShot(0, [] {
        auto* modal = qobject_cast<TXMessageForm*>(QApplication::activeModalWidget());
        ASSERT_NE(modal, nullptr);
        qbtest::ClickCloseBox(*modal);
    });
    EXPECT_EQ(MessageDialog("Close me", "", 32516, 0, KvMsgButtonsOK), 2);
}

TEST_F(KvMessageBoxGuiTest, CaptionsFollowALanguageSwitch)
{
    SetLanguage("CapYes=&Ja\r\nCapNo=&Nein\r\nTxtDoNotShowMessageAgain=Nicht mehr anzeigen\r\n");
    auto form = Shown("german", "Setup beenden?", 32514, 0, KvMsgButtonsYesNo, true);
    EXPECT_EQ(form->Button(0)->text(), "&Ja");
    EXPECT_EQ(form->Button(1)->text(), "&Nein");
    EXPECT_EQ(form->CheckBox()->text(), "Nicht mehr anzeigen");
}

TEST(KvCursors, SlotsOneToThreeAreTheFoundationsPictures)
{
    EXPECT_EQ(KvScreenCursor(crKvHandMove).shape(), ScreenCursor(crHandMove).shape());
    EXPECT_EQ(KvScreenCursor(crKvHandPoint).shape(), ScreenCursor(crHandPoint).shape());
    EXPECT_EQ(KvScreenCursor(crKvPick).shape(), ScreenCursor(crPick).shape());
    EXPECT_EQ(KvScreenCursor(4).shape(), Qt::ArrowCursor);
}

// A message that names files shows each name in the user's own letters and the language's text
// from its code page: the names on disk in UTF-8 (accents, Cyrillic, Chinese, a letter outside
// the basic plane), the text in Windows-1252 with letters of its own ("\xfc").
TEST_F(KvMessageBoxGuiTest, NamesInTheUsersOwnLetters)
{
    struct Case {
        const char* title;
        std::string name;  // UTF-8, as on disk
    };
    const std::vector<Case> cases = {
        {"cyrillic", "/home/u/Caf\xc3\xa9 \xc3\x9c \xd0\x9f\xd0\xbe\xd1\x87\xd1\x82\xd0\xb0"},
        {"cjk", "/home/u/\xe9\x82\xae\xe4\xbb\xb6"},
        {"emoji", "/home/u/Post \xf0\x9f\x93\xa7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // Format puts the UTF-8 name in at %s while the surrounding text is read in its code page;
        // both must come out as one QString built from UTF-8.
        const TKvMessageText text = TKvMessageText::Format("L\xf6schen: %s?", {TKvMessageText::Name(c.name)});
        const QString expected = QString::fromUtf8("L\xc3\xb6schen: " + c.name + "?");
        EXPECT_EQ(kv::MessageTextToQString(text), expected);
        std::unique_ptr<TXMessageForm> form(kv::CreateNamedMessageForm(text, "Confirm", 32514, 1, KvMsgButtonsYesNo));
        form->show();
        const QLabel* label = form->findChild<QLabel*>("MessageLabel");
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), expected);
        EXPECT_EQ(form->windowTitle(), "Confirm");
        ASSERT_NE(form->Button(1), nullptr);
        // A defaultIndex of 1 makes the second button the default.
        EXPECT_TRUE(form->Button(1)->isDefault());
        EXPECT_TRUE(qbtest::SaveScreen(*form, "KvMessageBox", std::string("named-") + c.title));
    }

    // The installed dialog shows it and answers the button chosen.
    QTimer::singleShot(0, [] {
        auto* modal = qobject_cast<TXMessageForm*>(QApplication::activeModalWidget());
        ASSERT_NE(modal, nullptr);
        EXPECT_TRUE(modal->findChild<QLabel*>("MessageLabel")->text().endsWith(QString::fromUtf8("\xe9\x82\xae")));
        qbtest::PressKey(*modal, Qt::Key_Return);
    });
    EXPECT_EQ(NamedMessageDialog(TKvMessageText::Name("/\xe9\x82\xae"), "", 32515, 0, KvMsgButtonsOK), 1);
}

// A name too wide for the box wraps between letters as the reader sees them: a letter outside
// the basic plane (two UTF-16 units) is never split.
TEST_F(KvMessageBoxGuiTest, ALongNameWrapsBetweenWholeLetters)
{
    std::string name = "/home/u/";
    // 300 pairs are far wider than one line, so the label has to wrap.
    for (int i = 0; i < 300; ++i) name += "\xf0\x9f\x93\xa7\xd0\x9f";  // an envelope and a Cyrillic letter
    std::unique_ptr<TXMessageForm> form(
        kv::CreateNamedMessageForm(TKvMessageText::Format("Unable to delete %s", {TKvMessageText::Name(name)}),
                                   "Warning", 32515, 0, KvMsgButtonsOK));
    form->show();
    const QLabel* label = form->findChild<QLabel*>("MessageLabel");
    ASSERT_NE(label, nullptr);
    const QString shown = label->text();
    // ZeroWidthBreak counts as the wrap mark. The loop then walks the UTF-16 units and fails where
    // a high surrogate lacks a low one after it or a low one stands alone.
    EXPECT_GT(shown.count(ZeroWidthBreak), 0);  // wrapped
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (shown[i].isHighSurrogate()) {
            ASSERT_LT(i + 1, shown.size());
            EXPECT_TRUE(shown[i + 1].isLowSurrogate()) << "split at " << i;
            ++i;
        } else {
            EXPECT_FALSE(shown[i].isLowSurrogate()) << "split at " << i;
        }
    }
    // Wrapping keeps the form within its screen's width.
    EXPECT_LE(form->width(), form->screen()->geometry().width());
    EXPECT_TRUE(qbtest::SaveScreen(*form, "KvMessageBox", "named-long-emoji"));
}
