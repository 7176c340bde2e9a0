/*
 * Edits the one search condition that ScanEngine() holds and starts either a step-by-step search
 * or a filter run with it. ShowSearchFilterDialog copies the condition, runs the dialog and puts
 * the copy back on cancel. Building creates the controls, fills the weekday list and loads the
 * condition, in that order. SaveSettingsToFilter carries the controls back on Search and on
 * closing with OK or Filter, while some combos write their choice at once. FLoading is up while
 * code fills the controls, so that those combos leave the condition alone.
 */
#include "dialogs/SearchFilterDlg.h"

#include "dialogs/uInt64SpinBox.h"
#include "engine/uScanEngine.h"
#include "foundation/Common.AppLog.h"
#include "foundation/uAppSettings.h"
#include "foundation/uTranslationSupport.h"
#include "foundation/widgets/uAppDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <exception>

namespace {

constexpr int DialogWidth = 670;
constexpr int DialogHeight = 280;
// Needs more than 32 bits, so the size box is a TInt64SpinBox; QSpinBox works on int.
constexpr qint64 MaxFileSizeNumber = 999'999'999'999'999;
constexpr int KindComboWidth = 120;

// The dates are shown as the settings store them.
const QString DateFormat = QStringLiteral("yyyy-MM-dd");

const char *const LightStyle = R"(
#txtFileNameHint { color: #3465A4; }
)";

const char *const DarkStyle = R"(
#txtMinPerc, #txtMaxPerc, #txtSimilarityBetween, #txtModifiedBetween, #txtDelim { color: #DFDFDF; }
#txtFileNameHint { color: #6495ED; }
)";

// Blanks and control characters off both ends.
QString TrimText(const QString &AText)
{
    // The text kept is the half-open range from first to last. For a tab, a blank, "a b" and a
    // blank, first stops at 2 and last at 5, so three characters remain. If the text is all
    // blanks, first reaches last, the second loop does not run and the result is empty. Characters
    // above U+0020, such as the no-break space, stay.
    qsizetype first = 0, last = AText.size();
    while (first < last && AText[first] <= QLatin1Char(' '))
        ++first;
    while (last > first && AText[last - 1] <= QLatin1Char(' '))
        --last;
    return AText.mid(first, last - first);
}

QCheckBox *NewCheck(QWidget *AParent, const char *AName, const QString &AText, const QString &AAccessible)
{
    auto *check = new QCheckBox(AText, AParent);
    check->setObjectName(QString::fromLatin1(AName));
    check->setAccessibleName(AAccessible);
    return check;
}

// An item's position is cast to and from an enum held in the condition, so the texts must stay in
// the enum's order; inserting one in the middle would shift the meaning of stored choices.
QComboBox *NewCombo(QWidget *AParent, const char *AName, const QString &AAccessible,
                    std::initializer_list<const char *> AItems)
{
    auto *combo = new QComboBox(AParent);
    combo->setObjectName(QString::fromLatin1(AName));
    combo->setAccessibleName(AAccessible);
    for (const char *item : AItems)
        combo->addItem(Translate(item));
    return combo;
}

