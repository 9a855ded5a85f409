// Finding e-mail addresses in lines of text (the import of addresses into a term list).
// Address characters are the ASCII letters and digits, "-", "." and "_"; letters of the
// upper half of the code page are none. Pure; any thread; nothing fails.
#pragma once

#include <string>
#include <string_view>

class TStrings;

// True for the 65 characters an address is made of.
bool IsEmailAddressChar(char c);

// The address around the first "@" of the line: from it to the right, then to the left, as
// long as the characters are address characters. Empty when the line has no "@" or only the
// lone "@" remains.
std::string ExtractEmailAddress(std::string_view line);

// Empties destination, then adds the address of each line of lines that has one, in order
// (duplicates are kept). lines and destination may be the same list.
void ExtractEmailAddresses(const TStrings& lines, TStrings& destination);
