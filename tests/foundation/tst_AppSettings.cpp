/*
 * Checks how the application settings are loaded, saved, reset, streamed and taken over from scan
 * files, down to the bytes written and the messages sent. Most tests create a TAppSettings on a
 * file under the test home, act on it and read the file back through TMemIniFile. The engine, main
 * window, language controller and search filter are replaced by callbacks in the global
 * AppSettingsLinks, which record the calls and their order. Message counters see only what is sent
 * after their construction, so each is created just before the steps it is meant to count.
 */
#include "foundation/Common.AppRuntime.h"
#include "foundation/uAppRuntime.h"
#include "foundation/uAppSettings.h"
#include "support/MessageRecorder.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>

namespace {

// Only builds the path. The file does not exist until a test or the settings object writes it,
// which some tests rely on.
QString TempFile(const QString &name) { return qftest::HomeDir() + QStringLiteral("/app/") + name; }

TMemIniFile ReadIni(const QString &path) { return TMemIniFile::FromBytes(qftest::ReadFile(path)); }

template <class M>
using TCounter = qftest::TMessageCounter<M>;

} // namespace

class TestAppSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this after every test and every data row, also after a failed one. The tests
    // store lambdas that capture their locals by reference, so links left in place would refer to
    // a stack frame that has ended.
    void cleanup() { AppSettingsLinks() = TAppSettingsLinks(); }

    // Loading from a path without a file writes one with the defaults. The whole content is
    // pinned, including the order of sections and keys, so a new stored setting has to be added
    // here at the place where it is written.
    void newFileHoldsEveryKeyAtItsDefault()
    {
        const QString path = TempFile(QStringLiteral("new.appsettings"));
        auto s = TAppSettings::Create(true, path);
        s->LoadSettings();
        const QString expected = QStringLiteral("[General]\n"
                                                "CheckUpdatesOnStartup=1\n"
                                                "EnableMediaDetection=1\n"
                                                "MaximizeOnStartup=0\n"
                                                "ConfirmAppExit=1\n"
                                                "SuccessfulCompletionPopup=1\n"
                                                "DisableProtection=0\n"
                                                "ProtectPhotosLibrary=1\n"
                                                "SafeSelection=0\n"
                                                "CumulativeSelection=0\n"
                                                "PreventLogoff=0\n"
                                                "FileSizeUnits=0\n"
                                                "AppTheme=1\n"
                                                "ViewMode=1\n"
                                                "MVThumbnailSize=128\n"
                                                "ScanMode=0\n"
                                                "RemoveResolved=0\n"
                                                "[Preferences]\n"
                                                "Language=%1\n"
                                                "[Sounds]\n"
                                                "PathsScanned=\n"
                                                "AllProcessed=\n"
                                                "ScanComplete=\n"
                                                "[Logging]\n"
                                                "Level=3\n"
                                                "MaxDays=7\n"
                                                "Directory=%2\n"
                                                "[Other]\n"
                                                "AppVersion=%3\n")
                                     .arg(GetSystemLanguage(), GetDefaultLogDirectory(), GetProductVersion());
        // The file starts with the UTF-8 byte order mark and ends its lines with a single line
        // feed.
        QCOMPARE(qftest::ReadFile(path), QByteArray("\xEF\xBB\xBF") + expected.toUtf8());
        QVERIFY(QFileInfo(GetDefaultLogDirectory()).isDir());
        // The delete choice has no key in the text above, so its default can be seen only on the
        // object.
        QCOMPARE(s->DeleteChoice(), dcAsk);
        // AppTheme=1 stands for the dark theme; 0 is the light one, as the scan mode test below
        // shows.
        QVERIFY(s->UseDarkTheme());
    }

    void valuesRoundTrip_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("saved");

        // The data function runs once before the first row, so these files exist for all rows. The
        // folder "mylogs" is deliberately not created here.
        const QString sound = TempFile(QStringLiteral("ding.wav"));
        qftest::WriteFile(sound, "RIFF");
        const QString logs = TempFile(QStringLiteral("mylogs/"));
        const QString blocker = TempFile(QStringLiteral("blocker"));
        qftest::WriteFile(blocker, "x");

        QTest::newRow("boolean off") << "General" << "CheckUpdatesOnStartup" << "0" << "0";
        // Booleans are read as integers, hexadecimal ones included, and any value but zero is
        // true. Saving normalizes it, so 0x2 comes back as 1.
        QTest::newRow("boolean hexadecimal on") << "General" << "SafeSelection" << "0x2" << "1";
        // Text that is no integer leaves the default, here 1. Reading it as false would turn the
        // exit confirmation off.
        QTest::newRow("boolean no integer keeps default") << "General" << "ConfirmAppExit" << "no" << "1";
        QTest::newRow("units") << "General" << "FileSizeUnits" << "2" << "2";
        QTest::newRow("units out of range") << "General" << "FileSizeUnits" << "3" << "0";
        // Section and key are given in lower case, so this row also shows that names are matched
        // without regard to case. If they were not, the old "MB" would still be found under these
        // names after the save.
        QTest::newRow("units no integer") << "general" << "filesizeunits" << "MB" << "0";
        QTest::newRow("theme") << "General" << "AppTheme" << "2" << "2";
        QTest::newRow("theme out of range") << "General" << "AppTheme" << "5" << "1";
        QTest::newRow("view") << "General" << "ViewMode" << "4" << "4";
        // A value out of range is replaced by the default, not by the nearest allowed one: 5
        // becomes 1, although 4 would be the highest valid view.
        QTest::newRow("view out of range") << "General" << "ViewMode" << "5" << "1";
        QTest::newRow("scan mode") << "General" << "ScanMode" << "7" << "7";
        QTest::newRow("scan mode out of range") << "General" << "ScanMode" << "8" << "0";
        QTest::newRow("scan mode negative") << "General" << "ScanMode" << "-2" << "0";
        QTest::newRow("thumbnail size") << "General" << "MVThumbnailSize" << "256" << "256";
        QTest::newRow("thumbnail size invalid") << "General" << "MVThumbnailSize" << "big" << "128";
        QTest::newRow("language") << "Preferences" << "Language" << "de" << "de";
        QTest::newRow("sound kept") << "Sounds" << "PathsScanned" << sound << sound;
        QTest::newRow("sound gone") << "Sounds" << "AllProcessed" << sound + QStringLiteral(".gone") << "";
        // The path exists, but it is no file. A mere check for existence would keep it.
        QTest::newRow("sound is a folder") << "Sounds" << "ScanComplete" << qftest::HomeDir() << "";
        QTest::newRow("log level") << "Logging" << "Level" << "1" << "1";
        QTest::newRow("log level out of range") << "Logging" << "Level" << "4" << "3";
        QTest::newRow("log days") << "Logging" << "MaxDays" << "30" << "30";
        QTest::newRow("log folder created") << "Logging" << "Directory" << logs << logs;
        // A plain file stands where the parent folder would have to be, so the folder cannot be
        // created and the default takes its place.
        QTest::newRow("log folder impossible") << "Logging" << "Directory" << blocker + QStringLiteral("/logs")
                                               << GetDefaultLogDirectory();
        QTest::newRow("log folder empty") << "Logging" << "Directory" << "" << GetDefaultLogDirectory();
        // The version read from the file is not written back: a save stamps the file with the
        // version of the running program.
        QTest::newRow("version replaced on save") << "Other" << "AppVersion" << "0.1" << GetProductVersion();
    }

    void valuesRoundTrip()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(QString, saved);
        const QString path = TempFile(QStringLiteral("roundtrip.appsettings"));
        QFile::remove(path);
        TMemIniFile ini;
        // The file holds just this one key, so the other settings come from their defaults and
        // cannot influence the row.
        ini.WriteString(section, key, text);
        qftest::WriteFile(path, ini.ToBytes());
        auto s = TAppSettings::Create(true, path);
        s->LoadSettings();
        s->SaveSettings();
        // The fallback differs from an empty string. Otherwise a key that was never written would
        // pass in the rows that expect an empty value.
        QCOMPARE(ReadIni(path).ReadString(section, key, QStringLiteral("<missing>")), saved);
    }

    void savedFileReadsBackByteForByte()
    {
        const QString path = TempFile(QStringLiteral("stable.appsettings"));
        auto s = TAppSettings::Create(true, path);
        s->LoadSettings();
        s->SetAppTheme(TAppThemeMode::Light);
        s->SetScanMode(2);
        s->SetLoggingMaxDays(11);
        s->SetMVThumbnailSize(200);
        // The window geometry is kept among the raw values, and WindowGeometry() reads it from
        // there after the next load.
        s->RawValues().insert(QStringLiteral("WindowWidth"), 1000);
        s->SaveSettings();
        const QByteArray first = qftest::ReadFile(path);
        auto t = TAppSettings::Create(true, path);
        t->LoadSettings();
        QCOMPARE(t->AppTheme(), TAppThemeMode::Light);
        QCOMPARE(t->ScanMode(), 2);
        QCOMPARE(t->WindowGeometry().Width, 1000);
        t->SaveSettings();
        // A second object that loads and saves without a change must reproduce the file exactly.
        // Reordered keys, another number format or an added section would show here.
        QCOMPARE(qftest::ReadFile(path), first);
    }

    // Applying a scan mode switches the engine's scanner, and the main window
    // answers the switch with a save. Inside a load, reset or import that save
    // must not write the half-applied settings.
    void scanModeGoesLastAndItsSaveIsSuppressed_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("load") << "load";
        QTest::newRow("import") << "import";
        QTest::newRow("reset") << "reset";
    }

    void scanModeGoesLastAndItsSaveIsSuppressed()
    {
        QFETCH(QString, operation);
        const QString path = TempFile(QStringLiteral("mode.appsettings"));
        // Removes the file of the previous row, so each operation starts from the same saved
        // state: scan mode 3 and 9 log days.
        QFile::remove(path);
        auto s = TAppSettings::Create(true, path);
        s->SetScanMode(3);
        s->SetLoggingMaxDays(9);
        s->SaveSettings();
        const QByteArray before = qftest::ReadFile(path);

        int engineMode = 3, switches = 0;
        bool othersInPlace = false, fileUntouched = false;
        // Each value differs both from the saved state and from the defaults. MaxDays stands
        // behind ScanMode in the file, so applying the keys simply in file order would switch the
        // mode before the log days are in place.
        const TMemIniFile incoming = [] {
            TMemIniFile ini;
            ini.WriteString(QStringLiteral("General"), QStringLiteral("ScanMode"), QStringLiteral("5"));
            ini.WriteString(QStringLiteral("General"), QStringLiteral("AppTheme"), QStringLiteral("0"));
            ini.WriteString(QStringLiteral("Logging"), QStringLiteral("MaxDays"), QStringLiteral("21"));
            return ini;
        }();
        const bool resetting = operation == QLatin1String("reset");
        // The links are set only after the preparation, so neither the creation of the object nor
        // SetScanMode(3) above counts as a switch.
        AppSettingsLinks().GetScanMode = [&] { return engineMode; };
        AppSettingsLinks().SetScanMode = [&](int mode) {
            // Setting the mode that is already active is no switch. Only a real change reaches the
            // checks below, and exactly one is expected.
            if (mode == engineMode)
                return;
            ++switches;
            // Looks at the other settings at the moment of the switch, not afterwards. A reset
            // must already show the defaults, dark and 7 days; a load or import must already show
            // the incoming values, light and 21 days.
            othersInPlace = resetting ? (s->AppTheme() == TAppThemeMode::Dark && s->LoggingMaxDays() == 7)
                                      : (s->AppTheme() == TAppThemeMode::Light && s->LoggingMaxDays() == 21);
            s->SaveSettings(); // what the main window does before a mode change
            // An import forgets the file name, so a save would go to the
            // program's own settings file.
            fileUntouched = qftest::ReadFile(path) == before &&
                            !QFileInfo::exists(TSettingsBase::GetSettingsFileName());
            // Changes only after the save, so that save runs while the engine still reports the
            // old mode.
            engineMode = mode;
        };
        if (operation == QLatin1String("load")) {
            qftest::WriteFile(path, incoming.ToBytes());
            s->LoadSettings();
            QCOMPARE(engineMode, 5);
        } else if (operation == QLatin1String("import")) {
            QBuffer block;
            block.setData(incoming.ToBytes());
            block.open(QIODevice::ReadOnly);
            s->LoadFromStream(&block);
            QCOMPARE(engineMode, 5);
        } else {
            s->ResetToDefaults(true);
            QCOMPARE(engineMode, 0);
        }
        QCOMPARE(switches, 1);
        QVERIFY(othersInPlace);
        // For a load, the test itself has replaced the file, so it can no longer equal the earlier
        // bytes. It has to equal the incoming bytes instead, which a save during the load would
        // have altered.
        if (operation != QLatin1String("load"))
            QVERIFY(fileUntouched);
        else
            QCOMPARE(qftest::ReadFile(path), incoming.ToBytes());
        // Once the operation is over, saving works again.
        s->SaveSettings();
        // Reads through FileName() and not through path, because after an import the save goes to
        // the program's own settings file.
        QCOMPARE(ReadIni(s->FileName()).ReadString(QStringLiteral("General"), QStringLiteral("ScanMode"), {}),
                 QString::number(engineMode));
        // Deletes that file again. The next row and singleInstance() check that it does not exist.
        QFile::remove(TSettingsBase::GetSettingsFileName());
    }

    void windowGeometryLivesInSectionUI()
    {
        const QString path = TempFile(QStringLiteral("ui.appsettings"));
        // One valid value, one that is no number and two missing ones: 10 is read, while the width
        // falls back to 827, the height to 620 and the vertical position to -1.
        qftest::WriteFile(path, "\xEF\xBB\xBF[UI]\nWindowPosX=10\nWindowWidth=junk\n");
        auto s = TAppSettings::Create(true, path);
        s->LoadSettings();
        TWindowGeometry g = s->WindowGeometry();
        QCOMPARE(g.PosX, 10);
        QCOMPARE(g.PosY, -1);
        QCOMPARE(g.Width, 827);
        QCOMPARE(g.Height, 620);

        std::optional<QRect> frame = QRect(20, 30, 900, 700);
        // The lambda captures the optional by reference, so changing frame below changes what the
        // next save is told about the window.
        AppSettingsLinks().NormalWindowGeometry = [&] { return frame; };
        s->SaveSettings();
        frame.reset(); // maximized: the last normal geometry stays
        s->RawValues().insert(QStringLiteral("WindowState"), 2);
        s->SaveSettings();
        TMemIniFile ini = ReadIni(path);
        // These numbers come from the first save. The second one got no geometry and must not
        // replace them with defaults or zeros.
        QCOMPARE(ini.ReadInteger(QStringLiteral("UI"), QStringLiteral("WindowPosX"), 0), 20);
        QCOMPARE(ini.ReadInteger(QStringLiteral("UI"), QStringLiteral("WindowWidth"), 0), 900);
        QCOMPARE(ini.ReadInteger(QStringLiteral("UI"), QStringLiteral("WindowHeight"), 0), 700);

        // Loading a list of values leaves the geometry alone.
        s->RawValues().insert(QStringLiteral("WindowWidth"), 1);
        // The width 1 exists only in memory. It survives the load of a single named value, and the
        // full load after it brings back the saved 900.
        s->LoadSettings({QStringLiteral("SettingsVersion")});
        QCOMPARE(s->WindowGeometry().Width, 1);
        s->LoadSettings();
        QCOMPARE(s->WindowGeometry().Width, 900);
    }

    void loadSaveAndResetCarryTheLinkedParts()
    {
        const QString path = TempFile(QStringLiteral("links.appsettings"));
        qftest::WriteFile(path, "\xEF\xBB\xBF[Standard]\nSimilarityThreshold=80\n[SearchFilter]\nOn=1\n");
        QStringList calls;
        auto &links = AppSettingsLinks();
        // The callbacks note the value they see as well as their name, which proves that they
        // receive the loaded file and not an empty one.
        links.LoadScanSettings = [&](const TMemIniFile &ini) {
            calls << QStringLiteral("scan:") + ini.ReadString(QStringLiteral("Standard"),
                                                              QStringLiteral("SimilarityThreshold"), {});
        };
        links.LoadSearchFilter = [&](const TMemIniFile &ini) {
            calls << QStringLiteral("filter:") + ini.ReadString(QStringLiteral("SearchFilter"), QStringLiteral("On"), {});
        };
        links.SaveSearchFilter = [&](TMemIniFile &ini) {
            calls << QStringLiteral("save filter");
            ini.WriteBool(QStringLiteral("SearchFilter"), QStringLiteral("On"), false);
        };
        links.SaveScanSettings = [&](TMemIniFile &ini) {
            calls << QStringLiteral("save scan");
            ini.WriteInteger(QStringLiteral("Standard"), QStringLiteral("SimilarityThreshold"), 90);
        };
        links.ResetScanSettings = [&] { calls << QStringLiteral("reset scan"); };
        auto s = TAppSettings::Create(true, path);
        // Creating the object already resets the linked scan settings, before any file is read.
        QCOMPARE(calls, QStringList({"reset scan"}));
        calls.clear();

        // A load limited to named values must leave the linked parts alone, or it would overwrite
        // scan settings that nobody asked to reload.
        s->LoadSettings({QStringLiteral("ConfirmAppExit")});
        QVERIFY(calls.isEmpty());
        s->LoadSettings();
        // Loading runs the scan settings before the search filter; saving, checked below, runs
        // them the other way round.
        QCOMPARE(calls, QStringList({"scan:80", "filter:1"}));
        calls.clear();
        s->SaveSettings();
        QCOMPARE(calls, QStringList({"save filter", "save scan"}));
        TMemIniFile ini = ReadIni(path);
        // The save callback wrote into the same ini object that goes to disk, so the threshold
        // changes from 80 to 90 in the file.
        QCOMPARE(ini.ReadInteger(QStringLiteral("Standard"), QStringLiteral("SimilarityThreshold"), 0), 90);
        QVERIFY(ini.SectionExists(QStringLiteral("UI")));
        calls.clear();

        TCounter<TSettingsChangedMessage> changed;
        // Reads the file afresh, hence the 90 from the last save. The search filter is not loaded
        // along with it, and one change message follows.
        s->LoadScanSettings();
        QCOMPARE(calls, QStringList({"scan:90"}));
        QCOMPARE(changed.Count, 1);
    }

    void changeMessages()
    {
        const QString path = TempFile(QStringLiteral("messages.appsettings"));
        auto s = TAppSettings::Create(true, path);
        TCounter<TSettingsChangedMessage> changed;
        TCounter<TThumbnailSizeChangedMessage> thumbs;
        s->ResetToDefaults(true);
        QCOMPARE(changed.Count, 1);

        // Only the version is read, yet one change message follows.
        TMemIniFile ini;
        ini.WriteString(QStringLiteral("Other"), QStringLiteral("AppVersion"), QStringLiteral("0.9"));
        ini.WriteString(QStringLiteral("General"), QStringLiteral("AppTheme"), QStringLiteral("0"));
        qftest::WriteFile(path, ini.ToBytes());
        // The file also asks for the light theme, but only the version is named here, so the theme
        // has to stay dark.
        s->LoadSettings({QStringLiteral("SettingsVersion")});
        QCOMPARE(s->SettingsVersion(), QStringLiteral("0.9"));
        QCOMPARE(s->AppTheme(), TAppThemeMode::Dark);
        QCOMPARE(changed.Count, 2);
        // Messages suppressed between these two calls are dropped, not sent later: the count stays
        // at 2 even after notifications are restored.
        s->DisableNotifications();
        s->LoadSettings({QStringLiteral("SettingsVersion")});
        s->RestoreNotifications();
        QCOMPARE(changed.Count, 2);

        // 128 is already the current size, so no message is sent. Only an actual change, here to
        // 64, notifies the listeners.
        s->SetMVThumbnailSize(128);
        QCOMPARE(thumbs.Count, 0);
        s->SetMVThumbnailSize(64);
        QCOMPARE(thumbs.Count, 1);
        QCOMPARE(s->MVThumbnailSize(), 64);
    }

    void scanFileBlockHoldsOnlyTheApplicationSections()
    {
        const QString path = TempFile(QStringLiteral("block.appsettings"));
        auto s = TAppSettings::Create(true, path);
        s->LoadSettings();
        // Puts a geometry value into the object that must not travel: the section list below has
        // no UI section.
        s->RawValues().insert(QStringLiteral("WindowWidth"), 999);
        // Gives the block a log level other than the default, so the check further down can tell
        // whether the importing object took it over.
        s->SetLoggingLevel(TLogLevel::Errors);
        QBuffer block;
        block.open(QIODevice::ReadWrite);
        s->SaveToStream(&block);
        const TMemIniFile text = TMemIniFile::FromBytes(block.data());
        QCOMPARE(text.ReadSections(), QStringList({"General", "Preferences", "Sounds", "Logging", "Other"}));
        QVERIFY(block.data().startsWith("\xEF\xBB\xBF[General]\n"));

        // The importing computer keeps its own log and sound settings, takes
        // what describes the scan, and does not write its own file yet.
        const QString sound = TempFile(QStringLiteral("done.wav"));
        // The sound file really exists, so an empty sound setting after the import means that it
        // was refused, not that the path was dropped as missing.
        qftest::WriteFile(sound, "RIFF");
        const QString logs = TempFile(QStringLiteral("writer-logs/"));
        TMemIniFile foreign = text;
        foreign.WriteString(QStringLiteral("Sounds"), QStringLiteral("ScanComplete"), sound);
        foreign.WriteString(QStringLiteral("Logging"), QStringLiteral("Directory"), logs);
        foreign.WriteString(QStringLiteral("General"), QStringLiteral("FileSizeUnits"), QStringLiteral("2"));
        const QByteArray fileBefore = qftest::ReadFile(path);
        // Created but not loaded, so it holds the defaults, with the log level at All. That is
        // what the import has to leave in place.
        auto t = TAppSettings::Create(true, path);
        const QString ownLogs = t->LogDirectory();
        TCounter<TSettingsChangedMessage> changed;
        t->LoadScanFileBlock(foreign.ToBytes());
        QCOMPARE(changed.Count, 1);
        // The units are changed to 2, megabytes, to show that the block was really applied.
        // Without this, ignoring the whole block would pass the checks after it.
        QCOMPARE(t->FileSizeUnits(), TFileSizeUnits::Megabytes);
        QCOMPARE(t->LoggingLevel(), TLogLevel::All);
        QCOMPARE(t->SoundScanComplete(), QString());
        QCOMPARE(t->LogDirectory(), ownLogs);
        QCOMPARE(qftest::ReadFile(path), fileBefore);
    }

    // Field by field: what a scan file may bring along is what describes the
    // scan. A block that gives every stored setting another value changes
    // exactly those, and none of the safeguards, remembered answers, or
    // choices of this user and computer.
    void scanFileBlockChangesOnlyWhatDescribesTheScan()
    {
        auto s = TAppSettings::Create(true, TempFile(QStringLiteral("guarded.appsettings")));
        // The list is spelled out on purpose: letting a scan file change one more setting makes
        // this comparison fail until the list is changed here as well.
        QCOMPARE(s->ScanFileSettings(), QStringList({"CumulativeSelection", "FileSizeUnits", "ViewMode",
                                                     "MVThumbnailSize", "ScanMode", "RemoveResolved"}));
        // Sound and folder are created first. A setter that drops a missing path would otherwise
        // leave the setting unchanged, and the test could not tell this from a refusal.
        const QString sound = TempFile(QStringLiteral("foreign/ding.wav"));
        qftest::WriteFile(sound, "RIFF");
        const QString logs = TempFile(QStringLiteral("foreign/logs/"));
        QDir().mkpath(logs);

        // Another value for every stored setting, one the setter accepts.
        TMemIniFile crafted;
        QVariantMap before;
        for (const TSettingsProperty &p : s->Properties()) {
            if (!p.Persistent)
                continue;
            const QVariant value = p.Get(*s);
            before.insert(p.Name, value);
            QString other;
            switch (p.Kind) {
            case TSettingKind::skBool:
                other = value.toBool() ? QStringLiteral("0") : QStringLiteral("1");
                break;
            case TSettingKind::skEnum:
                // Steps to the next value and wraps after the highest. With a highest value of 4,
                // 1 becomes 2 and 4 becomes 0, so the result is in range and differs from the
                // current one.
                other = QString::number((value.toInt() + 1) % (p.EnumHigh + 1));
                break;
            case TSettingKind::skInt32:
                other = QString::number(value.toInt() + 5);
                break;
            default:
                // The remaining kinds are text. Sounds and the log directory need paths that
                // exist; the others, such as language and version, get a text that differs from
                // their current value.
                other = p.Section == QLatin1String("Sounds")  ? sound
                        : p.Key == QLatin1String("Directory") ? logs
                                                              : QStringLiteral("99.0.0");
                break;
            }
            // Guards the test itself: if the crafted value equalled the current one, "unchanged"
            // would prove nothing for that setting.
            QVERIFY(SettingTextOf(p.Kind, value) != other);
            crafted.WriteString(p.Section, p.Key, other);
        }
        crafted.WriteString(QStringLiteral("StandardScan"), QStringLiteral("FolderToMoveDups"), logs);

        s->LoadScanFileBlock(crafted.ToBytes());
        const QStringList taken = s->ScanFileSettings();
        for (const TSettingsProperty &p : s->Properties()) {
            if (!p.Persistent)
                continue;
            // Checks both directions. Listed settings must have changed and all other stored ones
            // must be as before; the name in the message tells which one failed.
            if (taken.contains(p.Name))
                QVERIFY2(p.Get(*s) != before.value(p.Name), qPrintable(p.Name));
            else
                QVERIFY2(p.Get(*s) == before.value(p.Name), qPrintable(p.Name));
        }
    }

    void failuresAreLoggedNotRaised()
    {
        const QString blocker = TempFile(QStringLiteral("not-a-folder"));
        qftest::WriteFile(blocker, "x");
        // The parent of this path is a plain file, so the settings can be neither read nor written
        // there. All three calls below have to return normally.
        auto s = TAppSettings::Create(true, blocker + QStringLiteral("/settings.appsettings"));
        s->SetLoggingMaxDays(3);
        s->LoadSettings();
        s->SaveSettings();
        s->LoadScanSettings();
        // A failed load keeps the values already set; it does not fall back to the default of 7
        // days.
        QCOMPARE(s->LoggingMaxDays(), 3);
        QCOMPARE(qftest::ReadFile(blocker), QByteArray("x"));
    }

    void themeAndLanguageAccessors()
    {
        auto s = TAppSettings::Create();
        s->SetAppTheme(TAppThemeMode::Light);
        QVERIFY(!s->UseDarkTheme());
        s->SetAppTheme(TAppThemeMode::OS);
        QCOMPARE(s->UseDarkTheme(), IsSystemDarkTheme());

        QString controller;
        // The controller holds the language while the links are set, so CurrentLanguage() below
        // shows that the code went out through one link and came back through the other.
        AppSettingsLinks().SetLanguage = [&](const QString &code) { controller = code; };
        AppSettingsLinks().GetLanguage = [&] { return controller; };
        s->SetCurrentLanguage(QStringLiteral("fr"));
        QCOMPARE(s->CurrentLanguage(), QStringLiteral("fr"));
        s->SetCurrentLanguage(QString());
        // An empty code is replaced by the system language before it reaches the controller.
        QCOMPARE(controller, GetSystemLanguage());
    }

    void singleInstance()
    {
        // Creating the instance resets the scan mode through the engine, whose
        // listeners may ask for the settings again while the reset runs.
        int reentered = 0;
        // Calls AppSettings() while its first call is still running. The tests above use objects
        // of their own from Create(), so the instance comes into being here; a test that used it
        // earlier in this process would leave the counter at 0.
        AppSettingsLinks().SetScanMode = [&](int) {
            ++reentered;
            AppSettings().SaveSettings();
        };
        QCOMPARE(&AppSettings(), &AppSettings());
        QCOMPARE(reentered, 1);
        // The save requested during the creation must write nothing, as it would store settings
        // that are not complete yet.
        QVERIFY(!QFileInfo::exists(TSettingsBase::GetSettingsFileName()));
        QVERIFY(AppSettings().FileName().isEmpty());
        // The version is known without a load, since no settings file was read here.
        QCOMPARE(AppSettings().SettingsVersion(), GetProductVersion());
    }
};

QF_TEST_GUILESS_MAIN(TestAppSettings)
#include "tst_AppSettings.moc"