QLabel *NewText(QWidget *AParent, const char *AName, const QString &AText)
{
    auto *label = new QLabel(AText, AParent);
    label->setObjectName(QString::fromLatin1(AName));
    label->setAccessibleName(AText);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QDateEdit *NewDate(QWidget *AParent, const char *AName, const QString &AAccessible)
{
    auto *edit = new QDateEdit(QDate::currentDate(), AParent);
    edit->setObjectName(QString::fromLatin1(AName));
    edit->setAccessibleName(AAccessible);
    edit->setDisplayFormat(DateFormat);
    edit->setCalendarPopup(true);
    return edit;
}

QSpinBox *NewPercent(QWidget *AParent, const char *AName, const QString &AAccessible, int AValue)
{
    auto *box = new QSpinBox(AParent);
    box->setObjectName(QString::fromLatin1(AName));
    box->setAccessibleName(AAccessible);
    // The range comes before the value: a new QSpinBox ends at 99 and would cut 100 down to 99.
    // Loaded values are clamped too, so a stored 5 shows as 20 and is saved as 20.
    box->setRange(20, 100);
    box->setValue(AValue);
    return box;
}

// Every number outside 1 to 7 means "no day" (a missing key reads as 0, the
// dialog writes -1): switching from one to the other changes nothing.
bool SameDay(int A, int B)
{
    const auto isDay = [](int ADay) { return ADay >= 1 && ADay <= 7; };
    return A == B || (!isDay(A) && !isDay(B));
}

// Compares the fields that ConditionFromControls writes. A field added there must be added here
// too, or an edit to it alone would not send the search back to the start.
bool SameCondition(const TSearchFilterCondition &A, const TSearchFilterCondition &B)
{
    return A.FSearchByFileName == B.FSearchByFileName && A.FFileNamePattern == B.FFileNamePattern &&
           A.FSearchByDate == B.FSearchByDate && A.FSearchByDateType == B.FSearchByDateType &&
           A.FStartDate == B.FStartDate && A.FEndDate == B.FEndDate &&
           A.FSearchBySimilarity == B.FSearchBySimilarity && A.FSimilarityCond == B.FSimilarityCond &&
           A.FMinSimilarity == B.FMinSimilarity && A.FMaxSimilarity == B.FMaxSimilarity &&
           A.FSearchBySize == B.FSearchBySize && A.FSizeCondition == B.FSizeCondition &&
           A.FFileSize == B.FFileSize && A.FSizeUnit == B.FSizeUnit && A.FSearchByExif == B.FSearchByExif &&
           A.FExifFilter == B.FExifFilter && A.FExifFilterValue == B.FExifFilterValue &&
           SameDay(A.FExifDayOfWeek, B.FExifDayOfWeek) && A.FExifStartDate == B.FExifStartDate &&
           A.FExifEndDate == B.FExifEndDate;
}

// A date of the condition, or today when it holds none (a condition that
// was never loaded from the settings).
QDate OrToday(const QDate &ADate) { return ADate.isValid() ? ADate : QDate::currentDate(); }

} // namespace

TSearchFilterDialogResult ShowSearchFilterDialog(const TFilterCallBack &ACallBack, int AStartFrom)
{
    // A copy, not a reference: Search and the combos write to the live condition while the dialog
    // is open.
    const TSearchFilterCondition saved = ScanEngine().SearchFilter();
    TSearchFilterDialogResult result = sfCancel;
    {
        TfmSearchFilterDlg dialog;
        dialog.SetSearchStep(ACallBack, AStartFrom);
        const int modalResult = dialog.ExecCentred();
        if (modalResult == mrOk)
            result = sfSearch;
        else if (modalResult == mrYes)
            result = sfFilter;
    }
    // Every change, the combos' immediate ones included, is undone.
    if (result == sfCancel)
        ScanEngine().SearchFilter() = saved;
    // Comes after the restore, so the settings are saved with the condition in its final state; it
    // runs on cancel too.
    AppSettings().SaveSettings();
    return result;
}

TfmSearchFilterDlg::TfmSearchFilterDlg(QWidget *AParent)
    : TCaptionDialog(QStringLiteral("fmSearchFilterDlg"), QSize(DialogWidth, DialogHeight), AParent)
{
    FormCreate();
}

// The order matters. CreateControls makes the widgets the other steps use, and the weekday list
// must be filled before LoadSettingsFromFilter looks the stored day up in it; an empty list would
// give no choice, and the next save would store -1.
void TfmSearchFilterDlg::FormCreate()
{
    SetCaption(Translate("Search / Filter duplicates"));
    setWindowTitle(Translate("Search / Filter Duplicates"));
    CreateControls();
    const QString language = AppSettings().CurrentLanguage();
    // Day names follow the program's language, but the first day of the week follows the system
    // locale. An empty language falls back to the default QLocale.
    FillDaysOfWeek(language.isEmpty() ? QLocale() : QLocale(language), int(QLocale::system().firstDayOfWeek()));
    FLastSearchPosition = 0;
    LoadSettingsFromFilter();
    ApplyTheme();
}

void TfmSearchFilterDlg::ApplyTheme()
{
    SetDialogStyle(QString::fromLatin1(LightStyle), QString::fromLatin1(DarkStyle));
}

