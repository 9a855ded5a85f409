/*
 * Shows the shared library's message boxes through the foundation's message form, placed by
 * KvMessageGeometry, and installs them in the library's dialog hooks. Each Show function builds
 * the form through a Create function, runs it modally, and deletes it when it returns. Texts that
 * name files are first joined into one Unicode string part by part. Only InitKvMessageBoxGui
 * touches shared state: the four hook variables it assigns.
 */
#include "shared/gui/KvMessageBoxGui.h"

#include <algorithm>
#include <memory>

#include "foundation/XAppUtils.h"
#include "foundation/gui/XQtStrings.h"
#include "shared/KvXLang.h"
#include "shared/KvXRes.h"
#include "shared/gui/KvInputQueryGui.h"

namespace {

constexpr int kIconSize = 32;

}  // namespace

TMessageLayout KvMessageGeometry(const TMessageLayoutInput& in)
{
    const int w = in.LetterM.width(), h = in.LetterM.height();
    // The letter width is divided by 4 and the height by 8. With M at 8 x 16 pixels: hm = 16, vm =
    // 16, hs = 20 and vs = 20.
    const int hm = MulDiv(8, w, 4), vm = MulDiv(8, h, 8);
    const int hs = MulDiv(10, w, 4), vs = MulDiv(10, h, 8);
    const int gap = ScalePixels(7, in.PixelsPerInch);
    const int buttonHeight = ScalePixels(25, in.PixelsPerInch);
    int buttonWidth = ScalePixels(75, in.PixelsPerInch);
    // A caption 70 wide at 96 pixels per inch (gap 7) needs 70 + 28 = 98, so every button becomes
    // 98 wide, not 75.
    for (int tw : in.ButtonTextWidths) buttonWidth = std::max(buttonWidth, tw + 4 * gap);
    const int n = static_cast<int>(in.ButtonTextWidths.size());
    // Two 98-wide buttons give 2 * 98 + 7 = 203; with no buttons the row takes no width.
    const int rowWidth = n > 0 ? n * buttonWidth + (n - 1) * gap : 0;

    const int textLeft = in.Icon ? kIconSize + hs : 0;  // from the margin
    const int blockHeight = in.Icon ? std::max(kIconSize, in.Text.height()) : in.Text.height();
    const int checkBlock = in.CheckBox ? in.CheckBoxHeight + vs : 0;

    TMessageLayout out;
    // The check box is as wide as its caption needs, so a caption longer than the text is not cut.
    const int contentWidth = std::max({rowWidth, textLeft + in.Text.width(), in.CheckBox ? in.CheckBoxWidth : 0});
    const int clientWidth = std::max(contentWidth + 2 * hm, in.CaptionWidth);
    // The icon block, the button row, one spacing, both margins and the optional check box row,
    // stacked. An icon, 20-high text, no check box and the sizes above give 32 + 25 + 20 + 32 =
    // 109.
    out.Client = QSize(clientWidth, blockHeight + buttonHeight + vs + 2 * vm + checkBlock);

    // Reflects a rectangle about the client's centre for right-to-left text. At client width 300,
    // the icon at x 16 moves to 300 - 16 - 32 = 252. The check box and the button row are centred
    // or span both margins, so they are not passed through it.
    auto mirrored = [&](QRect r) { return in.RightToLeft ? QRect(clientWidth - r.x() - r.width(), r.y(), r.width(), r.height()) : r; };
    if (in.Icon) out.Icon = mirrored(QRect(hm, vm, kIconSize, kIconSize));
    // A text lower than the icon is centred against it.
    const int textTop = in.Icon && in.Text.height() < kIconSize ? vm + (kIconSize - in.Text.height()) / 2 : vm;
    out.Text = mirrored(QRect(hm + textLeft, textTop, in.Text.width(), in.Text.height()));
    if (in.CheckBox) out.CheckBox = QRect(hm, blockHeight + vm + vs, clientWidth - 2 * hm, in.CheckBoxHeight);

    const int top = blockHeight + vm + vs + checkBlock;
    int left = (clientWidth - rowWidth) / 2;
    for (int i = 0; i < n; ++i, left += buttonWidth + gap) out.Buttons.emplace_back(left, top, buttonWidth, buttonHeight);
    return out;
}

