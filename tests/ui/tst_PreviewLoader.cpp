// The preview loader on its own, with a slow fake decoder: requests are
// coalesced (never more than two in flight), an old answer never follows a
// newer request, and stopping waits for the decode in progress.
#include "ui/uPreviewLoader.h"
#include "support/DeadlockGuard.h"
#include "support/FakeScanner.h"
#include "support/TestSupport.h"

#include <QMutex>
#include <QSemaphore>
#include <QThread>

#include <atomic>

namespace {

constexpr int kWaitMs = 20000;

// Decodes by filling the asked size with a colour of the file; files named
// "broken" fail; a decode takes DelayMs, or waits for Gate when set.
struct TFakeDecoder {
    std::atomic<int> DelayMs{0};
    QSemaphore *Gate = nullptr;
    QMutex Lock;
    QStringList Decoded; // file names, in order

    TPreviewDecoder Function()
    {
        return [this](const IFilePtr &AFile, const IScannerPtr &, const QSize &ASize, QImage &AImage) {
            if (Gate)
                Gate->acquire();
            if (DelayMs > 0)
                QThread::msleep(ulong(DelayMs.load()));
            {
                QMutexLocker lock(&Lock);
                Decoded << AFile->GetName();
            }
            if (AFile->GetName().startsWith(QLatin1String("broken")))
                return false;
            AImage = QImage(ASize, QImage::Format_RGB32);
            AImage.fill(QColor::fromRgb(qHash(AFile->GetFileName()) & 0xFFFFFF));
            return true;
        };
    }
};

IFilePtr File(const QString &AName)
{
    auto file = std::make_shared<TTestFile>(QStringLiteral("/pictures/") + AName);
    file->SetFileSize(1000);
    return file;
}

TPreviewRequest Request(quint64 AGeneration, std::vector<IFilePtr> AFiles, QSize ASize = QSize(90, 60))
{
    TPreviewRequest r;
    r.Generation = AGeneration;
    r.Size = ASize;
    r.Files = std::move(AFiles);
    return r;
}

// The answers as they arrive (on the worker).
struct TAnswers {
    QMutex Lock;
    QList<quint64> Generations;
    QList<TPreviewPictures> Pictures;
    explicit TAnswers(TPreviewLoader &ALoader)
    {
        QObject::connect(&ALoader, &TPreviewLoader::previewReady, &ALoader,
                         [this](quint64 AGeneration, const TPreviewPictures &APictures) {
                             QMutexLocker lock(&Lock);
                             Generations << AGeneration;
                             Pictures << APictures;
                         },
                         Qt::DirectConnection);
    }
};

} // namespace

class TPreviewLoaderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A thousand requests while one decode runs: the worker decodes the one
    // it had begun and the last one, and only the last is answered.
    void aThousandRequestsDecodeTwo()
    {
        // The first decode lasts until every request is in, however slow
        // the build makes the requests.
        QSemaphore gate;
        TFakeDecoder decoder;
        decoder.Gate = &gate;
        TPreviewLoader loader(nullptr, decoder.Function());
        TAnswers answers(loader);
        std::vector<IFilePtr> files;
        for (int i = 0; i < 20; ++i)
            files.push_back(File(QStringLiteral("f%1.jpg").arg(i)));
        loader.Request(Request(1, {files[1], files[2]}));
        QTRY_COMPARE(loader.RequestsStarted(), 1);
        for (int g = 2; g <= 1000; ++g)
            loader.Request(Request(quint64(g), {files[size_t(g % 20)], files[size_t((g + 1) % 20)]}));
        gate.release(10);
        qftest::TDeadlockGuard guard(kWaitMs + 5000, "preview loader idle");
        QVERIFY(loader.WaitForIdle(kWaitMs));
        QCOMPARE(loader.RequestsStarted(), 2);
        QVERIFY2(loader.DecodesStarted() <= 4, qPrintable(QString::number(loader.DecodesStarted())));
        QCOMPARE(answers.Generations, QList<quint64>{1000});
        const TPreviewPictures &last = answers.Pictures.constFirst();
        QCOMPARE(last.size(), 2);
        QCOMPARE(last[0].FileId, quintptr(files[0].get()));
        QCOMPARE(last[1].FileId, quintptr(files[1].get()));
        QCOMPARE(last[0].Image.size(), QSize(90, 60));
    }

    // A slow first preview finishing after the second was asked for is
    // never answered: the second is.
    void slowOldPreviewIsDropped()
    {
        QSemaphore gate;
        TFakeDecoder decoder;
        decoder.Gate = &gate;
        TPreviewLoader loader(nullptr, decoder.Function());
        TAnswers answers(loader);
        const IFilePtr a = File(QStringLiteral("a.jpg")), b = File(QStringLiteral("b.jpg"));
        loader.Request(Request(1, {a}));
        QTRY_COMPARE(loader.RequestsStarted(), 1);
        loader.Request(Request(2, {b}));
        gate.release(10);
        qftest::TDeadlockGuard guard(kWaitMs + 5000, "preview loader idle");
        QVERIFY(loader.WaitForIdle(kWaitMs));
        QCOMPARE(answers.Generations, QList<quint64>{2});
        QCOMPARE(answers.Pictures[0][0].FileId, quintptr(b.get()));
    }

    // An original previewed on both sides is read once; a file that cannot
    // be decoded answers a null picture but still its texts.
    void pairsAndFailures()
    {
        TFakeDecoder decoder;
        TPreviewLoader loader(nullptr, decoder.Function());
        TAnswers answers(loader);
        const IFilePtr original = File(QStringLiteral("original.jpg"));
        loader.Request(Request(1, {original, original}));
        QVERIFY(loader.WaitForIdle(kWaitMs));
        QCOMPARE(decoder.Decoded, QStringList{"original.jpg"});
        QCOMPARE(answers.Pictures[0].size(), 2);
        QCOMPARE(answers.Pictures[0][1].Image, answers.Pictures[0][0].Image);
        QVERIFY(!answers.Pictures[0][0].ShortInfo.isEmpty());

        const IFilePtr broken = File(QStringLiteral("broken.jpg")), good = File(QStringLiteral("good.jpg"));
        loader.Request(Request(2, {broken, good}));
        QVERIFY(loader.WaitForIdle(kWaitMs));
        const TPreviewPictures &pair = answers.Pictures[1];
        QVERIFY(pair[0].Image.isNull());
        QVERIFY(!pair[0].ShortInfo.isEmpty());
        QVERIFY(!pair[1].Image.isNull());
    }

    // Nothing selected any more: the decode in progress ends unseen.
    void cancelDropsTheAnswer()
    {
        TFakeDecoder decoder;
        decoder.DelayMs = 100;
        TPreviewLoader loader(nullptr, decoder.Function());
        TAnswers answers(loader);
        loader.Request(Request(1, {File(QStringLiteral("a.jpg"))}));
        QTRY_COMPARE(loader.RequestsStarted(), 1);
        loader.Cancel();
        QVERIFY(loader.WaitForIdle(kWaitMs));
        QVERIFY(answers.Generations.isEmpty());
    }

    // Stop returns once the decode in progress is done; later requests are
    // ignored.
    void stopWaitsForTheDecode()
    {
        TFakeDecoder decoder;
        decoder.DelayMs = 200;
        TPreviewLoader loader(nullptr, decoder.Function());
        loader.Request(Request(1, {File(QStringLiteral("a.jpg"))}));
        QTRY_COMPARE(loader.RequestsStarted(), 1);
        {
            qftest::TDeadlockGuard guard(kWaitMs, "preview loader stop");
            loader.Stop();
        }
        QCOMPARE(decoder.Decoded.size(), 1);
        QVERIFY(!loader.IsBusy());
        loader.Request(Request(2, {File(QStringLiteral("b.jpg"))}));
        QTest::qWait(50);
        QCOMPARE(loader.RequestsStarted(), 1);
    }
};

QF_TEST_WIDGETS_MAIN(TPreviewLoaderTest)
#include "tst_PreviewLoader.moc"
