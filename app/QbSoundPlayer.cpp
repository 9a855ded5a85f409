#include "app/QbSoundPlayer.h"

#include <QAudioOutput>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QMetaObject>
#include <QUrl>

#include <stdlib.h>

#include "foundation/gui/XQtStrings.h"

// The FFmpeg backend plays WAV and MP3 with the libraries Qt Multimedia itself needs; the
// GStreamer one would need a set of plug-ins a machine may lack (and then fails at once).
// Chosen before the first player is made, unless the user chose one.
TQtSoundPlayer::TQtSoundPlayer() { ::setenv("QT_MEDIA_BACKEND", "ffmpeg", 0); }

TQtSoundPlayer::~TQtSoundPlayer() { release(); }

void TQtSoundPlayer::release()
{
    if (!player_) return;
    // Owned by this object; disconnect first so a late signal finds nothing to call.
    QObject::disconnect(player_.get(), nullptr, nullptr, nullptr);
    player_->stop();
    player_.reset();
    output_.reset();
}

void TQtSoundPlayer::Play(const std::string& fileName)
{
    release();
    // Without an audio device nothing can be heard (and the backend may not cope): skipped.
    if (QMediaDevices::defaultAudioOutput().isNull()) return;
    output_ = std::make_unique<QAudioOutput>();
    player_ = std::make_unique<QMediaPlayer>();
    player_->setAudioOutput(output_.get());
    QMediaPlayer* player = player_.get();
    // Releasing inside a signal of the player would delete it under its own feet: queue it.
    auto releaseLater = [this, player] {
        QMetaObject::invokeMethod(
            player,
            [this, player] {
                if (player_.get() == player) release();
            },
            Qt::QueuedConnection);
    };
    QObject::connect(player, &QMediaPlayer::mediaStatusChanged, player,
                     [releaseLater](QMediaPlayer::MediaStatus status) {
                         if (status == QMediaPlayer::EndOfMedia || status == QMediaPlayer::InvalidMedia) releaseLater();
                     });
    QObject::connect(player, &QMediaPlayer::errorOccurred, player,
                     [releaseLater](QMediaPlayer::Error, const QString&) { releaseLater(); });
    player->setSource(QUrl::fromLocalFile(FileNameToQString(fileName)));
    player->play();
}
