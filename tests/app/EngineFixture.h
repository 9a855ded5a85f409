// The engine's side of the main window tests, in a file of its own (its names would meet
// those of the window layer): an accounts file with one checkable account.
#pragma once

#include <string>
#include <vector>

class TObject;
class TqbAccountItem;

// Writes an accounts file holding one active account with server and user name.
bool WriteCheckableAccountsFile(const std::string& fileName);
// The same with one such account per name, in order.
bool WriteCheckableAccountsFile(const std::string& fileName, const std::vector<std::string>& names);
// Writes a filter base whose settings switch on the spam and friend filters of the id texts
// (e.g. "-103,") and the large-message filter with its limit.
bool WriteFilterBaseWithSettings(const std::string& fileName, const std::string& spFilters,
                                 const std::string& frFilters, bool deleteSize50, int deleteSizeKB);
// Writes a filter base holding one complex filter (a subject test) per name, in order.
bool WriteFilterBaseWithComplexFilters(const std::string& fileName, const std::vector<std::string>& names);

// Saves the global filter base and accounts to their files of the working folder; false
// when either save is refused.
bool SaveEngineFiles();

// The global accounts: the account at index (also as the object a list row holds), their
// count, an account's name ("" for anything else).
TqbAccountItem* AccountAt(int index);
TObject* AccountObject(int index);
int AccountCount();
std::string AccountName(const TObject* account);
std::string AccountName(const TqbAccountItem* account);
