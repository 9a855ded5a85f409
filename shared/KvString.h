// String, path and version helpers of the shared library. The helpers that the foundation
// already provides under the same names (SafeFormat, PosEx, ReplaceText, Between, GetField,
// MakeOpenTag, MakeCloseTag, WriteText, ReadText, SaveTextToFile, VersionToStr, StrToVersion
// with 32-bit parts) are the foundation's own and come with this header; what follows are the
// helpers of this library only.
//
// Paths: either "/" or "\" counts as a separator when a path is looked at; "/" is what is
// added. Pure functions; any thread; nothing throws.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/XSafeFormat.h"
#include "foundation/XStrUtils.h"
#include "foundation/XTagHelpers.h"
#include "foundation/XTextIO.h"

class TStrings;

// The text between "<name>" and "</name>" in s, tags found without regard to case; empty
// when either is missing.
std::string GetTagValue(std::string_view name, std::string_view s);
// The part of s behind the first sep, or in front of it; empty when sep does not occur.
std::string After(std::string_view s, std::string_view sep);
std::string Before(std::string_view s, std::string_view sep);
// Empty: false; a first character "T" or "t": true, "F" or "f": false; else whether the
// text is a decimal number other than 0.
bool StrToBool(std::string_view s);
// n divided by 10 until it is below 1 (5 gives 0.5, 358 gives 0.358, 0 gives 0). Kept for the
// values stored as major + IntToFraction(minor); versions are compared with CompareVersions.
double IntToFraction(int64_t n);

// A version as the installer compares it.
struct TKvVersion {
    uint32_t Major = 0;
    uint32_t Minor = 0;
    uint32_t Release = 0;
    uint32_t Build = 0;
};
// The four numbers of a version text (StrToVersion).
TKvVersion StrToKvVersion(std::string_view s);
// -1, 0 or 1 comparing major, then minor, then build, each as an integer (so 5.10 is newer
// than 5.2); the release number is not compared.
int CompareVersions(const TKvVersion& a, const TKvVersion& b);

// s with a separator at its end ("/" added when it has none); an empty s stays empty.
std::string IncludeBackslash(std::string_view s);
// s without one trailing separator, unless s is shorter than 2 characters or the separator
// follows a colon ("C:\" and "/" stay).
std::string RemoveBackslash(std::string_view s);
// Trimmed; enclosed in double quotes when it holds a blank and is not enclosed already.
std::string QuoteIfSpaces(std::string_view s);
// Without every leading and every trailing double quote.
std::string Unquote(std::string_view s);
// Every character other than blank, "!", "#", "*", "-", ".", digits, ":", letters A-Z and
// a-z and "_" replaced by "_", then trimmed.
std::string MakeValidName(std::string_view s);
// Appends s to the list until it has count lines.
void PadList(TStrings& list, const std::string& s, int count);
