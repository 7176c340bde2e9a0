// The Sounds tab: a sound file for each of three scan steps, each with play
// and stop. Playback errors arrive by signal and are shown in red.
#include "dialogs/AppSettingsForm.h"

#include "foundation/Common.AppLog.h"
#include "foundation/uTranslationSupport.h"
#include "foundation/widgets/uAppTheme.h"

#include <QAudioOutput>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMediaPlayer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

using namespace SettingsWidgets;

// Row r means the same scan step in every array of controls, and the click handlers get only that
// number. A new row would need the arrays, the three-step loops and the names in NameControls
// changed together.
TSettingsSoundsPage::TSettingsSoundsPage(QWidget *AParent) : TSettingsPage(AParent)
{
    setObjectName(QStringLiteral("tsSounds"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 10);
    auto *group = Named(new QGroupBox(QStringLiteral("Sound notifications"), this), "grpSounds");
    auto *groupColumn = new QVBoxLayout(group);
    groupColumn->setSpacing(10);
    auto *intro = Label("lbSoundsInfo",
                        QStringLiteral("Please specify the music files to be played when the steps below are completed"),
                        group);
    intro->setWordWrap(true);
    groupColumn->addWidget(intro);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(8);
    const char *rows[] = {"Directory scanning", "File processing", "Scan complete"};
    const char *edits[] = {"edDirScan", "edProcessing", "edScanDone"};
    for (int r = 0; r < 3; ++r) {
        // Dropping the leading "ed" gives the stem for the row's other object names: "edDirScan"
        // leaves "DirScan", hence "lbDirScan", "btnClearDirScan" and "lblPlayDirScan".
        const QString base = QString::fromLatin1(edits[r]).mid(2);
        auto *label = new QLabel(QString::fromLatin1(rows[r]), group);
        label->setObjectName(QStringLiteral("lb") + base);
        edSounds[r] = Named(new QLineEdit(group), edits[r]);
        label->setBuddy(edSounds[r]);
        btnSoundClear[r] = SmallButton(QStringLiteral("btnClear") + base, QStringLiteral("\u2715"), group);
        btnSoundBrowse[r] = SmallButton(QStringLiteral("btnBrowse") + base, QStringLiteral("\u2026"), group);
        lblPlay[r] = SmallButton(QStringLiteral("lblPlay") + base, QStringLiteral("\u25BA"), group);
        lblStop[r] = SmallButton(QStringLiteral("lblStop") + base, QStringLiteral("\u25A0"), group);
        lblPlay[r]->setAutoRaise(true);
        lblStop[r]->setAutoRaise(true);
        lblStop[r]->setEnabled(false);
        grid->addWidget(label, r, 0);
        grid->addWidget(edSounds[r], r, 1);
        grid->addWidget(btnSoundClear[r], r, 2);
        grid->addWidget(btnSoundBrowse[r], r, 3);
        grid->addWidget(lblPlay[r], r, 4);
        grid->addWidget(lblStop[r], r, 5);
    }
    grid->setColumnStretch(1, 1);
    groupColumn->addLayout(grid);
    txtPlayError = Label("txtPlayError", QString(), group);
    txtPlayError->setWordWrap(true);
    // Error texts may come from the media backend, so they are shown literally; otherwise QLabel
    // could take one with tags in it for rich text.
    txtPlayError->setTextFormat(Qt::PlainText);
    groupColumn->addWidget(txtPlayError);
    groupColumn->addStretch(1);
    column->addWidget(group, 1);

    // Connected only once all rows and txtPlayError exist, because a text change in one row ends
    // in StopRule, which touches the buttons of every row.
    for (int r = 0; r < 3; ++r) {
        connect(edSounds[r], &QLineEdit::textChanged, this, [this, r] { SoundEditChange(r); });
        // Clearing needs no handler of its own: the edit's textChanged signal brings
        // SoundEditChange along.
        connect(btnSoundClear[r], &QToolButton::clicked, edSounds[r], &QLineEdit::clear);
        connect(btnSoundBrowse[r], &QToolButton::clicked, this, [this, r] { SoundBrowseClick(r); });
        connect(lblPlay[r], &QToolButton::clicked, this, [this, r] { StartPlayerClick(r); });
        connect(lblStop[r], &QToolButton::clicked, this, &TSettingsSoundsPage::StopPlayerClick);
    }
}

void TSettingsSoundsPage::ValuesLoaded()
{
    for (int r = 0; r < 3; ++r)
        SoundEditChange(r);
}

// Each row's buttons are named after the row.
void TSettingsSoundsPage::NameControls()
{
    // This has to come first, since the loop below builds the button names from the edits'
    // accessible names. In English the first row's play button becomes "Directory scanning: Play".
    NameInWords({{edSounds[0], "Directory scanning"}, {edSounds[1], "File processing"}, {edSounds[2], "Scan complete"}});
    for (int r = 0; r < 3; ++r) {
        const QString row = edSounds[r]->accessibleName() + QStringLiteral(": ");
        btnSoundClear[r]->setAccessibleName(row + Translate(QStringLiteral("Clear")));
        btnSoundBrowse[r]->setAccessibleName(row + Translate(QStringLiteral("Browse")));
        lblPlay[r]->setAccessibleName(row + Translate(QStringLiteral("Play")));
        lblStop[r]->setAccessibleName(row + Translate(QStringLiteral("Stop")));
    }
}

void TSettingsSoundsPage::ApplyTheme(bool ADark)
{
    TSettingsPage::ApplyTheme(ADark);
    SetTextColor(txtPlayError, TAppTheme::Colors(ADark).ErrorText);
}

// Editing any row stops playback, whichever row is playing, and removes an old error message, as
// it may concern a path that is no longer there.
void TSettingsSoundsPage::SoundEditChange(int ARow)
{
    lblPlay[ARow]->setEnabled(!TypedPath(edSounds[ARow]).isEmpty());
    StopPlayerClick();
}

void TSettingsSoundsPage::SoundBrowseClick(int ARow)
{
    const QString current = TypedPath(edSounds[ARow]);
    // The dialog starts in the folder of the row's present file; an empty row passes an empty
    // start path.
    const QString start = current.isEmpty() ? QString() : QFileInfo(current).absolutePath();
    const QString file = SettingsFormServices().ChooseSoundFile(Translate(QStringLiteral("Sound files")), start);
    // An empty answer leaves the row as it was. A new path reaches SoundEditChange through
    // textChanged.
    if (!file.isEmpty())
        edSounds[ARow]->setText(file);
}

// The player is made on first use: bringing up the media backend takes
// time the window should not spend before it opens.
void TSettingsSoundsPage::EnsurePlayer()
{
    if (FMediaPlayer)
        return;
    // Both objects are children of the tab and are freed with it. A non-null FMediaPlayer also
    // marks the setup as done, so the signals are connected only once.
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
        // At the natural end only the buttons and the playing row are reset; StopRule, unlike
        // StopPlayerClick, leaves the error text alone.
        if (AStatus == QMediaPlayer::EndOfMedia)
            StopRule();
    });
}