namespace kv {

TXMessageForm* CreateMessageForm(bool withCheckBox, const std::string& text, const std::string& caption,
                                 const std::string& checkCaption, int32_t icon, int32_t defaultIndex,
                                 const TKvMsgButtons& buttons, bool checked)
{
    // The language's caption replaces only an empty one, and only when the box has a check box.
    const std::string check =
        withCheckBox && checkCaption.empty() ? CurrentLanguage.GetWord(kvres::TxtDoNotShowMessageAgain) : checkCaption;
    return CreateXMessageForm(withCheckBox, text, caption, check, icon, defaultIndex, buttons, checked,
                              KvMessageGeometry);
}

QString MessageTextToQString(const TKvMessageText& text)
{
    QString shown;
    // Each part is decoded by its own kind, and the results are joined in order with nothing
    // between them.
    for (const TKvMessageText::TPart& part : text.Parts()) {
        switch (part.Kind) {
        case TKvMessageText::TKind::Text: shown += Win1252ToQString(part.Bytes); break;
        case TKvMessageText::TKind::FileName: shown += FileNameToQString(part.Bytes); break;
        case TKvMessageText::TKind::LocaleText: shown += LocaleTextToQString(part.Bytes); break;
        }
    }
    return shown;
}

TXMessageForm* CreateNamedMessageForm(const TKvMessageText& text, const std::string& caption, int32_t icon,
                                      int32_t defaultIndex, const TKvMsgButtons& buttons)
{
    return CreateXMessageFormUnicode(false, MessageTextToQString(text), caption, std::string(), icon, defaultIndex,
                                     buttons, false, KvMessageGeometry);
}

int32_t ShowNamedMessageDialog(const TKvMessageText& text, const std::string& caption, int32_t icon,
                               int32_t defaultIndex, const TKvMsgButtons& buttons)
{
    std::unique_ptr<TXMessageForm> form(CreateNamedMessageForm(text, caption, icon, defaultIndex, buttons));
    return form->Execute();
}

namespace {

int32_t Run(bool withCheckBox, const std::string& text, const std::string& caption, const std::string& checkCaption,
            int32_t icon, int32_t defaultIndex, const TKvMsgButtons& buttons, bool& checked)
{
    std::unique_ptr<TXMessageForm> form(
        CreateMessageForm(withCheckBox, text, caption, checkCaption, icon, defaultIndex, buttons, checked));
    const int32_t result = form->Execute();
    // The check box state is written back only when the box has one, so the caller's flag is left
    // alone otherwise.
    if (withCheckBox) checked = form->Checked();
    return result;
}

}  // namespace

int32_t ShowMessageDialog(const std::string& text, const std::string& caption, int32_t icon, int32_t defaultIndex,
                          const TKvMsgButtons& buttons)
{
    // A throwaway flag for Run, which never writes it when there is no check box.
    bool unused = false;
    return Run(false, text, caption, std::string(), icon, defaultIndex, buttons, unused);
}

int32_t ShowMessageDialogCheck(const std::string& text, const std::string& caption, const std::string& checkCaption,
                               int32_t icon, int32_t defaultIndex, const TKvMsgButtons& buttons, bool& checked)
{
    return Run(true, text, caption, checkCaption, icon, defaultIndex, buttons, checked);
}

}  // namespace kv

void InitKvMessageBoxGui()
{
    // Calls through these four hooks reach these windows only after this has run.
    MessageDialog = kv::ShowMessageDialog;
    MessageDialogCheck = kv::ShowMessageDialogCheck;
    NamedMessageDialog = kv::ShowNamedMessageDialog;
    InputQuery = kv::ShowInputQuery;
}