void TfmSearchFilterDlg::CreateControls()
{
    QWidget *body = Body();
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(10);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(6);
    column->addLayout(grid);
    column->addStretch(1);

    const QString orText = Translate("OR"), notText = Translate("NOT");
    // Lays out one criterion: on, OR, NOT, then the values inside a holder widget. Setting the
    // layout on the holder also makes it the parent of the value controls, and
    // cbSimilarityCondChange relies on that to find its row.
    auto addRow = [&](int ARow, QCheckBox *AOn, QCheckBox *AOr, QCheckBox *ANot, QLayout *AValues) {
        grid->addWidget(AOn, ARow, 0);
        grid->addWidget(AOr, ARow, 1);
        grid->addWidget(ANot, ARow, 2);
        AValues->setContentsMargins(0, 0, 0, 0);
        auto *holder = new QWidget(body);
        holder->setLayout(AValues);
        grid->addWidget(holder, ARow, 3);
    };
    // Fills three member pointers through references, so it has to run before addRow, which takes
    // them by value. The accessible name includes the criterion, as in "File size: NOT", because
    // the bare OR and NOT repeat on each row.
    auto criterion = [&](const char *AOnName, const char *AOrName, const char *ANotName, const char *AText,
                         QCheckBox *&AOn, QCheckBox *&AOr, QCheckBox *&ANot) {
        const QString text = Translate(AText);
        AOn = NewCheck(body, AOnName, text, text);
        AOr = NewCheck(body, AOrName, orText, text + QStringLiteral(": ") + orText);
        ANot = NewCheck(body, ANotName, notText, text + QStringLiteral(": ") + notText);
    };

    // Path and name, with its hint below the pattern.
    criterion("chkFileName", "chkOrFileName", "chkNotFileName", "File path and name", chkFileName, chkOrFileName,
              chkNotFileName);
    edtFileNamePattern = new QLineEdit(QStringLiteral("*"), body);
    edtFileNamePattern->setObjectName(QStringLiteral("edtFileNamePattern"));
    edtFileNamePattern->setAccessibleName(Translate("File path and name pattern"));
    auto *nameValues = new QHBoxLayout;
    nameValues->addWidget(edtFileNamePattern);
    addRow(0, chkFileName, chkOrFileName, chkNotFileName, nameValues);
    txtFileNameHint = NewText(body, "txtFileNameHint",
                              Translate("Use symbol \"*\" for any string and symbol \"?\" for any single character"));
    txtFileNameHint->setWordWrap(true);
    grid->addWidget(txtFileNameHint, 1, 3);

    criterion("chkSimilarityValue", "chkOrSimilarityValue", "chkNotSimilarityValue", "Similarity value",
              chkSimilarityValue, chkOrSimilarityValue, chkNotSimilarityValue);
    cbSimilarityCond = NewCombo(body, "cbSimilarityCond", Translate("Similarity condition"),
                                {"between", "less than", "larger than", "equal"});
    nbMinSimilarity = NewPercent(body, "nbMinSimilarity", Translate("Lowest similarity"), 20);
    txtMinPerc = NewText(body, "txtMinPerc", QStringLiteral("%"));
    txtSimilarityBetween = NewText(body, "txtSimilarityBetween", QStringLiteral("-"));
    nbMaxSimilarity = NewPercent(body, "nbMaxSimilarity", Translate("Highest similarity"), 100);
    txtMaxPerc = NewText(body, "txtMaxPerc", QStringLiteral("%"));
    auto *similarityValues = new QHBoxLayout;
    // Read aloud the signs say what they stand for.
    for (QLabel *sign : {txtMinPerc, txtMaxPerc})
        sign->setAccessibleName(Translate("percent"));
    txtSimilarityBetween->setAccessibleName(Translate("to"));
    for (QWidget *w : std::initializer_list<QWidget *>{cbSimilarityCond, nbMinSimilarity, txtMinPerc,
                                                       txtSimilarityBetween, nbMaxSimilarity, txtMaxPerc})
        similarityValues->addWidget(w);
    similarityValues->addStretch(1);
    addRow(2, chkSimilarityValue, chkOrSimilarityValue, chkNotSimilarityValue, similarityValues);

    criterion("chkFileDate", "chkOrFileDate", "chkNotFileDate", "Modified", chkFileDate, chkOrFileDate,
              chkNotFileDate);
    cbDateType = NewCombo(body, "cbDateType", Translate("Modified date condition"),
                          {"between", "older than", "newer than", "equal"});
    deStartDate = NewDate(body, "deStartDate", Translate("First modified date"));
    txtModifiedBetween = NewText(body, "txtModifiedBetween", QStringLiteral("-"));
    deEndDate = NewDate(body, "deEndDate", Translate("Last modified date"));
    auto *dateValues = new QHBoxLayout;
    txtModifiedBetween->setAccessibleName(Translate("to"));
    for (QWidget *w : std::initializer_list<QWidget *>{cbDateType, deStartDate, txtModifiedBetween, deEndDate})
        dateValues->addWidget(w);
    dateValues->addStretch(1);
    addRow(3, chkFileDate, chkOrFileDate, chkNotFileDate, dateValues);

    criterion("chkFileSize", "chkOrFileSize", "chkNotFileSize", "File size", chkFileSize, chkOrFileSize,
              chkNotFileSize);
    cbSizeCompare =
        NewCombo(body, "cbSizeCompare", Translate("File size condition"), {"equal", "larger than", "less than"});
    nbFileSize = new TInt64SpinBox(body);
    nbFileSize->setObjectName(QStringLiteral("nbFileSize"));
    nbFileSize->setAccessibleName(Translate("File size"));
    nbFileSize->setRange(0, MaxFileSizeNumber);
    cbSizeMeasure = NewCombo(body, "cbSizeMeasure", Translate("File size unit"), {"B", "KB", "MB", "GB"});
    cbSizeMeasure->setCurrentIndex(ssuKB);
    auto *sizeValues = new QHBoxLayout;
    for (QWidget *w : std::initializer_list<QWidget *>{cbSizeCompare, nbFileSize, cbSizeMeasure})
        sizeValues->addWidget(w);
    sizeValues->addStretch(1);
    addRow(4, chkFileSize, chkOrFileSize, chkNotFileSize, sizeValues);

    criterion("chkEXIF", "chkOrEXIF", "chkNotEXIF", "EXIF information", chkEXIF, chkOrEXIF, chkNotEXIF);
    cbExifTag = NewCombo(body, "cbExifTag", Translate("EXIF field"),
                         {"artist", "author", "capture date", "comment", "day of week", "description", "keywords",
                          "location", "subject", "title"});
    edExifValue = new QLineEdit(body);
    edExifValue->setObjectName(QStringLiteral("edExifValue"));
    edExifValue->setAccessibleName(Translate("EXIF value"));
    deExifFrom = NewDate(body, "deExifFrom", Translate("First capture date"));
    txtDelim = NewText(body, "txtDelim", QStringLiteral("-"));
    deExifTill = NewDate(body, "deExifTill", Translate("Last capture date"));
    cbExifDayOfWeek = new QComboBox(body);
    cbExifDayOfWeek->setObjectName(QStringLiteral("cbExifDayOfWeek"));
    cbExifDayOfWeek->setAccessibleName(Translate("Day of week"));
    auto *exifValues = new QHBoxLayout;
    exifValues->addWidget(cbExifTag);
    // The text line takes the spare width while it is shown. When cbExifTagChange hides it, the
    // stretch at the end takes the space and keeps the dates or the weekday combo at the left.
    exifValues->addWidget(edExifValue, 1);
    exifValues->addWidget(deExifFrom);
    exifValues->addWidget(txtDelim);
    exifValues->addWidget(deExifTill);
    exifValues->addWidget(cbExifDayOfWeek);
    exifValues->addStretch(0);
    addRow(5, chkEXIF, chkOrEXIF, chkNotEXIF, exifValues);

    for (QComboBox *kind : {cbSimilarityCond, cbDateType, cbSizeCompare, cbExifTag})
        kind->setFixedWidth(KindComboWidth);
    grid->setColumnStretch(3, 1);

    btnSearch = NewDialogButton(body, "btnSearch", Translate("Search"));
    btnFilter = NewDialogButton(body, "btnFilter", Translate("Filter duplicate list"));
    btnCancel = NewDialogButton(body, "btnCancel", Translate("Cancel"));
    // Enter searches: the dialog stays open for the next match.
    btnSearch->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnSearch);
    buttons->addWidget(btnFilter);
    buttons->addWidget(btnCancel);
    column->addLayout(buttons);

    // Connected last, so the initial selections made above reach no handler. cbSizeCompare and
    // cbSizeMeasure have none at all: their choices reach the condition only through
    // SaveSettingsToFilter.
    connect(chkFileName, &QCheckBox::toggled, this, &TfmSearchFilterDlg::chkFileNameChange);
    connect(chkSimilarityValue, &QCheckBox::toggled, this, &TfmSearchFilterDlg::chkSimilarityValueChange);
    connect(chkFileDate, &QCheckBox::toggled, this, &TfmSearchFilterDlg::chkFileDateChange);
    connect(chkFileSize, &QCheckBox::toggled, this, &TfmSearchFilterDlg::chkFileSizeChange);
    connect(chkEXIF, &QCheckBox::toggled, this, &TfmSearchFilterDlg::chkEXIFChange);
    connect(cbDateType, &QComboBox::currentIndexChanged, this, &TfmSearchFilterDlg::cbDateTypeChange);
    connect(cbSimilarityCond, &QComboBox::currentIndexChanged, this, &TfmSearchFilterDlg::cbSimilarityCondChange);
    connect(cbExifTag, &QComboBox::currentIndexChanged, this, &TfmSearchFilterDlg::cbExifTagChange);
    connect(cbExifDayOfWeek, &QComboBox::currentIndexChanged, this, &TfmSearchFilterDlg::cbExifDayOfWeekChange);
    connect(btnSearch, &QPushButton::clicked, this, &TfmSearchFilterDlg::btnSearchClick);
    connect(btnFilter, &QPushButton::clicked, this, [this] { done(mrYes); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });

}

