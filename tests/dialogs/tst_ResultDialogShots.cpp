// Screenshots of the result dialogs in the light and the dark theme, for
// looking at them (<build>/screenshots/resultdialogs-*.png), with checks of
// what a user would notice first: the theme's caption and fill, titles
// that fit, nothing cut off.
#include "dialogs/Delete.h"
#include "dialogs/MoveTo.h"
#include "dialogs/SearchFilterDlg.h"
#include "engine/uScanEngine.h"
#include "foundation/Common.IniFile.h"
#include "foundation/uAppSettings.h"
#include "support/LogCapture.h"
#include "support/Screenshot.h"
#include "support/TestSupport.h"
#include "dialogs/ResultDialogFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleFactory>

namespace {

// Until the application's theme module sets its own, a plain dark palette
// stands in for it. Fusion draws the outline of check boxes and radio
// buttons from the window colour, darkened: the window colour is kept light
// enough for that outline to show on the dialogs' #222222 fill.
QPalette DarkPalette()
{
    QPalette p;
    const QColor window(0x5A, 0x5A, 0x5A), base(0x33, 0x33, 0x33), text(0xE0, 0xE0, 0xE0);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(0x3A, 0x3A, 0x3A));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Highlight, QColor(0x2F, 0x65, 0xCA));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, QColor(0x90, 0x90, 0x90));
    // This loop has to come after the calls above: setColor without a group writes all colour
    // groups, so run earlier its grey for disabled texts would be overwritten with the normal text
    // colour.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, QColor(0x7A, 0x7A, 0x7A));
    // Disabled fields take the window colour 5A instead of the base 33, so they stand apart from
    // fields that can be edited.
    p.setColor(QPalette::Disabled, QPalette::Base, window);
    return p;
}

// Switches the application setting and the Qt palette together, so that colours taken from either
// one agree. The light palette is asked of the current style, so the style must be set before the
// first call.
void UseTheme(bool ADark)
{
    AppSettings().SetAppTheme(ADark ? TAppThemeMode::Dark : TAppThemeMode::Light);
    QApplication::setPalette(ADark ? DarkPalette() : QApplication::style()->standardPalette());
}

QString ThemeName(bool ADark) { return ADark ? QStringLiteral("dark") : QStringLiteral("light"); }

// Returns the picture as read back from the saved file, so the pixel checks look at the same image
// a person opens. If the file cannot be read, the image is null and its pixels are invalid
// colours, which makes the colour checks fail. The dialog stays shown afterwards, laid out for the
// checks that follow.
QImage Shoot(QDialog &ADialog, const QString &AName)
{
    ADialog.show();
    // Lets the pending layout and paint events run before the picture is taken.
    QCoreApplication::processEvents();
    const QString path = qftest::SaveWidgetShot(&ADialog, QStringLiteral("resultdialogs-") + AName);
    return QImage(path);
}

} // namespace

// One test function runs once per theme. The engine's search condition, the scanner and the theme
// are shared by both rows, so each block sets what it needs before it builds its dialog.
class TestResultDialogShots : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<QMainWindow> FMain;

