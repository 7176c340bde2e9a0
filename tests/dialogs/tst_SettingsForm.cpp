// The settings window, driven as a user would: through ShowSettings with the
// window modal, then OK, Cancel, Escape or its close button. The settings
// file is compared key by key (OK changes exactly what was changed) and byte
// by byte (Cancel changes nothing).
#include "dialogs/AppDialogAnswers.h"
#include "dialogs/AppSettingsForm.h"
#include "dialogs/FileMaskEditor.h"
#include "dialogs/uUpdateClient.h"
#include "engine/uEngineStartup.h"
#include "engine/uScanEngine.h"
#include "engine/uScanSettings.h"
#include "foundation/Common.AppMessages.h"
#include "foundation/Common.IniFile.h"
#include "foundation/uPlatformUtils.h"
#include "foundation/uTranslationSupport.h"
#include "support/LogCapture.h"
#include "support/MessageRecorder.h"
#include "support/ModalDriver.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QThreadPool>
#include <QToolButton>

using TAction = std::function<void(TSettingsForm *)>;
Q_DECLARE_METATYPE(TAction)
Q_DECLARE_METATYPE(std::function<bool()>)

namespace {

QString SettingsFile()
{
    const QString name = AppSettings().FileName();
    return name.isEmpty() ? TSettingsBase::GetSettingsFileName() : name;
}

// "Section/Key" -> value of every key of an INI text.
QMap<QString, QString> Keys(const QByteArray &AIni)
{
    const TMemIniFile ini = TMemIniFile::FromBytes(AIni);
    QMap<QString, QString> keys;
    for (const QString &section : ini.ReadSections())
        for (const QString &key : ini.ReadSection(section))
            keys.insert(section + QLatin1Char('/') + key, ini.ReadString(section, key, QString()));
    return keys;
}

QStringList ChangedKeys(const QByteArray &ABefore, const QByteArray &AAfter)
{
    const QMap<QString, QString> before = Keys(ABefore), after = Keys(AAfter);
    QStringList changed;
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        if (before.value(it.key(), QStringLiteral("\x01")) != it.value())
            changed << it.key();
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (!after.contains(it.key()))
            changed << it.key();
    changed.sort();
    return changed;
}

TScanSettings &Scan() { return ScanEngine().CurrentScanner().GetScannerSettings(); }
QString ScanSection() { return ScanEngine().CurrentScanner().GetName(); }

QCheckBox *TypeBox(TSettingsForm *AForm, const QString &AExt)
{
    return AForm->findChild<QCheckBox *>(QStringLiteral("chkType_") + AExt);
}

enum TClose { ByOK, ByCancel, ByEscape, ByCloseButton };

} // namespace

class TestSettingsForm : public QObject {
    Q_OBJECT

    std::unique_ptr<QMainWindow> FMain;
    QString FRoot;
    QByteArray FBytesAtShow;
    QStringList FFoldersToPick;
    QStringList FRevealed;
    QStringList FShownFolders;
    QString FDocuments;

    // Opens the window through ShowSettings, runs the action on it, closes
    // it as asked and answers what ShowSettings answered.
    bool Run(const TAction &AAction, TClose AClose = ByOK, int ATab = 0)
    {
        bool seen = false;
        qftest::TModalWatchdog watchdog;
        qftest::WhenModal(
            [&, AAction, AClose](QWidget *w) {
                auto *form = qobject_cast<TSettingsForm *>(w);
                if (!form)
                    return;
                seen = true;
                FBytesAtShow = qftest::ReadFile(SettingsFile());
                if (AAction)
                    AAction(form);
                switch (AClose) {
                case ByOK: form->btnOK->click(); break;
                case ByCancel: form->btnCancel->click(); break;
                case ByEscape: QTest::keyClick(form, Qt::Key_Escape); break;
                case ByCloseButton: form->CloseButton()->click(); break;
                }
            });
        const bool accepted = TSettingsForm::ShowSettings(ATab);
        if (!seen || watchdog.Fired())
            qWarning("the settings window never showed or never closed");
        return accepted;
    }

private Q_SLOTS:
    void initTestCase()
    {
        FRoot = qftest::HomeDir() + QStringLiteral("/settingsform");
        qftest::StartTestLog();
        const QString languages = FRoot + QStringLiteral("/languages");
        qftest::WriteFile(languages + QStringLiteral("/de.lng"),
                          QStringLiteral(";LangName=Deutsch\nSettings=Einstellungen\nGeneral=Allgemein\n"
                                         "Scan settings=Scan-Einstellungen\nCancel=Abbrechen\n"
                                         "Bitmap size: %s pixels=Bildgröße: %s Pixel\nbalanced=ausgewogen\n")
                              .toUtf8());
        qftest::WriteFile(languages + QStringLiteral("/fr.lng"),
                          QStringLiteral(";LangName=Français\nSettings=Paramètres\nGeneral=Général\n").toUtf8());
        LanguageController().SetLanguagesPath(languages);
        AppSettingsLinks().GetLanguage = [] { return LanguageController().CurrentLanguage(); };
        AppSettingsLinks().SetLanguage = [](const QString &code) { LanguageController().SetCurrentLanguage(code); };
        InitializeEngine();
        AppSettings();

        FMain = std::make_unique<QMainWindow>();
        FMain->resize(900, 700);
        FMain->show();
        FMain->activateWindow();

        FDocuments = FRoot + QStringLiteral("/Documents");
        TSettingsFormServices &services = SettingsFormServices();
        services.SelectFolder = [this](const QString &, const QString &, QString &folder) {
            if (FFoldersToPick.isEmpty())
                return false;
            folder = FFoldersToPick.first();
            return true;
        };
        services.SelectFolders = [this](const QString &, QStringList &folders) {
            folders = FFoldersToPick;
            return !folders.isEmpty();
        };
        services.ChooseSoundFile = [this](const QString &, const QString &) { return FFoldersToPick.value(0); };
        services.ShowFolder = [this](const QString &folder) { FShownFolders << folder; };
        services.RevealFile = [this](const QString &file) { FRevealed << file; };
        services.DocumentsFolder = [this] { return FDocuments; };
        services.Today = [] { return QDate(2025, 6, 30); };
    }

