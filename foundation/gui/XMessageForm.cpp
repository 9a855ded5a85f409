/*
 * Builds the modal message dialog. It measures caption, text, check box and button captions, hands
 * those sizes to a geometry function, and places an icon label, a plain-text label, the check box
 * and push buttons at the rectangles it returns. Long words are first fitted with FitText, which
 * inserts breaks and may cut them, so the label shows the fitted text while text_ keeps the
 * message for copying. Each button ends the dialog with its modal result. The free functions wrap
 * construction and exec, and InitMessageDialogs installs two of them in the XMessageDialog hooks.
 */
#include "foundation/gui/XMessageForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <memory>

#include "foundation/XAppUtils.h"
#include "foundation/XLanguageListeners.h"
#include "foundation/gui/XAppUtilsGui.h"
#include "foundation/gui/XQtFont.h"
#include "foundation/gui/XQtStrings.h"
#include "foundation/gui/XTextBreaks.h"

namespace {

// Used for both the pixmap and the layout slot; not scaled by pixels per inch.
constexpr int IconSize = 32;

QStyle::StandardPixmap IconPixmap(int32_t icon)
{
    // Only reached for the icons KnownIcon accepts; any other value shows no icon at all.
    switch (icon) {
    case miError:
        return QStyle::SP_MessageBoxCritical;
    case miQuestion:
        return QStyle::SP_MessageBoxQuestion;
    case miWarning:
        return QStyle::SP_MessageBoxWarning;
    default:
        return QStyle::SP_MessageBoxInformation;
    }
}

bool KnownIcon(int32_t icon) { return icon == miError || icon == miQuestion || icon == miWarning || icon == miInformation; }

// The screen of the active window, else the primary screen.
QScreen* DialogScreen()
{
    if (QWidget* active = QApplication::activeWindow())
        if (QScreen* s = active->screen()) return s;
    return QGuiApplication::primaryScreen();
}

// The system's line breaks (CR LF) as Qt shows them.
QString DisplayText(QString q)
{
    // CR LF is replaced first so it becomes one line break, not two.
    q.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    q.replace(QChar('\r'), QChar('\n'));
    return q;
}

// A word (a run without blanks: a long path or name) wider than the text may be wraps at
// width, at most kWordLines lines of it; a longer one is cut in its middle first. So the
// dialog stays on the screen and what the text says after the word is seen. The word wraps
// at zero-width breaks, which the text as copied or reported does not hold.
constexpr int kWordLines = 4;

QString FitWord(const QString& word, const QFontMetrics& metrics, int width)
{
    // A word that fits is returned unchanged, with no breaks.
    if (metrics.horizontalAdvance(word) <= width) return word;
    // The cut keeps at most kWordLines widths of text: at width 400, a 3000-pixel word is elided
    // in its middle to at most 1600 pixels.
    const QString cut = metrics.elidedText(word, Qt::ElideMiddle, width * kWordLines);
    QString out, line;
    // Broken between letters as the reader sees them: a letter outside the basic plane (two
    // UTF-16 units) or with its accents stays whole.
    QTextBoundaryFinder letters(QTextBoundaryFinder::Grapheme, cut);
    // toNextBoundary gives -1 after the last letter, which stops the loop.
    for (qsizetype at = 0, next = letters.toNextBoundary(); next > at; at = next, next = letters.toNextBoundary()) {
        const QString letter = cut.mid(at, next - at);
        // A line is never left empty, so one letter wider than width still goes on a line of its
        // own.
        if (!line.isEmpty() && metrics.horizontalAdvance(line + letter) > width) {
            out += line + ZeroWidthBreak;
            line.clear();
        }
        line += letter;
    }
    return out + line;
}

QString FitText(const QString& text, const QFontMetrics& metrics, int width)
{
    // Only newline and space separate words; the joins put back the same separators, so the
    // spacing is kept.
    QStringList lines = text.split(QChar('\n'));
    for (QString& line : lines) {
        QStringList words = line.split(QChar(' '));
        for (QString& word : words) word = FitWord(word, metrics, width);
        line = words.join(QChar(' '));
    }
    return lines.join(QChar('\n'));
}

}  // namespace

