// The message dialog: a text, a caption, a standard icon, a row of buttons that each return
// a modal result, and optionally a check box. TXMessageForm builds it from a TMessageFormSpec
// and places every part by a geometry: a pure function from the measured sizes to the
// rectangles, so another geometry (the installer's message box) reuses the same class.
//
// ShowMessageDialog and ShowMessageDialogCheck are what InitMessageDialogs installs in
// XMessageDialog and XMessageDialogCheck. GUI thread only; the dialog always answers a
// modal result (2 when it is closed by Esc or the close box).
#pragma once

#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/XMessageDialog.h"
#include "foundation/gui/XForm.h"

class QCheckBox;
class QLabel;
class QPushButton;

// What a geometry needs to know, all in pixels.
struct TMessageLayoutInput {
    int PixelsPerInch = 96;
    int CaptionWidth = 0;          // the caption in the caption font plus two title-bar buttons
    QSize Text;                    // the text block measured with word breaks
    bool Icon = false;
    bool CheckBox = false;
    int CheckBoxHeight = 0;
    int CheckBoxWidth = 0;         // the check box with its whole caption
    std::vector<int> ButtonTextWidths;  // each button caption on one line
    QSize LetterM;                 // the letter "M" in the dialog font
    bool RightToLeft = false;
};

// Where everything goes, in client coordinates.
struct TMessageLayout {
    QSize Client;
    QRect Icon;
    QRect Text;
    QRect CheckBox;
    std::vector<QRect> Buttons;
};

using TMessageGeometry = std::function<TMessageLayout(const TMessageLayoutInput&)>;

// The foundation's geometry: margin 12, bottom gap 8, button gap 7, buttons at least 75 wide
// and 23 high (at 96 pixels per inch), right-aligned below the text; the text beside a
// 32 x 32 icon.
TMessageLayout XMessageGeometry(const TMessageLayoutInput& in);

struct TMessageFormSpec {
    QString Text;              // as shown; a line ends in CR LF, CR or LF
    std::string Caption;       // empty: the application title
    int32_t Icon = miNone;
    int32_t DefaultIndex = 0;  // outside the buttons: no default button
    TXMsgBoxButtons Buttons;
    bool HasCheckBox = false;
    std::string CheckText;
    bool Checked = false;
    TMessageGeometry Geometry = XMessageGeometry;
};

class TXMessageForm : public TXForm {
    Q_OBJECT
public:
    explicit TXMessageForm(const TMessageFormSpec& desc, QWidget* parent = nullptr);

    // The layout the form was built with.
    const TMessageLayout& Layout() const { return layout_; }
    QPushButton* Button(int index) const;
    QCheckBox* CheckBox() const { return checkBox_; }
    // The message as given (line breaks as "\n"), without the breaks and the cut that fit it
    // to the dialog; Ctrl+C copies it.
    const QString& Text() const { return text_; }
    bool Checked() const;
    // Shows the form modally: the modal result of the button chosen.
    int32_t Execute();

public slots:
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Build(const TMessageFormSpec& desc);
    bool hasCancel_ = false;
    QString text_;
    TMessageLayout layout_;
    std::vector<QPushButton*> buttons_;
    QCheckBox* checkBox_ = nullptr;
};

// Builds the dialog (not shown): step by step as the geometry says, centred on the screen of
// the active window (the primary screen when no window is active). The text is a text of the
// system (Windows-1252); one put together as Unicode text (a text that names files in the
// user's own letters) goes to CreateXMessageFormUnicode.
TXMessageForm* CreateXMessageFormUnicode(bool withCheckBox, const QString& text, const std::string& caption,
                                         const std::string& checkText, int32_t icon, int32_t defaultIndex,
                                         const TXMsgBoxButtons& buttons, bool checked,
                                         const TMessageGeometry& geometry = XMessageGeometry);
TXMessageForm* CreateXMessageForm(bool withCheckBox, const std::string& text, const std::string& caption,
                                  const std::string& checkText, int32_t icon, int32_t defaultIndex,
                                  const TXMsgBoxButtons& buttons, bool checked,
                                  const TMessageGeometry& geometry = XMessageGeometry);

int32_t ShowMessageDialog(const std::string& text, const std::string& caption, int32_t icon, int32_t defaultIndex,
                          const TXMsgBoxButtons& buttons);
int32_t ShowMessageDialogCheck(const std::string& text, const std::string& caption, const std::string& checkText,
                               int32_t icon, int32_t defaultIndex, const TXMsgBoxButtons& buttons, bool& checked);

// The application's title (what an empty caption shows).
std::string ApplicationTitle();

// Registers TranslateMsgButtons as a language listener (which fills the captions at once)
// and installs the two dialogs in XMessageDialog and XMessageDialogCheck. Once per program;
// later calls do nothing.
void InitMessageDialogs();