    void init()
    {
        AppSettings().ResetToDefaults(false);
        AppSettings().SetCurrentLanguage(QStringLiteral("en"));
        AppSettings().SaveSettings();
        FFoldersToPick.clear();
        FRevealed.clear();
        FShownFolders.clear();
        FDocuments = FRoot + QStringLiteral("/Documents");
        SupportContacts() = {};
    }

    // --- Cancel, OK, Restore Defaults -------------------------------------------------

    // Whatever was done in the window and however it is closed without OK,
    // the settings file stays as it was when the window opened, and the
    // scan mode and the language are those of before.
    void closingWithoutOkChangesNothing_data()
    {
        QTest::addColumn<TAction>("action");
        QTest::addColumn<int>("close");
        const TAction editEverything = [](TSettingsForm *f) {
            f->chkCheckUpdates->setChecked(false);
            f->rbLight->setChecked(true);
            f->trkThumbSize->setValue(f->trkThumbSize->maximum());
            f->trkSimilarityThreshold->setValue(40);
            f->trkAnalysisDepth->setValue(1);
            f->chkAutoDelete->setChecked(false);
            f->edLogDir->setText(QStringLiteral("/tmp/elsewhere"));
            f->lnkUnselectAll->click();
        };
        const TAction defaults = [](TSettingsForm *f) { f->btnDefaults->click(); };
        const TAction language = [](TSettingsForm *f) {
            f->cbLanguage->setCurrentIndex(f->cbLanguage->findData(QStringLiteral("de")));
            Q_EMIT f->cbLanguage->activated(f->cbLanguage->currentIndex());
        };
        QTest::newRow("nothing, Cancel") << TAction() << int(ByCancel);
        QTest::newRow("edits, Cancel") << editEverything << int(ByCancel);
        QTest::newRow("edits, Escape") << editEverything << int(ByEscape);
        QTest::newRow("edits, close button") << editEverything << int(ByCloseButton);
        QTest::newRow("defaults, Cancel") << defaults << int(ByCancel);
        QTest::newRow("language switched, Cancel") << language << int(ByCancel);
        QTest::newRow("language then defaults, Escape")
            << TAction([=](TSettingsForm *f) { language(f), defaults(f); }) << int(ByEscape);
    }
    void closingWithoutOkChangesNothing()
    {
        QFETCH(TAction, action);
        QFETCH(int, close);
        // Values away from the defaults, so a reset would show.
        ScanEngine().SetScanMode(smFolderComparison);
        Scan().SimilarityThreshold = 55;
        AppSettings().SetAppTheme(TAppThemeMode::OS);
        AppSettings().SetConfirmAppExit(false);
        AppSettings().SetLoggingMaxDays(30);
        AppSettings().SaveSettings();
        const QByteArray before = qftest::ReadFile(SettingsFile());
        qftest::TMessageCounter<TSettingsChangedMessage> changes;

        QVERIFY(!Run(action, TClose(close)));

        QCOMPARE(qftest::ReadFile(SettingsFile()), FBytesAtShow);
        QCOMPARE(FBytesAtShow, before);
        QCOMPARE(ScanEngine().ScanMode(), smFolderComparison);
        QCOMPARE(AppSettings().CurrentLanguage(), QStringLiteral("en"));
        QCOMPARE(Scan().SimilarityThreshold, 55);
        QCOMPARE(AppSettings().AppTheme(), TAppThemeMode::OS);
        QCOMPARE(AppSettings().ConfirmAppExit(), false);
        QCOMPARE(AppSettings().LoggingMaxDays(), 30);
        QCOMPARE(changes.Count, 0);
    }

