// The notice sounds: which file the new-mail and the failure sound play, and the small
// player interface the windows play them through (the Qt player in app/QbSoundPlayer.h; a
// recording player in the tests). Nothing here reports a failure: a sound that cannot be
// played is skipped.
#pragma once

#include <string>

#include "app/qbIni.h"

class ISoundPlayer {
public:
    virtual ~ISoundPlayer() = default;
    // Plays the file to its end and then releases it; a file that is missing or cannot be
    // played is skipped silently. A new call ends a sound still playing.
    virtual void Play(const std::string& fileName) = 0;
};

enum class TNoticeSound { Mail, Failed };

// The file of a notice sound: with DefaultSound the program's own "mail.wav" or
// "failed.wav" in appDir (with its trailing "/"), else MailSound or FailedSound.
std::string NoticeSoundFile(const TQuellboxIni& ini, TNoticeSound sound, const std::string& appDir);
// The same from the values: the program's own file when defaultSound, else ownFile.
std::string NoticeSoundFile(TNoticeSound sound, bool defaultSound, const std::string& ownFile,
                            const std::string& appDir);

// Plays the notice sound when EnableSound is set and its file exists; true when it was
// handed to the player.
bool PlayNoticeSound(ISoundPlayer& player, const TQuellboxIni& ini, TNoticeSound sound, const std::string& appDir);