// Lists the days in Qt's numbering, Monday 1 to Sunday 7, beginning with AFirstDay. The day is
// moved to base 0, wrapped by the modulo and moved back: for 7 the first step gives (6 + 0) % 7 +
// 1 = 7 and the second (6 + 1) % 7 + 1 = 1, so the week runs 7, 1, 2, 3, 4, 5, 6. A first day
// outside 1 to 7 counts as Sunday.
QList<int> TfmSearchFilterDlg::DayOfWeekOrder(int AFirstDay)
{
    if (AFirstDay < 1 || AFirstDay > 7)
        AFirstDay = 7;
    QList<int> days;
    for (int i = 0; i < 7; ++i)
        days << (AFirstDay - 1 + i) % 7 + 1;
    return days;
}

void TfmSearchFilterDlg::FillDaysOfWeek(const QLocale &ANames, int AFirstDay)
{
    // Clearing and filling a combo changes its index and fires cbExifDayOfWeekChange, which would
    // overwrite the stored day. The old flag is put back rather than cleared, so a call made
    // during a load would not end that load's protection.
    const bool loading = FLoading;
    FLoading = true;
    cbExifDayOfWeek->clear();
    for (const int day : DayOfWeekOrder(AFirstDay)) {
        const QString name = ANames.dayName(day, QLocale::LongFormat);
        // The day number goes in as item data, since the position depends on the first day of the
        // week. Only the first letter is raised, as in "lundi" to "Lundi".
        cbExifDayOfWeek->addItem(ANames.toUpper(name.left(1)) + name.mid(1), day);
    }
    cbExifDayOfWeek->setCurrentIndex(-1);
    FLoading = loading;
}