private Q_SLOTS:
    void initTestCase()
    {
        qftest::StartTestLog();
        // The style is fixed before the first UseTheme, whose light palette comes from it.
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        qftest::DialogScanner().Reset();
        FMain = qftest::ShowMainWindow();
    }
    void cleanupTestCase()
    {
        // The window is a widget and has to go while the application object still exists. The dark
        // row runs last, so the light theme is put back after it.
        FMain.reset();
        UseTheme(false);
    }

    void dialogs_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void dialogs()
    {
        QFETCH(bool, dark);
        UseTheme(dark);
        const QColor caption = dark ? QColor(0x11, 0x11, 0x11) : QColor(0xE4, 0xE4, 0xE4);
        // The light fill is read from the palette, which is right only after UseTheme has run for
        // this row.
        const QColor fill = dark ? QColor(0x22, 0x22, 0x22) : QApplication::palette().color(QPalette::Window);

        {
            // Starts from a fresh condition filled from an empty ini file, so nothing set by the
            // previous row remains. Name, date, size and EXIF are then switched on; similarity
            // follows with the second dialog.
            ScanEngine().SearchFilter() = TSearchFilterCondition();
            ScanEngine().SearchFilter().LoadFromIniFile(TMemIniFile());
            ScanEngine().SearchFilter().FSearchByFileName = slAnd;
            ScanEngine().SearchFilter().FFileNamePattern = QStringLiteral("*/2019/*.jpg");
            ScanEngine().SearchFilter().FSearchByDate = slOr;
            ScanEngine().SearchFilter().FSearchBySize = slAndNot;
            ScanEngine().SearchFilter().FSizeCondition = sscLargeThan;
            ScanEngine().SearchFilter().FFileSize = 999'999'999'999'999;
            ScanEngine().SearchFilter().FSearchByExif = slAnd;
            ScanEngine().SearchFilter().FExifFilter = efCaptureTime;
            TfmSearchFilterDlg search;
            const QImage shot = Shoot(search, QStringLiteral("search-filter-") + ThemeName(dark));
            // Samples a point 4 pixels below the top edge for the caption, and one 4 pixels in
            // from the lower left corner for the fill.
            QCOMPARE(shot.pixelColor(shot.width() / 2, 4), caption);
            QCOMPARE(shot.pixelColor(4, shot.height() - 4), fill);
            qftest::VerifyNothingCut(&search);
            // The 15-digit size number is wholly visible.
            auto *size = search.findChild<QWidget *>(QStringLiteral("nbFileSize"));
            QVERIFY(size->width() >= size->sizeHint().width());

            // Changes the condition for a second dialog, which shows other choices in the
            // similarity, date and EXIF rows. With similarity on, all five criteria are now
            // active.
            ScanEngine().SearchFilter().FSimilarityCond = svLargerThan;
            ScanEngine().SearchFilter().FSearchBySimilarity = slOrNot;
            ScanEngine().SearchFilter().FExifFilter = efDayOfWeek;
            ScanEngine().SearchFilter().FSearchByDateType = sdOlder;
            TfmSearchFilterDlg other;
            Shoot(other, QStringLiteral("search-filter-other-kinds-") + ThemeName(dark));
            qftest::VerifyNothingCut(&other);
        }
        {
            TSelectionInfo one;
            one.SelectedCount = 1;
            // The path is 19 + 260 + 12 = 291 characters long, far more than a caption can show in
            // full.
            one.FileName = QStringLiteral("/home/ann/Pictures/") + QString(260, QLatin1Char('n')) +
                           QStringLiteral("_holiday.jpg");
            qftest::DialogScanner().GetScannerSettings().FolderToMoveDups = QStringLiteral("/home/ann/Duplicates");
            TfmMoveTo move;
            move.SetTitleFor(one);
            const QImage shot = Shoot(move, QStringLiteral("move-to-") + ThemeName(dark));
            QCOMPARE(shot.pixelColor(shot.width() / 2, 4), caption);
            qftest::VerifyNothingCut(&move);
        }
        {
            TfmDeleteSelected confirm;
            confirm.SetTitleFor(3, QString());
            // Chosen explicitly, so the picture does not depend on which option the dialog starts
            // with.
            confirm.findChild<QRadioButton *>(QStringLiteral("rbRecycle"))->setChecked(true);
            const QImage shot = Shoot(confirm, QStringLiteral("delete-") + ThemeName(dark));
            QCOMPARE(shot.pixelColor(shot.width() / 2, 4), caption);
            qftest::VerifyNothingCut(&confirm);

            // The scanner is limited to plain deletion before the dialog is built. The Reset at
            // the end of the block keeps that limit from reaching the dark row.
            qftest::DialogScanner().Operations = TSupportedOperations{} + opDelete;
            TfmDeleteSelected limited;
            limited.SetTitleFor(1, QStringLiteral("IMG_20190704_102030.jpg"));
            Shoot(limited, QStringLiteral("delete-permanent-only-") + ThemeName(dark));
            qftest::DialogScanner().Reset();
        }
    }
};

QF_TEST_WIDGETS_MAIN(TestResultDialogShots)
#include "tst_ResultDialogShots.moc"
