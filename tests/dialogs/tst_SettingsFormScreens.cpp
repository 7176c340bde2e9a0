// Screenshots of the settings window's six tabs and of the mask editor in
// the light and the dark theme, for looking at. Run under xvfb-run with the
// xcb platform to see them as a desktop shows them; under ctest they are
// painted offscreen. The checks are what a look would catch: nothing cut
// off, the dark theme really dark.
#include "dialogs/AppSettingsForm.h"
#include "dialogs/FileMaskEditor.h"
#include "engine/uEngineStartup.h"
#include "engine/uScanEngine.h"
#include "engine/uScanSettings.h"
#include "foundation/widgets/uAppTheme.h"
#include "foundation/uTranslationSupport.h"
#include "support/LogCapture.h"
#include "support/Screenshot.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

// Qt Test calls initTestCase once to fill the shared settings, then runs tabsAndMaskEditor for the
// light row and the dark row. Each row sets the theme before it builds any window, saves a picture
// of each tab and of two forms of the mask editor, and measures the tab pictures for brightness.
class TestSettingsFormScreens : public QObject {
    Q_OBJECT

    static double Lightness(const QImage &AImage)
    {
        // Averages the grey value, 0 for black to 255 for white, over every seventh pixel both
        // ways. A 700 by 500 image gives 100 columns and 72 rows, so 7200 samples. With no pixels
        // n stays 0, and the result is 0 instead of a division by zero.
        qint64 sum = 0, n = 0;
        for (int y = 0; y < AImage.height(); y += 7)
            for (int x = 0; x < AImage.width(); x += 7, ++n)
                sum += qGray(AImage.pixel(x, y));
        return n ? double(sum) / n : 0;
    }

private Q_SLOTS:
    void initTestCase()
    {
        qftest::StartTestLog();
        LanguageController().SetLanguagesPath(qftest::SourceDir() + QStringLiteral("/languages"));
        InitializeEngine();
        AppSettings();
        TScanSettings &scan = ScanEngine().CurrentScanner().GetScannerSettings();
        scan.IgnoreList.Assign({QStringLiteral("/home/anna/.cache"), QStringLiteral("/home/anna/Pictures/Thumbnails*"),
                                QStringLiteral("/mnt/backup/old phone")});
        // Assigns through the returned reference, so the form sees these contacts without a
        // setter.
        SupportContacts() = {QStringLiteral("support@quillfen.example"), QStringLiteral("transfer.example.org")};
        const QString sound = qftest::HomeDir() + QStringLiteral("/Music/scan-complete.ogg");
        // Written first, so that the path names an existing file by the time the setting receives
        // it.
        qftest::WriteFile(sound, "x");
        AppSettings().SetSoundScanComplete(sound);
    }

    void tabsAndMaskEditor_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void tabsAndMaskEditor()
    {
        QFETCH(bool, dark);
        AppSettings().SetAppTheme(dark ? TAppThemeMode::Dark : TAppThemeMode::Light);
        // The theme instance outlives a row, so each row applies its own instead of relying on
        // what the last one left.
        TAppTheme::Instance().Apply(dark);
        const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");

        TSettingsForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // No sound is played and no archive is made here; both messages are put in by hand so that
        // the pictures show them.
        form.Sounds->txtPlayError->setText(QStringLiteral("This appears to be a text file"));
        form.Support->txtFileName->setText(QStringLiteral("/home/anna/Documents/QFN.AppData.20250630.zip created successfully"));
        for (int tab = 0; tab < form.Pages->count(); ++tab) {
            form.Pages->setCurrentIndex(tab);
            // Keeps the event loop running, so the newly chosen page can be laid out and painted
            // before the shot.
            QTest::qWait(50);
            const QString name = QStringLiteral("settings-%1-%2").arg(tab).arg(theme);
            const QString path = qftest::SaveWidgetShot(&form, name);
            QVERIFY(!path.isEmpty());
            const double lightness = Lightness(QImage(path));
            // The gap between the limits belongs to neither theme: a mean of 130 fails in both
            // rows. The message gives the picture's name and the measured value, as in
            // "settings-2-dark: 130".
            QVERIFY2(dark ? lightness < 110 : lightness > 150, qPrintable(QStringLiteral("%1: %2").arg(name).arg(lightness)));
        }
        // Every text fits its control: no check box or button is narrower
        // than it needs.
        for (QAbstractButton *b : form.findChildren<QAbstractButton *>())
            if (b->isVisibleTo(&form) && !b->text().isEmpty() && !b->inherits("QToolButton"))
                QVERIFY2(b->width() >= b->minimumSizeHint().width(), qPrintable(b->objectName()));

        TfmFileMaskEditor editor;
        editor.edMask->setText(QStringLiteral("/home/*/cache*"));
        editor.edDescription->setText(QStringLiteral("Caches of every user"));
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QVERIFY(!qftest::SaveWidgetShot(&editor, QStringLiteral("maskeditor-%1").arg(theme)).isEmpty());
        // The same dialog without its description row and with another button text, set up here by
        // hand.
        TfmFileMaskEditor addMask;
        addMask.edDescription->hide();
        addMask.lDescription->hide();
        addMask.bOK->setText(QStringLiteral("Add"));
        addMask.show();
        QVERIFY(QTest::qWaitForWindowExposed(&addMask));
        QVERIFY(!qftest::SaveWidgetShot(&addMask, QStringLiteral("maskeditor-add-%1").arg(theme)).isEmpty());
    }
};

// The class is declared in a .cpp file, so the moc output for Q_OBJECT has to be included after
// it.
QF_TEST_WIDGETS_MAIN(TestSettingsFormScreens)
#include "tst_SettingsFormScreens.moc"
