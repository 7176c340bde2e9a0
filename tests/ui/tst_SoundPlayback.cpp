// The notification sounds play through Qt Multimedia's default backend on
// this system (GStreamer on Debian 12's Qt 6.4): Ogg Vorbis, MP3, FLAC and
// WAV reach their end, and a file that is no sound is reported, not hung
// on. Without a sound server the backend still plays to the end, silently.
#include "support/TestSupport.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>

class TSoundPlaybackTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
#if defined(__SANITIZE_THREAD__)
        // Playback runs on GStreamer's and PulseAudio's own threads, which are
        // not built with ThreadSanitizer: it reports their internal locking.
        QSKIP("sound playback is not checked under ThreadSanitizer");
#endif
    }
    void formatsUsersPickPlayToTheEnd_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("plays");
        QTest::newRow("ogg vorbis") << "chime.ogg" << true;
        QTest::newRow("mp3") << "chime.mp3" << true;
        QTest::newRow("flac") << "chime.flac" << true;
        QTest::newRow("wav") << "chime.wav" << true;
        QTest::newRow("no sound") << "README.md" << false;
    }
    void formatsUsersPickPlayToTheEnd()
    {
        QFETCH(QString, file);
        QFETCH(bool, plays);
        QMediaPlayer player;
        QAudioOutput output;
        player.setAudioOutput(&output);
        QString error;
        connect(&player, &QMediaPlayer::errorOccurred, this,
                [&](QMediaPlayer::Error, const QString &AText) { error = AText.isEmpty() ? QStringLiteral("?") : AText; });
        player.setSource(QUrl::fromLocalFile(qftest::SourceDir() + QStringLiteral("/tests/ui/data/sounds/") + file));
        player.play();
        QTRY_VERIFY_WITH_TIMEOUT(player.mediaStatus() == QMediaPlayer::EndOfMedia ||
                                     player.mediaStatus() == QMediaPlayer::InvalidMedia || !error.isEmpty(),
                                 15000);
        if (plays) {
            QVERIFY2(error.isEmpty(), qPrintable(error));
            QCOMPARE(player.mediaStatus(), QMediaPlayer::EndOfMedia);
        } else {
            QVERIFY(player.mediaStatus() == QMediaPlayer::InvalidMedia || !error.isEmpty());
        }
    }
};

QF_TEST_GUI_MAIN(TSoundPlaybackTest)
#include "tst_SoundPlayback.moc"
