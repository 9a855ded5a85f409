// The one place where the system's strings meet Qt's. Text is Windows-1252 bytes in a
// std::string: every byte becomes one character and comes back as the same byte (the five
// bytes the code page leaves undefined travel as the control characters of their value), and
// a character the code page cannot hold becomes "?". File names are the bytes the file
// system holds (UTF-8 here) and convert as the file system's encoding says. A text of the C
// library (an error number's text) is in the encoding of the user's locale.
// Pure; any thread.
#pragma once

#include <QString>

#include <string>
#include <string_view>

QString Win1252ToQString(std::string_view text);
std::string QStringToWin1252(const QString& text);

QString FileNameToQString(const std::string& fileName);
std::string FileNameFromQString(const QString& fileName);

// A text the C library gave in the current locale (strerror's), read in that locale's
// character set (platform/LocaleText.h); bytes of no character of it show as U+FFFD.
QString LocaleTextToQString(const std::string& text);
