// The engine's side of the main window tests, in a file of its own (its names would meet
// those of the window layer): an accounts file with one checkable account.
#pragma once

#include <string>
#include <vector>

// Writes an accounts file holding one active account with server and user name.
bool WriteCheckableAccountsFile(const std::string& fileName);
// Writes a filter base holding one complex filter (a subject test) per name, in order.
bool WriteFilterBaseWithComplexFilters(const std::string& fileName, const std::vector<std::string>& names);
