/*
 * Decides which files or file pairs of a result list meet a condition of up to five criteria,
 * words that condition for display and keeps it in an ini file. MatchEach spreads a list over
 * threads, each entry goes through DoesMatch, and DoesMatch hands the five logics to Join, which
 * calls back for a single criterion when it needs the answer. The condition is shared by those
 * threads and merely read, so it must not change while a pass runs. Saving, loading and resetting
 * go through one list of keys, fields and defaults. InstallSearchFilterLinks connects these three
 * to the application settings.
 */
#include "engine/uSearchFilter.h"

#include "engine/uFilePrefetch.h"
#include "engine/uImageFile.h"
#include "foundation/Common.IniFile.h"
#include "foundation/Common.Parallel.h"
#include "foundation/Common.PlatformUtils.h"
#include "foundation/Common.Settings.h"
#include "foundation/uAppSettings.h"
#include "foundation/uCodeUtils.h"
#include "foundation/uTranslationSupport.h"

#include <QLocale>

#include <array>
#include <type_traits>


namespace {

const QString kSection = QStringLiteral("SearchFilter");

// --- joining the criteria ----------------------------------------------------

// Some alternative criterion satisfied, or every required one. AHolds(k)
// tells whether the k-th criterion holds; each is worked out only when its
// logic asks. A logic outside the list takes part in neither pass. (A plain
// function over the five, not a list of function objects: a search step
// runs this for every pair of the results.)
template <class F>
bool Join(const std::array<TSearchLogic, 5> &ALogic, F AHolds)
{
    // Alternatives come first because one that is met settles the result, whatever the required
    // criteria say: size as slOr that holds wins over a date as slAnd that fails.
    for (size_t k = 0; k < ALogic.size(); ++k) {
        if (ALogic[k] == slOr && AHolds(k))
            return true;
        if (ALogic[k] == slOrNot && !AHolds(k))
            return true;
    }
    for (size_t k = 0; k < ALogic.size(); ++k) {
        if (ALogic[k] == slAnd && !AHolds(k))
            return false;
        if (ALogic[k] == slAndNot && AHolds(k))
            return false;
    }
    // No required criterion failed. With all five logics at slNone neither pass asks anything, and
    // the entry is accepted.
    return true;
}

// --- criteria on one file ----------------------------------------------------

// Whole-day and date-time comparisons are made on the local clock, the one
// the dates in the dialog are picked on.
QDateTime StartOf(const QDate &ADay) { return QDateTime(ADay, QTime(0, 0)); }

// The first date's first instant up to the first instant after the last date.
bool InDayRange(const QDateTime &AMoment, const QDate &AFirst, const QDate &ALast)
{
    // An unset date or an unreadable moment never falls into a range; the criterion then simply
    // does not hold.
    if (!AMoment.isValid() || !AFirst.isValid() || !ALast.isValid())
        return false;
    // Adding a day makes the last date count in full, so a range whose two dates are the same
    // covers that whole day.
    return StartOf(AFirst) <= AMoment && AMoment <= StartOf(ALast.addDays(1));
}

bool DateHolds(const TSearchFilterCondition &C, const IFile &AFile)
{
    const QDateTime modified = AFile.GetModified();
    if (!modified.isValid())
        return false;
    // The other comparisons work on whole local days: a file changed late on the start date is
    // neither older nor newer than it, but equal.
    const QDate day = modified.toLocalTime().date();
    switch (C.FSearchByDateType) {
    case sdBetween:
        return InDayRange(modified.toLocalTime(), C.FStartDate, C.FEndDate);
    case sdOlder:
        return day < C.FStartDate;
    case sdNewer:
        return day > C.FStartDate;
    case sdEqual:
        return day == C.FStartDate;
    }
    // Loading does not check a stored ordinal against the enumeration, so an unknown type can
    // arrive here; it matches nothing.
    return false;
}

// Each comparison has its own bound: less than and equal use the minimum, larger than uses the
// maximum. The range includes both ends, so 50 to 100 accepts 50 as well as 100.
bool SimilarityValueHolds(const TSearchFilterCondition &C, int s)
{
    switch (C.FSimilarityCond) {
    case svBetween:
        return C.FMinSimilarity <= s && s <= C.FMaxSimilarity;
    case svLessThan:
        return s < C.FMinSimilarity;
    case svLargerThan:
        return s > C.FMaxSimilarity;
    case svEqual:
        return s == C.FMinSimilarity;
    }
    return false;
}

// A file without a recorded similarity (an original, or a duplicate whose
// entry is gone) passes: there is nothing to compare.
bool SimilarityHolds(const TSearchFilterCondition &C, IFile &AOriginal, const IFile &ADuplicate)
{
    // The original's map is looked up by the address of the duplicate's file object, so the lookup
    // depends on being given that object.
    int s = 0;
    if (!AOriginal.GetSimilarImages().TryGetValue(&ADuplicate, s))
        return true;
    return SimilarityValueHolds(C, s);
}

// Finds the original itself, for lists of single files; a pair brings its original along and goes
// straight to the overload above.
bool SimilarityHolds(const TSearchFilterCondition &C, const IFile &AFile)
{
    const IFilePtr original = AFile.GetOriginal();
    return !original || SimilarityHolds(C, *original, AFile);
}

bool SizeHolds(const TSearchFilterCondition &C, const IFile &AFile)
{
    // An ordinal beyond the list would shift by 64 bits or more, which is
    // undefined; every such unit counts the size as 0 whole units.
    const int shift = 10 * int(C.FSizeUnit);
    // The size is cut to whole units before comparing. 2500000 bytes in MB (shift 20) are 2, so
    // equal to 2 holds while larger than 2 does not.
    const qint64 n = shift < 63 ? (AFile.GetFileSize() >> shift) : 0;
    switch (C.FSizeCondition) {
    case sscEqual:
        return n == C.FFileSize;
    case sscLargeThan:
        return n > C.FFileSize;
    case sscLessThan:
        return n < C.FFileSize;
    }
    return false;
}

// These are lookup keys for the map from ExifInfo, so they stay untranslated and must match its
// spelling, such as the plural in Authors. The day of the week has no entry of its own and is
// worked out from the capture time.
QString ExifKey(TExifFilter AFilter)
{
    switch (AFilter) {
    case efArtist:
        return QStringLiteral("Artist");
    case efAuthor:
        return QStringLiteral("Authors");
    case efComments:
        return QStringLiteral("Comments");
    case efDescription:
        return QStringLiteral("Description");
    case efKeywords:
        return QStringLiteral("Keywords");
    case efLocation:
        return QStringLiteral("Location");
    case efSubject:
        return QStringLiteral("Subject");
    case efTitle:
        return QStringLiteral("Title");
    case efCaptureTime:
    case efDayOfWeek:
        return QStringLiteral("Capture time");
    }
    return {};
}

// A file without the field does not meet the criterion. Under a negated logic that turns round:
// with slAndNot on the artist, a file that names no artist passes.
bool ExifHolds(const TSearchFilterCondition &C, IFile &AFile)
{
    const TExifInfo exif = AFile.ExifInfo();
    const QString key = ExifKey(C.FExifFilter);
    if (exif.isEmpty() || key.isEmpty())
        return false;
    const auto found = exif.constFind(key);
    if (found == exif.constEnd())
        return false;
    if (C.FExifFilter != efCaptureTime && C.FExifFilter != efDayOfWeek)
        return MatchWildcard(C.FExifFilterValue, found.value());
    const QDateTime taken = ParseExifCaptureTime(found.value());
    if (!taken.isValid())
        return false;
    if (C.FExifFilter == efCaptureTime)
        return InDayRange(taken, C.FExifStartDate, C.FExifEndDate);
    // Qt counts days from 1 for Monday to 7 for Sunday, so the stored default of 0 matches no day.
    return taken.date().dayOfWeek() == C.FExifDayOfWeek;
}

// The name test of one file: the shown path equal to the pattern or matching
// it. The path is read and converted once for both tests.
bool NameHolds(const TSearchFilterCondition &C, const IFile &AFile)
{
    const QString path = ToDisplayPath(AFile.GetFileName());
    // The cheap equality test goes first and spares the wildcard matching when the pattern is the
    // path itself.
    return path == C.FFileNamePattern || MatchWildcard(C.FFileNamePattern, path);
}

// --- capture time ------------------------------------------------------------

QDateTime ParseDateTime(const QString &AText, QChar ADateSeparator)
{
    // The one argument fills both %1 places, so a hyphen gives yyyy-M-d. M and d take one digit or
    // two.
    const QString date = QStringLiteral("yyyy%1M%1d").arg(ADateSeparator);
    // Like the platform's lenient date-time reading: the time, or its seconds,
    // may be left out.
    for (const QString &form : {date + QStringLiteral(" H:m:s"), date + QStringLiteral(" H:m"), date}) {
        // fromString wants the whole text to fit the form, hence one try for each variant. Parts
        // left out count as zero, so a bare date means midnight.
        const QDateTime t = QDateTime::fromString(AText.trimmed(), form);
        if (t.isValid())
            return t;
    }
    return {};
}

// --- summary -----------------------------------------------------------------

QString ShortDate(const QDate &ADate) { return QLocale().toString(ADate, QLocale::ShortFormat); }

// Joined with + and not with arg, so that a pattern containing something like %1 is shown
// unchanged.
QString NamePart(const TSearchFilterCondition &C)
{
    return QStringLiteral(" (\"") + C.FFileNamePattern + QStringLiteral("\")");
}

QString SimilarityPart(const TSearchFilterCondition &C)
{
    const QString similarity = Translate("similarity");
    // Shows the same bound that SimilarityValueHolds compares with in each case; change the two
    // together. The second % of %3% is a literal percent sign, so 50 appears as 50%.
    switch (C.FSimilarityCond) {
    case svBetween:
        return QStringLiteral(" (%1 %2 %3% %4 %5%)")
            .arg(similarity, Translate("between"), QString::number(C.FMinSimilarity), Translate("and"),
                 QString::number(C.FMaxSimilarity));
    case svLessThan:
        return QStringLiteral(" (%1 < %2%)").arg(similarity, QString::number(C.FMinSimilarity));
    case svLargerThan:
        return QStringLiteral(" ( %1 > %2%)").arg(similarity, QString::number(C.FMaxSimilarity));
    case svEqual:
        return QStringLiteral(" (%1 = %2%)").arg(similarity, QString::number(C.FMinSimilarity));
    }
    return {};
}

QString DatePart(const TSearchFilterCondition &C)
{
    const QString modified = Translate("Modified");
    // The end date is named for a range alone, as DateHolds ignores it in the other cases.
    switch (C.FSearchByDateType) {
    case sdBetween:
        return QStringLiteral(" (%1 %2 %3 %4 %5)")
            .arg(modified, Translate("modified between"), ShortDate(C.FStartDate), Translate("and"),
                 ShortDate(C.FEndDate));
    case sdOlder:
        return QStringLiteral(" (%1 %2 %3)").arg(modified, Translate("older than"), ShortDate(C.FStartDate));
    case sdNewer:
        return QStringLiteral(" (%1 %2 %3)").arg(modified, Translate("newer than"), ShortDate(C.FStartDate));
    case sdEqual:
        return QStringLiteral(" (%1 %2)").arg(modified, ShortDate(C.FStartDate));
    }
    return {};
}

QString SizePart(const TSearchFilterCondition &C)
{
    // Both tables are indexed by the ordinals of the enumerations, so their order has to follow
    // the declarations: equal, larger, less, and bytes upwards.
    static const char *const kOperators[] = {"=", ">", "<"};
    static const char *const kUnits[] = {"B", "KB", "MB", "GB"};
    const int op = int(C.FSizeCondition), unit = int(C.FSizeUnit);
    // A loaded ordinal can be as high as 255. One beyond the table leaves its place in the text
    // blank instead of reading past the end.
    const QString opText = op < 3 ? Translate(kOperators[op]) : QString();
    const QString unitText = unit < 4 ? Translate(kUnits[unit]) : QString();
    return QStringLiteral(" (%1 %2 %3 %4)").arg(Translate("file size"), opText, QString::number(C.FFileSize), unitText);
}

QString LongDayName(int ADay)
{
    // A day outside 1..7 means the dialog had none chosen.
    if (ADay < 1 || ADay > 7)
        return QStringLiteral("?");
    // Day names follow the language chosen in the application, while ShortDate follows the default
    // locale.
    return QLocale(AppSettings().CurrentLanguage()).dayName(ADay, QLocale::LongFormat);
}

QString ExifPart(const TSearchFilterCondition &C)
{
    // Indexed by the ordinal of TExifFilter, so a new filter needs its word at the matching
    // position and a higher limit in the check below.
    static const char *const kWords[] = {"artist",      "author",   "capture date", "comment", "day of week",
                                         "description", "keywords", "location",     "subject", "title"};
    const int field = int(C.FExifFilter);
    const QString word = field < 10 ? Translate(kWords[field]) : QString();
    if (C.FExifFilter == efCaptureTime)
        return QStringLiteral(" (EXIF: %1 %2 %3 %4 %5)")
            .arg(word, Translate("between"), ShortDate(C.FExifStartDate), Translate("and"), ShortDate(C.FExifEndDate));
    if (C.FExifFilter == efDayOfWeek)
        return QStringLiteral(" (EXIF: %1 = %2)").arg(word, LongDayName(C.FExifDayOfWeek));
    // Passing both texts in one arg call replaces the places in a single pass, so a %1 typed into
    // the value is not filled in again.
    return QStringLiteral(" (EXIF: %1 = %2)").arg(word, C.FExifFilterValue);
}

// --- storage -----------------------------------------------------------------

QDate ReadDate(const TMemIniFile &AIni, const QString &AKey, const QDate &ADefault)
{
    const auto text = AIni.Value(kSection, AKey);
    if (!text)
        return ADefault;
    // The form WriteValue stores today is tried first; the locale's form is a fallback for text it
    // does not fit.
    if (const auto value = SettingValueOf(TSettingKind::skDate, *text))
        return value->toDate();
    // Older builds wrote the locale's short form, in places with the whole
    // year where the locale's own form has two digits.
    QString form = QLocale().dateFormat(QLocale::ShortFormat);
    // The check keeps a form that already has four digits from being doubled to eight. A form such
    // as d/M/yy becomes d/M/yyyy.
    if (!form.contains(QLatin1String("yyyy")))
        form.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    const QDate date = QLocale().toDate(text->trimmed(), form);
    // Text that fits neither form gives the default, just as a missing key does.
    return date.isValid() ? date : ADefault;
}

// One overload per kind of stored field. Enumerations are one byte, as the
// ordinal read is stored; the other numbers are written as read.
QDate ReadValue(const TMemIniFile &AIni, const QString &AKey, const QDate &ADefault)
{
    return ReadDate(AIni, AKey, ADefault);
}

QString ReadValue(const TMemIniFile &AIni, const QString &AKey, const QString &ADefault)
{
    return AIni.ReadString(kSection, AKey, ADefault);
}

qint64 ReadValue(const TMemIniFile &AIni, const QString &AKey, qint64 ADefault)
{
    return AIni.ReadInt64(kSection, AKey, ADefault);
}

qint32 ReadValue(const TMemIniFile &AIni, const QString &AKey, qint32 ADefault)
{
    return AIni.ReadInteger(kSection, AKey, ADefault);
}

template <typename E>
    requires std::is_enum_v<E>
E ReadValue(const TMemIniFile &AIni, const QString &AKey, E ADefault)
{
    // The number is cut to one byte but not checked against the enumeration: 257 becomes 1 and -1
    // becomes 255. Code that switches on such a field or indexes with it has to allow for unknown
    // ordinals.
    return E(quint8(AIni.ReadInteger(kSection, AKey, int(ADefault))));
}

void WriteValue(TMemIniFile &AIni, const QString &AKey, const QDate &AValue)
{
    // Uses the same setting kind as ReadDate, so that a saved date is read back by its first
    // attempt and does not depend on the locale.
    AIni.WriteString(kSection, AKey, SettingTextOf(TSettingKind::skDate, AValue));
}

void WriteValue(TMemIniFile &AIni, const QString &AKey, const QString &AValue)
{
    AIni.WriteString(kSection, AKey, AValue);
}

template <typename N>
    requires std::is_enum_v<N> || std::is_integral_v<N>
void WriteValue(TMemIniFile &AIni, const QString &AKey, N AValue)
{
    AIni.WriteInteger(kSection, AKey, qint64(AValue));
}

// The stored values of a condition, in the order they are written: each key
// with its field and the value a file without the key gives. Saving and
// loading both walk this one list. ("SizeMeathure" is the key stored files
// carry.)
template <class Condition, class Visit>
void ForEachStoredValue(Condition &C, Visit &&AVisit)
{
    // Taken once, so that the date defaults agree with each other even around midnight. They move
    // with the calendar: a file without the keys gives the year up to the day of loading.
    const QDate today = QDate::currentDate();
    const QDate yearAgo = today.addMonths(-12); // a shorter month gives its last day
    // When saving, C is const and the visitor reads the field; when loading, the visitor assigns
    // to it. A logic that defaults to slNone leaves its criterion out of the filter.
    AVisit(QStringLiteral("SearchByFileName"), C.FSearchByFileName, slNone);
    AVisit(QStringLiteral("FileNamePattern"), C.FFileNamePattern, QStringLiteral("*"));
    AVisit(QStringLiteral("SearchByDate"), C.FSearchByDate, slNone);
    AVisit(QStringLiteral("SearchByDateType"), C.FSearchByDateType, sdBetween);
    AVisit(QStringLiteral("StartDate"), C.FStartDate, yearAgo);
    AVisit(QStringLiteral("EndDate"), C.FEndDate, today);
    AVisit(QStringLiteral("SearchBySize"), C.FSearchBySize, slNone);
    AVisit(QStringLiteral("SizeCondition"), C.FSizeCondition, sscEqual);
    // The type of the default picks the ReadValue overload. A plain 1 would be an int and read
    // this 64-bit size through ReadInteger, hence the cast.
    AVisit(QStringLiteral("FileSize"), C.FFileSize, qint64(1));
    AVisit(QStringLiteral("SizeMeathure"), C.FSizeUnit, ssuKB);
    AVisit(QStringLiteral("SearchByExif"), C.FSearchByExif, slNone);
    AVisit(QStringLiteral("ExifFilter"), C.FExifFilter, efArtist);
    AVisit(QStringLiteral("ExifFilterValue"), C.FExifFilterValue, QString());
    AVisit(QStringLiteral("ExifDayOfWeek"), C.FExifDayOfWeek, qint32(0));
    AVisit(QStringLiteral("ExifStartDate"), C.FExifStartDate, yearAgo);
    AVisit(QStringLiteral("ExifEndDate"), C.FExifEndDate, today);
    AVisit(QStringLiteral("SearchBySimilarity"), C.FSearchBySimilarity, slNone);
    AVisit(QStringLiteral("SimilarityCond"), C.FSimilarityCond, svBetween);
    AVisit(QStringLiteral("SearchMinSimilarity"), C.FMinSimilarity, qint32(50));
    AVisit(QStringLiteral("SearchMaxSimilarity"), C.FMaxSimilarity, qint32(100));
}

} // namespace

