/*
 * Tests the message dialog in two layers. XMessageGeometry is a pure function from measured sizes
 * and flags to rectangles, checked to the pixel. TXMessageForm is the dialog built on that layout,
 * checked for keys, focus, named parts, icons, check box, caption, wrapping, copying and language
 * switches. Most form tests go through Shown, which creates, shows and saves a picture of each
 * dialog. The modal entry points are answered by a zero-delay timer queued before the call that
 * blocks.
 */
#include "foundation/gui/XMessageForm.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <string>
#include <vector>

#include "foundation/XDigitCodec.h"
#include "foundation/XLanguage.h"
#include "foundation/XLanguageListeners.h"
#include "foundation/XMessageTexts.h"
#include "foundation/gui/XAppUtilsGui.h"
#include "foundation/gui/XQtFont.h"
#include "foundation/gui/XTextBreaks.h"
#include "foundation/gui/XWidgetState.h"
#include "support/Screens.h"
#include "support/WindowSystem.h"

namespace {

TEST(XMessageGeometryTest, PlacesEverythingAsTheDistancesSay)
{
    TMessageLayoutInput in;
    in.CaptionWidth = 100;
    in.Text = QSize(200, 13);
    in.ButtonTextWidths = {20};
    TMessageLayout l = XMessageGeometry(in);
    EXPECT_EQ(l.Client, QSize(236, 76));  // max(83, 212) + 24; 23 + 13 + 24 + 16
    EXPECT_EQ(l.Text, QRect(12, 12, 200, 13));
    ASSERT_EQ(l.Buttons.size(), 1u);
    // The button sits one bottom gap of 8 from the right and bottom edges: x = 236 − 8 − 75 = 153,
    // y = 76 − 8 − 23 = 45.
    EXPECT_EQ(l.Buttons[0], QRect(153, 45, 75, 23));
    EXPECT_TRUE(l.Icon.isNull());

    // An icon, a low text centred against it, three buttons of which one is wide.
    in.Icon = true;
    in.ButtonTextWidths = {20, 60, 10};
    l = XMessageGeometry(in);
    // Width: three buttons of the wide one's width 88 with gaps of 7 make 278; plus 8 gives 286,
    // which beats the text's right edge 56 + 200 = 256; plus 24 gives 310. Height: 12 + 32 (the
    // icon, taller than the text) + 20 + 23 + 8 = 95.
    EXPECT_EQ(l.Client, QSize(310, 95));
    EXPECT_EQ(l.Icon, QRect(12, 12, 32, 32));
    // x = 12 + 32 + 12, and y = 12 + (32 − 13) / 2 rounded down to 21, centring the text on the
    // icon.
    EXPECT_EQ(l.Text, QRect(56, 21, 200, 13));
    ASSERT_EQ(l.Buttons.size(), 3u);
    EXPECT_EQ(l.Buttons[0], QRect(24, 64, 88, 23));
    EXPECT_EQ(l.Buttons[1], QRect(119, 64, 88, 23));
    EXPECT_EQ(l.Buttons[2], QRect(214, 64, 88, 23));

    // A check box below the text block.
    in.CheckBox = true;
    in.CheckBoxHeight = 17;
    l = XMessageGeometry(in);
    EXPECT_EQ(l.Client, QSize(310, 124));
    // The box spans the client width less both margins, 310 − 24 = 286, and starts 16 below the
    // icon block (44 + 16); below it 77 + 16 = 93 = 124 − 8 − 23 is the button row.
    EXPECT_EQ(l.CheckBox, QRect(12, 60, 286, 17));
    EXPECT_EQ(l.Buttons[0].top(), 124 - 8 - 23);

    // Right to left: the text is mirrored.
    in.RightToLeft = true;
    // Mirrored about the client width: 310 − 56 − 200 = 54.
    EXPECT_EQ(XMessageGeometry(in).Text, QRect(310 - 56 - 200, 21, 200, 13));
}

TEST(XMessageGeometryTest, ALongCaptionOrATallerTextWins)
{
    TMessageLayoutInput in;
    in.CaptionWidth = 500;
    in.Text = QSize(30, 60);
    in.Icon = true;
    in.ButtonTextWidths = {10, 10};
    const TMessageLayout l = XMessageGeometry(in);
    // The caption width 500 becomes the client width as it is, with no margins added.
    EXPECT_EQ(l.Client.width(), 500);
    EXPECT_EQ(l.Client.height(), 23 + 60 + 24 + 16);
    // Text taller than the icon keeps the top margin instead of being centred.
    EXPECT_EQ(l.Text.top(), 12);
    EXPECT_EQ(l.Buttons[1].right() + 1, 500 - 8);  // the row ends one bottom gap from the edge
}

TEST(XMessageGeometryTest, DistancesScaleWithTheScreen)
{
    TMessageLayoutInput in;
    in.PixelsPerInch = 120;
    in.Text = QSize(100, 10);
    in.ButtonTextWidths = {10};
    const TMessageLayout l = XMessageGeometry(in);
    // M 15, B 10, G 9, H 29, minimum width 94.
    EXPECT_EQ(l.Buttons[0].size(), QSize(94, 29));
    EXPECT_EQ(l.Text.topLeft(), QPoint(15, 15));
    EXPECT_EQ(l.Client, QSize(15 + 100 + 30, 29 + 10 + 30 + 20));
}

class XMessageFormTest : public testing::Test {
protected:
    void SetUp() override
    {
        InitWindowUtilities();
        // The display name set here is the title that the empty-caption and installed-dialog tests
        // expect.
        QGuiApplication::setApplicationDisplayName("Quellbox Test");
    }
    void TearDown() override { QGuiApplication::setApplicationDisplayName(QString()); }