    // OK writes what was changed and nothing else, and announces it once.
    void okChangesExactlyWhatWasChanged_data()
    {
        QTest::addColumn<TAction>("action");
        QTest::addColumn<QStringList>("keys"); // "%S" is the scan mode's section
        QTest::addColumn<std::function<bool()>>("stored");
        const QString existing = QDir::homePath() + QStringLiteral("/ding.ogg");
        qftest::WriteFile(existing, "not really a sound");
        using B = std::function<bool()>;
        QTest::newRow("nothing") << TAction() << QStringList{} << B([] { return true; });
        QTest::newRow("update check off")
            << TAction([](TSettingsForm *f) { f->chkCheckUpdates->setChecked(false); })
            << QStringList{"General/CheckUpdatesOnStartup"} << B([] { return !AppSettings().CheckUpdatesOnStartup(); });
        QTest::newRow("maximize")
            << TAction([](TSettingsForm *f) { f->chkMaximizeOnStartup->setChecked(true); })
            << QStringList{"General/MaximizeOnStartup"} << B([] { return AppSettings().MaximizeOnStartup(); });
        QTest::newRow("sizes in megabytes")
            << TAction([](TSettingsForm *f) { f->cbFileSizeUnit->setCurrentIndex(2); })
            << QStringList{"General/FileSizeUnits"}
            << B([] { return AppSettings().FileSizeUnits() == TFileSizeUnits::Megabytes; });
        QTest::newRow("protection off, safe and cumulative selection")
            << TAction([](TSettingsForm *f) {
                   f->chkDisableProtection->setChecked(true);
                   f->chkSafeSelection->setChecked(true);
                   f->chkCumulativeSelection->setChecked(true);
               })
            << QStringList{"General/CumulativeSelection", "General/DisableProtection", "General/SafeSelection"}
            << B([] {
                   return AppSettings().DisableProtection() && AppSettings().SafeSelection() &&
                          AppSettings().CumulativeSelection();
               });
        QTest::newRow("photos protection off, resolved removed")
            << TAction([](TSettingsForm *f) {
                   f->chkProtectPhotosLibrary->setChecked(false);
                   f->chkRemoveResolved->setChecked(true);
               })
            << QStringList{"General/ProtectPhotosLibrary", "General/RemoveResolved"}
            << B([] { return !AppSettings().ProtectPhotosLibrary() && AppSettings().RemoveResolved(); });
        QTest::newRow("light theme") << TAction([](TSettingsForm *f) { f->rbLight->setChecked(true); })
                                     << QStringList{"General/AppTheme"}
                                     << B([] { return AppSettings().AppTheme() == TAppThemeMode::Light; });
        QTest::newRow("OS theme") << TAction([](TSettingsForm *f) { f->rbOsTheme->setChecked(true); })
                                  << QStringList{"General/AppTheme"}
                                  << B([] { return AppSettings().AppTheme() == TAppThemeMode::OS; });
        QTest::newRow("largest thumbnails")
            << TAction([](TSettingsForm *f) { f->trkThumbSize->setValue(f->trkThumbSize->maximum()); })
            << QStringList{"General/MVThumbnailSize"} << B([] { return AppSettings().MVThumbnailSize() == 1024; });
        QTest::newRow("analysis size 96")
            << TAction([](TSettingsForm *f) { f->trkCompareImageSize->setValue(4); })
            << QStringList{"%S/ImageSize"} << B([] { return Scan().ImageSize == 96; });
        QTest::newRow("threshold 60")
            << TAction([](TSettingsForm *f) { f->trkSimilarityThreshold->setValue(60); })
            << QStringList{"%S/SimilarityThreshold"} << B([] { return Scan().SimilarityThreshold == 60; });
        QTest::newRow("accuracy bar at its right end")
            << TAction([](TSettingsForm *f) { f->trkAnalysisDepth->setValue(f->trkAnalysisDepth->maximum()); })
            << QStringList{"%S/Accuracy"} << B([] { return Scan().Accuracy == 1; });
        QTest::newRow("scan switches")
            << TAction([](TSettingsForm *f) {
                   f->chkScanSubfolders->setChecked(false);
                   f->chkSkipHidden->setChecked(false);
                   f->chkUseEmbeddedThumbnails->setChecked(false);
                   f->chkUseGrayscale->setChecked(false);
                   f->chkRemoveEmptyFolders->setChecked(true);
                   f->chkEnableRotation->setChecked(true);
               })
            << QStringList{"%S/EnableRotation", "%S/RemoveEmptyFolders", "%S/ScanSubfolders", "%S/SkipHidden",
                           "%S/UseEmbeddedThumbnails", "%S/UseGrayscale"}
            << B([] {
                   const TScanSettings &s = Scan();
                   return !s.ScanSubfolders && !s.SkipHidden && !s.UseEmbeddedThumbnails && !s.UseGrayscale &&
                          s.RemoveEmptyFolders && s.EnableRotation;
               });
        QTest::newRow("errors only, 30 days")
            << TAction([](TSettingsForm *f) {
                   f->trkLogLevel->setValue(1);
                   f->DaysSpin->setValue(30);
               })
            << QStringList{"Logging/Level", "Logging/MaxDays"}
            << B([] {
                   return AppSettings().LoggingLevel() == TLogLevel::Errors && AppSettings().LoggingMaxDays() == 30 &&
                          AppLog().Level() == TLogLevel::Errors && AppLog().AutoCleanPeriod() == 30;
               });
        QTest::newRow("existing sound")
            << TAction([existing](TSettingsForm *f) { f->edScanDone()->setText(existing); })
            << QStringList{"Sounds/ScanComplete"} << B([existing] { return AppSettings().SoundScanComplete() == existing; });
        QTest::newRow("missing sound is not stored")
            << TAction([](TSettingsForm *f) { f->edDirScan()->setText(QStringLiteral("/no/such/sound.mp3")); })
            << QStringList{} << B([] { return AppSettings().SoundPathsScanned().isEmpty(); });
        QTest::newRow("only JPEG files")
            << TAction([](TSettingsForm *f) {
                   f->lnkUnselectAll->click();
                   TypeBox(f, QStringLiteral("jpg"))->setChecked(true);
               })
            << QStringList{"*%S.IncludeFileTypes/"}
            << B([] { return Scan().IncludeFileTypes.Items() == QStringList{QStringLiteral("jpg")}; });
        QTest::newRow("reverse selection of all types")
            << TAction([](TSettingsForm *f) { f->lnkReverseSelection->click(); })
            << QStringList{"*%S.IncludeFileTypes/"} << B([] { return Scan().IncludeFileTypes.IsEmpty(); });
    }
    void okChangesExactlyWhatWasChanged()
    {
        QFETCH(TAction, action);
        QFETCH(QStringList, keys);
        QFETCH(std::function<bool()>, stored);
        qftest::TMessageCounter<TSettingsChangedMessage> changes;

        QVERIFY(Run(action, ByOK));

        QVERIFY(stored());
        QCOMPARE(changes.Count, 1);
        const QByteArray after = qftest::ReadFile(SettingsFile());
        QStringList changed = ChangedKeys(FBytesAtShow, after);
        // A whole list section counts as one expected entry ("*<section>/").
        for (const QString &key : keys)
            if (key.startsWith(QLatin1Char('*'))) {
                const QString prefix = key.mid(1).replace(QStringLiteral("%S"), ScanSection());
                changed.erase(std::remove_if(changed.begin(), changed.end(),
                                             [&](const QString &k) { return k.startsWith(prefix); }),
                              changed.end());
            }
        QStringList expected;
        for (const QString &key : keys)
            if (!key.startsWith(QLatin1Char('*')))
                expected << QString(key).replace(QStringLiteral("%S"), ScanSection());
        expected.sort();
        QCOMPARE(changed, expected);
    }