QDateTime ParseExifCaptureTime(const QString &AText)
{
    // A T marks the ISO form with hyphens; without one the text is read in the EXIF form, whose
    // date uses colons.
    const qsizetype t = AText.indexOf(QLatin1Char('T'));
    if (t < 0)
        return ParseDateTime(AText, QLatin1Char(':'));
    // Eight characters after the T are the time to the second; what follows is dropped, so
    // 09:30:15.250+02:00 is read as 09:30:15 and the offset plays no part.
    return ParseDateTime(AText.left(t) + QLatin1Char(' ') + AText.mid(t + 1, 8), QLatin1Char('-'));
}

bool TSearchFilterCondition::DoesMatch(const IFilePtr &AFile) const
{
    // A null file is refused before the logics are looked at, so it does not pass even when no
    // criterion is in use.
    if (!AFile)
        return false;
    IFile &f = *AFile;
    // The order of the logics in the braces sets the numbers in the switch: size 0, date 1,
    // similarity 2, EXIF 3, name last. Change both together, here and in the pair version. Join
    // asks in this order, so size and date can settle the result before EXIF data is needed.
    return Join({FSearchBySize, FSearchByDate, FSearchBySimilarity, FSearchByExif, FSearchByFileName}, [&](size_t k) {
        switch (k) {
        case 0:
            return SizeHolds(*this, f);
        case 1:
            return DateHolds(*this, f);
        case 2:
            return SimilarityHolds(*this, f);
        case 3:
            return ExifHolds(*this, f);
        default:
            return NameHolds(*this, f);
        }
    });
}