    // Builds, shows and saves a picture of a dialog.
    std::unique_ptr<TXMessageForm> Shown(const std::string& name, const std::string& text, int32_t icon,
                                         int32_t defaultIndex, const TXMsgBoxButtons& buttons, bool check = false,
                                         const std::string& caption = "Caption")
    {
        // The form is deleted when the returned pointer goes out of scope, so each loop pass ends
        // with its own dialog.
        std::unique_ptr<TXMessageForm> form(
            CreateXMessageForm(check, text, caption, "Do not ask again", icon, defaultIndex, buttons, true));
        form->show();
        form->activateWindow();
        EXPECT_TRUE(qbtest::SaveScreen(*form, "XMessageForm", name));
        return form;
    }
};

TXMsgBoxButtons TwoCancels() { return {{"Stop", mrCancel}, {"Abort", mrCancel}}; }

TEST_F(XMessageFormTest, KeysAndTheCloseBoxGiveTheResultsOfTheTable)
{
    struct Case {
        const char* Name;
        TXMsgBoxButtons Buttons;
        int32_t DefaultIndex;
        int Key;  // 0: the close box
        int32_t Result;  // -1: the dialog stays open
    };
    // Escape closes only when some button answers mrCancel: OK alone and Yes/No stay open, while
    // two cancels and Yes/No/Cancel give mrCancel. The close box gives mrCancel even with no
    // Cancel button.
    const Case cases[] = {
        {"ok-enter", MsgButtonsOK, 0, Qt::Key_Return, mrOk},
        {"ok-closebox", MsgButtonsOK, 0, 0, mrCancel},
        {"ok-esc", MsgButtonsOK, 0, Qt::Key_Escape, -1},
        {"two-cancels-esc", TwoCancels(), 0, Qt::Key_Escape, mrCancel},
        {"yesno-enter-default-no", MsgButtonsYesNo, 1, Qt::Key_Return, mrNo},
        {"yesno-esc", MsgButtonsYesNo, 0, Qt::Key_Escape, -1},
        {"yesnocancel-esc", MsgButtonsYesNoCancel, 0, Qt::Key_Escape, mrCancel},
        {"yesnocancel-closebox", MsgButtonsYesNoCancel, 1, 0, mrCancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto form = Shown(c.Name, "Question?", miQuestion, c.DefaultIndex, c.Buttons);
        // Marks the result so an untouched one reads -1, the table's value for a dialog that stays
        // open.
        form->setResult(-1);
        if (c.Key == 0)
            qbtest::ClickCloseBox(*form);
        else
            qbtest::PressKey(*form, c.Key);
        EXPECT_EQ(form->result(), c.Result);
        EXPECT_EQ(form->isVisible(), c.Result == -1);
    }
}

TEST_F(XMessageFormTest, TheDefaultButtonHasTheFocusAndADefaultOutsideTheSetGivesNone)
{
    // Default index 5 lies outside the three buttons, so no button is default.
    std::unique_ptr<TXMessageForm> form(
        CreateXMessageForm(false, "No default", "", "", miNone, 5, MsgButtonsYesNoCancel, false));
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(form->Button(i)->isDefault());
    // Shown, the focus is on the first button, and Enter presses the button that has it.
    form->show();
    EXPECT_EQ(form->focusWidget(), form->Button(0));
    qbtest::PressKey(*form, Qt::Key_Return);
    EXPECT_EQ(form->result(), mrYes);
    std::unique_ptr<TXMessageForm> second(
        CreateXMessageForm(false, "Second is default", "", "", miNone, 1, MsgButtonsYesNoCancel, false));
    // Default 1 makes button 1 default, gives it the focus and puts it before button 0 in the
    // focus chain.
    EXPECT_TRUE(second->Button(1)->isDefault());
    EXPECT_FALSE(second->Button(0)->isDefault());
    EXPECT_EQ(second->focusWidget(), second->Button(1));
    EXPECT_EQ(second->Button(1)->nextInFocusChain(), second->Button(0));
}

TEST_F(XMessageFormTest, PartsCarryTheirNamesAndTheFormItsGeometry)
{
    auto form = Shown("three-buttons-icon", "Replace the existing filter?", miWarning, 0, MsgButtonsYesNoCancel);
    // Parts are found by object name: IconImage, MessageLabel and Button0 to Button2, each at the
    // rectangle Layout() computed.
    ASSERT_NE(form->findChild<QLabel*>("IconImage"), nullptr);
    auto* label = form->findChild<QLabel*>("MessageLabel");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->geometry(), form->Layout().Text);
    for (int i = 0; i < 3; ++i) {
        auto* b = form->findChild<QPushButton*>(QString("Button%1").arg(i));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->geometry(), form->Layout().Buttons[static_cast<size_t>(i)]);
        EXPECT_EQ(b->text().toStdString(), MsgButtonsYesNoCancel[static_cast<size_t>(i)].Caption);
    }
    EXPECT_EQ(form->size(), form->Layout().Client);
    // Only as many buttons are made as the set holds.
    EXPECT_EQ(form->findChild<QPushButton*>("Button3"), nullptr);
    // Text that looks like markup is shown as it is.
    auto markup = Shown("markup", "<b>not bold</b> & <a href='x'>no link</a>", miNone, 0, MsgButtonsOK);
    // The label is plain text, so tags and the ampersand stay literal.
    EXPECT_EQ(markup->findChild<QLabel*>("MessageLabel")->text(), "<b>not bold</b> & <a href='x'>no link</a>");
}

