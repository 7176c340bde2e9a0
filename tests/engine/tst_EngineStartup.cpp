#include "engine/uEngineStartup.h"
#include "engine/uScanEngine.h"
#include "engine/uScanSettings.h"
#include "foundation/uAppSettings.h"
#include "support/TestSupport.h"

class TestEngineStartup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void registersTheModesOfThisPlatform()
    {
        InitializeEngine();
        InitializeEngine(); // a second call must not register twice
        TScanEngine &engine = ScanEngine();
        QVERIFY(engine.IsAvailableScanMode(smStandard));
        QVERIFY(engine.IsAvailableScanMode(smFolderComparison));
        QVERIFY(engine.IsAvailableScanMode(smLightroomClassic));
        QVERIFY(engine.IsAvailableScanMode(smFragmentSearch));
        // No Photos application answers on Linux; the two catalog formats
        // without a mode of their own stay unregistered.
        QVERIFY(!engine.IsAvailableScanMode(smPhotos));
        QVERIFY(!engine.IsAvailableScanMode(smPicasa));
        QVERIFY(!engine.IsAvailableScanMode(smPaintShopPro));
        QVERIFY(!engine.IsAvailableScanMode(smMobile));
    }

    void settingsFollowTheEngine()
    {
        InitializeEngine();
        AppSettings().LoadSettings({});
        QCOMPARE(ScanEngine().ScanMode(), smStandard);
        QCOMPARE(ScanEngine().CurrentScanner().GetScannerSettings().SimilarityThreshold, 75);
    }
};

QF_TEST_GUILESS_MAIN(TestEngineStartup)
#include "tst_EngineStartup.moc"
