// The sounds tab: a sound file for each of three scan steps, each with play
// and stop. Playback errors arrive by signal and are shown in red.
#include "dialogs/AppSettingsForm.h"

#include "foundation/Common.AppLog.h"
#include "foundation/uTranslationSupport.h"

#include <QAudioOutput>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMediaPlayer>
#include <QToolButton>
#include <QUrl>

void TSettingsForm::SoundEditChange(int ARow)
{
    lblPlay[ARow]->setEnabled(!TypedPath(edSounds[ARow]).isEmpty());
    StopPlayerClick();
}

void TSettingsForm::SoundBrowseClick(int ARow)
{
    const QString current = TypedPath(edSounds[ARow]);
    const QString start = current.isEmpty() ? QString() : QFileInfo(current).absolutePath();
    const QString file = SettingsFormServices().ChooseSoundFile(Translate(QStringLiteral("Sound files")), start);
    if (!file.isEmpty())
        edSounds[ARow]->setText(file);
}

// The player is made on first use: bringing up the media backend takes
// time the window should not spend before it opens.
void TSettingsForm::EnsurePlayer()
{
    if (FMediaPlayer)
        return;
    FMediaPlayer = new QMediaPlayer(this);
    FAudioOutput = new QAudioOutput(this);
    FMediaPlayer->setAudioOutput(FAudioOutput);
    connect(FMediaPlayer, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error AError, const QString &AText) {
                if (AError == QMediaPlayer::NoError)
                    return;
                PlayerError(AText.isEmpty() ? Translate(QStringLiteral("The sound file cannot be played.")) : AText);
            });
    connect(FMediaPlayer, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus AStatus) {
        if (AStatus == QMediaPlayer::EndOfMedia)
            StopRule();
    });
}

void TSettingsForm::StartPlayerClick(int ARow)
{
    txtPlayError->clear();
    EnsurePlayer();
    FMediaPlayer->stop();
    const QString file = TypedPath(edSounds[ARow]);
    for (int r = 0; r < 3; ++r) {
        const bool filled = !TypedPath(edSounds[r]).isEmpty();
        lblPlay[r]->setEnabled(r != ARow && filled);
        lblStop[r]->setEnabled(r == ARow && filled);
    }
    FPlayingRow = ARow;
    if (!FMediaPlayer->isAvailable()) {
        PlayerError(Translate(QStringLiteral("Sound playback is not available on this system.")));
        return;
    }
    FMediaPlayer->setSource(QUrl::fromLocalFile(file));
    FMediaPlayer->play();
}

void TSettingsForm::StopPlayerClick()
{
    txtPlayError->clear();
    StopRule();
}

void TSettingsForm::StopRule()
{
    if (FMediaPlayer)
        FMediaPlayer->stop();
    FPlayingRow = -1;
    for (int r = 0; r < 3; ++r) {
        lblPlay[r]->setEnabled(!TypedPath(edSounds[r]).isEmpty());
        lblStop[r]->setEnabled(false);
    }
}

void TSettingsForm::PlayerError(const QString &AMessage)
{
    const int row = FPlayingRow;
    StopPlayerClick();
    txtPlayError->setText(AMessage);
    if (row >= 0)
        WriteLog(QStringLiteral("Failed to play sound: ") + TypedPath(edSounds[row]) + QStringLiteral("\n") +
                     AMessage,
                 ltWarning);
}