TEST_F(XMessageFormTest, EveryIconAndNoneShow)
{
    for (const auto& [icon, name] : {std::pair{miError, "icon-error"}, std::pair{miQuestion, "icon-question"},
                                     std::pair{miWarning, "icon-warning"}, std::pair{miInformation, "icon-information"},
                                     std::pair{miNone, "icon-none"}}) {
        auto form = Shown(name, "A message with an icon.", icon, 0, MsgButtonsOK);
        auto* image = form->findChild<QLabel*>("IconImage");
        // IconImage exists exactly when an icon is asked for, and then holds a pixmap.
        EXPECT_EQ(image != nullptr, icon != miNone) << name;
        if (image) {
            EXPECT_FALSE(image->pixmap().isNull());
        }
    }
}

TEST_F(XMessageFormTest, TheCheckBoxStateComesBack)
{
    auto form = Shown("check-box", "Delete the marked messages?", miQuestion, 0, MsgButtonsYesNo, true);
    ASSERT_NE(form->CheckBox(), nullptr);
    // With check true the box starts ticked, and Checked() reports its current state.
    EXPECT_TRUE(form->CheckBox()->isChecked());
    EXPECT_EQ(form->CheckBox()->geometry(), form->Layout().CheckBox);
    form->CheckBox()->setChecked(false);
    EXPECT_FALSE(form->Checked());
    // Through the dialog procedure: the user unticks the box and presses Enter.
    bool checked = true;
    // Queued before the modal call, the timer fires inside its event loop and finds the dialog as
    // the active modal widget. It unticks the box and presses Enter, which takes the default
    // button 1, No.
    QTimer::singleShot(0, [] {
        auto* modal = qobject_cast<TXMessageForm*>(QApplication::activeModalWidget());
        ASSERT_NE(modal, nullptr);
        modal->CheckBox()->setChecked(false);
        qbtest::PressKey(*modal, Qt::Key_Return);
    });
    EXPECT_EQ(ShowMessageDialogCheck("Again?", "", "Remember", miNone, 1, MsgButtonsYesNo, checked), mrNo);
    // The box's final state is written back through the reference argument.
    EXPECT_FALSE(checked);
}

