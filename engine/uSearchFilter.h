#pragma once
// The condition by which the user filters and searches the results of a
// scan: up to five criteria (path and name, modification date, similarity,
// file size, one EXIF field), each switched off or joined to the others.
//
// The condition draws nothing and keeps no reference to the results: its
// matching operations are pure predicates over one file or one pair. Each
// engine holds one condition (TScanEngine::SearchFilter) and applies it to
// its result lists and the export while it is active.

#include "engine/uScanner.h"

#include <QDate>
#include <QString>

#include <vector>

class TMemIniFile;

// How a criterion takes part: not at all; must hold; is enough on its own;
// must not hold; failing it is enough on its own.
enum TSearchLogic : quint8 { slNone, slAnd, slOr, slAndNot, slOrNot };

enum TSearchByDateType : quint8 { sdBetween, sdOlder, sdNewer, sdEqual };

enum TSearchBySimilarity : quint8 { svBetween, svLessThan, svLargerThan, svEqual };

enum TSizeSearchCondition : quint8 { sscEqual, sscLargeThan, sscLessThan };

// Unit of the size number: 1024 to the power of the ordinal.
enum TSizeSearchUnit : quint8 { ssuBytes, ssuKB, ssuMB, ssuGB };

enum TExifFilter : quint8 {
    efArtist,
    efAuthor,
    efCaptureTime,
    efComments,
    efDayOfWeek,
    efDescription,
    efKeywords,
    efLocation,
    efSubject,
    efTitle,
};

// Numbers read from the settings file are taken as read: an enumeration field
// may hold an ordinal outside its list. Such a criterion never holds (or, for
// a logic, never takes part); nothing indexes or shifts by it unchecked.
struct TSearchFilterCondition {
    TSearchLogic FSearchByFileName = slNone;
    QString FFileNamePattern;
    TSearchLogic FSearchByDate = slNone;
    TSearchByDateType FSearchByDateType = sdBetween;
    QDate FStartDate;
    QDate FEndDate;
    TSearchLogic FSearchBySimilarity = slNone;
    TSearchBySimilarity FSimilarityCond = svBetween;
    qint32 FMinSimilarity = 0;
    qint32 FMaxSimilarity = 0;
    TSearchLogic FSearchBySize = slNone;
    TSizeSearchCondition FSizeCondition = sscEqual;
    qint64 FFileSize = 0;
    TSizeSearchUnit FSizeUnit = ssuBytes;
    TSearchLogic FSearchByExif = slNone;
    TExifFilter FExifFilter = efArtist;
    QString FExifFilterValue;
    qint32 FExifDayOfWeek = 0; // 1 Monday ... 7 Sunday; -1 when no day was chosen
    QDate FExifStartDate;
    QDate FExifEndDate;
    bool FActive = false; // applied to the result lists and the export; never stored

    // Neither overload looks at FActive. A pair is (original, duplicate).
    bool DoesMatch(const IFilePtr &AFile) const;
    bool DoesMatch(const TFilePair &APair) const;

    // The one-line summary for the filter bar ("Filter by: ...").
    QString SearchFilterToText() const;

    // Section "SearchFilter". Dates are written as yyyy-MM-dd and read in that
    // form or in the locale's short form (settings written by older builds).
    void SaveToIniFile(TMemIniFile &AIniFile) const;
    void LoadFromIniFile(const TMemIniFile &AIniFile);
    // The values a settings file without the section gives.
    void ResetToDefaults();
};

// A pass of a condition over a whole list of the results, on every core, as
// DoesMatch over each item in turn answers: whether each item matches. While
// one item is matched the files of the items a little further on are asked
// for from memory: the files of a million pairs lie far apart, and waiting
// for each in turn costs more than matching it.
std::vector<char> MatchEach(const TSearchFilterCondition &ACondition, const TFilePairs &AList);
std::vector<char> MatchEach(const TSearchFilterCondition &ACondition, const TFileList &AList);

// The capture time of an EXIF text, in EXIF form ("2021:07:04 10:20:30") or
// ISO form ("2021-07-04T10:20:30.5+02:00"; fractions and zone are dropped).
// An invalid date-time when the text does not parse.
QDateTime ParseExifCaptureTime(const QString &AText);

// Lets the application settings load and save ACondition (the program's
// engine's) with the rest of the settings file. Called once where that
// engine comes up.
void InstallSearchFilterLinks(TSearchFilterCondition &ACondition);