    // Restore Defaults fills the controls only; OK then restores every
    // setting but the scan mode, the view and the language's own choice.
    void restoreDefaultsThenOk()
    {
        ScanEngine().SetScanMode(smFolderComparison);
        Scan().SimilarityThreshold = 55;
        Scan().MinFileSize = 4096;
        Scan().IncludeList.Add(QStringLiteral("/photos"));
        AppSettings().SetAppTheme(TAppThemeMode::Light);
        AppSettings().SetConfirmAppExit(false);
        AppSettings().SetMVThumbnailSize(512);
        AppSettings().SetCurrentLanguage(QStringLiteral("fr"));
        AppSettings().SaveSettings();

        bool filledOnly = false;
        QVERIFY(Run([&](TSettingsForm *f) {
            f->btnDefaults->click();
            filledOnly = Scan().SimilarityThreshold == 55 && AppSettings().AppTheme() == TAppThemeMode::Light &&
                         LanguageController().CurrentLanguage() == QLatin1String("fr") &&
                         f->trkSimilarityThreshold->value() == 75 && f->rbDark->isChecked();
        }));
        QVERIFY(filledOnly);
        QCOMPARE(ScanEngine().ScanMode(), smFolderComparison);
        QCOMPARE(Scan().SimilarityThreshold, 75);
        QCOMPARE(Scan().MinFileSize, qint64(-1));
        QCOMPARE(Scan().IncludeList.Items(), QStringList{QStringLiteral("/photos")});
        QCOMPARE(AppSettings().AppTheme(), TAppThemeMode::Dark);
        QCOMPARE(AppSettings().ConfirmAppExit(), true);
        QCOMPARE(AppSettings().MVThumbnailSize(), 128);
        // The test's system language is not among the languages: the first,
        // English, is shown and stored.
        QCOMPARE(AppSettings().CurrentLanguage(), QStringLiteral("en"));
    }