TMessageLayout XMessageGeometry(const TMessageLayoutInput& in)
{
    // S turns a 96-ppi size into one at the input's pixels per inch.
    const auto S = [&](int n) { return ScalePixels(n, in.PixelsPerInch); };
    // M is the margin, B the bottom gap, G the gap between buttons, H the button height.
    const int M = S(12), B = S(8), G = S(7), H = S(23);
    const int n = static_cast<int>(in.ButtonTextWidths.size());
    // All buttons share one width W: at least S(75), or the widest caption plus 4 gaps. With the
    // 96-ppi values, captions of 40 and 90 give W = 118, and R = 2 * 118 + 7 + 8 = 251.
    int W = S(75);
    for (int w : in.ButtonTextWidths) W = std::max(W, w + 4 * G);
    const int R = n * W + std::max(n - 1, 0) * G + B;

    TMessageLayout out;
    const int textLeft = in.Icon ? 2 * M + IconSize : M;
    const int block = in.Icon ? std::max(in.Text.height(), IconSize) : in.Text.height();
    // The widest of the button row and the text's right edge, plus margins, and never narrower
    // than the caption.
    const int width = std::max(std::max(R, textLeft + in.Text.width()) + 2 * M, in.CaptionWidth);
    int height = H + block + 2 * M + 2 * B;
    if (in.CheckBox) height += in.CheckBoxHeight + M;
    out.Client = QSize(width, height);
    if (in.Icon) out.Icon = QRect(M, M, IconSize, IconSize);
    int textTop = M;
    // A text lower than the icon is centred beside it: a 16-pixel text starts at 12 + (32 - 16) /
    // 2 = 20.
    if (in.Icon && in.Text.height() < IconSize) textTop = M + (IconSize - in.Text.height()) / 2;
    // Right to left, the text block is put against the right margin instead.
    const int x = in.RightToLeft ? width - textLeft - in.Text.width() : textLeft;
    out.Text = QRect(QPoint(x, textTop), in.Text);
    // The check box goes below the text block, 2 * B under it.
    if (in.CheckBox) out.CheckBox = QRect(M, M + block + 2 * B, width - 2 * M, in.CheckBoxHeight);
    // The row starts at width - R, so the last button ends B from the right edge, H + B above the
    // bottom.
    for (int i = 0; i < n; ++i) out.Buttons.emplace_back(width - R + i * (W + G), height - B - H, W, H);
    return out;
}

TXMessageForm::TXMessageForm(const TMessageFormSpec& desc, QWidget* parent) : TXForm(parent)
{
    // A title bar with the system menu and a close button only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    Build(desc);
}

void TXMessageForm::Build(const TMessageFormSpec& desc)
{
    const std::string caption = desc.Caption.empty() ? ApplicationTitle() : desc.Caption;
    setWindowTitle(Win1252ToQString(caption));
    const QFont font = XDefaultQFont();
    QScreen* screen = DialogScreen();
    // Without a screen, an 800 x 600 area stands in for the sizes and the dialog is not centred.
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 800, 600);

    TMessageLayoutInput in;
    in.PixelsPerInch = ScreenPixelsPerInch;
    // Neither a long caption nor a long word makes the dialog wider than the screen.
    in.CaptionWidth =
        std::min(TextWidthOf(caption, FontToQFont(XFontCaption())) + 2 * CaptionButtonWidth, area.width() * 3 / 4);
    const QFontMetrics metrics(font);
    // The text wraps at half the screen width.
    const int textWidth = area.width() / 2;
    text_ = DisplayText(desc.Text);
    const QString text = FitText(text_, metrics, textWidth);
    // Measured on the fitted text, the one the label shows.
    in.Text = metrics.boundingRect(QRect(0, 0, textWidth, 1 << 20), Qt::TextWordWrap | Qt::TextExpandTabs, text)
                  .size();
    in.Icon = KnownIcon(desc.Icon);
    in.LetterM = metrics.size(0, QStringLiteral("M"));
    in.RightToLeft = QGuiApplication::layoutDirection() == Qt::RightToLeft;
    if (desc.HasCheckBox) {
        checkBox_ = new QCheckBox(Win1252ToQString(desc.CheckText), this);
        checkBox_->setObjectName(QStringLiteral("CheckBox"));
        checkBox_->setChecked(desc.Checked);
        in.CheckBox = true;
        // The check box's size hint is only known after its caption is set.
        in.CheckBoxHeight = checkBox_->sizeHint().height();
        in.CheckBoxWidth = checkBox_->sizeHint().width();
    }
    for (const TXMsgBoxButton& b : desc.Buttons) in.ButtonTextWidths.push_back(TextWidthOf(b.Caption, font));
    // The dialog's size is fixed to what the geometry returned; nothing resizes it afterwards.
    layout_ = desc.Geometry(in);
    setFixedSize(layout_.Client);

    if (in.Icon) {
        auto* icon = new QLabel(this);
        icon->setObjectName(QStringLiteral("IconImage"));
        icon->setPixmap(style()->standardIcon(IconPixmap(desc.Icon), nullptr, this).pixmap(IconSize, IconSize));
        icon->setGeometry(layout_.Icon);
    }
    auto* label = new QLabel(this);
    label->setObjectName(QStringLiteral("MessageLabel"));
    // Plain text, so a message with tags or "<" is shown as it is written.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font);
    label->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    label->setText(text);
    label->setGeometry(layout_.Text);
    if (checkBox_) checkBox_->setGeometry(layout_.CheckBox);

    for (size_t i = 0; i < desc.Buttons.size(); ++i) {
        const TXMsgBoxButton& b = desc.Buttons[i];
        auto* button = new QPushButton(Win1252ToQString(b.Caption), this);
        button->setObjectName(QStringLiteral("Button%1").arg(i));
        button->setGeometry(layout_.Buttons[i]);
        const int32_t result = b.ModalResult;
        // A button whose result is mrNone does not close the dialog.
        connect(button, &QPushButton::clicked, this, [this, result] {
            if (result != mrNone) done(result);
        });
        // A cancel button is what makes Esc work in keyPressEvent.
        if (result == mrCancel) hasCancel_ = true;
        buttons_.push_back(button);
    }
    // The default button comes first in the tab order, so it has the focus.
    std::vector<QWidget*> order;
    // A negative or too high DefaultIndex gives no default button, and the tab order starts at the
    // first button.
    if (desc.DefaultIndex >= 0 && static_cast<size_t>(desc.DefaultIndex) < buttons_.size()) {
        QPushButton* def = buttons_[static_cast<size_t>(desc.DefaultIndex)];
        def->setDefault(true);
        order.push_back(def);
    }
    // The other buttons follow in their own order, without the default one a second time.
    for (QPushButton* b : buttons_)
        if (order.empty() || b != order.front()) order.push_back(b);
    if (checkBox_) order.push_back(checkBox_);
    // Chains each widget to the next, so Tab runs through the list as built.
    for (size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
    if (!order.empty()) order.front()->setFocus();

    // Centred on the whole screen geometry of the dialog's screen.
    if (screen) move(area.center() - QPoint(width() / 2, height() / 2));
}

