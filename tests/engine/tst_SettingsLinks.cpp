/*
 * Checks that an engine and a settings object, once linked, keep scan mode, view and the current
 * scanner's settings in step. Neither TAppSettings::Create nor the unlink call is given the
 * engine, so the link is state shared outside both: link first, then create the settings, and
 * unlink while the engine still exists. A mode change raises one event before and one after it.
 * The fixture hands both to FollowScanModeChange, and the tests expect the old mode's settings to
 * be saved before the switch and the new mode's loaded after it. Results are read from the
 * scanners in memory and from the ini file on disk.
 */
#include "engine/uScanEngine.h"
#include "engine/uScanSettings.h"
#include "engine/uSettingsLinks.h"
#include "support/FakeScanner.h"
#include "support/TestSupport.h"

#include <QBuffer>

namespace {

QString SettingsPath(const QString &name) { return qftest::HomeDir() + QStringLiteral("/links/") + name; }

// Parses the bytes on disk without going through TAppSettings, so a test sees what was really
// saved and not what the settings object holds in memory.
TMemIniFile ReadIni(const QString &path) { return TMemIniFile::FromBytes(qftest::ReadFile(path)); }

// An engine with a standard and a folder-comparison scanner, linked to a
// settings object on its own file, and a stand-in for the main window's
// handler of scan-mode changes.
struct TFixture {
    // Must stay the first member: members are initialised in order of declaration, and the
    // initialisers of Standard and Folders call Add, which uses Engine.
    TScanEngine Engine;
    std::shared_ptr<TFakeScanner> Standard = Add(smStandard, QStringLiteral("Standard"));
    std::shared_ptr<TFakeScanner> Folders = Add(smFolderComparison, QStringLiteral("Folders"));
    std::unique_ptr<TAppSettings> Settings;
    QMetaObject::Connection Window;
    QList<TChangeScanModeEvent> Changes;

    // Without a file nothing is written to the path. The order matters: the file is in place
    // before the settings exist, the link before Create, and the handler is connected last because
    // it dereferences Settings.
    explicit TFixture(const QString &path, const TMemIniFile *file = nullptr)
    {
        if (file)
            qftest::WriteFile(path, file->ToBytes());
        LinkSettingsToEngine(Engine);
        Settings = TAppSettings::Create(true, path);
        Window = QObject::connect(&Engine.Events(), &TScanEngineEvents::scanModeChanging,
                                  [this](TChangeScanModeEvent AEvent) {
                                      // Recorded before it is followed, so Changes keeps the order
                                      // in which the events arrived.
                                      Changes.append(AEvent);
                                      FollowScanModeChange(AEvent, *Settings);
                                  });
    }
    ~TFixture()
    {
        // A failing QCOMPARE returns from the test function at once; cleaning up in the destructor
        // covers that case too. Both calls run while Engine and Settings are still alive, as
        // members are destroyed only after this body.
        QObject::disconnect(Window);
        UnlinkSettingsFromEngine();
    }

    std::shared_ptr<TFakeScanner> Add(TScanMode mode, const QString &name)
    {
        auto scanner = std::make_shared<TFakeScanner>();
        scanner->Name = name;
        // The factory hands out the same scanner each time, not a new one, so the settings a test
        // reads through Standard or Folders are the very ones the engine works on.
        Engine.AddScanner(mode, [scanner] { return scanner; });
        return scanner;
    }
};

// A settings file naming a scan mode and a view, with distinct scan
// settings for both scanners.
TMemIniFile FileWith(const QString &scanMode, const QString &viewMode = QStringLiteral("1"))
{
    TMemIniFile ini;
    ini.WriteString(QStringLiteral("General"), QStringLiteral("ScanMode"), scanMode);
    ini.WriteString(QStringLiteral("General"), QStringLiteral("ViewMode"), viewMode);
    // The thresholds 61 and 82 differ from each other and from the default of 75, so a single
    // number tells whether a scanner holds defaults, the Standard section or the Folders section.
    ini.WriteInteger(QStringLiteral("Standard"), QStringLiteral("SimilarityThreshold"), 61);
    // A folder is stored as a key with an empty value, which is why the tests look for it with
    // ValueExists.
    ini.WriteString(QStringLiteral("Standard.IncludeList"), QStringLiteral("/standard/photos"), QString());
    ini.WriteInteger(QStringLiteral("Folders"), QStringLiteral("SimilarityThreshold"), 82);
    ini.WriteString(QStringLiteral("Folders.IncludeList"), QStringLiteral("/compare/sources"), QString());
    return ini;
}

} // namespace

