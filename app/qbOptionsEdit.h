// What the option windows do without a window: the periods of the log options' box, the
// file a sound test plays, the auto-accept passwords taken from the password list, and
// their storage in the filter base. GUI thread (the filter base belongs to it).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/qbSound.h"

class TStringList;
class TqbFilters;

// The days kept for an item of the log options' period box: one day, one week, one month,
// three months, a year (356 days); no selection or an item outside the box counts as the
// last item.
inline constexpr int AutoClearItemCount = 5;
int32_t AutoClearDays(int index);
// The item of a kept number of days; a number not in the table gives the last item.
int AutoClearIndex(int32_t days);

// Plays the test sound when its file exists, whether sounds are on or not: the program's own
// sound in appDir (with its trailing "/") when the default sounds are chosen, else the held
// file. True when it was handed to the player.
bool PlaySoundTest(ISoundPlayer& player, TNoticeSound sound, bool defaultSounds, const std::string& heldFile,
                   const std::string& appDir);

// The passwords into the list (which sorts and drops duplicates): each trimmed of blanks,
// empty ones left out; the list is emptied first.
void SetFriendPasswords(TStringList& passwords, const std::vector<std::string>& entries);
// The entries the password window shows: the non-empty lines of the list, in order.
std::vector<std::string> FriendPasswordEntries(const TStringList& passwords);

// Writes the filter base to fileName at once. A failure sets FiltersModified, so a later
// save writes it, and tells the user, naming the file (warning, OK). True when written.
bool SaveFriendPasswords(TqbFilters& filters, const std::string& fileName);
