// The install macros: paths and texts of setup data and uninstall logs name places and values
// with macros in angle brackets ("<install>", "<group>", "<kvui>", ...), which ExpandMacros
// replaces by the current values of this machine and run; three operators change the whole
// text ("<lowcase>", "<upcase>") or one line's path or name ("<short>", "<reg>").
//
// Values come from the folder globals of the shared library (kv::ProgramFilesDir, kv::ExeDir
// and the other path macros) and from the macro values of KvXInst.h. Paths use "/".
// GUI thread; nothing here fails.
#pragma once

#include <string>

namespace kvinst {

// The text with every macro replaced, in twelve steps, each on the result of the one before
// (a value inserted by one step is seen by the later steps only):
//   1. the shared path macros (kv::ExpandPathMacros): "<pf>", "<tmp>", "<win>", "<sys>",
//      "<mydoc>", "<exe>", "<appdata>";
//   2. "<kvui>": kv::ProgramFilesDir + "Uninstall Information/Korvane/";
//   3. "<install>": MacroInstall as it is;
//   4. "<group>": MacroGroup with a trailing "/" (nothing when it is empty);
//   5. "<setup>": kv::ExeDir, the running program's folder;
//   6. "<setupexe>": the running program's file name without its folder;
//   7. "<old>", "<logexe>", "<logname>": their values;
//   8. only when "<now>" occurs in exactly this letter case: every "<now>" becomes the days
//      since 1899-12-30 (local time), ".", and the time of day in units of 1/10000 day;
//   9. only when "<lowcase>" occurs in exactly this case: the operator removed and A-Z
//      lowered in the whole text;
//  10. the same for "<upcase>", raising a-z;
//  11. "<short>": in every line holding it, the line becomes its part before the first
//      "<short>" and the short form of the path after it (there are no short names here: the
//      path itself when it exists, else nothing); lines joined with CR LF, the whole trimmed;
//  12. "<reg>": the same with the part after "<reg>" made a valid key name (MakeValidName).
// Steps 1 to 7 and the operators are found in any letter case.
std::string ExpandMacros(const std::string& text);

// ExpandMacros, then the one mapping of Windows paths (platform::MapWindowsPath): a path of a
// package written with backslashes or a drive letter lands below this system's root. For the
// fields that hold paths; texts, registry keys and values are expanded with ExpandMacros only.
std::string ExpandMacroPath(const std::string& text);

// The values of the day-and-time macro for a moment given as days since 1899-12-30 local time
// ("<now>" reads the clock and formats it so).
std::string FormatNowMacro(double localDateTime);

// Clears the six macro values (what every loaded setup data or log does first).
void InitMacros();

}  // namespace kvinst
