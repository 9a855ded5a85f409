/*
 * Window-free helpers for the option windows. The log period box maps between item indices and
 * kept days through one table. Sound tests find their file through NoticeSoundFile. Friend
 * passwords pass between the password window's lines and a string list, which the filter base then
 * writes.
 */
#include "app/qbOptionsEdit.h"

#include <array>

#include "foundation/XMessageDialog.h"
#include "foundation/XStrUtils.h"
#include "foundation/XStringList.h"
#include "foundation/XSysUtils.h"
#include "mail/qbDataFiles.h"
#include "mail/qbFilterIni.h"
#include "mail/qbFilters.h"

namespace {

// Item i of the period box keeps AutoClearTable[i] days; the last entry is also the fallback for
// any unknown index or day count.
constexpr std::array<int32_t, AutoClearItemCount> AutoClearTable{1, 7, 30, 90, 356};

}  // namespace

int32_t AutoClearDays(int index)
{
    // An index out of range, such as -1 for no selection or 5, becomes item 4, which gives 356
    // days.
    if (index < 0 || index >= AutoClearItemCount) index = AutoClearItemCount - 1;
    return AutoClearTable[static_cast<size_t>(index)];
}

int AutoClearIndex(int32_t days)
{
    for (int i = 0; i < AutoClearItemCount; ++i)
        if (AutoClearTable[static_cast<size_t>(i)] == days) return i;
    // For example, 14 days matches no entry and gives item 4, so a round trip through
    // AutoClearDays yields 356.
    return AutoClearItemCount - 1;
}

bool PlaySoundTest(ISoundPlayer& player, TNoticeSound sound, bool defaultSounds, const std::string& heldFile,
                   const std::string& appDir)
{
    const std::string file = NoticeSoundFile(sound, defaultSounds, heldFile, appDir);
    // Unlike PlayNoticeSound, EnableSound is not checked; only an empty or missing file stops the
    // test.
    if (file.empty() || !IsFile(file)) return false;
    player.Play(file);
    return true;
}

void SetFriendPasswords(TStringList& passwords, const std::vector<std::string>& entries)
{
    passwords.Clear();
    for (const std::string& entry : entries) {
        const std::string password = Trim(entry);
        // Entries of only blanks trim to empty and are dropped; the list's own sorting removes
        // duplicates.
        if (!password.empty()) passwords.Add(password);
    }
}

std::vector<std::string> FriendPasswordEntries(const TStringList& passwords)
{
    std::vector<std::string> entries;
    for (int i = 0; i < passwords.Count(); ++i)
        if (!passwords[i].empty()) entries.push_back(passwords[i]);
    return entries;
}

bool SaveFriendPasswords(TqbFilters& filters, const std::string& fileName)
{
    if (filters.SaveFilterBase(fileName, nullptr)) return true;
    // Marking the base as modified lets a later save retry the write that failed here.
    FiltersModified = true;
    XMessageDialog(SaveFailureText(fileName), std::string(), miWarning, 0, MsgButtonsOK);
    return false;
}