void TfmSearchFilterDlg::SetSearchStep(TFilterCallBack ACallBack, int AStartFrom)
{
    // Has to follow construction, which sets the position to 0. Without a callback btnSearchClick
    // does nothing.
    FOnSearchButtonClick = std::move(ACallBack);
    FLastSearchPosition = AStartFrom;
}

// Turns three boxes into one value: on alone is slAnd, with NOT slAndNot, with OR slOr, with both
// slOrNot. An unticked AOn gives slNone whatever the other two show, so their ticks are not kept
// for a switched-off criterion, and ShowLogic then clears all three.
TSearchLogic TfmSearchFilterDlg::LogicOf(const QCheckBox *AOn, const QCheckBox *AOr, const QCheckBox *ANot)
{
    if (!AOn->isChecked())
        return slNone;
    if (AOr->isChecked())
        return ANot->isChecked() ? slOrNot : slOr;
    return ANot->isChecked() ? slAndNot : slAnd;
}

void TfmSearchFilterDlg::ShowLogic(TSearchLogic ALogic, QCheckBox *AOn, QCheckBox *AOr, QCheckBox *ANot)
{
    AOn->setChecked(ALogic != slNone);
    AOr->setChecked(ALogic == slOr || ALogic == slOrNot);
    ANot->setChecked(ALogic == slAndNot || ALogic == slOrNot);
}