QPushButton* TXMessageForm::Button(int index) const
{
    return index >= 0 && static_cast<size_t>(index) < buttons_.size() ? buttons_[static_cast<size_t>(index)] : nullptr;
}

// False when the dialog has no check box.
bool TXMessageForm::Checked() const { return checkBox_ && checkBox_->isChecked(); }

int32_t TXMessageForm::Execute() { return exec(); }

// The close box and reject() always answer mrCancel, with or without a cancel button.
void TXMessageForm::reject() { done(mrCancel); }

void TXMessageForm::keyPressEvent(QKeyEvent* event)
{
    // Ctrl+C copies the message as it is, without the breaks that wrap a long word and
    // whole where a very long one is shown cut.
    if (event == QKeySequence::Copy) {
        QGuiApplication::clipboard()->setText(text_);
        return;
    }
    // Esc is a cancel button's key: without one it does nothing.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (hasCancel_) done(mrCancel);
        return;
    }
    TXForm::keyPressEvent(event);
}

TXMessageForm* CreateXMessageForm(bool withCheckBox, const std::string& text, const std::string& caption,
                                  const std::string& checkText, int32_t icon, int32_t defaultIndex,
                                  const TXMsgBoxButtons& buttons, bool checked, const TMessageGeometry& geometry)
{
    // Only the message text is converted here; caption and check text are converted while the form
    // is built.
    return CreateXMessageFormUnicode(withCheckBox, Win1252ToQString(text), caption, checkText, icon, defaultIndex,
                                     buttons, checked, geometry);
}

TXMessageForm* CreateXMessageFormUnicode(bool withCheckBox, const QString& text, const std::string& caption,
                                         const std::string& checkText, int32_t icon, int32_t defaultIndex,
                                         const TXMsgBoxButtons& buttons, bool checked, const TMessageGeometry& geometry)
{
    TMessageFormSpec desc;
    desc.Text = text;
    desc.Caption = caption;
    desc.Icon = icon;
    desc.DefaultIndex = defaultIndex;
    desc.Buttons = buttons;
    desc.HasCheckBox = withCheckBox;
    desc.CheckText = checkText;
    desc.Checked = checked;
    // An empty geometry falls back to the foundation's own.
    desc.Geometry = geometry ? geometry : XMessageGeometry;
    return TXForm::Create<TXMessageForm>(desc);
}

int32_t ShowMessageDialog(const std::string& text, const std::string& caption, int32_t icon, int32_t defaultIndex,
                          const TXMsgBoxButtons& buttons)
{
    // The form is deleted when Execute returns.
    std::unique_ptr<TXMessageForm> form(
        CreateXMessageForm(false, text, caption, std::string(), icon, defaultIndex, buttons, false));
    return form->Execute();
}

int32_t ShowMessageDialogCheck(const std::string& text, const std::string& caption, const std::string& checkText,
                               int32_t icon, int32_t defaultIndex, const TXMsgBoxButtons& buttons, bool& checked)
{
    std::unique_ptr<TXMessageForm> form(
        CreateXMessageForm(true, text, caption, checkText, icon, defaultIndex, buttons, checked));
    const int32_t result = form->Execute();
    // Read before the form is deleted at the end of the scope.
    checked = form->Checked();
    return result;
}

std::string ApplicationTitle() { return QStringToWin1252(QGuiApplication::applicationDisplayName()); }

void InitMessageDialogs()
{
    // Later calls return here, so the listener is never added twice.
    static bool done = false;
    if (done) return;
    done = true;
    AddLanguageProc(TranslateMsgButtons);
    XMessageDialog = ShowMessageDialog;
    XMessageDialogCheck = ShowMessageDialogCheck;
}