TEST_F(XMessageFormTest, AnEmptyCaptionShowsTheApplicationTitle)
{
    auto form = Shown("empty-caption", "Text", miNone, 0, MsgButtonsOK, false, "");
    EXPECT_EQ(form->windowTitle(), "Quellbox Test");
    auto titled = Shown("caption", "Text", miNone, 0, MsgButtonsOK, false, "M\xfcll");
    // The byte 0xFC in the caption arrives as its two-byte UTF-8 form, so captions are read as a
    // single-byte encoding, not as UTF-8.
    EXPECT_EQ(titled->windowTitle(), QString::fromUtf8("M\xc3\xbcll"));
}

TEST_F(XMessageFormTest, LongTextWrapsAtHalfTheScreenAndOneWordKeepsTheButtonsAndCaption)
{
    std::string text;
    for (int i = 0; i < 60; ++i) text += "spam filter ";
    auto form = Shown("long-text", text, miInformation, 0, MsgButtonsOK);
    const int half = QGuiApplication::primaryScreen()->geometry().width() / 2;
    const QRect t = form->Layout().Text;
    // The wrap width is at most half the screen and more than three quarters of that, so the 720
    // characters fill lines near the limit.
    EXPECT_LE(t.width(), half);
    EXPECT_GT(t.width(), half * 3 / 4);
    EXPECT_GT(t.height(), 3 * QFontMetrics(XDefaultQFont()).height());

    auto word = Shown("one-word", "Done.", miNone, 0, MsgButtonsYesNoCancel, false,
                      "A caption that is rather longer than the text");
    // One short word must not shrink the dialog below the caption plus two caption buttons, nor
    // push the button row off the left edge.
    const int caption = TextWidthOf("A caption that is rather longer than the text", FontToQFont(XFontCaption())) +
                        2 * CaptionButtonWidth;
    EXPECT_GE(word->width(), caption);
    EXPECT_GE(word->Layout().Buttons.front().left(), 0);
}