// Each test function uses a settings file name of its own, and data rows that share one write the
// file anew through the fixture, so no result depends on an earlier test. Qt Test calls a slot
// once for each row of the slot with the same name and the ending _data.
class TestSettingsLinks : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void creationResetsEngineAndCurrentScanSettings()
    {
        TScanEngine engine;
        auto standard = std::make_shared<TFakeScanner>();
        engine.AddScanner(smStandard, [standard] { return standard; });
        // Any value other than the default of 75 would do: it shows that creating the settings
        // resets a scanner that was changed before the link was made.
        standard->GetScannerSettings().SimilarityThreshold = 40;
        LinkSettingsToEngine(engine);
        auto settings = TAppSettings::Create(true, SettingsPath(QStringLiteral("reset.appsettings")));
        QCOMPARE(engine.CurrentView(), cvGrid);
        QCOMPARE(engine.ScanMode(), smStandard);
        QCOMPARE(standard->GetScannerSettings().SimilarityThreshold, 75);

        settings->SetViewMode(cvTheatre);
        QCOMPARE(engine.CurrentView(), cvTheatre);
        QCOMPARE(settings->ViewMode(), int(cvTheatre));
        // Changed directly in the scanner, without the settings object knowing; the reset must
        // still bring it back from 5 to 3.
        standard->GetScannerSettings().Accuracy = 5;
        settings->ResetToDefaults(true);
        QCOMPARE(engine.CurrentView(), cvGrid);
        QCOMPARE(standard->GetScannerSettings().Accuracy, 3);
        UnlinkSettingsFromEngine();
    }

    void engineWithoutScannersKeepsSettingsWorking()
    {
        // Tools and tests may link an engine that has no scanner for its
        // mode: creating, loading and saving the settings must not fail.
        TScanEngine engine;
        LinkSettingsToEngine(engine);
        const QString path = SettingsPath(QStringLiteral("bare.appsettings"));
        auto settings = TAppSettings::Create(true, path);
        // 12 goes to the file, then 3 replaces it in memory only. Reading 12 at the end proves
        // that both the save and the load took place.
        settings->SetLoggingMaxDays(12);
        settings->SaveSettings();
        settings->SetLoggingMaxDays(3);
        settings->LoadSettings();
        settings->LoadScanSettings();
        QCOMPARE(settings->LoggingMaxDays(), 12);
        UnlinkSettingsFromEngine();
    }

    void loadingSwitchesModeAndLoadsThatModesScanSettings()
    {
        const TMemIniFile file = FileWith(QStringLiteral("2"), QStringLiteral("3"));
        TFixture f(SettingsPath(QStringLiteral("load.appsettings")), &file);
        f.Settings->LoadSettings();
        QCOMPARE(f.Engine.ScanMode(), smFolderComparison);
        QCOMPARE(f.Engine.CurrentView(), cvMulti);
        QCOMPARE(f.Settings->ScanMode(), int(smFolderComparison));
        const TScanSettings &loaded = f.Folders->GetScannerSettings();
        QCOMPARE(loaded.SimilarityThreshold, 82);
        QCOMPARE(loaded.IncludeList.Items(), QStringList{QStringLiteral("/compare/sources")});
        // Compares addresses, not contents: the engine's current scanner must be the Folders
        // object itself.
        QCOMPARE(&f.Engine.CurrentScanner().GetScannerSettings(), &loaded);
        // The outgoing mode's settings were not loaded into the new scanner,
        // and the half-loaded settings were not saved over the file.
        QCOMPARE(f.Standard->GetScannerSettings().SimilarityThreshold, 75);
        // Exactly one pair of events, so loading switched the mode once and did not pass through
        // another mode on the way.
        QCOMPARE(f.Changes, QList<TChangeScanModeEvent>({csmBefore, csmAfter}));
        QCOMPARE(qftest::ReadFile(f.Settings->FileName()), file.ToBytes());
    }

    void modeChangeSavesBeforeAndLoadsAfter()
    {
        const TMemIniFile file = FileWith(QStringLiteral("0"));
        TFixture f(SettingsPath(QStringLiteral("change.appsettings")), &file);
        f.Settings->LoadSettings();
        TScanSettings &standard = f.Standard->GetScannerSettings();
        QCOMPARE(standard.SimilarityThreshold, 61);
        // The reference points into the live scanner, so this edit exists only in memory. The file
        // still says 61 until the switch saves 66.
        standard.SimilarityThreshold = 66;
        standard.IncludeList.Add(QStringLiteral("/added/before/switch"));

        f.Settings->SetScanMode(smFolderComparison);
        QCOMPARE(f.Engine.ScanMode(), smFolderComparison);
        const TMemIniFile saved = ReadIni(f.Settings->FileName());
        QCOMPARE(saved.ReadInteger(QStringLiteral("Standard"), QStringLiteral("SimilarityThreshold"), 0), 66);
        QVERIFY(saved.ValueExists(QStringLiteral("Standard.IncludeList"), QStringLiteral("/added/before/switch")));
        QCOMPARE(f.Folders->GetScannerSettings().SimilarityThreshold, 82);
        QCOMPARE(f.Folders->GetScannerSettings().IncludeList.Items(), QStringList{QStringLiteral("/compare/sources")});

        // Back again: the standard scanner reads what was saved for it.
        standard.SimilarityThreshold = 10;
        // The 10 was set while folder comparison was current, so the save before this switch does
        // not pick it up, and loading brings back the 66 from the file.
        f.Settings->SetScanMode(smStandard);
        QCOMPARE(standard.SimilarityThreshold, 66);
        // The engine is in mode 0 again, but the file still names mode 2, the one just left. The
        // new mode reaches the file only with the SaveSettings call that follows.
        QCOMPARE(ReadIni(f.Settings->FileName()).ReadString(QStringLiteral("General"), QStringLiteral("ScanMode"), {}),
                 QStringLiteral("2"));
        f.Settings->SaveSettings();
        QCOMPARE(ReadIni(f.Settings->FileName()).ReadString(QStringLiteral("General"), QStringLiteral("ScanMode"), {}),
                 QStringLiteral("0"));
    }

    // An import (a scan file's settings) naming another scan mode first keeps
    // the unsaved edits of the current mode in the settings file (a mode
    // without a scanner is not switched to, and saving first is harmless);
    // one naming the current mode leaves the file alone.
    void importThatSwitchesModeKeepsTheEditsOfTheModeLeft_data()
    {
        QTest::addColumn<QString>("imported");
        QTest::addColumn<bool>("switches");
        QTest::newRow("switches mode") << "2" << true;
        QTest::newRow("keeps mode") << "0" << false;
        QTest::newRow("mode without scanner") << "4" << false;
    }
    void importThatSwitchesModeKeepsTheEditsOfTheModeLeft()
    {
        QFETCH(QString, imported);
        QFETCH(bool, switches);
        const QString path = SettingsPath(QStringLiteral("import.appsettings"));
        const TMemIniFile file = FileWith(QStringLiteral("0"));
        TFixture f(path, &file);
        f.Settings->LoadSettings();
        TScanSettings &standard = f.Standard->GetScannerSettings();
        // The file holds 61 and lacks the added folder, so finding 66 and that folder there later
        // can only come from a save made during the import.
        standard.SimilarityThreshold = 66;
        standard.IncludeList.Add(QStringLiteral("/edited/not/saved"));

        QByteArray block = FileWith(imported).ToBytes();
        // QBuffer works on the byte array it is pointed to and does not copy it, so block has to
        // outlive the stream.
        QBuffer stream(&block);
        QVERIFY(stream.open(QIODevice::ReadOnly));
        f.Settings->LoadFromStream(&stream);

        QCOMPARE(f.Engine.ScanMode(), switches ? smFolderComparison : smStandard);
        const TMemIniFile saved = ReadIni(path);
        // Not the same as switches: for "4" the engine stays in standard mode, yet the file goes
        // from 61 to 66. Only "0", the current mode, leaves it at 61.
        const bool mustSave = imported != QLatin1String("0");
        QCOMPARE(saved.ReadInteger(QStringLiteral("Standard"), QStringLiteral("SimilarityThreshold"), 0),
                 mustSave ? 66 : 61);
        QCOMPARE(saved.ValueExists(QStringLiteral("Standard.IncludeList"), QStringLiteral("/edited/not/saved")),
                 mustSave);
        // Only the scan settings were written: the rest is as the file was.
        QCOMPARE(saved.ReadString(QStringLiteral("General"), QStringLiteral("ScanMode"), {}), QStringLiteral("0"));
        QCOMPARE(saved.ReadInteger(QStringLiteral("Folders"), QStringLiteral("SimilarityThreshold"), 0), 82);
    }

    void unknownModeFallsBack_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("expected");
        QTest::addColumn<int>("threshold");
        // Starting from folder comparison. An ordinal outside the type
        // falls back to the default mode; a known mode without a scanner
        // leaves the mode as it is.
        QTest::newRow("registered") << "2" << int(smFolderComparison) << 82;
        // 42 is no known mode, so standard is chosen and its section is loaded, giving 61. In the
        // rows without a scanner the engine stays in folder comparison with 82.
        QTest::newRow("out of range") << "42" << int(smStandard) << 61;
        QTest::newRow("negative") << "-1" << int(smStandard) << 61;
        QTest::newRow("no integer") << "photos" << int(smStandard) << 61;
        QTest::newRow("mobile, no scanner") << "1" << int(smFolderComparison) << 82;
        QTest::newRow("Photos, no scanner") << "4" << int(smFolderComparison) << 82;
    }

    void unknownModeFallsBack()
    {
        QFETCH(QString, stored);
        QFETCH(int, expected);
        QFETCH(int, threshold);
        const QString path = SettingsPath(QStringLiteral("fallback.appsettings"));
        // Starting in mode 2 keeps the two outcomes apart: falling back ends in standard, staying
        // put ends in folder comparison.
        const TMemIniFile start = FileWith(QStringLiteral("2"));
        TFixture f(path, &start);
        f.Settings->LoadSettings();
        QCOMPARE(f.Engine.ScanMode(), smFolderComparison);

        // The file is replaced behind the same settings object, so LoadSettings has to read it
        // again. View 9 is out of range in every row and must end as cvGrid whatever happens to
        // the mode.
        qftest::WriteFile(path, FileWith(stored, QStringLiteral("9")).ToBytes());
        f.Settings->LoadSettings();
        QCOMPARE(int(f.Engine.ScanMode()), expected);
        QCOMPARE(f.Engine.CurrentScanner().GetScannerSettings().SimilarityThreshold, threshold);
        QCOMPARE(f.Engine.CurrentView(), cvGrid);
    }

    void directCallsWithInvalidValuesAreIgnored()
    {
        TFixture f(SettingsPath(QStringLiteral("direct.appsettings")));
        // A view other than cvGrid, which the engine has after creation. If 17 fell back to the
        // default, as an invalid view does on loading, the check for cvTree would fail.
        f.Settings->SetViewMode(cvTree);
        f.Settings->SetViewMode(17);
        f.Settings->SetScanMode(-3);
        // A valid mode, unlike -3, but the fixture registers no scanner for it. Neither call may
        // raise even the event that comes before a change.
        f.Settings->SetScanMode(smLightroomClassic);
        QCOMPARE(f.Engine.CurrentView(), cvTree);
        QCOMPARE(f.Engine.ScanMode(), smStandard);
        QVERIFY(f.Changes.isEmpty());
    }
};

QF_TEST_GUILESS_MAIN(TestSettingsLinks)
#include "tst_SettingsLinks.moc"