void TfmSearchFilterDlg::LoadSettingsFromFilter()
{
    // A reference to the live condition. FLoading goes up before the first combo is set, or the
    // combo handlers would write into the condition while it is being read.
    const TSearchFilterCondition &c = ScanEngine().SearchFilter();
    FLoading = true;
    ShowLogic(c.FSearchByFileName, chkFileName, chkOrFileName, chkNotFileName);
    ShowLogic(c.FSearchByDate, chkFileDate, chkOrFileDate, chkNotFileDate);
    ShowLogic(c.FSearchBySize, chkFileSize, chkOrFileSize, chkNotFileSize);
    ShowLogic(c.FSearchByExif, chkEXIF, chkOrEXIF, chkNotEXIF);
    ShowLogic(c.FSearchBySimilarity, chkSimilarityValue, chkOrSimilarityValue, chkNotSimilarityValue);
    edtFileNamePattern->setText(c.FFileNamePattern);
    // An ordinal the list does not hold (a hand-edited settings file) shows
    // no choice.
    cbDateType->setCurrentIndex(c.FSearchByDateType < cbDateType->count() ? int(c.FSearchByDateType) : -1);
    deStartDate->setDate(OrToday(c.FStartDate));
    deEndDate->setDate(OrToday(c.FEndDate));
    cbSizeCompare->setCurrentIndex(c.FSizeCondition < cbSizeCompare->count() ? int(c.FSizeCondition) : -1);
    nbFileSize->setValue(c.FFileSize);
    cbSizeMeasure->setCurrentIndex(c.FSizeUnit < cbSizeMeasure->count() ? int(c.FSizeUnit) : -1);
    cbExifTag->setCurrentIndex(c.FExifFilter < cbExifTag->count() ? int(c.FExifFilter) : -1);
    edExifValue->setText(c.FExifFilterValue);
    // findData gives -1 for a stored value that is no weekday, such as 0, and the combo then shows
    // no choice.
    cbExifDayOfWeek->setCurrentIndex(cbExifDayOfWeek->findData(c.FExifDayOfWeek));
    deExifFrom->setDate(OrToday(c.FExifStartDate));
    deExifTill->setDate(OrToday(c.FExifEndDate));
    cbSimilarityCond->setCurrentIndex(c.FSimilarityCond < cbSimilarityCond->count() ? int(c.FSimilarityCond) : -1);
    nbMinSimilarity->setValue(c.FMinSimilarity);
    nbMaxSimilarity->setValue(c.FMaxSimilarity);

    // The rules follow the loaded state even where a setter did not change
    // anything and so sent no signal.
    chkFileNameChange();
    chkSimilarityValueChange();
    // Applies the end-date rule as well, so cbDateTypeChange needs no call of its own here.
    chkFileDateChange();
    chkFileSizeChange();
    chkEXIFChange();
    cbSimilarityCondChange();
    cbExifTagChange();
    // Lowered only after the calls above, because cbSimilarityCondChange and cbExifTagChange write
    // to the condition when it is down.
    FLoading = false;
}

