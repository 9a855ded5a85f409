// The check-run tests' view of the deleted-messages log and of an account's messages, in a
// file of its own (the log's names would meet those of the window layer).
#pragma once

#include <string>
#include <vector>

#include "foundation/XTypes.h"

class TqbAccountItem;
class TqbMailLogCollection;

int LogCount(const TqbMailLogCollection* log);
// The LogDate of the log's entry index.
TDateTime LogDateAt(const TqbMailLogCollection* log, int index);
// A message as a run of the account leaves it: in RemainingMessages, or in DeletedMessages
// when deleted; Friend as given.
void AddRunMessage(TqbAccountItem* account, bool deleted, bool isFriend, const std::string& subject);
// Adds a term to (or removes it from) the list of spam or friend built-in index.
void AddBuiltinTerm(bool spam, int index, const std::string& term);
void RemoveBuiltinTerm(bool spam, int index, const std::string& term);
// Writes fileName as a message log of two appends whose chain of units is broken in the
// middle (a next pointer changed), so that no append can reach its end.
bool WriteBrokenLog(const std::string& fileName);
// The subjects of the message log file, in order (none when it cannot be read).
std::vector<std::string> LoggedSubjects(const std::string& logFileName);
// The filter base file holds address in its friends' "sender e-mail is" list.
bool FriendAddressListed(const std::string& filtersFileName, const std::string& address);
