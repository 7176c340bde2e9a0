// The search and filter dialog: the controls' rules, the condition written
// and restored, and the search step run against a fake result list.
#include "dialogs/SearchFilterDlg.h"
#include "dialogs/uInt64SpinBox.h"
#include "engine/uScanEngine.h"
#include "foundation/Common.AppMessages.h"
#include "foundation/Common.IniFile.h"
#include "foundation/uAppSettings.h"
#include "foundation/widgets/uAppDialog.h"
#include "support/LogCapture.h"
#include "support/MessageRecorder.h"
#include "support/ModalDriver.h"
#include "support/TestSupport.h"
#include "dialogs/ResultDialogFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

#include <memory>

// Lets the enum be a column of a test table and be fetched by QFETCH. It has to stand in the
// global namespace, ahead of the first use.
Q_DECLARE_METATYPE(TSearchLogic)

namespace {

// The condition as the settings leave it when the section is missing.
TSearchFilterCondition LoadedDefaults()
{
    TSearchFilterCondition c;
    c.LoadFromIniFile(TMemIniFile());
    return c;
}

// Compares two conditions by the text they save, so a difference counts when it reaches the ini
// file. A field that SaveToIniFile leaves out would go unnoticed here.
bool Same(const TSearchFilterCondition &A, const TSearchFilterCondition &B)
{
    TMemIniFile a, b;
    A.SaveToIniFile(a);
    B.SaveToIniFile(b);
    return a.Text() == b.Text();
}

// A result list of ACount items where the items in AMatches match: the
// search step the main window hands to the dialog.
struct TFakeResults {
    int Count = 10;
    QList<int> Matches;
    QList<int> Calls;            // AStartFrom of every call
    // Index of the last match, or -1 before the first one. A call that finds nothing leaves it as
    // it was.
    int Selected = -1;
    QStringList PatternsSeen;    // the condition each call searched with
    // Searches from AStartFrom to the end and, on a match, moves AStartFrom one past it. With
    // matches at 2 and 5, a start of 3 selects 5 and leaves 6; a start of 6 returns false and
    // stays 6. A negative start counts as 0, though Calls keeps the number as it was passed.
    bool operator()(int &AStartFrom)
    {
        Calls << AStartFrom;
        PatternsSeen << ScanEngine().SearchFilter().FFileNamePattern;
        for (int i = std::max(AStartFrom, 0); i < Count; ++i) {
            if (Matches.contains(i)) {
                Selected = i;
                AStartFrom = i + 1;
                return true;
            }
        }
        return false;
    }
};

// Looks a control up by class and object name, among all descendants of AParent. A control of
// another class gives null just like a missing one, and the warning then tells which name was
// asked for.
template <class W>
W *Find(QWidget *AParent, const QString &AName)
{
    W *w = AParent->findChild<W *>(AName);
    if (!w)
        qWarning("no control %s", qPrintable(AName));
    return w;
}

// Sets a control by object name the way a user would leave it.
void SetControl(QWidget *ADialog, const QString &AName, const QVariant &AValue)
{
    // Picks the setter by the control's class; a null pointer or a class not listed here changes
    // nothing. The setters emit the change signals but not those reserved for user input, such as
    // clicked or textEdited, and setting the value a control already has emits no change signal.
    QWidget *w = Find<QWidget>(ADialog, AName);
    if (auto *check = qobject_cast<QCheckBox *>(w))
        check->setChecked(AValue.toBool());
    else if (auto *combo = qobject_cast<QComboBox *>(w))
        combo->setCurrentIndex(AValue.toInt());
    else if (auto *edit = qobject_cast<QLineEdit *>(w))
        edit->setText(AValue.toString());
    else if (auto *spin = qobject_cast<QSpinBox *>(w))
        spin->setValue(AValue.toInt());
    else if (auto *big = qobject_cast<TInt64SpinBox *>(w))
        big->setValue(AValue.toLongLong());
    else if (auto *date = qobject_cast<QDateEdit *>(w))
        date->setDate(AValue.toDate());
}

// The object names of a criterion's three check boxes, with a pointer to the condition's field
// that they stand for. The pointer lets one loop read and write the field of any criterion, as in
// SearchFilter().*c.Logic.
struct TCriterionBoxes {
    const char *On, *Or, *Not;
    TSearchLogic TSearchFilterCondition::*Logic;
};

// A criterion added to the dialog needs a row here to be covered by the logic test, and an entry
// in Dependents() for the enabling test.
const TCriterionBoxes Criteria[] = {
    {"chkFileName", "chkOrFileName", "chkNotFileName", &TSearchFilterCondition::FSearchByFileName},
    {"chkSimilarityValue", "chkOrSimilarityValue", "chkNotSimilarityValue",
     &TSearchFilterCondition::FSearchBySimilarity},
    {"chkFileDate", "chkOrFileDate", "chkNotFileDate", &TSearchFilterCondition::FSearchByDate},
    {"chkFileSize", "chkOrFileSize", "chkNotFileSize", &TSearchFilterCondition::FSearchBySize},
    {"chkEXIF", "chkOrEXIF", "chkNotEXIF", &TSearchFilterCondition::FSearchByExif},
};

// What each criterion's check box switches on.
const QMap<QString, QStringList> &Dependents()
{
    // Built at the first call and kept, so the returned reference stays valid and begin() and
    // end() belong to the same map. QMap sorts by key, so the test rows come out as EXIF, date,
    // name, size, similarity. Labels that stay enabled, such as txtMinPerc, do not belong in these
    // lists.
    static const QMap<QString, QStringList> map{
        {"chkFileName", {"chkOrFileName", "chkNotFileName", "edtFileNamePattern"}},
        {"chkSimilarityValue",
         {"chkOrSimilarityValue", "chkNotSimilarityValue", "cbSimilarityCond", "nbMinSimilarity", "nbMaxSimilarity"}},
        {"chkFileDate", {"chkOrFileDate", "chkNotFileDate", "cbDateType", "deStartDate", "txtModifiedBetween",
                         "deEndDate"}},
        {"chkFileSize", {"chkOrFileSize", "chkNotFileSize", "cbSizeCompare", "nbFileSize", "cbSizeMeasure"}},
        {"chkEXIF",
         {"chkOrEXIF", "chkNotEXIF", "cbExifTag", "edExifValue", "deExifFrom", "deExifTill", "cbExifDayOfWeek"}},
    };
    return map;
}

QString SettingsText()
{
    QFile file(TAppSettings::GetSettingsFileName());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return TMemIniFile::FromBytes(file.readAll()).ReadString(QStringLiteral("SearchFilter"),
                                                            QStringLiteral("FileNamePattern"), QStringLiteral("<none>"));
}

} // namespace

