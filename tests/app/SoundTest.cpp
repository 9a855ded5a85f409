/*
 * Tests which notice sound plays and how the Qt player lets go of its file. PlayNoticeSound is
 * driven with a player that only records file names, across combinations of the sound settings and
 * the files present on disk. TQtSoundPlayer is given a generated silent WAV or a text file, and
 * events are pumped until Busy() turns false.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QAudioDevice>
#include <QMediaDevices>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/QbSoundPlayer.h"
#include "app/qbSound.h"
#include "support/TempRoot.h"

namespace {

// Records the file of each Play call in order and plays nothing.
class TRecordingPlayer : public ISoundPlayer {
public:
    void Play(const std::string& fileName) override { played.push_back(fileName); }
    std::vector<std::string> played;
};

// Writes data in binary so that bytes such as the WAV's zeros reach the file unchanged.
void Touch(const std::string& path, const std::string& data = "x") { std::ofstream(path, std::ios::binary) << data; }

// A short PCM WAV file: 8 kHz, mono, 16 bits, 0.05 s of silence.
std::string SilentWav()
{
    // 0.05 s at 8000 samples a second is 400 samples; at 2 bytes each that is 800 data bytes.
    const uint32_t samples = 400, dataBytes = samples * 2;
    std::string w;
    auto u32 = [&w](uint32_t v) { for (int i = 0; i < 4; ++i) w += char((v >> (8 * i)) & 0xff); };
    auto u16 = [&w](uint16_t v) { w += char(v & 0xff); w += char(v >> 8); };
    w += "RIFF";
    // The RIFF size counts everything after this field: 36 header bytes plus the data.
    u32(36 + dataBytes);
    w += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(8000);
    // Byte rate is 8000 samples times 2 bytes; block align is 2 bytes per mono 16-bit frame.
    u32(16000);
    u16(2);
    u16(16);
    w += "data";
    u32(dataBytes);
    w += std::string(dataBytes, '\0');
    return w;
}

bool WaitReleased(const TQtSoundPlayer& player)
{
    // Pumps events for up to 20 seconds, 50 ms at a time, and reports whether the player let go of
    // the file.
    QDeadlineTimer deadline(20000);
    while (player.Busy() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return !player.Busy();
}

}  // namespace

TEST(NoticeSound, WhichFilePlays)
{
    qbtest::TempRoot dir;
    const std::string app = dir.Path() + "app/";
    std::filesystem::create_directories(app);
    Touch(app + "mail.wav");
    Touch(app + "failed.wav");
    Touch(dir.Path() + "own-mail.mp3");
    Touch(dir.Path() + "own-failed.wav");

    struct Case {
        const char* what;
        bool enable, useDefault;
        std::string mailSound, failedSound;
        std::vector<std::string> want;  // mail, then failure
    };
    const std::string own = dir.Path();
    // With useDefault the program's own files play even when the user named others; a missing
    // file, an empty name or a folder plays nothing, and the other sound still plays.
    const Case cases[] = {
        {"program's own sounds", true, true, own + "own-mail.mp3", own + "own-failed.wav",
         {app + "mail.wav", app + "failed.wav"}},
        {"the user's sounds", true, false, own + "own-mail.mp3", own + "own-failed.wav",
         {own + "own-mail.mp3", own + "own-failed.wav"}},
        {"sound off", false, true, own + "own-mail.mp3", own + "own-failed.wav", {}},
        {"sound off, own files", false, false, own + "own-mail.mp3", own + "own-failed.wav", {}},
        {"missing file skipped", true, false, own + "gone.wav", own + "own-failed.wav", {own + "own-failed.wav"}},
        {"empty name skipped", true, false, "", "", {}},
        {"a folder is no sound", true, false, own, own, {}},
    };
    for (const Case& c : cases) {
        TQuellboxIni ini;
        ini.EnableSound = c.enable;
        ini.DefaultSound = c.useDefault;
        ini.MailSound = c.mailSound;
        ini.FailedSound = c.failedSound;
        TRecordingPlayer player;
        // Mail is asked for first, so its file comes first in want.
        PlayNoticeSound(player, ini, TNoticeSound::Mail, app);
        PlayNoticeSound(player, ini, TNoticeSound::Failed, app);
        EXPECT_EQ(player.played, c.want) << c.what;
    }
}

TEST(QtSoundPlayer, ReleasesTheFileWhenTheSoundEnds)
{
    qbtest::TempRoot dir;
    const std::string wav = dir.Path() + "short.wav";
    Touch(wav, SilentWav());
    TQtSoundPlayer player;
    player.Play(wav);
    // With no audio output (a build machine) the sound is skipped at once.
    EXPECT_EQ(player.Busy(), !QMediaDevices::defaultAudioOutput().isNull());
    EXPECT_TRUE(WaitReleased(player));
}

TEST(QtSoundPlayer, SkipsAFileThatIsNoSound)
{
    qbtest::TempRoot dir;
    const std::string text = dir.Path() + "notes.wav";
    // A .wav name alone does not make a sound; the player must still release the file.
    Touch(text, "This is plain text, not audio at all.\n");
    TQtSoundPlayer player;
    player.Play(text);
    EXPECT_TRUE(WaitReleased(player));
    // A second sound after the failed one plays and is released as well.
    Touch(dir.Path() + "short.wav", SilentWav());
    player.Play(dir.Path() + "short.wav");
    EXPECT_TRUE(WaitReleased(player));
}
