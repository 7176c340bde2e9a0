// The thumbnail loader: which requests get decoded, how many at once, the
// processor-load gate and its /proc sampling, and stopping.
#include "engine/uImageFile.h"
#include "support/DeadlockGuard.h"
#include "support/FakeScanner.h"
#include "support/TestSupport.h"
#include "ui/uImageLoader.h"
#include "ui/uProcessorLoad.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QSemaphore>
#include <QThread>

#include <atomic>

namespace {

constexpr int kWaitMs = 10000;

// A decoder whose speed and concurrency the test controls and watches.
struct TFakeDecoder {
    std::atomic<int> Running{0};
    std::atomic<int> MostAtOnce{0};
    std::atomic<int> Calls{0};
    int SleepMs = 0;
    bool HoldAtGate = false;
    QSemaphore Gate;    // one release lets one held decode finish
    QSemaphore Started; // released as each decode begins
    QMutex Lock;
    QList<int> Rows; // rows decoded, in order of start

    TThumbnailDecoder Fn()
    {
        return [this](const TThumbnailRequest &ARequest, QImage &AImage) {
            const int now = ++Running;
            for (int most = MostAtOnce.load(); now > most && !MostAtOnce.compare_exchange_weak(most, now);) {
            }
            ++Calls;
            {
                QMutexLocker lock(&Lock);
                Rows << ARequest.Row;
            }
            Started.release();
            if (HoldAtGate)
                Gate.tryAcquire(1, kWaitMs);
            if (SleepMs > 0)
                QThread::msleep(SleepMs);
            AImage = QImage(4, 4, QImage::Format_ARGB32_Premultiplied);
            AImage.fill(Qt::red);
            --Running;
            return true;
        };
    }
    QList<int> DecodedRows()
    {
        QMutexLocker lock(&Lock);
        return Rows;
    }
};

// Answers of the loader, collected on the main thread.
struct TAnswers : QObject {
    QList<int> Rows;
    QList<quint64> Generations;
    explicit TAnswers(TImageLoader &ALoader)
    {
        connect(
            &ALoader, &TImageLoader::thumbnailReady, this,
            [this](quint64 AGeneration, int ARow, quintptr, const QImage &) {
                Rows << ARow;
                Generations << AGeneration;
            },
            Qt::QueuedConnection);
    }
};

// A loader of one decoding thread whose decodes wait at the decoder's gate,
// with its answers recorded: work stays queued until the test lets it go.
struct THeldLoader {
    TFakeDecoder Decoder;
    TImageLoader Loader;
    TAnswers Answers;
    THeldLoader() : Loader(nullptr, Decoder.Fn(), [] { return 0; }, 1), Answers(Loader) { Decoder.HoldAtGate = true; }
};

IFilePtr File(const QString &AName) { return std::make_shared<TTestFile>(QStringLiteral("/photos/") + AName); }

TThumbnailRequest Request(quint64 AGeneration, int ARow, const QString &AName = QStringLiteral("a.jpg"))
{
    return TThumbnailRequest::Make(AGeneration, ARow, File(AName), nullptr, QSize(64, 64));
}

std::function<int()> FixedLoad(int APercent)
{
    return [APercent] { return APercent; };
}

} // namespace