// The tests share the engine's one search condition. A dialog reads it when it is built and writes
// it back through SaveSettingsToFilter, through a search step or, for the kind combos, at once. So
// a test sets the condition first and builds its dialog afterwards.
class TestSearchFilterDlg : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<QMainWindow> FMain;

private Q_SLOTS:
    void initTestCase()
    {
        qftest::StartTestLog();
        // Done once for the whole run: init() later assigns new values to this same condition
        // object and does not replace it.
        InstallSearchFilterLinks(ScanEngine().SearchFilter());
        qftest::DialogScanner();
    }
    void init()
    {
        // Undoes what the previous test left in the shared condition. Tests that change it need no
        // cleanup of their own.
        ScanEngine().SearchFilter() = LoadedDefaults();
        FMain = qftest::ShowMainWindow();
    }
    void cleanup() { FMain.reset(); }

    // --- the condition and the controls --------------------------------------

    void logicShownAndReadBack_data()
    {
        // The Or and Not boxes are independent of each other: neither gives "and", both give "or
        // not". With the criterion off, all three boxes are clear.
        QTest::addColumn<TSearchLogic>("logic");
        QTest::addColumn<bool>("on");
        QTest::addColumn<bool>("orBox");
        QTest::addColumn<bool>("notBox");
        QTest::newRow("off") << slNone << false << false << false;
        QTest::newRow("and") << slAnd << true << false << false;
        QTest::newRow("or") << slOr << true << true << false;
        QTest::newRow("and not") << slAndNot << true << false << true;
        QTest::newRow("or not") << slOrNot << true << true << true;
    }
    void logicShownAndReadBack()
    {
        QFETCH(TSearchLogic, logic);
        QFETCH(bool, on);
        QFETCH(bool, orBox);
        QFETCH(bool, notBox);
        // Each row runs through all five criteria, which makes 25 combinations of criterion and
        // logic.
        for (const TCriterionBoxes &c : Criteria) {
            ScanEngine().SearchFilter() = LoadedDefaults();
            ScanEngine().SearchFilter().*c.Logic = logic;
            // Built after the field is set, because the boxes are filled when the dialog is
            // constructed.
            TfmSearchFilterDlg dialog;
            QCOMPARE(Find<QCheckBox>(&dialog, c.On)->isChecked(), on);
            QCOMPARE(Find<QCheckBox>(&dialog, c.Or)->isChecked(), orBox);
            QCOMPARE(Find<QCheckBox>(&dialog, c.Not)->isChecked(), notBox);
            // Written back from the boxes, and only this criterion changes.
            ScanEngine().SearchFilter() = LoadedDefaults();
            // The condition was just put back to its defaults, so the logic found below can only
            // have come from the boxes.
            dialog.SaveSettingsToFilter();
            QVERIFY2(ScanEngine().SearchFilter().*c.Logic == logic, c.On);
            // The entries are told apart by address, which works because both loops take
            // references into the same array.
            for (const TCriterionBoxes &other : Criteria)
                if (&other != &c)
                    QVERIFY2(ScanEngine().SearchFilter().*other.Logic == slNone, other.On);
        }
    }

    void everyFieldSurvivesLoadAndSave()
    {
        TSearchFilterCondition c = LoadedDefaults();
        // Fields that form a pair get different values, such as 33 and 97 for similarity, so
        // mixed-up lower and upper ends would show. The file dates lie in 2019 and 2020 and the
        // EXIF dates in 2001 and 2002, so those two pairs cannot stand in for each other either.
        // The end date is a leap day.
        c.FSearchByFileName = slOrNot;
        c.FFileNamePattern = QStringLiteral("*/Holiday ?/*.JPG");
        c.FSearchByDate = slAnd;
        c.FSearchByDateType = sdNewer;
        c.FStartDate = QDate(2019, 2, 28);
        c.FEndDate = QDate(2020, 2, 29);
        c.FSearchBySimilarity = slOr;
        c.FSimilarityCond = svLargerThan;
        c.FMinSimilarity = 33;
        c.FMaxSimilarity = 97;
        c.FSearchBySize = slAndNot;
        c.FSizeCondition = sscLessThan;
        c.FFileSize = 999'999'999'999'999;
        c.FSizeUnit = ssuGB;
        c.FSearchByExif = slAnd;
        c.FExifFilter = efDayOfWeek;
        c.FExifFilterValue = QStringLiteral("Ann*");
        c.FExifDayOfWeek = 6;
        c.FExifStartDate = QDate(2001, 1, 1);
        c.FExifEndDate = QDate(2002, 12, 31);
        ScanEngine().SearchFilter() = c;

        TfmSearchFilterDlg dialog;
        // No search is run here. The 7 is a mark that shows whether saving kept the search
        // position or set it back to 0.
        dialog.SetSearchStep({}, 7);
        // The number is shown as bare digits, without group separators, and the date below as
        // year, month and day.
        QCOMPARE(Find<TInt64SpinBox>(&dialog, "nbFileSize")->text(), QStringLiteral("999999999999999"));
        QCOMPARE(Find<QDateEdit>(&dialog, "deStartDate")->text(), QStringLiteral("2019-02-28"));
        // Saving what was loaded is no change: the search goes on.
        dialog.SaveSettingsToFilter();
        QCOMPARE(dialog.LastSearchPosition(), 7);
        QVERIFY(Same(ScanEngine().SearchFilter(), c));
        // Written into a condition that differs, it all arrives.
        ScanEngine().SearchFilter() = LoadedDefaults();
        dialog.SaveSettingsToFilter();
        QVERIFY(Same(ScanEngine().SearchFilter(), c));
        QCOMPARE(dialog.LastSearchPosition(), 0);
    }

    // The same typed text goes into the name pattern and the EXIF value; the second column is what
    // the pattern must become.
    void textsAreTrimmedAndEmptyPatternIsStar_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("empty") << QString() << QStringLiteral("*");
        QTest::newRow("blanks only") << QStringLiteral("  \t ") << QStringLiteral("*");
        // The character 0x01 is not white space, so QString::trimmed() alone would leave it in
        // front of the star. The hex escape ends at the star, which is no hex digit.
        QTest::newRow("blanks and control characters around")
            << QStringLiteral(" \x01*.png\r\n") << QStringLiteral("*.png");
        QTest::newRow("inner blanks stay") << QStringLiteral(" My Photos/* ") << QStringLiteral("My Photos/*");
    }
    void textsAreTrimmedAndEmptyPatternIsStar()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        TfmSearchFilterDlg dialog;
        SetControl(&dialog, "edtFileNamePattern", typed);
        SetControl(&dialog, "edExifValue", typed);
        dialog.SaveSettingsToFilter();
        QCOMPARE(ScanEngine().SearchFilter().FFileNamePattern, stored);
        // Saving also puts the cleaned text back into the edit field.
        QCOMPARE(Find<QLineEdit>(&dialog, "edtFileNamePattern")->text(), stored);
        // The star replaces an empty pattern but not an empty EXIF value: typed blanks are stored
        // as "*" in the first and as an empty text in the second.
        QCOMPARE(ScanEngine().SearchFilter().FExifFilterValue, stored == QLatin1String("*") ? QString() : stored);
    }

    void kindCombosStoreAtOnce_data()
    {
        QTest::addColumn<QString>("combo");
        QTest::addColumn<int>("index");
        QTest::newRow("date kind") << QStringLiteral("cbDateType") << int(sdEqual);
        QTest::newRow("similarity kind") << QStringLiteral("cbSimilarityCond") << int(svLessThan);
        QTest::newRow("EXIF field") << QStringLiteral("cbExifTag") << int(efKeywords);
        // The index is a place in the list, not a day number. In a week from Monday, index 2 is
        // the third item and stands for day 3.
        QTest::newRow("day of week") << QStringLiteral("cbExifDayOfWeek") << 2;
    }
    void kindCombosStoreAtOnce()
    {
        QFETCH(QString, combo);
        QFETCH(int, index);
        TfmSearchFilterDlg dialog;
        // Fixes the first day of the week, so that the day found at an index does not depend on
        // the machine's locale.
        dialog.FillDaysOfWeek(QLocale(QLocale::English), 1);
        // This has to be a copy. The reference taken below follows the live condition, so the two
        // can be compared after the change.
        const TSearchFilterCondition before = ScanEngine().SearchFilter();
        // SaveSettingsToFilter is not called in this test, so the new value can only have been
        // stored by the combo's own change.
        SetControl(&dialog, combo, index);
        const TSearchFilterCondition &now = ScanEngine().SearchFilter();
        if (combo == QLatin1String("cbDateType"))
            QCOMPARE(int(now.FSearchByDateType), index);
        else if (combo == QLatin1String("cbSimilarityCond"))
            QCOMPARE(int(now.FSimilarityCond), index);
        else if (combo == QLatin1String("cbExifTag"))
            QCOMPARE(int(now.FExifFilter), index);
        else
            QCOMPARE(now.FExifDayOfWeek, 3); // third item of a week from Monday
        // Guards against a row whose index is already the default, which would pass the checks
        // above without any change.
        QVERIFY(!Same(now, before));
    }

    void openingChangesNothing()
    {
        // Filling the controls must not write into the condition: a day
        // number the list does not hold (0 from a missing key) stays.
        ScanEngine().SearchFilter().FExifDayOfWeek = 0;
        // The date kind is set as well, so that filling its combo would be noticed if it stored
        // another value.
        ScanEngine().SearchFilter().FSearchByDateType = sdOlder;
        const TSearchFilterCondition before = ScanEngine().SearchFilter();
        TfmSearchFilterDlg dialog;
        QVERIFY(Same(ScanEngine().SearchFilter(), before));
    }

    void dayOfWeekWithoutChoiceStoresMinusOne()
    {
        ScanEngine().SearchFilter().FExifFilter = efDayOfWeek;
        ScanEngine().SearchFilter().FExifDayOfWeek = 5;
        {
            TfmSearchFilterDlg dialog;
            auto *days = Find<QComboBox>(&dialog, "cbExifDayOfWeek");
            // The item's data is the day number, which is what the condition holds; the item's
            // place depends on the first day of the week.
            QCOMPARE(days->currentData().toInt(), 5);
            days->setCurrentIndex(-1);
            dialog.SaveSettingsToFilter();
        }
        QCOMPARE(ScanEngine().SearchFilter().FExifDayOfWeek, -1);
        // A new dialog finds no item for -1 and so shows no choice, instead of falling back to the
        // first day.
        TfmSearchFilterDlg reopened;
        QCOMPARE(Find<QComboBox>(&reopened, "cbExifDayOfWeek")->currentIndex(), -1);
    }

    void dayListStartsWithTheFirstWeekday_data()
    {
        // Days are numbered from 1 for Monday to 7 for Sunday. The list starts at the given day
        // and goes on with 1 after 7, so 6 gives 6, 7, 1 and so on.
        QTest::addColumn<int>("firstDay");
        QTest::addColumn<QList<int>>("order");
        QTest::newRow("Monday") << 1 << QList<int>{1, 2, 3, 4, 5, 6, 7};
        QTest::newRow("Sunday") << 7 << QList<int>{7, 1, 2, 3, 4, 5, 6};
        QTest::newRow("Saturday") << 6 << QList<int>{6, 7, 1, 2, 3, 4, 5};
        QTest::newRow("unknown counts as Sunday") << 0 << QList<int>{7, 1, 2, 3, 4, 5, 6};
    }
    void dayListStartsWithTheFirstWeekday()
    {
        QFETCH(int, firstDay);
        QFETCH(QList<int>, order);
        // The order is checked by itself first, without a dialog, and then as the combo shows it.
        QCOMPARE(TfmSearchFilterDlg::DayOfWeekOrder(firstDay), order);
        TfmSearchFilterDlg dialog;
        const QLocale french(QLocale::French, QLocale::France);
        dialog.FillDaysOfWeek(french, firstDay);
        auto *days = Find<QComboBox>(&dialog, "cbExifDayOfWeek");
        // The dialog already has a day list when it is built, so a count of 7 also shows that
        // filling it again replaces the items and does not append to them.
        QCOMPARE(days->count(), 7);
        for (int i = 0; i < 7; ++i) {
            QCOMPARE(days->itemData(i).toInt(), order[i]);
            // French day names are lower case; the list capitalises them.
            const QString name = french.dayName(order[i], QLocale::LongFormat);
            // For a week from Saturday, the item at index 2 is day 1, "lundi" in French, and is
            // listed as "Lundi".
            QCOMPARE(days->itemText(i), name.left(1).toUpper() + name.mid(1));
        }
    }

    void sizeNumberIsSixtyFourBit()
    {
        TfmSearchFilterDlg dialog;
        // The number box is disabled until its criterion is on, and a disabled widget takes no key
        // input.
        SetControl(&dialog, "chkFileSize", true);
        auto *size = Find<TInt64SpinBox>(&dialog, "nbFileSize");
        QCOMPARE(size->maximum(), 999'999'999'999'999);
        size->clear();
        // 5000000000 is above 4294967296, the number of values 32 bits can hold. Cut to 32 bits it
        // would come back as 705032704.
        QTest::keyClicks(size, QStringLiteral("5000000000"));
        dialog.SaveSettingsToFilter();
        QCOMPARE(ScanEngine().SearchFilter().FFileSize, Q_INT64_C(5000000000));
        // A sixteenth digit is refused; steps stop at the ends.
        size->setValue(999'999'999'999'999);
        // Puts the cursor behind the fifteenth digit, so the 9 would be appended as the sixteenth.
        QTest::keyClick(size, Qt::Key_End);
        QTest::keyClicks(size, QStringLiteral("9"));
        QCOMPARE(size->value(), 999'999'999'999'999);
        size->stepBy(5);
        QCOMPARE(size->value(), 999'999'999'999'999);
        size->setValue(1);
        // 1 - 10 would be -9; the box stops at 0.
        size->stepBy(-10);
        QCOMPARE(size->value(), 0);
    }

    // --- enabling and visibility rules ----------------------------------------

    void checkBoxEnablesItsRowOnly_data()
    {
        QTest::addColumn<QString>("box");
        for (auto it = Dependents().begin(); it != Dependents().end(); ++it)
            QTest::newRow(qPrintable(it.key())) << it.key();
    }
    void checkBoxEnablesItsRowOnly()
    {
        QFETCH(QString, box);
        TfmSearchFilterDlg dialog;
        // Collects the names of the enabled controls from all the rows, not just from the one
        // under test, so a box that switches on a neighbour's control is caught.
        auto enabledDependents = [&] {
            QStringList on;
            for (const QStringList &names : Dependents())
                for (const QString &name : names)
                    if (Find<QWidget>(&dialog, name)->isEnabled())
                        on << name;
            return on;
        };
        QCOMPARE(enabledDependents(), QStringList());
        // These controls belong to no criterion's list and stay usable while all criteria are off.
        for (const char *name : {"chkFileName", "chkSimilarityValue", "chkFileDate", "chkFileSize", "chkEXIF",
                                 "txtFileNameHint", "txtMinPerc", "btnSearch", "btnFilter", "btnCancel"})
            QVERIFY2(Find<QWidget>(&dialog, name)->isEnabled(), name);

        SetControl(&dialog, box, true);
        // For chkFileDate this list includes deEndDate, which is enabled for the kind "between"
        // alone. That row therefore counts on the default date kind being sdBetween.
        QStringList expected = Dependents()[box];
        QStringList on = enabledDependents();
        // Both lists are sorted because the comparison is about which controls are enabled, not
        // about their order.
        std::sort(expected.begin(), expected.end());
        std::sort(on.begin(), on.end());
        QCOMPARE(on, expected);
        SetControl(&dialog, box, false);
        QCOMPARE(enabledDependents(), QStringList());
    }

    void endDateOnlyForBetween_data()
    {
        QTest::addColumn<bool>("checked");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("endEnabled");
        QTest::newRow("between") << true << int(sdBetween) << true;
        QTest::newRow("older than") << true << int(sdOlder) << false;
        QTest::newRow("newer than") << true << int(sdNewer) << false;
        QTest::newRow("equal") << true << int(sdEqual) << false;
        // The kind alone does not enable the end date; the criterion has to be on as well.
        QTest::newRow("between, criterion off") << false << int(sdBetween) << false;
    }
    void endDateOnlyForBetween()
    {
        QFETCH(bool, checked);
        QFETCH(int, kind);
        QFETCH(bool, endEnabled);
        // Both orders: kind then box, and box then kind.
        for (const bool kindFirst : {true, false}) {
            TfmSearchFilterDlg dialog;
            // In the first pass the kind is already right when the box is set, and setting it
            // again below emits no change, so the box has to apply the rule. In the second pass
            // the combo starts at index 0 and the later change of kind has to apply it.
            SetControl(&dialog, "cbDateType", kindFirst ? kind : 0);
            SetControl(&dialog, "chkFileDate", checked);
            SetControl(&dialog, "cbDateType", kind);
            QCOMPARE(Find<QWidget>(&dialog, "deEndDate")->isEnabled(), endEnabled);
            QCOMPARE(Find<QWidget>(&dialog, "txtModifiedBetween")->isEnabled(), endEnabled);
            QCOMPARE(Find<QWidget>(&dialog, "deStartDate")->isEnabled(), checked);
        }
    }

    void similarityBoxesFollowTheKind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("minShown");
        QTest::addColumn<bool>("maxShown");
        QTest::addColumn<bool>("betweenShown");
        // A kind that needs one number shows one box: the minimum box for "less than" and "equal",
        // the maximum box for "larger than".
        QTest::newRow("between") << int(svBetween) << true << true << true;
        QTest::newRow("less than") << int(svLessThan) << true << false << false;
        QTest::newRow("larger than") << int(svLargerThan) << false << true << false;
        QTest::newRow("equal") << int(svEqual) << true << false << false;
    }
    void similarityBoxesFollowTheKind()
    {
        QFETCH(int, kind);
        QFETCH(bool, minShown);
        QFETCH(bool, maxShown);
        QFETCH(bool, betweenShown);
        // Starts the dialog with another kind than the one under test, for example 0 for kind 3,
        // so that the choice below is a real change. Setting an index that is already current
        // would emit no signal.
        ScanEngine().SearchFilter().FSimilarityCond = TSearchBySimilarity((kind + 1) % 4);
        TfmSearchFilterDlg dialog;
        // isVisible() is false for the children of a window that is not shown, so the dialog has
        // to be on screen for these checks.
        dialog.show();
        SetControl(&dialog, "cbSimilarityCond", kind);
        // The layout has to settle after boxes are hidden, or the positions compared at the end
        // would be the old ones.
        QCoreApplication::processEvents();
        auto shown = [&](const char *name) { return Find<QWidget>(&dialog, name)->isVisible(); };
        QCOMPARE(shown("nbMinSimilarity"), minShown);
        QCOMPARE(shown("nbMaxSimilarity"), maxShown);
        QCOMPARE(shown("txtSimilarityBetween"), betweenShown);
        QCOMPARE(shown("txtMaxPerc"), betweenShown);
        // The one "%" left stands right of the one box left.
        QVERIFY(shown("txtMinPerc"));
        // For "between" this is the minimum box, which has its own percent sign to the right as
        // well.
        const QWidget *box = Find<QWidget>(&dialog, minShown ? "nbMinSimilarity" : "nbMaxSimilarity");
        QVERIFY(box->geometry().right() < Find<QWidget>(&dialog, "txtMinPerc")->geometry().left());
    }

    void exifValueControlsFollowTheField_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("shown");
        // Indexed by the field's number, so the names must follow the order of the enum from
        // efArtist, which has to be 0, to efTitle.
        const char *kinds[] = {"artist",      "author",   "capture date", "comment", "day of week",
                               "description", "keywords", "location",     "subject", "title"};
        for (int f = efArtist; f <= efTitle; ++f) {
            // The names are joined in the order in which the test looks at the controls. A change
            // of that order has to be made in both places.
            const QString shown = f == efCaptureTime ? QStringLiteral("deExifFrom txtDelim deExifTill")
                                  : f == efDayOfWeek ? QStringLiteral("cbExifDayOfWeek")
                                                     : QStringLiteral("edExifValue");
            QTest::newRow(kinds[f]) << f << shown;
        }
    }
    void exifValueControlsFollowTheField()
    {
        QFETCH(int, field);
        QFETCH(QString, shown);
        TfmSearchFilterDlg dialog;
        dialog.show();
        SetControl(&dialog, "cbExifTag", field);
        QStringList visible;
        for (const char *name : {"edExifValue", "deExifFrom", "txtDelim", "deExifTill", "cbExifDayOfWeek"})
            if (Find<QWidget>(&dialog, name)->isVisible())
                visible << name;
        QCOMPARE(visible.join(QLatin1Char(' ')), shown);
    }

    // --- the search step ------------------------------------------------------

    void searchStepsThroughMatchesAndAsksToRestart()
    {
        qftest::TModalWatchdog watchdog;
        TFakeResults results;
        results.Matches = {2, 5};
        TfmSearchFilterDlg dialog;
        // std::ref lets the dialog call this very object. A copy would keep its own Calls and
        // Selected, and the test would see none of it.
        dialog.SetSearchStep(std::ref(results), 0);
        auto *search = Find<QPushButton>(&dialog, "btnSearch");

        search->click();
        QCOMPARE(results.Selected, 2);
        search->click();
        QCOMPARE(results.Selected, 5);
        QCOMPARE(dialog.LastSearchPosition(), 6);

        // Nothing more: the question, answered "Yes", starts over.
        QString asked;
        // The answer has to be arranged before the click, because the click does not return until
        // the question is closed.
        qftest::WhenModal([&](QWidget *w) {
            auto *question = qobject_cast<TAppDialog *>(w);
            QVERIFY(question);
            asked = question->findChild<QLabel *>(QStringLiteral("txtBody"))->text();
            // The first button, which means "Yes", is the default one.
            QCOMPARE(question->DefaultButton(), question->Buttons().at(0));
            question->Buttons().at(0)->click();
        });
        search->click();
        QCOMPARE(asked, QStringLiteral("No matches found.\nRestart search from the beginning of the results list?"));
        // 0 finds item 2, 3 finds item 5, 6 finds nothing, and the restart at 0 finds item 2
        // again.
        QCOMPARE(results.Calls, (QList<int>{0, 3, 6, 0}));
        QCOMPARE(results.Selected, 2);

        // Answered "No", the search stops where it was.
        search->click();
        // The click before this one went on from 3 and found item 5, so the next starts at 6,
        // finds nothing and asks again. The second button is "No".
        qftest::WhenModal([](QWidget *w) { qobject_cast<TAppDialog *>(w)->Buttons().at(1)->click(); });
        search->click();
        QCOMPARE(results.Calls.mid(4), (QList<int>{3, 6}));
        // The failed step leaves 6 in place, so a later search would go on from there and not from
        // the beginning.
        QCOMPARE(dialog.LastSearchPosition(), 6);
        QVERIFY(!watchdog.Fired());
    }

    void restartQuestionRepeatsWhileNothingMatches()
    {
        qftest::TModalWatchdog watchdog;
        TFakeResults results; // no matches at all
        // The settings hold no day (0, a missing key) and the dialog shows
        // none (-1): the same condition, so the first step starts where the
        // caller asked.
        QCOMPARE(ScanEngine().SearchFilter().FExifDayOfWeek, 0);
        TfmSearchFilterDlg dialog;
        dialog.SetSearchStep(std::ref(results), 4);
        int questions = 0;
        // Declared as std::function and not with auto, because the body names the variable itself
        // to arrange the answer to the next question.
        std::function<void(QWidget *)> answer = [&](QWidget *w) {
            auto *question = qobject_cast<TAppDialog *>(w);
            ++questions;
            // "Yes" twice, then escape: Escape is no restart.
            if (questions < 3) {
                // Has to stand before the click on "Yes", since the restarted search finds nothing
                // either and opens the next question.
                qftest::WhenModal(answer, nullptr);
                question->Buttons().at(0)->click();
            } else {
                QTest::keyClick(question, Qt::Key_Escape);
            }
        };
        qftest::WhenModal(answer);
        Find<QPushButton>(&dialog, "btnSearch")->click();
        QCOMPARE(questions, 3);
        // One question follows each failed call: the first after the start at 4, then two after
        // restarts at 0. Escape ends the third without a further call.
        QCOMPARE(results.Calls, (QList<int>{4, 0, 0}));
        QVERIFY(!watchdog.Fired());
    }

    void searchPositionResetsOnlyWhenTheConditionChanged_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QVariant>("value");
        // The first step finds item 2, so 3 means the search goes on behind it and 0 means it
        // starts over.
        QTest::addColumn<int>("nextStart");
        QTest::newRow("nothing changed") << QString() << QVariant() << 3;
        QTest::newRow("pattern") << QStringLiteral("edtFileNamePattern") << QVariant(QStringLiteral("*.png")) << 0;
        // Trimmed, this is the default pattern "*", so the condition is unchanged.
        QTest::newRow("pattern, blanks only") << QStringLiteral("edtFileNamePattern") << QVariant(QStringLiteral(" * "))
                                              << 3;
        QTest::newRow("criterion on") << QStringLiteral("chkFileSize") << QVariant(true) << 0;
        // The size criterion itself stays off in this row. A changed value resets the position
        // even when its criterion is not in use, and the same holds for the date, similarity and
        // EXIF rows below.
        QTest::newRow("size number") << QStringLiteral("nbFileSize") << QVariant(77) << 0;
        QTest::newRow("size unit") << QStringLiteral("cbSizeMeasure") << QVariant(int(ssuMB)) << 0;
        QTest::newRow("start date") << QStringLiteral("deStartDate") << QVariant(QDate(2000, 1, 1)) << 0;
        QTest::newRow("lower similarity") << QStringLiteral("nbMinSimilarity") << QVariant(90) << 0;
        QTest::newRow("EXIF value") << QStringLiteral("edExifValue") << QVariant(QStringLiteral("Ann")) << 0;
        // The kind combos store their choice at once, so the next step sees
        // no difference and goes on from where it was.
        QTest::newRow("date kind only") << QStringLiteral("cbDateType") << QVariant(int(sdOlder)) << 3;
        QTest::newRow("EXIF field only") << QStringLiteral("cbExifTag") << QVariant(int(efTitle)) << 3;
    }
    void searchPositionResetsOnlyWhenTheConditionChanged()
    {
        QFETCH(QString, control);
        QFETCH(QVariant, value);
        QFETCH(int, nextStart);
        TFakeResults results;
        results.Matches = {2, 5};
        TfmSearchFilterDlg dialog;
        dialog.SetSearchStep(std::ref(results), 0);
        auto *search = Find<QPushButton>(&dialog, "btnSearch");
        search->click();
        // The row without a control name makes no edit between the two steps.
        if (!control.isEmpty())
            SetControl(&dialog, control, value);
        search->click();
        // Entry 0 is the first click; entry 1 is where the second one started. The fake list
        // matches by index alone, so an edited pattern does not change what it finds.
        QCOMPARE(results.Calls.at(1), nextStart);
    }

    void withoutSearchStepSearchDoesNothing()
    {
        TfmSearchFilterDlg dialog;
        SetControl(&dialog, "edtFileNamePattern", QStringLiteral("*.png"));
        Find<QPushButton>(&dialog, "btnSearch")->click();
        // Without a step to run, the click does not even store the typed pattern, and the default
        // stays.
        QCOMPARE(ScanEngine().SearchFilter().FFileNamePattern, QStringLiteral("*"));
    }

    // --- the dialog's answers -------------------------------------------------

    void answersAndWhatTheyKeep_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("result");
        QTest::newRow("Filter") << QStringLiteral("btnFilter") << int(sfFilter);
        QTest::newRow("Cancel") << QStringLiteral("btnCancel") << int(sfCancel);
        // Not an object name: the test sends the key for this row instead of clicking a control.
        QTest::newRow("Escape") << QStringLiteral("Escape") << int(sfCancel);
        QTest::newRow("close picture") << QStringLiteral("imgCapClose") << int(sfCancel);
    }
    void answersAndWhatTheyKeep()
    {
        QFETCH(QString, how);
        QFETCH(int, result);
        qftest::TModalWatchdog watchdog;
        // Removed first, so that the pattern read at the end must have been written by this run of
        // the dialog.
        QFile::remove(TAppSettings::GetSettingsFileName());
        QVERIFY(SettingsText().isEmpty());
        ScanEngine().SearchFilter().FFileNamePattern = QStringLiteral("*/before/*");
        // A copy from before the dialog opens, to be compared after Cancel.
        const TSearchFilterCondition before = ScanEngine().SearchFilter();
        TFakeResults results;
        results.Matches = {1};
        // Arranged ahead of the call below, which does not return until the dialog is closed.
        qftest::WhenModal([&](QWidget *w) {
            // Several edits and a search step with them, then the answer.
            SetControl(w, "edtFileNamePattern", QStringLiteral("*/after/*"));
            SetControl(w, "chkFileSize", true);
            // The two combos store their choice at once, so Cancel has to take back more than the
            // search step stored.
            SetControl(w, "cbDateType", int(sdEqual));
            SetControl(w, "cbExifTag", int(efLocation));
            // Runs the step with the edits made so far, which writes them all into the shared
            // condition.
            Find<QPushButton>(w, "btnSearch")->click();
            if (how == QLatin1String("Escape"))
                QTest::keyClick(w, Qt::Key_Escape);
            else if (how == QLatin1String("imgCapClose"))
                Find<QToolButton>(w, how)->click();
            else
                Find<QPushButton>(w, how)->click();
        });
        const TSearchFilterDialogResult answer = ShowSearchFilterDialog(std::ref(results), 0);
        QCOMPARE(int(answer), result);
        QVERIFY(!watchdog.Fired());
        // The one call saw the new pattern, so the edits were in the condition before the search
        // ran.
        QCOMPARE(results.PatternsSeen, QStringList{QStringLiteral("*/after/*")});
        if (result == sfCancel) {
            // Cancel brings back the whole condition, including what the search step and the
            // combos had already stored.
            QVERIFY(Same(ScanEngine().SearchFilter(), before));
        } else {
            QCOMPARE(ScanEngine().SearchFilter().FFileNamePattern, QStringLiteral("*/after/*"));
            // The criterion was switched on without its Or and Not boxes, which gives plain "and".
            QCOMPARE(ScanEngine().SearchFilter().FSearchBySize, slAnd);
            QCOMPARE(ScanEngine().SearchFilter().FSearchByDateType, sdEqual);
            QCOMPARE(ScanEngine().SearchFilter().FExifFilter, efLocation);
        }
        // The settings are written whatever the answer.
        QCOMPARE(SettingsText(), ScanEngine().SearchFilter().FFileNamePattern);
    }

    void asksForNoDimming()
    {
        qftest::TModalWatchdog watchdog;
        // Has to exist before the dialog opens, in order to catch a request sent while it is being
        // shown.
        qftest::TMessageRecorder<TFadeRequestMessage> fades;
        qftest::WhenModal([](QWidget *w) { Find<QPushButton>(w, "btnCancel")->click(); });
        ShowSearchFilterDialog({}, 0);
        QCOMPARE(fades.Count(), 0);
        QVERIFY(!watchdog.Fired());
    }

    void everyControlIsNamed()
    {
        TfmSearchFilterDlg dialog;
        qftest::VerifyControlsNamed(&dialog);
    }
};

QF_TEST_WIDGETS_MAIN(TestSearchFilterDlg)
#include "tst_SearchFilterDlg.moc"
