// The sound player of the windows: Qt Multimedia plays one file at a time; when it ends,
// fails or cannot be opened, the file and the audio device are released. Files that cannot
// be played, and every file while the machine has no audio output, are skipped without a
// word. GUI thread (it runs on the Qt event loop).
#pragma once

#include <memory>
#include <string>

#include "app/qbSound.h"

class QMediaPlayer;
class QAudioOutput;

class TQtSoundPlayer : public ISoundPlayer {
public:
    TQtSoundPlayer();
    ~TQtSoundPlayer() override;

    void Play(const std::string& fileName) override;
    // True from Play until the sound has ended (or failed) and was released.
    bool Busy() const { return player_ != nullptr; }

private:
    void release();

    std::unique_ptr<QAudioOutput> output_;
    std::unique_ptr<QMediaPlayer> player_;
};