TSearchFilterCondition TfmSearchFilterDlg::ConditionFromControls() const
{
    // Starts from a copy of the current condition, so whatever no control sets is carried over.
    // The engine's own condition is not changed here.
    TSearchFilterCondition c = ScanEngine().SearchFilter();
    c.FSearchByFileName = LogicOf(chkFileName, chkOrFileName, chkNotFileName);
    c.FSearchByDate = LogicOf(chkFileDate, chkOrFileDate, chkNotFileDate);
    c.FSearchBySize = LogicOf(chkFileSize, chkOrFileSize, chkNotFileSize);
    c.FSearchByExif = LogicOf(chkEXIF, chkOrEXIF, chkNotEXIF);
    c.FSearchBySimilarity = LogicOf(chkSimilarityValue, chkOrSimilarityValue, chkNotSimilarityValue);
    c.FFileNamePattern = TrimText(edtFileNamePattern->text());
    if (c.FFileNamePattern.isEmpty())
        c.FFileNamePattern = QStringLiteral("*");
    // A combo without a choice keeps what the condition holds.
    if (cbDateType->currentIndex() >= 0)
        c.FSearchByDateType = TSearchByDateType(cbDateType->currentIndex());
    if (cbSizeCompare->currentIndex() >= 0)
        c.FSizeCondition = TSizeSearchCondition(cbSizeCompare->currentIndex());
    if (cbSizeMeasure->currentIndex() >= 0)
        c.FSizeUnit = TSizeSearchUnit(cbSizeMeasure->currentIndex());
    if (cbExifTag->currentIndex() >= 0)
        c.FExifFilter = TExifFilter(cbExifTag->currentIndex());
    if (cbSimilarityCond->currentIndex() >= 0)
        c.FSimilarityCond = TSearchBySimilarity(cbSimilarityCond->currentIndex());
    // Values are read even when their controls are disabled or hidden, so a criterion keeps its
    // values while it is switched off.
    c.FStartDate = deStartDate->date();
    c.FEndDate = deEndDate->date();
    c.FExifStartDate = deExifFrom->date();
    c.FExifEndDate = deExifTill->date();
    c.FFileSize = nbFileSize->value();
    c.FMinSimilarity = nbMinSimilarity->value();
    c.FMaxSimilarity = nbMaxSimilarity->value();
    c.FExifFilterValue = TrimText(edExifValue->text());
    c.FExifDayOfWeek = cbExifDayOfWeek->currentIndex() >= 0 ? cbExifDayOfWeek->currentData().toInt() : -1;
    return c;
}

void TfmSearchFilterDlg::SaveSettingsToFilter()
{
    // The comparison needs the condition the engine still holds, so it comes before the
    // assignment. If the two differ, the position returns to 0; if they are equal, it is left
    // alone.
    const TSearchFilterCondition c = ConditionFromControls();
    if (!SameCondition(c, ScanEngine().SearchFilter()))
        FLastSearchPosition = 0;
    ScanEngine().SearchFilter() = c;
    edtFileNamePattern->setText(c.FFileNamePattern);
}

// The callback receives only a position, so the condition is stored in the engine first. True ends
// the loop with the dialog still open. False asks about starting over: answer 1, Yes, sets the
// position to 0 and calls again, and anything else returns. While the callback keeps finding
// nothing, the question comes back after each round.
void TfmSearchFilterDlg::btnSearchClick()
{
    if (!FOnSearchButtonClick)
        return;
    SaveSettingsToFilter();
    const QString question = Translate("No matches found.") + QLatin1Char('\n') +
                             Translate("Restart search from the beginning of the results list?");
    try {
        while (!FOnSearchButtonClick(FLastSearchPosition)) {
            if (TAppDialog::ShowMsgDialog(mtConfirmation, question, {QStringLiteral("Yes"), QStringLiteral("No")}, 1,
                                          false) != 1)
                return;
            FLastSearchPosition = 0;
        }
    } catch (const std::exception &e) {
        // The step is the caller's; a failure there must not take the
        // dialog (or the event loop) down.
        WriteLogException(QStringLiteral("Failed to search the results"), e);
    }
}

void TfmSearchFilterDlg::done(int AResult)
{
    // Stores the controls before the dialog closes. With mrCancel their contents are dropped, and
    // ShowSearchFilterDialog undoes what Search or a combo has already written.
    if (AResult == mrYes || AResult == mrOk)
        SaveSettingsToFilter();
    TCaptionDialog::done(AResult);
}

// --- enabling and visibility rules -------------------------------------------

void TfmSearchFilterDlg::chkFileNameChange()
{
    // The tick itself is not written to the engine here; LogicOf reads it when the condition is
    // built. The same holds for the other four check-box handlers.
    const bool on = chkFileName->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{chkOrFileName, chkNotFileName, edtFileNamePattern})
        w->setEnabled(on);
}

void TfmSearchFilterDlg::chkSimilarityValueChange()
{
    const bool on = chkSimilarityValue->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{chkOrSimilarityValue, chkNotSimilarityValue, cbSimilarityCond,
                                                       nbMinSimilarity, nbMaxSimilarity})
        w->setEnabled(on);
}