// A criterion on one file holds for a pair when either file meets it. Negated, it therefore
// demands that neither does: slAndNot on a size drops the pair as soon as one file has that size.
bool TSearchFilterCondition::DoesMatch(const TFilePair &APair) const
{
    if (!APair.first || !APair.second)
        return false;
    IFile &a = *APair.first;
    IFile &b = *APair.second;
    return Join({FSearchBySize, FSearchByDate, FSearchBySimilarity, FSearchByExif, FSearchByFileName}, [&](size_t k) {
        switch (k) {
        case 0:
            return SizeHolds(*this, a) || SizeHolds(*this, b);
        case 1:
            return DateHolds(*this, a) || DateHolds(*this, b);
        case 2:
            // Similarity belongs to the pair as a whole, so it is tested once, with the first file
            // as the original.
            return SimilarityHolds(*this, a, b);
        case 3:
            return ExifHolds(*this, a) || ExifHolds(*this, b);
        default:
            return NameHolds(*this, a) || NameHolds(*this, b);
        }
    });
}

QString TSearchFilterCondition::SearchFilterToText() const
{
    struct TPart {
        TSearchLogic Logic;
        QString (*Text)(const TSearchFilterCondition &);
    };
    const TPart parts[] = {
        {FSearchByFileName, NamePart}, {FSearchBySimilarity, SimilarityPart}, {FSearchByDate, DatePart},
        {FSearchBySize, SizePart},     {FSearchByExif, ExifPart},
    };
    const QString prefix = Translate("Filter by:");
    QString text = prefix;
    auto append = [&](TSearchLogic plain, TSearchLogic negated, const QString &joiner) {
        for (const TPart &p : parts) {
            if (p.Logic != plain && p.Logic != negated)
                continue;
            // Text beyond the prefix means that a part came before, so the first part gets no
            // joining word.
            if (text != prefix)
                text += QLatin1Char(' ') + joiner;
            if (p.Logic == negated)
                text += QLatin1Char(' ') + Translate("not");
            text += p.Text(*this);
        }
    };
    // Required criteria are listed before alternatives. Each part starts with its own space: a
    // name with slAnd and a size with slOrNot read as: Filter by: ("*") or not (file size = 1 KB).
    // Without criteria just the prefix remains.
    append(slAnd, slAndNot, Translate("and"));
    append(slOr, slOrNot, Translate("or"));
    return text;
}

