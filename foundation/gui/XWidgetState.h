// A report of what the program's windows show, for programs that drive it from outside (the
// end-to-end tests under a virtual X server): when the environment variable
// QB_WIDGET_STATE names a file, the program rewrites that file whenever a window is shown,
// hidden, enabled, retitled, activated or takes the focus, so a driver can wait until the
// control it means to press is there before it sends a key or a click. Without the variable
// nothing is installed.
//
// The file is UTF-8 text, one line a record, fields separated by tabs:
//   window  <title>  <active 0|1>
//   control <window title>  <object name>  <class>  <text>  <enabled 0|1>  <focus 0|1>
//           <x>  <y>  <width>  <height>   (in the window, device-independent pixels)
// A control line is written for each shown widget of a shown window that has an object name
// or is a button; its text is a button's without its accelerator marks or a label's (what a
// message box says), empty for any other control. Nothing that a user types (edits,
// passwords) is written. The file is replaced in one step, never written in
// place. GUI thread.
#pragma once

#include <string>

class QObject;

// The variable's name.
inline constexpr const char* WidgetStateVariable = "QB_WIDGET_STATE";

// Installs the report on the application object when the variable is set (once).
void InstallWidgetStateReport();

// The report of the windows shown now, as the file holds it.
std::string WidgetStateText();
