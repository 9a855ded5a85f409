// Test helpers around message records for test files that cannot include the message-log
// header beside the graphics header (their enumerations share a name).
#pragma once

#include <string>

class TObject;
class TqbAccountItem;

// Appends a message with that subject to the account's left-on-server list; the message.
TObject* AddKeptMessage(TqbAccountItem& account, const std::string& subject);
// The subject of a message record (reads the record).
std::string MessageSubject(const TObject* message);
class TqbAccounts;
// Adds a message deleted by a spam filter to the account's deleted list and queues the
// auto-reply to its sender (the account must be the accounts' Current).
void QueueFilteredReply(TqbAccounts& accounts, TqbAccountItem& account, const std::string& from,
                        const std::string& subject);
