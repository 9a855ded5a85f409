// The shared library's message box as a window: the foundation's message form with this
// library's geometry (distances from the size of the letter "M" in the dialog font, buttons
// centred below the text), the check box caption from the current language, and the
// installation of both dialogs in MessageDialog and MessageDialogCheck.
// GUI thread only; the dialog always answers a modal result (2 for Esc and the close box).
#pragma once

#include <QString>

#include <cstdint>
#include <string>

#include "foundation/gui/XMessageForm.h"
#include "shared/KvMessageBox.h"

// The geometry, a pure function of the measured sizes:
//   W, H the letter "M"; horizontal margin HM = MulDiv(8, W, 4), vertical margin
//   VM = MulDiv(8, H, 8), horizontal spacing HS = MulDiv(10, W, 4), vertical spacing
//   VS = MulDiv(10, H, 8); button gap 7, buttons at least 75 wide (each as wide as the widest
//   caption + 4 gaps) and 25 high, scaled from 96 pixels per inch. The icon (32 x 32) at
//   (HM, VM), the text HS to its right, its block at least 32 high; the check box below it
//   after VS; the button row centred below that after VS; the client at least as wide as the
//   caption, and as the check box with its whole caption.
TMessageLayout KvMessageGeometry(const TMessageLayoutInput& in);

namespace kv {

// The message box with this library's geometry. An empty check caption shows the current
// language's TxtDoNotShowMessageAgain.
int32_t ShowMessageDialog(const std::string& text, const std::string& caption, int32_t icon, int32_t defaultIndex,
                          const TKvMsgButtons& buttons);
int32_t ShowMessageDialogCheck(const std::string& text, const std::string& caption, const std::string& checkCaption,
                               int32_t icon, int32_t defaultIndex, const TKvMsgButtons& buttons, bool& checked);
// Builds the dialog without showing it (for tests and for callers that need the form).
TXMessageForm* CreateMessageForm(bool withCheckBox, const std::string& text, const std::string& caption,
                                 const std::string& checkCaption, int32_t icon, int32_t defaultIndex,
                                 const TKvMsgButtons& buttons, bool checked);

// A message text as Unicode text: each text of the system from Windows-1252, each name from
// the file system's bytes and each text of the C library from the locale's encoding, so the
// names and the system's reasons keep the user's own letters.
QString MessageTextToQString(const TKvMessageText& text);
// The message box of a text that names files (installed in NamedMessageDialog), and the
// dialog built without showing it.
int32_t ShowNamedMessageDialog(const TKvMessageText& text, const std::string& caption, int32_t icon,
                               int32_t defaultIndex, const TKvMsgButtons& buttons);
TXMessageForm* CreateNamedMessageForm(const TKvMessageText& text, const std::string& caption, int32_t icon,
                                      int32_t defaultIndex, const TKvMsgButtons& buttons);

}  // namespace kv

// Installs kv::ShowMessageDialog, kv::ShowMessageDialogCheck and kv::ShowNamedMessageDialog in
// MessageDialog, MessageDialogCheck and NamedMessageDialog, and the input box (KvInputQueryGui.h) in InputQuery (the window
// layer's part of the shared library's start).
void InitKvMessageBoxGui();