    void opensOnTheAskedTabDimmingTheWindow_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("page");
        QTest::newRow("settings button") << 0 << "tsGeneral";
        QTest::newRow("file types") << 1 << "tsScanOptions";
        QTest::newRow("beyond the last") << 9 << "tsSupport";
    }
    void opensOnTheAskedTabDimmingTheWindow()
    {
        QFETCH(int, tab);
        QFETCH(QString, page);
        qftest::TMessageRecorder<TFadeRequestMessage> fades;
        QString shown;
        int fadesWhileOpen = -1;
        Run(
            [&](TSettingsForm *f) {
                shown = f->Pages->currentWidget()->objectName();
                fadesWhileOpen = fades.Count();
            },
            ByCancel, tab);
        QCOMPARE(shown, page);
        QCOMPARE(fadesWhileOpen, 1);
        QCOMPARE(fades.Count(), 2);
        QCOMPARE(fades.Seen[0].Value, true);
        QCOMPARE(fades.Seen[1].Value, false);
    }

    // --- General and Scan settings tabs -------------------------------------------------

    void accuracyBarIsInverted_data()
    {
        QTest::addColumn<int>("accuracy");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("word");
        QTest::newRow("precise") << 1 << 5 << "precise";
        QTest::newRow("accurate") << 2 << 4 << "accurate";
        QTest::newRow("balanced, the middle") << 3 << 3 << "balanced";
        QTest::newRow("medium") << 4 << 2 << "medium";
        QTest::newRow("acceptable") << 5 << 1 << "acceptable";
    }
    void accuracyBarIsInverted()
    {
        QFETCH(int, accuracy);
        QFETCH(int, position);
        QFETCH(QString, word);
        Scan().Accuracy = accuracy;
        TSettingsForm form(FMain.get());
        QCOMPARE(form.trkAnalysisDepth->value(), position);
        QCOMPARE(form.txtAnalysisDepth->text(), QStringLiteral("Analysis accuracy: ") + word);
        QCOMPARE(form.ControlsToValues().Accuracy, accuracy);
    }

    void typedPathsStartingWithTildeAreInTheHomeFolder()
    {
        TSettingsForm form(FMain.get());
        form.edLogDir->setText(QStringLiteral(" ~/my logs "));
        form.edScanDone()->setText(QStringLiteral("~/sounds/done.wav"));
        const TSettingsFormValues values = form.ControlsToValues();
        QCOMPARE(values.LogDirectory, qftest::HomeDir() + QStringLiteral("/my logs"));
        QCOMPARE(values.SoundScanComplete, qftest::HomeDir() + QStringLiteral("/sounds/done.wav"));
    }

    void trackTextsShowTheirValues()
    {
        Scan().ImageSize = 64;
        Scan().SimilarityThreshold = 82;
        AppSettings().SetMVThumbnailSize(256);
        TSettingsForm form(FMain.get());
        QCOMPARE(form.txtBitmapSize->text(), QStringLiteral("Bitmap size: 64x64 pixels"));
        QCOMPARE(form.txtSimilarityThreshold->text(), QStringLiteral("Similarity threshold: 82%"));
        QCOMPARE(form.lbThumbSizePx->text(), QStringLiteral("256x256 px"));
        form.trkCompareImageSize->setValue(form.trkCompareImageSize->maximum());
        form.trkThumbSize->setValue(form.trkThumbSize->minimum());
        QCOMPARE(form.txtBitmapSize->text(), QStringLiteral("Bitmap size: 128x128 pixels"));
        QCOMPARE(form.lbThumbSizePx->text(), QStringLiteral("128x128 px"));
    }

    // Switches with no meaning on Linux are hidden; removing empty folders
    // only where the scan mode can.
    void visibilityFollowsPlatformAndScanner_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("removeEmptyFolders");
        QTest::newRow("standard scan") << int(smStandard) << true;
        QTest::newRow("Lightroom catalog") << int(smLightroomClassic) << false;
    }
    void visibilityFollowsPlatformAndScanner()
    {
        QFETCH(int, mode);
        QFETCH(bool, removeEmptyFolders);
        ScanEngine().SetScanMode(TScanMode(mode));
        TSettingsForm form(FMain.get());
        QVERIFY(form.chkPreventLogoff->isHidden());
        QVERIFY(form.chkEnableMediaDetection->isHidden());
        QVERIFY(form.chkSkipCloudSynced->isHidden());
        QVERIFY(!form.chkProtectPhotosLibrary->isHidden());
        QCOMPARE(!form.chkRemoveEmptyFolders->isHidden(), removeEmptyFolders);
    }

    void fileTypesSortedByDescription()
    {
        TSettingsForm form(FMain.get());
        QVERIFY(form.FileTypeBoxes.size() > 5);
        QStringList captions;
        for (QCheckBox *box : form.FileTypeBoxes) {
            captions << box->text();
            QVERIFY2(box->text().endsWith(QStringLiteral(")")) && box->text().contains(QStringLiteral(" (*.")),
                     qPrintable(box->text()));
            QVERIFY(box->isChecked()); // every type is scanned by default
        }
        QStringList sorted = captions;
        std::stable_sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) {
            return a.left(a.lastIndexOf(QStringLiteral(" ("))).toLower() <
                   b.left(b.lastIndexOf(QStringLiteral(" ("))).toLower();
        });
        QCOMPARE(captions, sorted);
        QVERIFY(TypeBox(&form, QStringLiteral("jpg")));
        form.lnkUnselectAll->click();
        TypeBox(&form, QStringLiteral("png"))->setChecked(true);
        form.lnkReverseSelection->click();
        QCOMPARE(form.ControlsToValues().IncludeFileTypes.size(), form.FileTypeBoxes.size() - 1);
        QVERIFY(!form.ControlsToValues().IncludeFileTypes.contains(QStringLiteral("png")));
        form.lnkSelectAll->click();
        QCOMPARE(form.ControlsToValues().IncludeFileTypes.size(), form.FileTypeBoxes.size());
    }

    // The language switches while the window is open; OK keeps it.
    void languageSwitchesLive()
    {
        qftest::TMessageCounter<TUpdateTranslationsMessage> translations;
        QString title, tab, bitmap;
        QVERIFY(Run([&](TSettingsForm *f) {
            f->cbLanguage->setCurrentIndex(f->cbLanguage->findData(QStringLiteral("de")));
            Q_EMIT f->cbLanguage->activated(f->cbLanguage->currentIndex());
            title = f->CaptionLabel()->text();
            tab = f->Pages->tabText(0);
            bitmap = f->txtBitmapSize->text();
        }));
        QCOMPARE(title, QStringLiteral("Einstellungen"));
        QCOMPARE(tab, QStringLiteral("Allgemein"));
        QCOMPARE(bitmap, QStringLiteral("Bildgröße: 128x128 Pixel"));
        QCOMPARE(translations.Count, 1); // OK does not switch again
        QCOMPARE(AppSettings().CurrentLanguage(), QStringLiteral("de"));
        QCOMPARE(TMemIniFile::FromBytes(qftest::ReadFile(SettingsFile()))
                     .ReadString(QStringLiteral("Preferences"), QStringLiteral("Language"), QString()),
                 QStringLiteral("de"));
        // Reopened, the window shows German from the start and can go back.
        QString reopened;
        QVERIFY(Run([&](TSettingsForm *f) {
            reopened = f->Pages->tabText(0);
            f->cbLanguage->setCurrentIndex(f->cbLanguage->findData(QStringLiteral("en")));
            Q_EMIT f->cbLanguage->activated(f->cbLanguage->currentIndex());
        }));
        QCOMPARE(reopened, QStringLiteral("Allgemein"));
        QCOMPARE(AppSettings().CurrentLanguage(), QStringLiteral("en"));
    }

    void unknownLanguageShowsTheFirst()
    {
        AppSettingsLinks().GetLanguage = [] { return QStringLiteral("xx"); };
        TSettingsForm form(FMain.get());
        AppSettingsLinks().GetLanguage = [] { return LanguageController().CurrentLanguage(); };
        QCOMPARE(form.cbLanguage->currentIndex(), 0);
        QCOMPARE(form.ControlsToValues().Language, QStringLiteral("en"));
    }

    // --- Logging tab --------------------------------------------------------------------

    // Unticking the box stores 0 days; reopened, the box is unticked and the
    // days box shows 0, disabled.
    void autoDeletionAtZero()
    {
        QVERIFY(Run([](TSettingsForm *f) { f->chkAutoDelete->setChecked(false); }));
        QCOMPARE(AppSettings().LoggingMaxDays(), 0);
        QCOMPARE(AppLog().AutoCleanPeriod(), 0);
        TSettingsForm form(FMain.get());
        QVERIFY(!form.chkAutoDelete->isChecked());
        QCOMPARE(form.DaysSpin->value(), 0);
        QVERIFY(!form.DaysSpin->isEnabled());
        // Ticked again, it offers the default age rather than "never".
        form.chkAutoDelete->setChecked(true);
        QVERIFY(form.DaysSpin->isEnabled());
        QCOMPARE(form.DaysSpin->value(), 7);
    }

    void logFolderBrowseCreatesAndOkMovesTheLog()
    {
        const QString folder = FRoot + QStringLiteral("/chosen/logs/deep");
        FFoldersToPick = {folder};
        QVERIFY(Run([&](TSettingsForm *f) {
            f->sbLogDir->click();
            f->btnOpenLogs->click();
        }));
        QVERIFY(QFileInfo(folder).isDir());
        QCOMPARE(FShownFolders, QStringList{folder});
        QCOMPARE(AppSettings().LogDirectory(), folder);
        QCOMPARE(QDir(AppLog().LogPath()).absolutePath(), folder);
        qftest::StartTestLog();
    }

    // --- Ignore list tab ----------------------------------------------------------------

    void ignoreListRefusesDuplicates()
    {
        Scan().IgnoreList.Assign({QStringLiteral("/data/cache"), QStringLiteral("/data/tmp*")});
        FFoldersToPick = {QStringLiteral("/data/cache"), QStringLiteral("/data/new")};
        QStringList afterAdd, afterMasks;
        QString question;
        QVERIFY(Run([&](TSettingsForm *f) {
            qftest::AnswerAppDialog(QStringLiteral("Yes"), f, &question);
            f->btnAdd->click();
            afterAdd = f->IgnoreListItems();
            for (const QString &mask : {QStringLiteral("/data/tmp*"), QStringLiteral("  /data/a\\b*  ")}) {
                qftest::WhenModal(
                    [mask](QWidget *w) {
                        if (auto *editor = qobject_cast<TfmFileMaskEditor *>(w)) {
                            editor->edMask->setText(mask);
                            editor->bOK->click();
                        }
                    },
                    f);
                f->btnAddMask->click();
            }
            afterMasks = f->IgnoreListItems();
        }));
        QVERIFY2(question.contains(QStringLiteral("Are you sure you want to add the selected folder(s)")),
                 qPrintable(question));
        QCOMPARE(afterAdd, (QStringList{"/data/cache", "/data/new", "/data/tmp*"}));
        QCOMPARE(afterMasks, (QStringList{"/data/a\\b*", "/data/cache", "/data/new", "/data/tmp*"}));
        QCOMPARE(Scan().IgnoreList.Items(), afterMasks);
    }

    void ignoreListQuestionsGuardEveryChange()
    {
        Scan().IgnoreList.Assign({QStringLiteral("/a"), QStringLiteral("/b")});
        FFoldersToPick = {QStringLiteral("/c")};
        QStringList afterNo, afterRemove, afterClear;
        QString noSelection;
        QVERIFY(Run([&](TSettingsForm *f) {
            qftest::AnswerAppDialog(QStringLiteral("No"), f);
            f->btnAdd->click();
            qftest::AnswerAppDialog(QStringLiteral("OK"), f, &noSelection);
            f->lbIgnoreList->clearSelection();
            f->lbIgnoreList->setCurrentRow(-1);
            f->btnRemove->click();
            afterNo = f->IgnoreListItems();
            f->lbIgnoreList->setCurrentRow(0);
            qftest::AnswerAppDialog(QStringLiteral("Yes"), f);
            f->btnRemove->click();
            afterRemove = f->IgnoreListItems();
            qftest::AnswerAppDialog(QStringLiteral("Yes"), f);
            f->btnClear->click();
            afterClear = f->IgnoreListItems();
        }));
        QCOMPARE(afterNo, (QStringList{"/a", "/b"}));
        QVERIFY2(noSelection.contains(QStringLiteral("No items selected.")), qPrintable(noSelection));
        QCOMPARE(afterRemove, QStringList{"/b"});
        QCOMPARE(afterClear, QStringList{});
        QVERIFY(Scan().IgnoreList.IsEmpty());
    }

    // --- Sounds tab ---------------------------------------------------------------------

    void playLabelsFollowTheirEdits()
    {
        TSettingsForm form(FMain.get());
        QVERIFY(!form.lblPlay[0]->isEnabled());
        form.edDirScan()->setText(QStringLiteral("/x.mp3"));
        QVERIFY(form.lblPlay[0]->isEnabled());
        QVERIFY(!form.lblStop[0]->isEnabled());
        form.btnSoundClear[0]->click();
        QVERIFY(form.edDirScan()->text().isEmpty());
        QVERIFY(!form.lblPlay[0]->isEnabled());
        FFoldersToPick = {QStringLiteral("/music/done.flac")};
        form.btnSoundBrowse[2]->click();
        QCOMPARE(form.edScanDone()->text(), QStringLiteral("/music/done.flac"));
    }

    // A file that cannot be played shows an error in the window and leaves
    // the row ready to play again.
    void unplayableSoundShowsTheError()
    {
        const QString broken = FRoot + QStringLiteral("/broken.ogg");
        qftest::WriteFile(broken, QByteArray("OggS but nothing a decoder can read").repeated(10));
        TSettingsForm form(FMain.get());
        form.show();
        form.edProcessing()->setText(broken);
        form.lblPlay[1]->click();
        QTRY_VERIFY_WITH_TIMEOUT(!form.txtPlayError->text().isEmpty(), 15000);
        QVERIFY(!form.lblStop[1]->isEnabled());
        QVERIFY(form.lblPlay[1]->isEnabled());
        form.lblStop[1]->click();
    }

    // --- Support tab --------------------------------------------------------------------

    void supportArchiveIsWrittenAndRevealed()
    {
        TSettingsForm form(FMain.get());
        QSignalSpy done(&form, &TSettingsForm::supportDataPrepared);
        form.btnPrepareData->click();
        QVERIFY(!form.btnPrepareData->isEnabled());
        QVERIFY(!form.AniIndicator->isHidden());
        QVERIFY(done.wait(20000));
        const auto result = done.first().first().value<TSupportArchiveResult>();
        QVERIFY2(result.Ok, qPrintable(result.Error));
        QCOMPARE(result.ArchivePath, FDocuments + QStringLiteral("/QFN.AppData.20250630.zip"));
        QVERIFY(result.Entries.contains(QFileInfo(SettingsFile()).fileName()));
        QVERIFY(form.btnPrepareData->isEnabled());
        QVERIFY(form.AniIndicator->isHidden());
        QCOMPARE(form.txtFileName->text(), result.ArchivePath + QStringLiteral(" created successfully"));
        QCOMPARE(FRevealed, QStringList{result.ArchivePath});
        QFile::remove(result.ArchivePath);
    }

    // Preparing the support data disables its button, which hands the focus
    // on; Enter after that presses OK - never "Restore Defaults" - so no
    // setting changes that the user did not change. No push button but OK
    // takes Enter for itself.
    void enterAfterPrepareDataChangesNoSetting()
    {
        AppSettings().SetAppTheme(TAppThemeMode::Light);
        AppSettings().SetConfirmAppExit(false);
        AppSettings().SetMVThumbnailSize(512);
        AppSettings().SaveSettings();
        const QByteArray before = qftest::ReadFile(SettingsFile());
        TSettingsForm form(FMain.get());
        form.Pages->setCurrentIndex(TSettingsForm::tsSupport);
        form.show();
        for (QPushButton *button : form.findChildren<QPushButton *>())
            QVERIFY2(button == form.btnOK ? button->isDefault() : !button->autoDefault() && !button->isDefault(),
                     qPrintable(button->objectName()));
        form.btnPrepareData->setFocus();
        QSignalSpy done(&form, &TSettingsForm::supportDataPrepared);
        QTest::keyClick(form.btnPrepareData, Qt::Key_Space);
        QVERIFY(!form.btnPrepareData->isEnabled());
        QVERIFY(form.focusWidget() && form.focusWidget() != form.btnPrepareData);
        QVERIFY(done.wait(20000));
        QTest::keyClick(form.focusWidget(), Qt::Key_Return);
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QCOMPARE(AppSettings().AppTheme(), TAppThemeMode::Light);
        QCOMPARE(AppSettings().ConfirmAppExit(), false);
        QCOMPARE(AppSettings().MVThumbnailSize(), 512);
        QCOMPARE(qftest::ReadFile(SettingsFile()), before);
        for (const QString &file : std::as_const(FRevealed))
            QFile::remove(file);
    }

    // The update check at start-up is offered only where updates are
    // configured for the installation.
    void updateCheckShownOnlyWhereUpdatesAreConfigured_data()
    {
        QTest::addColumn<QString>("listUrl");
        QTest::newRow("not configured") << QString();
        QTest::newRow("configured") << QStringLiteral("https://updates.example.org/list");
    }
    void updateCheckShownOnlyWhereUpdatesAreConfigured()
    {
        QFETCH(QString, listUrl);
        const QString saved = UpdaterHooks().ListUrl;
        UpdaterHooks().ListUrl = listUrl;
        const auto restore = qScopeGuard([&] { UpdaterHooks().ListUrl = saved; });
        QCOMPARE(UpdatesConfigured(), !listUrl.isEmpty());
        TSettingsForm form(FMain.get());
        QCOMPARE(!form.chkCheckUpdates->isHidden(), UpdatesConfigured());
    }

    void supportArchiveFailureIsReportedNotCreated()
    {
        FDocuments = FRoot + QStringLiteral("/DocumentsIsAFile");
        qftest::WriteFile(FDocuments, "x");
        TSettingsForm form(FMain.get());
        QSignalSpy done(&form, &TSettingsForm::supportDataPrepared);
        QString error;
        qftest::TModalWatchdog watchdog;
        qftest::AnswerAppDialog(QStringLiteral("OK"), nullptr, &error, nullptr, 20000);
        form.btnPrepareData->click();
        QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!error.isEmpty(), 5000);
        QVERIFY2(error.contains(QStringLiteral("could not be created")), qPrintable(error));
        QVERIFY(!form.txtFileName->text().contains(QStringLiteral("created successfully")));
        QVERIFY(FRevealed.isEmpty());
        QVERIFY(form.btnPrepareData->isEnabled());
        QVERIFY(QFileInfo(FDocuments).isFile());
    }

    // Closing the window while the archive is written: the task finishes on
    // its own, the archive is still revealed, nothing touches the freed window.
    void windowClosedWhileArchiving()
    {
        const QString logs = QDir(AppLog().LogPath()).absolutePath();
        const QByteArray chunk = QByteArray("0123456789abcdef some log text that compresses\n").repeated(4096);
        for (int i = 0; i < 8; ++i)
            qftest::WriteFile(logs + QStringLiteral("/bulk/qfn2025-05-%1.log").arg(i + 10), chunk.repeated(20));
        {
            auto form = std::make_unique<TSettingsForm>(FMain.get());
            form->show();
            form->btnPrepareData->click();
            QVERIFY(form->IsPreparingData());
            form->close();
        }
        QVERIFY(QThreadPool::globalInstance()->waitForDone(60000));
        QTRY_COMPARE_WITH_TIMEOUT(FRevealed.size(), 1, 10000);
        QVERIFY(QFileInfo(FRevealed.first()).isFile());
        QDir(logs + QStringLiteral("/bulk")).removeRecursively();
        QFile::remove(FRevealed.first());
    }

    void supportTextLinksTheContacts()
    {
        SupportContacts() = {QStringLiteral("help@quillfen.example"), QStringLiteral("files.example.org")};
        TSettingsForm form(FMain.get());
        const QString html = form.lbSupport->text();
        QVERIFY2(html.contains(QStringLiteral("href=\"mailto:help@quillfen.example\"")), qPrintable(html));
        QVERIFY2(html.contains(QStringLiteral("href=\"https://files.example.org\"")), qPrintable(html));
        QStringList opened;
        const TUrlOpener previous = SetUrlOpener([&](const QUrl &url) {
            opened << url.toString();
            return true;
        });
        Q_EMIT form.lbSupport->linkActivated(QStringLiteral("mailto:help@quillfen.example"));
        Q_EMIT form.lbSupport->linkActivated(QStringLiteral("https://files.example.org"));
        SetUrlOpener(previous);
        QCOMPARE(opened, (QStringList{"mailto:help@quillfen.example", "https://files.example.org"}));

        SupportContacts() = {};
        TSettingsForm plain(FMain.get());
        QVERIFY(!plain.lbSupport->text().contains(QStringLiteral("href")));
    }

    void everyControlIsNamed()
    {
        TSettingsForm form(FMain.get());
        for (QWidget *w : form.findChildren<QWidget *>()) {
            if (!(qobject_cast<QAbstractButton *>(w) || qobject_cast<QComboBox *>(w) ||
                  qobject_cast<QLineEdit *>(w) || qobject_cast<QAbstractSlider *>(w) ||
                  qobject_cast<QListWidget *>(w) || qobject_cast<QAbstractSpinBox *>(w)))
                continue;
            // Parts Qt builds inside its own widgets (spin box editors, tab
            // bar scrollers) are not the window's controls.
            if (w->objectName().startsWith(QLatin1String("qt_")) || qobject_cast<QAbstractSpinBox *>(w->parent()) ||
                qobject_cast<QTabWidget *>(w->parentWidget()->parentWidget()) ||
                w->parent()->inherits("QTabBar") || w->parent()->inherits("QScrollBar") ||
                w->parent()->inherits("QAbstractScrollArea") || w->inherits("QScrollBar"))
                continue;
            QVERIFY2(!w->objectName().isEmpty(), w->metaObject()->className());
            QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(w->objectName()));
        }
    }
};

QF_TEST_WIDGETS_MAIN(TestSettingsForm)
#include "tst_SettingsForm.moc"