void TfmSearchFilterDlg::chkFileDateChange()
{
    const bool on = chkFileDate->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{chkOrFileDate, chkNotFileDate, cbDateType, deStartDate})
        w->setEnabled(on);
    // The end date counts for "between" alone and needs the criterion switched on as well.
    // cbDateTypeChange repeats this rule, so the two must be changed together.
    const bool between = on && cbDateType->currentIndex() == sdBetween;
    txtModifiedBetween->setEnabled(between);
    deEndDate->setEnabled(between);
}

void TfmSearchFilterDlg::chkFileSizeChange()
{
    const bool on = chkFileSize->isChecked();
    for (QWidget *w :
         std::initializer_list<QWidget *>{chkOrFileSize, chkNotFileSize, cbSizeCompare, nbFileSize, cbSizeMeasure})
        w->setEnabled(on);
}

void TfmSearchFilterDlg::chkEXIFChange()
{
    // Hidden editors are switched too, so cbExifTagChange only has to show the right one.
    const bool on = chkEXIF->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{chkOrEXIF, chkNotEXIF, cbExifTag, edExifValue, deExifFrom,
                                                       deExifTill, cbExifDayOfWeek})
        w->setEnabled(on);
}

void TfmSearchFilterDlg::cbDateTypeChange()
{
    // The choice goes to the engine at once, ahead of any save; an index of -1 writes nothing.
    if (!FLoading && cbDateType->currentIndex() >= 0)
        ScanEngine().SearchFilter().FSearchByDateType = TSearchByDateType(cbDateType->currentIndex());
    const bool between = chkFileDate->isChecked() && cbDateType->currentIndex() == sdBetween;
    txtModifiedBetween->setEnabled(between);
    deEndDate->setEnabled(between);
}

void TfmSearchFilterDlg::cbSimilarityCondChange()
{
    const int kind = cbSimilarityCond->currentIndex();
    if (!FLoading && kind >= 0)
        ScanEngine().SearchFilter().FSimilarityCond = TSearchBySimilarity(kind);
    // The kind decides which box holds the bound: both for "between", the lower box for "less
    // than" and "equal", the upper box for "larger than". ConditionFromControls stores both
    // numbers regardless.
    nbMinSimilarity->setVisible(kind == svBetween || kind == svLessThan || kind == svEqual);
    nbMaxSimilarity->setVisible(kind == svBetween || kind == svLargerThan);
    txtSimilarityBetween->setVisible(kind == svBetween);
    txtMaxPerc->setVisible(kind == svBetween);
    // The one percent sign that stays follows the one box that stays: for
    // "larger than" the upper bound comes first in the row.
    if (auto *row = qobject_cast<QHBoxLayout *>(nbMaxSimilarity->parentWidget()->layout())) {
        // The box is taken out first, so the positions are counted without it: combo 0, lower box
        // 1, its percent sign 2, dash 3. For "larger than" it goes in at 2, in front of the
        // percent sign; otherwise at 3 + 1 = 4, behind the dash, which is its original place.
        // Repeated calls therefore give the same row.
        row->removeWidget(nbMaxSimilarity);
        const int at = kind == svLargerThan ? row->indexOf(txtMinPerc) : row->indexOf(txtSimilarityBetween) + 1;
        row->insertWidget(at, nbMaxSimilarity);
    }
}

void TfmSearchFilterDlg::cbExifTagChange()
{
    const int field = cbExifTag->currentIndex();
    if (!FLoading && field >= 0)
        ScanEngine().SearchFilter().FExifFilter = TExifFilter(field);
    // One kind of editor shows at a time: two dates for the capture date, the weekday combo for
    // the day of week, and the text line for other fields or no choice.
    const bool captureDate = field == efCaptureTime, dayOfWeek = field == efDayOfWeek;
    edExifValue->setVisible(!captureDate && !dayOfWeek);
    deExifFrom->setVisible(captureDate);
    txtDelim->setVisible(captureDate);
    deExifTill->setVisible(captureDate);
    cbExifDayOfWeek->setVisible(dayOfWeek);
}

void TfmSearchFilterDlg::cbExifDayOfWeekChange()
{
    if (FLoading)
        return;
    // Unlike the other combo handlers, this one also writes when nothing is chosen, as -1. The day
    // comes from the item data: in a week that starts on Sunday, index 0 stores 7.
    const int index = cbExifDayOfWeek->currentIndex();
    ScanEngine().SearchFilter().FExifDayOfWeek = index >= 0 ? cbExifDayOfWeek->itemData(index).toInt() : -1;
}