// A word wider than half the screen (a long name or path without blanks) wraps; one longer
// than four lines of it is cut in its middle: the dialog, with a long caption too, stays on the
// screen, and what the text says after the word is there. The word wraps at zero-width
// breaks: Ctrl+C copies the text as it is (whole where it is shown cut), and the report of
// what the dialog says holds no break.
TEST_F(XMessageFormTest, LongWordsWrapOrAreCutAndTheDialogStaysOnTheScreen)
{
    const int screen = QGuiApplication::primaryScreen()->geometry().width();
    const QFontMetrics metrics(XDefaultQFont());
    struct Case {
        const char* name;
        std::string word;
        bool cut;
    };
    // The first word fits and is only broken; the second exceeds four wrapped lines and is cut
    // with an ellipsis.
    const std::vector<Case> cases = {
        {"long-word", std::string(150, 'a') + "z", false},
        {"very-long-word", "/start/" + std::string(5000, 'b') + "/end", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = "The folder \"" + c.word + "\" cannot be used. Type a shorter name.";
        // A 400-character caption checks that the dialog still fits on the screen.
        auto form = Shown(c.name, text, miWarning, 0, MsgButtonsOK, false, std::string(400, 'C'));
        EXPECT_LE(form->width(), screen);
        const QLabel* label = form->findChild<QLabel*>(QStringLiteral("MessageLabel"));
        ASSERT_NE(label, nullptr);
        EXPECT_LE(form->Layout().Text.right(), form->width());
        const QString shown = label->text();
        EXPECT_TRUE(shown.startsWith("The folder \"")) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith("\" cannot be used. Type a shorter name.")) << shown.toStdString();
        // Every run without a break fits the width the text wraps at, and the word shows on
        // several lines.
        const QStringList runs = QString(shown).replace(ZeroWidthBreak, QChar(' ')).split(QChar(' '));
        for (const QString& run : runs) EXPECT_LE(metrics.horizontalAdvance(run), screen / 2);
        EXPECT_GE(form->Layout().Text.height(), 2 * metrics.lineSpacing());
        EXPECT_FALSE(shown.contains(QChar('\n')));
        EXPECT_EQ(shown.contains(QChar(0x2026)), c.cut);  // the ellipsis of the cut
        if (!c.cut) { EXPECT_EQ(WithoutZeroWidthBreaks(shown), QString::fromStdString(text)); }

        // Text(), the clipboard and the state report give the text without inserted breaks.
        EXPECT_EQ(form->Text(), QString::fromStdString(text));
        QGuiApplication::clipboard()->clear();
        qbtest::PressKey(*form, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromStdString(text));
        EXPECT_TRUE(form->isVisible()) << "Ctrl+C closed the dialog";
        const std::string said = WidgetStateText();
        const std::string record = "\tMessageLabel\tQLabel\t";
        const size_t at = said.find(record);
        ASSERT_NE(at, std::string::npos) << said;
        const size_t from = at + record.size();
        // The label's field in the report runs from after its record up to the next tab.
        const std::string reported = said.substr(from, said.find('\t', from) - from);
        if (!c.cut) { EXPECT_EQ(reported, text); }
        // When cut, the report holds the shown text with its ellipsis, not the original.
        EXPECT_EQ(reported, WithoutZeroWidthBreaks(shown).toStdString());
    }
}

TEST_F(XMessageFormTest, CaptionsFollowALanguageSwitch)
{
    InitMessageDialogs();
    // Only the Yes and No captions get words in this table, so OK keeps its English caption.
    auto load = [](const std::string& yes, const std::string& no) {
        TMemoryStream s("LangID=7\r\nycbuttonyesx=" + BaseEncode(yes, 36) + "\r\nycbuttonnoxx=" + BaseEncode(no, 36) +
                        "\r\n");
        Lg.Clear();
        Lg.LoadWords(s, true);
    };
    load("&Ja", "&Nein");
    auto form = Shown("german", "Frage?", miQuestion, 0, MsgButtonsYesNo);
    EXPECT_EQ(form->Button(0)->text(), "&Ja");
    EXPECT_EQ(form->Button(1)->text(), "&Nein");
    EXPECT_EQ(MsgButtonsOK[0].Caption, "OK");  // no text in this language: English
    Lg.Clear();
    // Clearing Lg and notifying brings the English captions back, so the button tables follow
    // language notification.
    NotifyLanguageChanged();
    EXPECT_EQ(MsgButtonsYesNo[0].Caption, CapButtonYes.English);
}

TEST_F(XMessageFormTest, TheInstalledDialogAnswersThroughTheProgramsEntryPoint)
{
    InitMessageDialogs();
    QTimer::singleShot(0, [] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        qbtest::PressKey(*modal, Qt::Key_Return);
    });
    // Through the installed dialog, Enter presses the default OK.
    EXPECT_EQ(XMessageDialog("Saved.", "", miInformation, 0, MsgButtonsOK), mrOk);
    QTimer::singleShot(0, [] {
        auto* modal = qobject_cast<TXMessageForm*>(QApplication::activeModalWidget());
        ASSERT_NE(modal, nullptr);
        EXPECT_EQ(modal->windowTitle(), "Quellbox Test");
        qbtest::ClickCloseBox(*modal);
    });
    // The card-mode message carries the application title and is closed by the queued close-box
    // click.
    ShowCardModeMessage();
    QTimer::singleShot(0, [] { qbtest::ClickCloseBox(*QApplication::activeModalWidget()); });
    // Retry/Cancel closed by the close box answers mrCancel.
    EXPECT_EQ(XMessageDialog("Retry?", "Saving", miError, 0, MsgButtonsRetryCancel), mrCancel);
}

}  // namespace
