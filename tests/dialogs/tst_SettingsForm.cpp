// The settings window, driven as a user would: through ShowSettings with the
// window modal, then OK, Cancel, Escape or its close button. The settings
// file is compared key by key (OK changes exactly what was changed) and byte
// by byte (Cancel changes nothing).
#include "dialogs/AppDialogAnswers.h"
#include "dialogs/AppSettingsForm.h"
#include "dialogs/FileMaskEditor.h"
#include "dialogs/uUpdateClient.h"
#include "engine/uEngineStartup.h"
#include "engine/uImageTypes.h"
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
#include <QSet>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QThreadPool>
#include <QToolButton>

using TAction = std::function<void(TSettingsForm *)>;
// Qt Test keeps the cells of a data table in QVariants, so a type used with addColumn and QFETCH
// has to be a declared metatype. Both function types are declared because the tables below carry
// behaviour: what to do in the window, and how to check what came of it.
Q_DECLARE_METATYPE(TAction)
Q_DECLARE_METATYPE(std::function<bool()>)

namespace {

// The live settings object says which file it uses; when it has no name yet, the static default
// name stands in. Run and the tests both go through here, so the bytes read while the window is
// open and those read afterwards come from the same path.
QString SettingsFile()
{
    const QString name = AppSettings().FileName();
    return name.isEmpty() ? TSettingsBase::GetSettingsFileName() : name;
}

// "Section/Key" -> value of every key of an INI text.
QMap<QString, QString> Keys(const QByteArray &AIni)
{
    // Parses bytes already read instead of opening the file, so a snapshot taken while the window
    // was open can still be compared after OK has rewritten the file.
    const TMemIniFile ini = TMemIniFile::FromBytes(AIni);
    QMap<QString, QString> keys;
    // The section is part of the map key, so equal key names in two sections stay two entries:
    // AppTheme in section General becomes "General/AppTheme". The okChangesExactlyWhatWasChanged
    // table names its keys in this form.
    for (const QString &section : ini.ReadSections())
        for (const QString &key : ini.ReadSection(section))
            keys.insert(section + QLatin1Char('/') + key, ini.ReadString(section, key, QString()));
    return keys;
}

// Names the keys added, removed or given another value. With x=1, y=2 before and x=1, z=3 after,
// all in section A, the result is "A/y", "A/z": the first loop finds z, the second y, and x is
// left out.
QStringList ChangedKeys(const QByteArray &ABefore, const QByteArray &AAfter)
{
    const QMap<QString, QString> before = Keys(ABefore), after = Keys(AAfter);
    QStringList changed;
    // The default \x01 stands for "was not there". With a plain empty default, a key newly written
    // with an empty value would look unchanged.
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        if (before.value(it.key(), QStringLiteral("\x01")) != it.value())
            changed << it.key();
    // Looks just for keys that vanished. Keys present on both sides were settled in the first
    // loop, so no key can be listed twice.
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (!after.contains(it.key()))
            changed << it.key();
    // The two loops append one after the other, so the list is not in order yet; the caller
    // compares it with a sorted list of expected keys.
    changed.sort();
    return changed;
}

// Looked up at every call and not kept, because the settings belong to the current scanner. A test
// that wants another scan mode has to call SetScanMode first and Scan() after it, or it changes
// the settings of the mode it is about to leave.
TScanSettings &Scan() { return ScanEngine().CurrentScanner().GetScannerSettings(); }
// The scanner's name doubles as the INI section of its settings; it replaces "%S" in the expected
// keys.
QString ScanSection() { return ScanEngine().CurrentScanner().GetName(); }

// Finds a file type's box by its object name, "chkType_jpg" for "jpg". The answer is null when no
// box has that name, so a caller that uses it directly relies on the type being offered.
QCheckBox *TypeBox(TSettingsForm *AForm, const QString &AExt)
{
    return AForm->findChild<QCheckBox *>(QStringLiteral("chkType_") + AExt);
}

// Travels through the data tables as an int, which needs no metatype declaration, and is cast back
// before it reaches Run.
enum TClose { ByOK, ByCancel, ByEscape, ByCloseButton };

} // namespace

// Qt Test calls initTestCase once and init before each test function and each data row. The fake
// services installed once in initTestCase capture this object and read or fill the fields below,
// so a test steers the window's choosers by setting a field and later reads from another what the
// window asked for. Tests about closing go through Run; the others build a TSettingsForm directly
// and look at its controls.
class TestSettingsForm : public QObject {
    Q_OBJECT

    std::unique_ptr<QMainWindow> FMain;
    // Folder below the test's home under which the language files, sounds and document folders are
    // made. It is set first in initTestCase, as the paths there are built from it.
    QString FRoot;
    // The settings file as it was with the window already open and before the action ran. It is
    // the baseline for ChangedKeys, so a difference found later comes from the action or from
    // closing, not from opening.
    QByteArray FBytesAtShow;
    // What the fake choosers answer. Empty means the user dismissed the chooser. The folder
    // chooser takes the first entry, the multiple one takes them all, and the sound chooser uses
    // the first as a file path. Entries are not used up, so a second click gets the same answer.
    QStringList FFoldersToPick;
    // Files the window asked to reveal, in order; the tests also use it to find the archives they
    // have to delete.
    QStringList FRevealed;
    QStringList FShownFolders;
    // Read by the service when it is called, not when it is installed, so a test can point it
    // elsewhere at any time before the archive is made. init puts it back.
    QString FDocuments;

