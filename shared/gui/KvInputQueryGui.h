// The shared library's input box as a window: a caption, a prompt above one line of text, OK
// and Cancel (captions from the current language). InitKvMessageBoxGui installs it in
// InputQuery (KvMessageBox.h).
// GUI thread only; nothing fails: the box answers confirmed or cancelled.
#pragma once

#include <string>

class QDialog;

namespace kv {

// Builds the box without showing it (for tests): the line edit holds value, selected.
QDialog* CreateInputQueryDialog(const std::string& caption, const std::string& prompt, const std::string& value);
// The text of a box made by CreateInputQueryDialog.
std::string InputQueryText(const QDialog& dialog);
// Shows the box modally; true and the edited text in value on OK, false on Cancel, Esc or the
// close box (value unchanged).
bool ShowInputQuery(const std::string& caption, const std::string& prompt, std::string& value);

}  // namespace kv