void TSearchFilterCondition::SaveToIniFile(TMemIniFile &AIniFile) const
{
    ForEachStoredValue(*this, [&AIniFile](const QString &AKey, const auto &AField, const auto &) {
        WriteValue(AIniFile, AKey, AField);
    });
}

void TSearchFilterCondition::LoadFromIniFile(const TMemIniFile &AIniFile)
{
    ForEachStoredValue(*this, [&AIniFile](const QString &AKey, auto &AField, const auto &ADefault) {
        // A missing key assigns the default instead of leaving the field alone, so nothing of the
        // former condition survives a load.
        AField = ReadValue(AIniFile, AKey, ADefault);
    });
}

// An empty ini file has none of the keys, so loading it gives each stored field its default and no
// second list of defaults is needed.
void TSearchFilterCondition::ResetToDefaults() { LoadFromIniFile(TMemIniFile()); }

// --- passes over a list ---------------------------------------------------------

namespace {

template <class T>
bool MatchesAt(const TSearchFilterCondition &C, const std::vector<T> &AList, qsizetype AIndex, qsizetype AEnd)
{
    // AEnd is the end of the list and not of the thread's chunk, so the look ahead may cross into
    // entries another chunk will test.
    PrefetchAhead(AList, AIndex, AEnd);
    return C.DoesMatch(AList[size_t(AIndex)]);
}

template <class T>
std::vector<char> EachMatch(const TSearchFilterCondition &C, const std::vector<T> &AList)
{
    constexpr int kChunk = 1024;
    const int count = int(AList.size());
    // One char for each entry and not vector<bool>, whose packed bits would make threads writing
    // neighbouring results race on the same byte. The results keep the order of the list however
    // the chunks are shared out.
    std::vector<char> matches(AList.size(), 0);
    // DoesMatch runs on several threads at once here, so a criterion must not write to the
    // condition or keep state between entries.
    ParallelFor(
        count, ParallelThreadsFor(count, kChunk),
        [&](int ABegin, int AEnd, int) {
            for (int i = ABegin; i < AEnd; ++i)
                matches[size_t(i)] = MatchesAt(C, AList, i, count) ? 1 : 0;
        },
        kChunk);
    return matches;
}

} // namespace

// The result has one element for each pair at the same index: 1 where it meets the condition, 0
// where it does not.
std::vector<char> MatchEach(const TSearchFilterCondition &ACondition, const TFilePairs &AList)
{
    return EachMatch(ACondition, AList);
}

std::vector<char> MatchEach(const TSearchFilterCondition &ACondition, const TFileList &AList)
{
    return EachMatch(ACondition, AList);
}

void InstallSearchFilterLinks(TSearchFilterCondition &ACondition)
{
    TAppSettingsLinks &links = AppSettingsLinks();
    // The three functions hold a reference to ACondition, so it must live as long as they can be
    // called. Installing another condition replaces them.
    links.LoadSearchFilter = [&ACondition](const TMemIniFile &AIni) { ACondition.LoadFromIniFile(AIni); };
    links.SaveSearchFilter = [&ACondition](TMemIniFile &AIni) { ACondition.SaveToIniFile(AIni); };
    links.ResetSearchFilter = [&ACondition] { ACondition.ResetToDefaults(); };
}