class TestImageLoader : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void requestKinds_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("scaled");
        QTest::addColumn<bool>("serial");
        QTest::newRow("jpeg") << "IMG_0001.JPG" << true << false;
        QTest::newRow("png") << "shot.png" << true << false;
        QTest::newRow("tiff") << "scan.tiff" << true << false;
        // Icons hold several pictures; a reduced decode picks a poor one.
        QTest::newRow("icon, any case") << "app.ICO" << false << false;
        QTest::newRow("camera raw") << "DSC_0001.NEF" << true << true;
        QTest::newRow("heif") << "IMG_0002.heic" << true << true;
        QTest::newRow("no extension") << "README" << true << true;
    }
    void requestKinds()
    {
        QFETCH(QString, name);
        const TThumbnailRequest r = Request(1, 0, name);
        QTEST(r.Scaled, "scaled");
        QTEST(r.Serial, "serial");
    }

    void procStat_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<quint64>("total");
        QTest::addColumn<quint64>("busy");
        QTest::newRow("current kernel") << QByteArray("cpu  100 5 50 800 40 3 2 0 7 0\ncpu0 50 2 25 400 20 1 1 0 3 0\n")
                                        << true << quint64(1000) << quint64(160);
        // Guest time is part of user time already and must not count twice.
        QTest::newRow("guest time only once") << QByteArray("cpu 100 0 0 100 0 0 0 0 100 100\n") << true << quint64(200)
                                              << quint64(100);
        QTest::newRow("old kernel, four fields") << QByteArray("cpu 10 0 10 80\n") << true << quint64(100)
                                                 << quint64(20);
        QTest::newRow("no summary line") << QByteArray("cpu0 1 2 3 4\nintr 5\n") << false << quint64(0) << quint64(0);
        QTest::newRow("not numbers") << QByteArray("cpu a b c d\n") << false << quint64(0) << quint64(0);
        QTest::newRow("too short") << QByteArray("cpu 1 2 3\n") << false << quint64(0) << quint64(0);
    }
    void procStat()
    {
        QFETCH(QByteArray, text);
        TCpuTicks ticks;
        QTEST(ParseProcStat(text, ticks), "ok");
        QTEST(ticks.Total, "total");
        QTEST(ticks.Busy, "busy");
    }

    void procSelfStat_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<quint64>("ticks");
        QTest::newRow("plain name")
            << QByteArray("1234 (quillfen) S 1 1234 1234 0 -1 4194304 500 0 0 0 70 30 0 0 20 0 9 0")
                                    << true << quint64(100);
        // A command name may hold blanks and parentheses of its own.
        QTest::newRow("name with ') ('") << QByteArray("77 (a) (b c) R 1 77 77 0 -1 0 0 0 0 0 12 8 0 0 20 0 1 0")
                                         << true << quint64(20);
        QTest::newRow("cut short") << QByteArray("77 (a) R 1 77") << false << quint64(0);
        QTest::newRow("no name") << QByteArray("77 a R 1") << false << quint64(0);
    }
    void procSelfStat()
    {
        QFETCH(QByteArray, text);
        quint64 ticks = 1;
        QTEST(ParseProcSelfStat(text, ticks), "ok");
        QTEST(ticks, "ticks");
    }

    void othersLoad_data()
    {
        QTest::addColumn<quint64>("total");
        QTest::addColumn<quint64>("busy");
        QTest::addColumn<quint64>("self");
        QTest::addColumn<int>("percent");
        QTest::newRow("idle") << quint64(800) << quint64(0) << quint64(0) << 0;
        QTest::newRow("others at 70 %") << quint64(800) << quint64(560) << quint64(0) << 70;
        // Our own decoders keep every core busy: that is no reason to stop.
        QTest::newRow("only we are busy") << quint64(800) << quint64(800) << quint64(800) << 0;
        QTest::newRow("both") << quint64(800) << quint64(800) << quint64(320) << 60;
        QTest::newRow("our ticks rounded above the machine's") << quint64(800) << quint64(100) << quint64(104) << 0;
        QTest::newRow("no tick passed") << quint64(0) << quint64(0) << quint64(0) << 0;
    }
    void othersLoad()
    {
        QFETCH(quint64, total);
        QFETCH(quint64, busy);
        QFETCH(quint64, self);
        const TCpuTicks before{10000, 4000, 500, true};
        const TCpuTicks after{before.Total + total, before.Busy + busy, before.Self + self, true};
        QTEST(OthersLoadPercent(before, after), "percent");
        // Counters that went backwards (a wrapped or reset counter) say nothing.
        QCOMPARE(OthersLoadPercent(after, before), 0);
        QCOMPARE(OthersLoadPercent(TCpuTicks(), after), 0);
    }

    void samplesAreAtLeast250msApart()
    {
        int statReads = 0;
        quint64 busy = 0;
        TProcessorLoad load([&](const QString &APath) -> QByteArray {
            if (APath.endsWith(QLatin1String("self/stat")))
                return "1 (x) S 1 1 1 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0";
            ++statReads;
            busy += 90; // 90 of every 100 ticks busy since the last read
            return QByteArray("cpu ") + QByteArray::number(busy) + " 0 0 " +
                   QByteArray::number(statReads * 100 - busy) + " 0 0 0 0 0 0\n";
        });
        // The clock is the real one, and a loaded machine may stop this thread
        // at any point: a call is judged only by the time that surely passed
        // since the sample before it (measured from before that sample).
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(load.Percent(), 0); // nothing to compare the first sample with
        for (;;) {
            const int percent = load.Percent();
            const qint64 passed = clock.elapsed();
            if (passed < TProcessorLoad::kMinSampleIntervalMs) {
                QCOMPARE(percent, 0);
                QCOMPARE(statReads, 1);
            }
            if (passed >= 200)
                break;
        }
        QThread::msleep(TProcessorLoad::kMinSampleIntervalMs - 200 + 20);
        QElapsedTimer sinceSecond;
        sinceSecond.start();
        QCOMPARE(load.Percent(), 90);
        QCOMPARE(statReads, 2);
        QCOMPARE(load.Percent(), 90); // the last figure until the next interval
        if (sinceSecond.elapsed() < TProcessorLoad::kMinSampleIntervalMs)
            QCOMPARE(statReads, 2);
    }

    void decodesOnlyTilesInView()
    {
        TFakeDecoder decoder;
        TImageLoader loader(nullptr, decoder.Fn(), FixedLoad(0), 2);
        TAnswers answers(loader);
        loader.SetVisibleRange(7, 3, 5);
        for (int row = 0; row < 10; ++row)
            loader.Enqueue(Request(7, row));
        loader.Enqueue(Request(6, 4)); // an older generation
        QTRY_COMPARE_WITH_TIMEOUT(answers.Rows.size(), 3, kWaitMs);
        QTest::qWait(50);
        std::sort(answers.Rows.begin(), answers.Rows.end());
        QCOMPARE(answers.Rows, QList<int>({3, 4, 5}));
        QCOMPARE(answers.Generations, QList<quint64>({7, 7, 7}));
        QCOMPARE(decoder.Calls.load(), 3);
    }

    // A tile that leaves the view before its decode starts is never decoded;
    // one that leaves while it decodes gets no answer.
    void workForTilesThatLeftTheViewIsDropped()
    {
        THeldLoader held;
        held.Loader.SetVisibleRange(1, 0, 9);
        held.Loader.Enqueue(Request(1, 0));
        held.Loader.Enqueue(Request(1, 1));
        QVERIFY(held.Decoder.Started.tryAcquire(1, kWaitMs)); // row 0 decodes, row 1 waits in the queue
        held.Loader.SetVisibleRange(1, 5, 9);                       // both scroll out
        held.Decoder.Gate.release();
        QTRY_COMPARE_WITH_TIMEOUT(held.Loader.RunningCount(), 0, kWaitMs);
        QTest::qWait(50);
        QCOMPARE(held.Decoder.DecodedRows(), QList<int>({0}));
        QVERIFY(held.Answers.Rows.isEmpty());
    }

    // A batch is queued in one step and wakes the dispatcher once; work
    // added to a queue that is not empty wakes nobody, and all of it is
    // decoded in order.
    void batchesWakeTheDispatcherOnce()
    {
        THeldLoader held;
        held.Loader.SetVisibleRange(1, 0, 19);
        std::vector<TThumbnailRequest> batch;
        for (int row = 0; row < 10; ++row)
            batch.push_back(Request(1, row));
        held.Loader.Enqueue(std::move(batch));
        QCOMPARE(held.Loader.Wakeups(), 1);
        QVERIFY(held.Decoder.Started.tryAcquire(1, kWaitMs)); // row 0 decodes, 1-9 wait
        std::vector<TThumbnailRequest> more;
        for (int row = 10; row < 20; ++row)
            more.push_back(Request(1, row));
        held.Loader.Enqueue(std::move(more));
        held.Loader.Enqueue(std::vector<TThumbnailRequest>());
        QCOMPARE(held.Loader.Wakeups(), 1);
        held.Decoder.Gate.release(20);
        QTRY_COMPARE_WITH_TIMEOUT(held.Answers.Rows.size(), 20, kWaitMs);
        QList<int> all;
        for (int row = 0; row < 20; ++row)
            all << row;
        QCOMPARE(held.Decoder.DecodedRows(), all);
    }

    void clearDropsQueuedWork()
    {
        THeldLoader held;
        held.Loader.SetVisibleRange(1, 0, 9);
        for (int row = 0; row < 5; ++row)
            held.Loader.Enqueue(Request(1, row));
        QVERIFY(held.Decoder.Started.tryAcquire(1, kWaitMs));
        held.Loader.Clear();
        QCOMPARE(held.Loader.QueuedCount(), 0);
        held.Decoder.Gate.release(10);
        QTRY_COMPARE_WITH_TIMEOUT(held.Answers.Rows, QList<int>({0}), kWaitMs);
        QTest::qWait(50);
        QCOMPARE(held.Decoder.Calls.load(), 1);
    }

    // The pool never holds more decodes than allowed; a busy processor
    // leaves exactly one running, and everything still gets decoded.
    void concurrencyAndLoadGate_data()
    {
        QTest::addColumn<int>("maxThreads");
        QTest::addColumn<int>("load");
        QTest::addColumn<int>("mostAtOnce");
        QTest::newRow("idle machine fills the pool") << 3 << 0 << 3;
        QTest::newRow("60 % is still allowed") << 3 << TImageLoader::kMaxLoadPercent << 3;
        QTest::newRow("busy machine: one decode") << 3 << 95 << 1;
    }
    void concurrencyAndLoadGate()
    {
        QFETCH(int, maxThreads);
        QFETCH(int, load);
        TFakeDecoder decoder;
        decoder.SleepMs = 30;
        TImageLoader loader(nullptr, decoder.Fn(), FixedLoad(load), maxThreads);
        TAnswers answers(loader);
        QCOMPARE(loader.MaxThreads(), maxThreads);
        loader.SetVisibleRange(1, 0, 11);
        for (int row = 0; row < 12; ++row)
            loader.Enqueue(Request(1, row));
        QTRY_COMPARE_WITH_TIMEOUT(answers.Rows.size(), 12, kWaitMs);
        QTEST(decoder.MostAtOnce.load(), "mostAtOnce");
    }

    void typesOutsideTheFreeOnesDecodeOneAtATime()
    {
        TFakeDecoder decoder;
        decoder.SleepMs = 30;
        TImageLoader loader(nullptr, decoder.Fn(), FixedLoad(0), 4);
        TAnswers answers(loader);
        loader.SetVisibleRange(1, 0, 7);
        for (int row = 0; row < 8; ++row)
            loader.Enqueue(Request(1, row, QStringLiteral("raw%1.cr2").arg(row)));
        QTRY_COMPARE_WITH_TIMEOUT(answers.Rows.size(), 8, kWaitMs);
        QCOMPARE(decoder.MostAtOnce.load(), 1);
    }

    // While the processor is busy the dispatcher rests between load samples
    // instead of asking again and again; with nothing queued it asks nothing.
    void waitsInsteadOfSpinning()
    {
        TFakeDecoder decoder;
        decoder.HoldAtGate = true;
        std::atomic<int> loadCalls{0};
        TImageLoader loader(nullptr, decoder.Fn(), [&] { return ++loadCalls, 95; }, 4);
        QTest::qWait(300);
        QCOMPARE(loadCalls.load(), 0);
        loader.SetVisibleRange(1, 0, 9);
        loader.Enqueue(Request(1, 0));
        loader.Enqueue(Request(1, 1));
        QVERIFY(decoder.Started.tryAcquire(1, kWaitMs));
        QTest::qWait(600);
        QVERIFY2(loadCalls.load() <= 5, qPrintable(QString::number(loadCalls.load())));
        QCOMPARE(decoder.Calls.load(), 1); // the second waits for the load to fall
        decoder.Gate.release(2);
        QTRY_COMPARE_WITH_TIMEOUT(decoder.Calls.load(), 2, kWaitMs);
    }

    void stopWaitsForRunningDecodes()
    {
        TFakeDecoder decoder;
        decoder.SleepMs = 150;
        auto loader = std::make_unique<TImageLoader>(nullptr, decoder.Fn(), FixedLoad(0), 2);
        loader->SetVisibleRange(1, 0, 9);
        for (int row = 0; row < 10; ++row)
            loader->Enqueue(Request(1, row));
        QVERIFY(decoder.Started.tryAcquire(1, kWaitMs));
        {
            qftest::TDeadlockGuard guard("TImageLoader::Stop", kWaitMs);
            loader->Stop();
        }
        QCOMPARE(decoder.Running.load(), 0);
        QCOMPARE(loader->RunningCount(), 0);
        const int calls = decoder.Calls.load();
        QVERIFY(calls <= 2);
        loader->Enqueue(Request(1, 0)); // ignored once stopped
        loader->Stop();                 // twice is harmless
        loader.reset();
        QCOMPARE(decoder.Calls.load(), calls);
    }
};

QF_TEST_GUILESS_MAIN(TestImageLoader)
#include "tst_ImageLoader.moc"