    // Opens the window through ShowSettings, runs the action on it, closes
    // it as asked and answers what ShowSettings answered.
    bool Run(const TAction &AAction, TClose AClose = ByOK, int ATab = 0)
    {
        // A false from ShowSettings can mean that the window was cancelled or that it was never
        // reached. This flag tells the two apart in the log.
        bool seen = false;
        // ShowSettings blocks until the window is closed. The watchdog is set up before that call,
        // so a window that nobody closes does not hang the whole run; Fired() then tells that it
        // had to step in.
        qftest::TModalWatchdog watchdog;
        // Has to be registered before ShowSettings, since no line after that call runs while the
        // window is open. The action and the way of closing are copied into the callback; the rest
        // is captured by reference, which holds because Run is still on the stack when it is
        // called.
        qftest::WhenModal(
            [&, AAction, AClose](QWidget *w) {
                // Another modal widget is left alone, and seen then stays false, so the warning
                // below is printed.
                auto *form = qobject_cast<TSettingsForm *>(w);
                if (!form)
                    return;
                seen = true;
                // Has to come before the action, or changes made by the action itself would
                // already be part of the baseline.
                FBytesAtShow = qftest::ReadFile(SettingsFile());
                // The "nothing" rows pass an empty function, and calling an empty std::function
                // throws.
                if (AAction)
                    AAction(form);
                // Each way out uses the real button or key, so the window's own handlers are what
                // is tested. Calling accept() or reject() would pass them by.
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
    // The order matters: the language files are written before the controller is given their
    // folder, and the language links are set before the first AppSettings() call here. The
    // services come last, but before any window is built.
    void initTestCase()
    {
        FRoot = qftest::HomeDir() + QStringLiteral("/settingsform");
        qftest::StartTestLog();
        const QString languages = FRoot + QStringLiteral("/languages");
        // The first line gives the language's name, and each further line maps an English text to
        // its translation. Just a few texts are present, chiefly those the tests compare. The "%s"
        // is kept in the German text because the window fills the size in after translating.
        qftest::WriteFile(languages + QStringLiteral("/de.lng"),
                          QStringLiteral(";LangName=Deutsch\nSettings=Einstellungen\nGeneral=Allgemein\n"
                                         "Scan settings=Scan-Einstellungen\nCancel=Abbrechen\n"
                                         "Bitmap size: %s pixels=Bildgröße: %s Pixel\nbalanced=ausgewogen\n")
                              .toUtf8());
        qftest::WriteFile(languages + QStringLiteral("/fr.lng"),
                          QStringLiteral(";LangName=Français\nSettings=Paramètres\nGeneral=Général\n").toUtf8());
        LanguageController().SetLanguagesPath(languages);
        // Ties the settings to the language controller, so there is one current language and not
        // two. This is why SetCurrentLanguage on the settings, as in init, also switches the
        // controller back between tests.
        AppSettingsLinks().GetLanguage = [] { return LanguageController().CurrentLanguage(); };
        AppSettingsLinks().SetLanguage = [](const QString &code) { LanguageController().SetCurrentLanguage(code); };
        InitializeEngine();
        AppSettings();

        // Parent of the forms that the tests build themselves. It is shown and activated so that
        // windows open over a real, active one.
        FMain = std::make_unique<QMainWindow>();
        FMain->resize(900, 700);
        FMain->show();
        FMain->activateWindow();

        FDocuments = FRoot + QStringLiteral("/Documents");
        TSettingsFormServices &services = SettingsFormServices();
        // Answering false leaves the folder argument untouched, as when the user cancels the
        // chooser.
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
        // value(0) yields an empty string for an empty list, where first() would not be allowed.
        services.ChooseSoundFile = [this](const QString &, const QString &) { return FFoldersToPick.value(0); };
        services.ShowFolder = [this](const QString &folder) { FShownFolders << folder; };
        services.RevealFile = [this](const QString &file) { FRevealed << file; };
        services.DocumentsFolder = [this] { return FDocuments; };
        // A fixed day makes the archive's name predictable: it appears as 20250630 in
        // supportArchiveIsWrittenAndRevealed.
        services.Today = [] { return QDate(2025, 6, 30); };
    }

    // Gives each test and each data row the same start. The language is set after the reset, so it
    // is English whatever the reset chose, and saving last brings the file in line with the values
    // in memory; the byte comparisons depend on that.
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
        // One column holds what is done in the window, the other how it is left. The rows mix
        // plain edits, Restore Defaults and a language switch with the three ways of closing that
        // do not accept.
        QTest::addColumn<TAction>("action");
        QTest::addColumn<int>("close");
        // Touches three tabs and several kinds of control: check boxes, a radio button, sliders, a
        // text field and a link. A tab that wrote its values at once, without waiting for OK,
        // would show in the file or in the settings.
        const TAction editEverything = [](TSettingsForm *f) {
            f->General->chkCheckUpdates->setChecked(false);
            f->General->rbLight->setChecked(true);
            f->General->trkThumbSize->setValue(f->General->trkThumbSize->maximum());
            f->ScanOptions->trkSimilarityThreshold->setValue(40);
            f->ScanOptions->trkAnalysisDepth->setValue(1);
            f->Logging->chkAutoDelete->setChecked(false);
            f->Logging->edLogDir->setText(QStringLiteral("/tmp/elsewhere"));
            f->ScanOptions->lnkUnselectAll->click();
        };
        const TAction defaults = [](TSettingsForm *f) { f->btnDefaults->click(); };
        // Qt emits activated for a choice made by the user, not for setCurrentIndex, so the signal
        // is sent by hand. The window switches the language at once on it, which makes this the
        // case where Cancel has something to undo outside the controls.
        const TAction language = [](TSettingsForm *f) {
            f->General->cbLanguage->setCurrentIndex(f->General->cbLanguage->findData(QStringLiteral("de")));
            Q_EMIT f->General->cbLanguage->activated(f->General->cbLanguage->currentIndex());
        };
        QTest::newRow("nothing, Cancel") << TAction() << int(ByCancel);
        QTest::newRow("edits, Cancel") << editEverything << int(ByCancel);
        QTest::newRow("edits, Escape") << editEverything << int(ByEscape);
        QTest::newRow("edits, close button") << editEverything << int(ByCloseButton);
        QTest::newRow("defaults, Cancel") << defaults << int(ByCancel);
        QTest::newRow("language switched, Cancel") << language << int(ByCancel);
        // Captures the two lambdas by copy, since the row runs long after this function has
        // returned. Restore Defaults comes second, so closing has to bring back the language from
        // before both steps.
        QTest::newRow("language then defaults, Escape")
            << TAction([=](TSettingsForm *f) { language(f), defaults(f); }) << int(ByEscape);
    }
    void closingWithoutOkChangesNothing()
    {
        QFETCH(TAction, action);
        QFETCH(int, close);
        // Values away from the defaults, so a reset would show.
        ScanEngine().SetScanMode(smFolderComparison);
        // Set after the mode was switched, so the value lands in the folder comparison's settings,
        // the ones the window will show.
        Scan().SimilarityThreshold = 55;
        AppSettings().SetAppTheme(TAppThemeMode::OS);
        AppSettings().SetConfirmAppExit(false);
        AppSettings().SetLoggingMaxDays(30);
        AppSettings().SaveSettings();
        const QByteArray before = qftest::ReadFile(SettingsFile());
        // Made after the save above, so the count covers what happens from opening the window on
        // and not the preparation.
        qftest::TMessageCounter<TSettingsChangedMessage> changes;

        QVERIFY(!Run(action, TClose(close)));

        // This comparison shows that the action and the closing wrote nothing; the next one shows
        // that opening the window did not either.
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
        // The action is what the user does, keys are the file entries that may differ afterwards,
        // and stored checks the values in memory. Both are needed, as a value could reach the
        // settings object without reaching the file, or the other way round.
        QTest::addColumn<TAction>("action");
        QTest::addColumn<QStringList>("keys"); // "%S" is the scan mode's section
        QTest::addColumn<std::function<bool()>>("stored");
        // A real file for the "existing sound" row. Its content is never played here; it has to
        // exist because a path that leads nowhere is not stored, as the "missing sound" row shows.
        const QString existing = QDir::homePath() + QStringLiteral("/ding.ogg");
        qftest::WriteFile(existing, "not really a sound");
        using B = std::function<bool()>;
        // With no change, no key may differ, yet OK is still announced once: the count of 1 is
        // checked for this row too.
        QTest::newRow("nothing") << TAction() << QStringList{} << B([] { return true; });
        QTest::newRow("update check off")
            << TAction([](TSettingsForm *f) { f->General->chkCheckUpdates->setChecked(false); })
            << QStringList{"General/CheckUpdatesOnStartup"} << B([] { return !AppSettings().CheckUpdatesOnStartup(); });
        QTest::newRow("maximize")
            << TAction([](TSettingsForm *f) { f->General->chkMaximizeOnStartup->setChecked(true); })
            << QStringList{"General/MaximizeOnStartup"} << B([] { return AppSettings().MaximizeOnStartup(); });
        QTest::newRow("sizes in megabytes")
            << TAction([](TSettingsForm *f) { f->General->cbFileSizeUnit->setCurrentIndex(2); })
            << QStringList{"General/FileSizeUnits"}
            << B([] { return AppSettings().FileSizeUnits() == TFileSizeUnits::Megabytes; });
        QTest::newRow("protection off, safe and cumulative selection")
            << TAction([](TSettingsForm *f) {
                   f->General->chkDisableProtection->setChecked(true);
                   f->General->chkSafeSelection->setChecked(true);
                   f->General->chkCumulativeSelection->setChecked(true);
               })
            << QStringList{"General/CumulativeSelection", "General/DisableProtection", "General/SafeSelection"}
            << B([] {
                   return AppSettings().DisableProtection() && AppSettings().SafeSelection() &&
                          AppSettings().CumulativeSelection();
               });
        QTest::newRow("photos protection off, resolved removed")
            << TAction([](TSettingsForm *f) {
                   f->General->chkProtectPhotosLibrary->setChecked(false);
                   f->General->chkRemoveResolved->setChecked(true);
               })
            << QStringList{"General/ProtectPhotosLibrary", "General/RemoveResolved"}
            << B([] { return !AppSettings().ProtectPhotosLibrary() && AppSettings().RemoveResolved(); });
        QTest::newRow("light theme") << TAction([](TSettingsForm *f) { f->General->rbLight->setChecked(true); })
                                     << QStringList{"General/AppTheme"}
                                     << B([] { return AppSettings().AppTheme() == TAppThemeMode::Light; });
        QTest::newRow("OS theme") << TAction([](TSettingsForm *f) { f->General->rbOsTheme->setChecked(true); })
                                  << QStringList{"General/AppTheme"}
                                  << B([] { return AppSettings().AppTheme() == TAppThemeMode::OS; });
        // The slider's right end is 1024 pixels. The row asks for the maximum and not for a
        // position, so it does not depend on how many steps the slider has.
        QTest::newRow("largest thumbnails")
            << TAction([](TSettingsForm *f) { f->General->trkThumbSize->setValue(f->General->trkThumbSize->maximum()); })
            << QStringList{"General/MVThumbnailSize"} << B([] { return AppSettings().MVThumbnailSize() == 1024; });
        // The slider holds a position, not a size: position 4 means 96 pixels. A test that put 96
        // into the slider would be asking for something else.
        QTest::newRow("analysis size 96")
            << TAction([](TSettingsForm *f) { f->ScanOptions->trkCompareImageSize->setValue(4); })
            << QStringList{"%S/ImageSize"} << B([] { return Scan().ImageSize == 96; });
        QTest::newRow("threshold 60")
            << TAction([](TSettingsForm *f) { f->ScanOptions->trkSimilarityThreshold->setValue(60); })
            << QStringList{"%S/SimilarityThreshold"} << B([] { return Scan().SimilarityThreshold == 60; });
        // The bar runs against the stored number, so its maximum has to be stored as 1 and not as
        // 5. accuracyBarIsInverted goes through all five positions.
        QTest::newRow("accuracy bar at its right end")
            << TAction([](TSettingsForm *f) { f->ScanOptions->trkAnalysisDepth->setValue(f->ScanOptions->trkAnalysisDepth->maximum()); })
            << QStringList{"%S/Accuracy"} << B([] { return Scan().Accuracy == 1; });
        QTest::newRow("scan switches")
            << TAction([](TSettingsForm *f) {
                   f->ScanOptions->chkScanSubfolders->setChecked(false);
                   f->ScanOptions->chkSkipHidden->setChecked(false);
                   f->ScanOptions->chkUseEmbeddedThumbnails->setChecked(false);
                   f->ScanOptions->chkUseGrayscale->setChecked(false);
                   f->ScanOptions->chkRemoveEmptyFolders->setChecked(true);
                   f->ScanOptions->chkEnableRotation->setChecked(true);
               })
            << QStringList{"%S/EnableRotation", "%S/RemoveEmptyFolders", "%S/ScanSubfolders", "%S/SkipHidden",
                           "%S/UseEmbeddedThumbnails", "%S/UseGrayscale"}
            << B([] {
                   const TScanSettings &s = Scan();
                   return !s.ScanSubfolders && !s.SkipHidden && !s.UseEmbeddedThumbnails && !s.UseGrayscale &&
                          s.RemoveEmptyFolders && s.EnableRotation;
               });
        // Checks the running log as well as the settings, since OK has to hand the new level and
        // age on to the log at once and not at the next start.
        QTest::newRow("errors only, 30 days")
            << TAction([](TSettingsForm *f) {
                   f->Logging->trkLogLevel->setValue(1);
                   f->Logging->DaysSpin->setValue(30);
               })
            << QStringList{"Logging/Level", "Logging/MaxDays"}
            << B([] {
                   return AppSettings().LoggingLevel() == TLogLevel::Errors && AppSettings().LoggingMaxDays() == 30 &&
                          AppLog().Level() == TLogLevel::Errors && AppLog().AutoCleanPeriod() == 30;
               });
        QTest::newRow("existing sound")
            << TAction([existing](TSettingsForm *f) { f->Sounds->edScanDone()->setText(existing); })
            << QStringList{"Sounds/ScanComplete"} << B([existing] { return AppSettings().SoundScanComplete() == existing; });
        // OK still accepts the window with a path that leads nowhere, but the setting stays empty
        // and no key changes.
        QTest::newRow("missing sound is not stored")
            << TAction([](TSettingsForm *f) { f->Sounds->edDirScan()->setText(QStringLiteral("/no/such/sound.mp3")); })
            << QStringList{} << B([] { return AppSettings().SoundPathsScanned().isEmpty(); });
        // All boxes are cleared first, so that ticking one leaves exactly this type. The leading
        // "*" marks the whole list section, because the number of its keys depends on how many
        // types were in it before.
        QTest::newRow("only JPEG files")
            << TAction([](TSettingsForm *f) {
                   f->ScanOptions->lnkUnselectAll->click();
                   TypeBox(f, QStringLiteral("jpg"))->setChecked(true);
               })
            << QStringList{"*%S.IncludeFileTypes/"}
            << B([] { return Scan().IncludeFileTypes.Items() == QStringList{QStringLiteral("jpg")}; });
        // All types are ticked at the start, so the reversal leaves none, and OK has to accept and
        // store an empty list.
        QTest::newRow("reverse selection of all types")
            << TAction([](TSettingsForm *f) { f->ScanOptions->lnkReverseSelection->click(); })
            << QStringList{"*%S.IncludeFileTypes/"} << B([] { return Scan().IncludeFileTypes.IsEmpty(); });
    }
    void okChangesExactlyWhatWasChanged()
    {
        QFETCH(TAction, action);
        QFETCH(QStringList, keys);
        QFETCH(std::function<bool()>, stored);
        // One counter for each row, made before the window opens, so announcements from init or
        // from the row before are not counted.
        qftest::TMessageCounter<TSettingsChangedMessage> changes;

        QVERIFY(Run(action, ByOK));

        QVERIFY(stored());
        QCOMPARE(changes.Count, 1);
        const QByteArray after = qftest::ReadFile(SettingsFile());
        // Compared with the state at opening and not with the defaults, so the result lists what
        // this one visit to the window changed.
        QStringList changed = ChangedKeys(FBytesAtShow, after);
        // A whole list section counts as one expected entry ("*<section>/").
        for (const QString &key : keys)
            if (key.startsWith(QLatin1Char('*'))) {
                // With a scanner named X, "*%S.IncludeFileTypes/" becomes the prefix
                // "X.IncludeFileTypes/", and every changed key below it is taken out. What the
                // list holds is left to stored() to check; here it just must not count as an
                // unexpected change.
                const QString prefix = key.mid(1).replace(QStringLiteral("%S"), ScanSection());
                changed.erase(std::remove_if(changed.begin(), changed.end(),
                                             [&](const QString &k) { return k.startsWith(prefix); }),
                              changed.end());
            }
        // Star entries were dealt with above, so only single keys go in. Each is copied before
        // "%S" is replaced, because replace works in place and the fetched list is read through a
        // const reference.
        QStringList expected;
        for (const QString &key : keys)
            if (!key.startsWith(QLatin1Char('*')))
                expected << QString(key).replace(QStringLiteral("%S"), ScanSection());
        expected.sort();
        // Equality works both ways: a key that should have changed and did not fails as surely as
        // one that changed without being asked.
        QCOMPARE(changed, expected);
    }

    // Restore Defaults fills the controls only; OK then restores every
    // setting but the scan mode, the view and the language's own choice.
    void restoreDefaultsThenOk()
    {
        // The mode is switched first, so the scan values that follow belong to folder comparison.
        // MinFileSize and IncludeList show the two outcomes: after OK the first is back at -1,
        // while the second, part of what the user wants scanned, is still there.
        ScanEngine().SetScanMode(smFolderComparison);
        Scan().SimilarityThreshold = 55;
        Scan().MinFileSize = 4096;
        Scan().IncludeList.Add(QStringLiteral("/photos"));
        AppSettings().SetAppTheme(TAppThemeMode::Light);
        AppSettings().SetConfirmAppExit(false);
        AppSettings().SetMVThumbnailSize(512);
        AppSettings().SetCurrentLanguage(QStringLiteral("fr"));
        AppSettings().SaveSettings();

        // The result is carried out of the lambda and checked afterwards, because a failing
        // QVERIFY just returns from the function it stands in: inside the lambda it would leave
        // Run going on to press OK.
        bool filledOnly = false;
        QVERIFY(Run([&](TSettingsForm *f) {
            f->btnDefaults->click();
            // Taken between the two clicks. The settings must still hold 55, the light theme and
            // French, while the controls already show 75 and the dark theme; both halves are
            // needed to prove that the button fills controls and does not store.
            filledOnly = Scan().SimilarityThreshold == 55 && AppSettings().AppTheme() == TAppThemeMode::Light &&
                         LanguageController().CurrentLanguage() == QLatin1String("fr") &&
                         f->ScanOptions->trkSimilarityThreshold->value() == 75 && f->General->rbDark->isChecked();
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
        // Tab 9 does not exist. Instead of failing or showing the first page, the window opens on
        // its last one, so a caller's number need not be checked beforehand.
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
        // Starts recording before the window opens, since the first fade request is sent while it
        // does.
        qftest::TMessageRecorder<TFadeRequestMessage> fades;
        QString shown;
        // Starts at -1, a number no count can have, so an action that never ran cannot be taken
        // for a window that sent no request.
        int fadesWhileOpen = -1;
        Run(
            [&](TSettingsForm *f) {
                shown = f->Pages->currentWidget()->objectName();
                fadesWhileOpen = fades.Count();
            },
            ByCancel, tab);
        QCOMPARE(shown, page);
        // One request has gone out while the window is open and the second follows after it
        // closes. The values show that they pair up as dim and then undim, even though the window
        // is cancelled.
        QCOMPARE(fadesWhileOpen, 1);
        QCOMPARE(fades.Count(), 2);
        QCOMPARE(fades.Seen[0].Value, true);
        QCOMPARE(fades.Seen[1].Value, false);
    }

    // --- General and Scan settings tabs -------------------------------------------------

    void accuracyBarIsInverted_data()
    {
        // Position and accuracy add up to 6: accuracy 1 is position 5, accuracy 4 is position 2.
        // The middle row, 3 and 3, would pass without the inversion too; the other four would not.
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
        // Built directly and never shown. The constructor already fills the controls from the
        // settings, so the value can be checked on its way in, and ControlsToValues then turns it
        // around on its way out. An inversion done on one side alone would fail the last
        // comparison.
        TSettingsForm form(FMain.get());
        QCOMPARE(form.ScanOptions->trkAnalysisDepth->value(), position);
        QCOMPARE(form.ScanOptions->txtAnalysisDepth->text(), QStringLiteral("Analysis accuracy: ") + word);
        QCOMPARE(form.ControlsToValues().Value(QStringLiteral("Accuracy")).toInt(), accuracy);
    }

    void typedPathsStartingWithTildeAreInTheHomeFolder()
    {
        TSettingsForm form(FMain.get());
        // The spaces around the path are dropped and the one inside is kept: " ~/my logs " becomes
        // the home folder plus "/my logs". The trimming has to come before the tilde is looked
        // for, which would not be the first character otherwise.
        form.Logging->edLogDir->setText(QStringLiteral(" ~/my logs "));
        form.Sounds->edScanDone()->setText(QStringLiteral("~/sounds/done.wav"));
        const TSettingsFormValues values = form.ControlsToValues();
        QCOMPARE(values.Value(QStringLiteral("LogDirectory")).toString(), qftest::HomeDir() + QStringLiteral("/my logs"));
        QCOMPARE(values.Value(QStringLiteral("SoundScanComplete")).toString(), qftest::HomeDir() + QStringLiteral("/sounds/done.wav"));
    }

    void trackTextsShowTheirValues()
    {
        // Values that the sliders can show exactly, set before the form is built, so the first
        // three comparisons test the texts as they are filled on opening.
        Scan().ImageSize = 64;
        Scan().SimilarityThreshold = 82;
        AppSettings().SetMVThumbnailSize(256);
        TSettingsForm form(FMain.get());
        QCOMPARE(form.ScanOptions->txtBitmapSize->text(), QStringLiteral("Bitmap size: 64x64 pixels"));
        QCOMPARE(form.ScanOptions->txtSimilarityThreshold->text(), QStringLiteral("Similarity threshold: 82%"));
        QCOMPARE(form.General->lbThumbSizePx->text(), QStringLiteral("256x256 px"));
        // From here the sliders move while the form stays open. The texts have to follow at once,
        // without OK and without the settings having changed.
        form.ScanOptions->trkCompareImageSize->setValue(form.ScanOptions->trkCompareImageSize->maximum());
        form.General->trkThumbSize->setValue(form.General->trkThumbSize->minimum());
        QCOMPARE(form.ScanOptions->txtBitmapSize->text(), QStringLiteral("Bitmap size: 128x128 pixels"));
        QCOMPARE(form.General->lbThumbSizePx->text(), QStringLiteral("128x128 px"));
    }

    // Switches with no meaning on Linux are hidden; removing empty folders
    // only where the scan mode can.
    void visibilityFollowsPlatformAndScanner_data()
    {
        // The mode is stored as an int, so the enum needs no metatype declaration, and is cast
        // back in the test.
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
        // isHidden asks whether the control itself was hidden on purpose. isVisible would not do
        // here: the form is never shown, so it would be false for all of its controls.
        QVERIFY(form.General->chkPreventLogoff->isHidden());
        QVERIFY(form.General->chkEnableMediaDetection->isHidden());
        QVERIFY(form.ScanOptions->chkSkipCloudSynced->isHidden());
        QVERIFY(!form.General->chkProtectPhotosLibrary->isHidden());
        QCOMPARE(!form.ScanOptions->chkRemoveEmptyFolders->isHidden(), removeEmptyFolders);
    }

    void fileTypesSortedByDescription()
    {
        TSettingsForm form(FMain.get());
        // Without this a form with no boxes would pass, as the loop and the sort comparison both
        // hold for an empty list.
        QVERIFY(form.ScanOptions->sbFileTypes->Boxes.size() > 5);
        QStringList captions;
        for (QCheckBox *box : form.ScanOptions->sbFileTypes->Boxes) {
            captions << box->text();
            QVERIFY2(box->text().endsWith(QStringLiteral(")")) && box->text().contains(QStringLiteral(" (*.")),
                     qPrintable(box->text()));
            QVERIFY(box->isChecked()); // every type is scanned by default
        }
        QStringList sorted = captions;
        // Compares what stands before the last " (", in lower case, so the "(*.ext)" part plays no
        // role and brackets within a description do not cut it short. The sort is stable, so boxes
        // with equal descriptions may stand in either order without failing the test.
        std::stable_sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) {
            return a.left(a.lastIndexOf(QStringLiteral(" ("))).toLower() <
                   b.left(b.lastIndexOf(QStringLiteral(" ("))).toLower();
        });
        QCOMPARE(captions, sorted);
        QVERIFY(TypeBox(&form, QStringLiteral("jpg")));
        // Clearing all, ticking png and reversing leaves all but png: with 20 boxes the list would
        // have 19 entries. The size alone would not tell which type is missing, so png is looked
        // for too.
        form.ScanOptions->lnkUnselectAll->click();
        TypeBox(&form, QStringLiteral("png"))->setChecked(true);
        form.ScanOptions->lnkReverseSelection->click();
        QCOMPARE(form.ControlsToValues().Value(QStringLiteral("IncludeFileTypes")).toStringList().size(), form.ScanOptions->sbFileTypes->Boxes.size() - 1);
        QVERIFY(!form.ControlsToValues().Value(QStringLiteral("IncludeFileTypes")).toStringList().contains(QStringLiteral("png")));
        form.ScanOptions->lnkSelectAll->click();
        QCOMPARE(form.ControlsToValues().Value(QStringLiteral("IncludeFileTypes")).toStringList().size(), form.ScanOptions->sbFileTypes->Boxes.size());
    }

    // The language switches while the window is open; OK keeps it.
    void languageSwitchesLive()
    {
        qftest::TMessageCounter<TUpdateTranslationsMessage> translations;
        QString title, tab, bitmap;
        // The texts are read between the switch and OK, so they show what the user sees while the
        // window is still open.
        QVERIFY(Run([&](TSettingsForm *f) {
            f->General->cbLanguage->setCurrentIndex(f->General->cbLanguage->findData(QStringLiteral("de")));
            Q_EMIT f->General->cbLanguage->activated(f->General->cbLanguage->currentIndex());
            title = f->CaptionLabel()->text();
            tab = f->Pages->tabText(0);
            bitmap = f->ScanOptions->txtBitmapSize->text();
        }));
        QCOMPARE(title, QStringLiteral("Einstellungen"));
        QCOMPARE(tab, QStringLiteral("Allgemein"));
        // A text with a number in it is the harder case: it has to be translated first and then
        // filled again, or it would stay English or show "%s".
        QCOMPARE(bitmap, QStringLiteral("Bildgröße: 128x128 Pixel"));
        QCOMPARE(translations.Count, 1); // OK does not switch again
        QCOMPARE(AppSettings().CurrentLanguage(), QStringLiteral("de"));
        // Reads the file itself, since the settings object would answer "de" even if nothing had
        // been saved.
        QCOMPARE(TMemIniFile::FromBytes(qftest::ReadFile(SettingsFile()))
                     .ReadString(QStringLiteral("Preferences"), QStringLiteral("Language"), QString()),
                 QStringLiteral("de"));
        // Reopened, the window shows German from the start and can go back.
        QString reopened;
        // The second visit starts from the stored German and goes back to English, so the switch
        // is tested in both directions.
        QVERIFY(Run([&](TSettingsForm *f) {
            reopened = f->Pages->tabText(0);
            f->General->cbLanguage->setCurrentIndex(f->General->cbLanguage->findData(QStringLiteral("en")));
            Q_EMIT f->General->cbLanguage->activated(f->General->cbLanguage->currentIndex());
        }));
        QCOMPARE(reopened, QStringLiteral("Allgemein"));
        QCOMPARE(AppSettings().CurrentLanguage(), QStringLiteral("en"));
    }

    void unknownLanguageShowsTheFirst()
    {
        // Replaces a link that the whole test program shares. It is needed while the form is built
        // and is put back before the first comparison, as a failing QCOMPARE leaves the function
        // and would pass "xx" on to the tests that follow.
        AppSettingsLinks().GetLanguage = [] { return QStringLiteral("xx"); };
        TSettingsForm form(FMain.get());
        AppSettingsLinks().GetLanguage = [] { return LanguageController().CurrentLanguage(); };
        QCOMPARE(form.General->cbLanguage->currentIndex(), 0);
        // The fallback is not just display: the form also hands back the first language's code, so
        // OK would store "en" and not the unknown "xx".
        QCOMPARE(form.ControlsToValues().Value(QStringLiteral("CurrentLanguage")).toString(), QStringLiteral("en"));
    }

    // --- Logging tab --------------------------------------------------------------------

    // Unticking the box stores 0 days; reopened, the box is unticked and the
    // days box shows 0, disabled.
    void autoDeletionAtZero()
    {
        QVERIFY(Run([](TSettingsForm *f) { f->Logging->chkAutoDelete->setChecked(false); }));
        QCOMPARE(AppSettings().LoggingMaxDays(), 0);
        QCOMPARE(AppLog().AutoCleanPeriod(), 0);
        // A second form on the stored settings stands for reopening the window. It has to read 0
        // days as "box unticked", the reverse of what the first one wrote.
        TSettingsForm form(FMain.get());
        QVERIFY(!form.Logging->chkAutoDelete->isChecked());
        QCOMPARE(form.Logging->DaysSpin->value(), 0);
        QVERIFY(!form.Logging->DaysSpin->isEnabled());
        // Ticked again, it offers the default age rather than "never".
        form.Logging->chkAutoDelete->setChecked(true);
        QVERIFY(form.Logging->DaysSpin->isEnabled());
        QCOMPARE(form.Logging->DaysSpin->value(), 7);
    }

    // None of the three levels below the test's folder has to exist beforehand. The open button is
    // pressed before OK, so the folder shown has to be the one in the text field; the stored one
    // is still the old folder.
    void logFolderBrowseCreatesAndOkMovesTheLog()
    {
        const QString folder = FRoot + QStringLiteral("/chosen/logs/deep");
        FFoldersToPick = {folder};
        QVERIFY(Run([&](TSettingsForm *f) {
            f->Logging->sbLogDir->click();
            f->Logging->btnOpenLogs->click();
        }));
        QVERIFY(QFileInfo(folder).isDir());
        QCOMPARE(FShownFolders, QStringList{folder});
        QCOMPARE(AppSettings().LogDirectory(), folder);
        // Goes through QDir to compare absolute paths, so a trailing separator in the log's own
        // path makes no difference.
        QCOMPARE(QDir(AppLog().LogPath()).absolutePath(), folder);
        // The log now writes to the chosen folder; starting the test log again takes it back for
        // the tests that follow.
        qftest::StartTestLog();
    }

    // --- Ignore list tab ----------------------------------------------------------------

    void ignoreListRefusesDuplicates()
    {
        // The chooser offers one folder that is already in the list and one that is not, so a
        // single click shows both the refusal and the adding.
        Scan().IgnoreList.Assign({QStringLiteral("/data/cache"), QStringLiteral("/data/tmp*")});
        FFoldersToPick = {QStringLiteral("/data/cache"), QStringLiteral("/data/new")};
        QStringList afterAdd, afterMasks;
        QString question;
        QVERIFY(Run([&](TSettingsForm *f) {
            // The answer is arranged before the click, because the click does not return until the
            // question has been answered.
            qftest::AnswerAppDialog(QStringLiteral("Yes"), f, &question);
            f->IgnoreList->btnAdd->click();
            afterAdd = f->IgnoreList->Items();
            // The first mask is in the list already; the second has spaces around it and a
            // backslash inside. Expected are a refusal of the first, and the second without its
            // outer spaces but with the backslash kept and not turned into a slash.
            for (const QString &mask : {QStringLiteral("/data/tmp*"), QStringLiteral("  /data/a\\b*  ")}) {
                // Also arranged before the click that opens the editor. The mask is copied into
                // the callback, and another kind of window is ignored.
                qftest::WhenModal(
                    [mask](QWidget *w) {
                        if (auto *editor = qobject_cast<TfmFileMaskEditor *>(w)) {
                            editor->edMask->setText(mask);
                            editor->bOK->click();
                        }
                    },
                    f);
                f->IgnoreList->btnAddMask->click();
            }
            afterMasks = f->IgnoreList->Items();
        }));
        QVERIFY2(question.contains(QStringLiteral("Are you sure you want to add the selected folder(s)")),
                 qPrintable(question));
        // The lists are compared in order. The new entries stand at their alphabetical place and
        // not at the end: "/data/new" before "/data/tmp*", and later the mask "/data/a\b*" in
        // front of all.
        QCOMPARE(afterAdd, (QStringList{"/data/cache", "/data/new", "/data/tmp*"}));
        QCOMPARE(afterMasks, (QStringList{"/data/a\\b*", "/data/cache", "/data/new", "/data/tmp*"}));
        QCOMPARE(Scan().IgnoreList.Items(), afterMasks);
    }

    // Four steps on one list: an add answered with No, a removal with nothing selected, a
    // confirmed removal and a confirmed clearing. The list is read between them, as the end state
    // alone would be empty whatever the earlier steps had done.
    void ignoreListQuestionsGuardEveryChange()
    {
        Scan().IgnoreList.Assign({QStringLiteral("/a"), QStringLiteral("/b")});
        FFoldersToPick = {QStringLiteral("/c")};
        QStringList afterNo, afterRemove, afterClear;
        QString noSelection;
        QVERIFY(Run([&](TSettingsForm *f) {
            qftest::AnswerAppDialog(QStringLiteral("No"), f);
            f->IgnoreList->btnAdd->click();
            qftest::AnswerAppDialog(QStringLiteral("OK"), f, &noSelection);
            // Clearing the selection leaves the current row as it is, so that is taken away as
            // well. Otherwise a removal that goes by the current row would still find an item.
            f->IgnoreList->lbIgnoreList->clearSelection();
            f->IgnoreList->lbIgnoreList->setCurrentRow(-1);
            f->IgnoreList->btnRemove->click();
            afterNo = f->IgnoreList->Items();
            f->IgnoreList->lbIgnoreList->setCurrentRow(0);
            qftest::AnswerAppDialog(QStringLiteral("Yes"), f);
            f->IgnoreList->btnRemove->click();
            afterRemove = f->IgnoreList->Items();
            qftest::AnswerAppDialog(QStringLiteral("Yes"), f);
            f->IgnoreList->btnClear->click();
            afterClear = f->IgnoreList->Items();
        }));
        // Covers two steps at once: neither the refused add nor the removal without a selection
        // may have changed the list.
        QCOMPARE(afterNo, (QStringList{"/a", "/b"}));
        QVERIFY2(noSelection.contains(QStringLiteral("No items selected.")), qPrintable(noSelection));
        QCOMPARE(afterRemove, QStringList{"/b"});
        QCOMPARE(afterClear, QStringList{});
        QVERIFY(Scan().IgnoreList.IsEmpty());
    }

    // --- Sounds tab ---------------------------------------------------------------------

    void playLabelsFollowTheirEdits()
    {
        // The index ties a row's play, stop, clear and browse controls to its edit: 0 is the
        // scanned folders' sound, 1 the processing sound and 2 the finished scan's. The file need
        // not exist for Play to be enabled; some text is enough.
        TSettingsForm form(FMain.get());
        QVERIFY(!form.Sounds->lblPlay[0]->isEnabled());
        form.Sounds->edDirScan()->setText(QStringLiteral("/x.mp3"));
        QVERIFY(form.Sounds->lblPlay[0]->isEnabled());
        QVERIFY(!form.Sounds->lblStop[0]->isEnabled());
        form.Sounds->btnSoundClear[0]->click();
        QVERIFY(form.Sounds->edDirScan()->text().isEmpty());
        QVERIFY(!form.Sounds->lblPlay[0]->isEnabled());
        // Browse writes the chosen path into its own row's edit, here the third, and nothing is
        // stored until OK.
        FFoldersToPick = {QStringLiteral("/music/done.flac")};
        form.Sounds->btnSoundBrowse[2]->click();
        QCOMPARE(form.Sounds->edScanDone()->text(), QStringLiteral("/music/done.flac"));
    }

    // A file that cannot be played shows an error in the window and leaves
    // the row ready to play again.
    void unplayableSoundShowsTheError()
    {
#if defined(__SANITIZE_THREAD__)
        // Playback runs on GStreamer's and PulseAudio's own threads, which are
        // not built with ThreadSanitizer: it reports their internal locking.
        QSKIP("sound playback is not checked under ThreadSanitizer");
#endif
        const QString broken = FRoot + QStringLiteral("/broken.ogg");
        // The file begins like an Ogg stream but holds nothing that can be decoded. It exists and
        // has content, so the failure comes from playback and not from a missing or empty file.
        qftest::WriteFile(broken, QByteArray("OggS but nothing a decoder can read").repeated(10));
        TSettingsForm form(FMain.get());
        form.show();
        form.Sounds->edProcessing()->setText(broken);
        form.Sounds->lblPlay[1]->click();
        // Playback fails some time after the click, so the test lets events run and looks again
        // until the message is there, for at most 15 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!form.Sounds->txtPlayError->text().isEmpty(), 15000);
        QVERIFY(!form.Sounds->lblStop[1]->isEnabled());
        QVERIFY(form.Sounds->lblPlay[1]->isEnabled());
        form.Sounds->lblStop[1]->click();
    }

    // --- Support tab --------------------------------------------------------------------

    void supportArchiveIsWrittenAndRevealed()
    {
        TSettingsForm form(FMain.get());
        // The spy has to exist before the click, or a quick result could be missed.
        QSignalSpy done(&form, &TSettingsForm::supportDataPrepared);
        form.Support->btnPrepareData->click();
        // Checked right after the click, before events run again: the button is locked and the
        // indicator shown at once, so the user cannot start a second archive over the first.
        QVERIFY(!form.Support->btnPrepareData->isEnabled());
        QVERIFY(!form.Support->AniIndicator->isHidden());
        QVERIFY(done.wait(20000));
        const auto result = done.first().first().value<TSupportArchiveResult>();
        QVERIFY2(result.Ok, qPrintable(result.Error));
        // The name comes from the faked folder and day, which is why the whole path can be
        // compared.
        QCOMPARE(result.ArchivePath, FDocuments + QStringLiteral("/QFN.AppData.20250630.zip"));
        QVERIFY(result.Entries.contains(QFileInfo(SettingsFile()).fileName()));
        QVERIFY(form.Support->btnPrepareData->isEnabled());
        QVERIFY(form.Support->AniIndicator->isHidden());
        QCOMPARE(form.Support->txtFileName->text(), result.ArchivePath + QStringLiteral(" created successfully"));
        QCOMPARE(FRevealed, QStringList{result.ArchivePath});
        // The day is fixed, so another test that makes an archive in the same folder would meet
        // this file under the same name.
        QFile::remove(result.ArchivePath);
    }

    // Preparing the support data disables its button, which hands the focus
    // on; Enter after that presses OK - never "Restore Defaults" - so no
    // setting changes that the user did not change. No push button but OK
    // takes Enter for itself.
    void enterAfterPrepareDataChangesNoSetting()
    {
        // All three values differ from their defaults, so if Enter reached Restore Defaults, the
        // comparisons at the end would show it.
        AppSettings().SetAppTheme(TAppThemeMode::Light);
        AppSettings().SetConfirmAppExit(false);
        AppSettings().SetMVThumbnailSize(512);
        AppSettings().SaveSettings();
        const QByteArray before = qftest::ReadFile(SettingsFile());
        TSettingsForm form(FMain.get());
        form.Pages->setCurrentIndex(TSettingsForm::tsSupport);
        form.show();
        // In a dialog, a push button with autoDefault takes Enter while it has the focus, and Qt
        // turns that on by itself. So it has to be off for every button but OK, which must be the
        // default one. A button added later without this fails here by name.
        for (QPushButton *button : form.findChildren<QPushButton *>())
            QVERIFY2(button == form.btnOK ? button->isDefault() : !button->autoDefault() && !button->isDefault(),
                     qPrintable(button->objectName()));
        form.Support->btnPrepareData->setFocus();
        QSignalSpy done(&form, &TSettingsForm::supportDataPrepared);
        // Space presses the focused button. Disabling it then makes Qt move the focus to another
        // widget, which the next check makes sure of; the Enter below goes to whichever widget
        // that is.
        QTest::keyClick(form.Support->btnPrepareData, Qt::Key_Space);
        QVERIFY(!form.Support->btnPrepareData->isEnabled());
        QVERIFY(form.focusWidget() && form.focusWidget() != form.Support->btnPrepareData);
        QVERIFY(done.wait(20000));
        QTest::keyClick(form.focusWidget(), Qt::Key_Return);
        // Shows that Enter did press OK. If it had done nothing, the settings would be unchanged
        // as well and the remaining checks would pass for the wrong reason.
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
        // The address is never contacted; what counts is whether it is empty, as that decides
        // whether updates are configured.
        QTest::addColumn<QString>("listUrl");
        QTest::newRow("not configured") << QString();
        QTest::newRow("configured") << QStringLiteral("https://updates.example.org/list");
    }
    void updateCheckShownOnlyWhereUpdatesAreConfigured()
    {
        QFETCH(QString, listUrl);
        const QString saved = UpdaterHooks().ListUrl;
        UpdaterHooks().ListUrl = listUrl;
        // The hook is shared by the whole program. The guard puts it back even when a failing
        // check leaves the function early.
        const auto restore = qScopeGuard([&] { UpdaterHooks().ListUrl = saved; });
        QCOMPARE(UpdatesConfigured(), !listUrl.isEmpty());
        TSettingsForm form(FMain.get());
        QCOMPARE(!form.General->chkCheckUpdates->isHidden(), UpdatesConfigured());
    }

    void supportArchiveFailureIsReportedNotCreated()
    {
        // A plain file stands where the documents folder should be, so no archive can be made
        // beneath it, whatever rights the test runs with. init sets the path back for the next
        // test.
        FDocuments = FRoot + QStringLiteral("/DocumentsIsAFile");
        qftest::WriteFile(FDocuments, "x");
        TSettingsForm form(FMain.get());
        QSignalSpy done(&form, &TSettingsForm::supportDataPrepared);
        QString error;
        qftest::TModalWatchdog watchdog;
        // The error dialog comes up later, from the event loop, so its answer is prepared before
        // the click.
        qftest::AnswerAppDialog(QStringLiteral("OK"), nullptr, &error, nullptr, 20000);
        form.Support->btnPrepareData->click();
        // Signal and dialog may come in either order, so both are waited for by polling instead of
        // one after the other.
        QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!error.isEmpty(), 5000);
        QVERIFY2(error.contains(QStringLiteral("could not be created")), qPrintable(error));
        QVERIFY(!form.Support->txtFileName->text().contains(QStringLiteral("created successfully")));
        // After a failure nothing may be revealed, and the button has to be usable again so that
        // the user can retry.
        QVERIFY(FRevealed.isEmpty());
        QVERIFY(form.Support->btnPrepareData->isEnabled());
        QVERIFY(QFileInfo(FDocuments).isFile());
    }

    // Closing the window while the archive is written: the task finishes on
    // its own, the archive is still revealed, nothing touches the freed window.
    void windowClosedWhileArchiving()
    {
        const QString logs = QDir(AppLog().LogPath()).absolutePath();
        // Makes the archiving slow enough to be overtaken: 47 bytes repeated 4096 times are
        // 192512, and 20 of those make about 3.85 MB per file, so the eight files hold some 31 MB.
        const QByteArray chunk = QByteArray("0123456789abcdef some log text that compresses\n").repeated(4096);
        for (int i = 0; i < 8; ++i)
            qftest::WriteFile(logs + QStringLiteral("/bulk/qfn2025-05-%1.log").arg(i + 10), chunk.repeated(20));
        {
            // Owned by the inner block, so the form is destroyed at its end while the task still
            // runs. A form on the test's own scope would outlive the task and prove nothing.
            auto form = std::make_unique<TSettingsForm>(FMain.get());
            form->show();
            form->Support->btnPrepareData->click();
            // Makes sure the task is under way when the window closes; otherwise the test would
            // pass without having met the case.
            QVERIFY(form->Support->IsPreparingData());
            form->close();
        }
        // Waits for the worker itself, but lets no events run meanwhile. The reveal may still be
        // waiting in the event loop, which the polling in the next line drives.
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
        const QString html = form.Support->lbSupport->text();
        QVERIFY2(html.contains(QStringLiteral("href=\"mailto:help@quillfen.example\"")), qPrintable(html));
        QVERIFY2(html.contains(QStringLiteral("href=\"https://files.example.org\"")), qPrintable(html));
        QStringList opened;
        // The fake opener records into a local list by reference, so the previous one has to be
        // back before this function ends. Answering true reports the link as opened.
        const TUrlOpener previous = SetUrlOpener([&](const QUrl &url) {
            opened << url.toString();
            return true;
        });
        Q_EMIT form.Support->lbSupport->linkActivated(QStringLiteral("mailto:help@quillfen.example"));
        Q_EMIT form.Support->lbSupport->linkActivated(QStringLiteral("https://files.example.org"));
        SetUrlOpener(previous);
        QCOMPARE(opened, (QStringList{"mailto:help@quillfen.example", "https://files.example.org"}));

        // Without contacts the text must hold no link. A second form is built for it, because the
        // first took its text from the contacts it found when it was made.
        SupportContacts() = {};
        TSettingsForm plain(FMain.get());
        QVERIFY(!plain.Support->lbSupport->text().contains(QStringLiteral("href")));
    }

    // --- the binding list ----------------------------------------------------------------

    // Every bound setting exists (in the settings' table or the scan
    // settings), has a default, and has its own control in the window.
    void everyBindingHasItsSettingAndControl()
    {
        // Takes the list of setting and control names as the thing to test: a mistyped name would
        // otherwise go unnoticed, as it is just a string until the window looks it up.
        TSettingsForm form(FMain.get());
        const TSettingsFormValues current = TSettingsFormValues::FromSettings(AppSettings(), Scan());
        const TSettingsFormValues defaults = TSettingsFormValues::Defaults(ScanEngine().CurrentScanner());
        QSet<QString> settings, controls;
        for (const auto &[setting, control] : SettingsFormBindings()) {
            QVERIFY2(current.Value(setting).isValid(), qPrintable(setting));
            QVERIFY2(defaults.Value(setting).isValid(), qPrintable(setting));
            QVERIFY2(form.findChild<QObject *>(control), qPrintable(control));
            // Each name may occur once. Two settings bound to one control would overwrite each
            // other when the window is filled, and the same value would be read back for both.
            QVERIFY2(!settings.contains(setting), qPrintable(setting));
            QVERIFY2(!controls.contains(control), qPrintable(control));
            settings << setting;
            controls << control;
        }
    }

    // Settings away from their defaults show in the controls and read back
    // from them unchanged; "Restore Defaults" shows the defaults the same way.
    void everyShownSettingReadsBackFromItsControl()
    {
        // Written to disk so that the three sound settings hold a path that leads to a file.
        const QString sound = FRoot + QStringLiteral("/bell.ogg");
        qftest::WriteFile(sound, "not really a sound");
        TAppSettings &s = AppSettings();
        s.SetCurrentLanguage(QStringLiteral("fr"));
        s.SetCheckUpdatesOnStartup(false);
        s.SetMaximizeOnStartup(true);
        s.SetFileSizeUnits(TFileSizeUnits::Kilobytes);
        s.SetDisableProtection(true);
        s.SetPreventLogoff(true);
        s.SetSafeSelection(true);
        s.SetCumulativeSelection(true);
        s.SetEnableMediaDetection(false);
        s.SetProtectPhotosLibrary(false);
        s.SetRemoveResolved(true);
        s.SetAppTheme(TAppThemeMode::OS);
        s.SetMVThumbnailSize(576);
        s.SetLoggingLevel(TLogLevel::Warnings);
        s.SetLoggingMaxDays(30);
        s.SetSoundPathsScanned(sound);
        s.SetSoundAllProcessed(sound);
        s.SetSoundScanComplete(sound);
        s.SetLogDirectory(FRoot + QStringLiteral("/other logs"));
        TScanSettings &scan = Scan();
        // A full copy, taken before the first change. The guard writes it back into the scanner
        // however the test ends, since these settings belong to the engine and not to the form.
        const TScanSettings kept = scan;
        const auto restore = qScopeGuard([&] {
            Scan() = kept;
            AppSettings().SetCurrentLanguage(QStringLiteral("en"));
        });
        scan.ImageSize = 80;
        scan.Accuracy = 2;
        scan.SimilarityThreshold = 63;
        scan.ScanSubfolders = false;
        scan.SkipHidden = false;
        scan.UseEmbeddedThumbnails = false;
        scan.UseGrayscale = false;
        scan.RemoveEmptyFolders = true;
        scan.EnableRotation = true;
        scan.SkipCloudSynced = false;
        scan.IncludeFileTypes.Assign({QStringLiteral("jpg"), QStringLiteral("png")});
        scan.IgnoreList.Assign({QStringLiteral("/b"), QStringLiteral("/a")});

        TSettingsForm form(FMain.get());
        // Three sets of values side by side: what the settings say, what the controls give back,
        // and the defaults. The first two must agree for each binding and the last must differ.
        const TSettingsFormValues expected = TSettingsFormValues::FromSettings(AppSettings(), Scan());
        const TSettingsFormValues shown = form.ControlsToValues();
        const TSettingsFormValues defaults = TSettingsFormValues::Defaults(ScanEngine().CurrentScanner());
        for (const auto &[setting, control] : SettingsFormBindings()) {
            QVERIFY2(shown.Value(setting) == expected.Value(setting), qPrintable(setting));
            // Every value above is away from its default, so a control that
            // shows nothing would be caught.
            QVERIFY2(expected.Value(setting) != defaults.Value(setting), qPrintable(setting));
        }
        // Without OK, so the settings keep their values and only the controls change. The second
        // half of the test therefore reads the controls again and leaves the settings alone.
        form.btnDefaults->click();
        const TSettingsFormValues restored = form.ControlsToValues();
        for (const auto &[setting, control] : SettingsFormBindings()) {
            // The system language of the test is none of the languages: the
            // first is shown.
            if (setting == QLatin1String("CurrentLanguage"))
                continue;
            // The boxes offer the types this build reads, in their own order.
            if (setting == QLatin1String("IncludeFileTypes")) {
                // Builds the expected list from the boxes: the extensions in their captions, in
                // box order, that are also among the defaults. A default type with no box is left
                // out, and upper and lower case count as equal.
                QStringList offered, shownTypes = restored.Value(setting).toStringList();
                for (QCheckBox *box : form.ScanOptions->sbFileTypes->Boxes)
                    if (defaults.Value(setting).toStringList().contains(ExtensionFromTypeCaption(box->text()),
                                                                        Qt::CaseInsensitive))
                        offered << ExtensionFromTypeCaption(box->text());
                QCOMPARE(shownTypes, offered);
                // Two empty lists would be equal as well, so an empty result is ruled out.
                QVERIFY(!offered.isEmpty());
                continue;
            }
            QVERIFY2(restored.Value(setting) == defaults.Value(setting), qPrintable(setting));
        }
        QCOMPARE(form.General->cbLanguage->currentIndex(), 0);
    }

    // Tab moves from the file-type list through its boxes to the links
    // below it, as they are laid out.
    void fileTypeBoxesFollowTheirListInTheTabOrder()
    {
        // Walks the focus chain from the list widget and records where the Tab key would stop:
        // with 3 boxes that is 4 stops, the boxes in order and then the "select all" link.
        TSettingsForm form(FMain.get());
        const QList<QCheckBox *> &boxes = form.ScanOptions->sbFileTypes->Boxes;
        QVERIFY(!boxes.isEmpty());
        QList<QWidget *> chain;
        QWidget *w = form.ScanOptions->sbFileTypes;
        for (qsizetype i = 0; i < boxes.size() + 1; ++i) {
            // Moves on at least once, so the starting widget is not counted, and passes over
            // widgets that Tab does not stop at, such as labels and containers.
            do
                w = w->nextInFocusChain();
            while (!(w->focusPolicy() & Qt::TabFocus));
            chain << w;
        }
        for (qsizetype i = 0; i < boxes.size(); ++i)
            QCOMPARE(chain[i], boxes[i]);
        QCOMPARE(chain.last(), form.ScanOptions->lnkSelectAll);
    }

    void everyControlIsNamed()
    {
        // Looks at the widgets a user can operate, of six kinds; labels and containers are passed
        // over. A control added without its names fails here.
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
            // The object name is what findChild and the binding list go by; the accessible name is
            // what a screen reader reads out. When the first is missing, the class name is all
            // there is to report.
            QVERIFY2(!w->objectName().isEmpty(), w->metaObject()->className());
            QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(w->objectName()));
        }
    }
};

// Stands after the class because both lines need it complete. A class with Q_OBJECT defined in a
// .cpp file also needs its moc output included in that file, or its meta-object code is missing at
// link time.
QF_TEST_WIDGETS_MAIN(TestSettingsForm)
#include "tst_SettingsForm.moc"