void TSettingsSoundsPage::StartPlayerClick(int ARow)
{
    txtPlayError->clear();
    EnsurePlayer();
    // All rows share one player, so starting a row first ends whatever another one was playing.
    FMediaPlayer->stop();
    const QString file = TypedPath(edSounds[ARow]);
    for (int r = 0; r < 3; ++r) {
        const bool filled = !TypedPath(edSounds[r]).isEmpty();
        // With all three rows filled and row 1 started, Play stays enabled on rows 0 and 2 and
        // Stop on row 1 only.
        lblPlay[r]->setEnabled(r != ARow && filled);
        lblStop[r]->setEnabled(r == ARow && filled);
    }
    // Set before anything below can fail, because PlayerError takes the path for the log from this
    // row.
    FPlayingRow = ARow;
    if (!FMediaPlayer->isAvailable()) {
        PlayerError(Translate(QStringLiteral("Sound playback is not available on this system.")));
        return;
    }
    FMediaPlayer->setSource(QUrl::fromLocalFile(file));
    FMediaPlayer->play();
}

void TSettingsSoundsPage::StopPlayerClick()
{
    txtPlayError->clear();
    StopRule();
}

// Brings every row back to rest. It also runs before any sound was played, when the tab's values
// are loaded, so the player may still be null.
void TSettingsSoundsPage::StopRule()
{
    if (FMediaPlayer)
        FMediaPlayer->stop();
    FPlayingRow = -1;
    for (int r = 0; r < 3; ++r) {
        lblPlay[r]->setEnabled(!TypedPath(edSounds[r]).isEmpty());
        lblStop[r]->setEnabled(false);
    }
}

void TSettingsSoundsPage::PlayerError(const QString &AMessage)
{
    // StopPlayerClick sets FPlayingRow to -1, so the row is kept here for the log entry.
    const int row = FPlayingRow;
    StopPlayerClick();
    // Has to follow StopPlayerClick, which clears this label.
    txtPlayError->setText(AMessage);
    // With no row playing the message is still shown, but there is no path to log.
    if (row >= 0)
        WriteLog(QStringLiteral("Failed to play sound: ") + TypedPath(edSounds[row]) + QStringLiteral("\n") +
                     AMessage,
                 ltWarning);
}
