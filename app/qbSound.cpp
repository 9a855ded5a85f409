/*
 * Finds the file of a notice sound and plays it. The settings overload and PlayNoticeSound both go
 * through the value overload, which picks either the program's own file or the user's.
 */
#include "app/qbSound.h"

#include "foundation/XSysUtils.h"

std::string NoticeSoundFile(TNoticeSound sound, bool defaultSound, const std::string& ownFile,
                            const std::string& appDir)
{
    if (defaultSound) return appDir + (sound == TNoticeSound::Mail ? "mail.wav" : "failed.wav");
    return ownFile;
}

std::string NoticeSoundFile(const TQuellboxIni& ini, TNoticeSound sound, const std::string& appDir)
{
    const bool mail = sound == TNoticeSound::Mail;
    return NoticeSoundFile(sound, ini.DefaultSound, mail ? ini.MailSound : ini.FailedSound, appDir);
}

bool PlayNoticeSound(ISoundPlayer& player, const TQuellboxIni& ini, TNoticeSound sound, const std::string& appDir)
{
    // Unlike the option window's sound test, a disabled sound returns before its file is even
    // looked up.
    if (!ini.EnableSound) return false;
    const std::string file = NoticeSoundFile(ini, sound, appDir);
    if (file.empty() || !IsFile(file)) return false;
    player.Play(file);
    return true;
}
