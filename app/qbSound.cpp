#include "app/qbSound.h"

#include "foundation/XSysUtils.h"

std::string NoticeSoundFile(const TQuellboxIni& ini, TNoticeSound sound, const std::string& appDir)
{
    const bool mail = sound == TNoticeSound::Mail;
    if (ini.DefaultSound) return appDir + (mail ? "mail.wav" : "failed.wav");
    return mail ? ini.MailSound : ini.FailedSound;
}

bool PlayNoticeSound(ISoundPlayer& player, const TQuellboxIni& ini, TNoticeSound sound, const std::string& appDir)
{
    if (!ini.EnableSound) return false;
    const std::string file = NoticeSoundFile(ini, sound, appDir);
    if (file.empty() || !IsFile(file)) return false;
    player.Play(file);
    return true;
}
