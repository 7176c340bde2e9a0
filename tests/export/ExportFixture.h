/*
 * Supplies the fixed inputs of the export tests. The written files are compared byte for byte with
 * stored ones, so a changed name, size, date or total here needs the stored results changed as
 * well. Nothing is read from disk or from the clock.
 */
#pragma once
// A small result set for the export tests: names with non-ASCII letters,
// quotes, '#', '%', '&', '<', commas; two originals of one display name.

#include "export/uExportData.h"

#include <QLocale>
#include <QTimeZone>

namespace exportfixture {

// Without a time zone QDateTime means local time, so the same clock digits come out on a machine
// in any zone.
inline QDateTime At(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

inline TExportFile File(const QString &APath, qint64 ASize, const QDateTime &AModified,
                        const QString &ADisplayName = QString())
{
    return {APath, ADisplayName.isEmpty() ? APath : ADisplayName, ASize, AModified};
}

// Pairs given out of order, so every writer has to sort them.
inline TExportData Results()
{
    TExportData d;
    // Shared by two pairs, with similarities 92 and 100, so that sorting within one original can
    // be tested.
    const TExportFile plage = File(QStringLiteral("/photos/Été/plage #1.jpg"), 2048000, At(2024, 3, 5, 14, 7, 9));
    const TExportFile comma = File(QStringLiteral("/photos/a, b & <c>.png"), 1023, At(2023, 12, 31, 23, 59, 59));
    d.Pairs = {
        {plage, File(QStringLiteral("/backup/100% \"best\".jpg"), 512, At(2024, 3, 6, 8, 0, 0)), 92},
        {comma, File(QStringLiteral("/photos/A, B & <c> copy.png"), 1023, At(2024, 1, 2, 3, 4, 5)), 80},
        {File(QStringLiteral("/lib/y/IMG_1.heic"), 4096, At(2022, 6, 1, 12, 0, 0), QStringLiteral("IMG_1.heic")),
         File(QStringLiteral("/lib/y/IMG_1 (2).heic"), 4096, At(2022, 6, 1, 12, 0, 1), QStringLiteral("IMG_1 (2).heic")),
         97},
        {plage, File(QStringLiteral("/backup/Été/plage #1 (copy).jpg"), 2048000, At(2024, 3, 5, 14, 7, 9)), 100},
        {File(QStringLiteral("/lib/x/IMG_1.heic"), 4096, At(2022, 6, 1, 12, 0, 0), QStringLiteral("IMG_1.heic")),
         File(QStringLiteral("/lib/x/IMG_1 copy.heic"), 4000, At(2022, 6, 2, 9, 30, 0), QStringLiteral("IMG_1 copy.heic")),
         99},
    };
    // Set by hand and not computed from the pairs, so editing a pair leaves these totals as they
    // are.
    d.TotalScanned = 1234;
    d.ExactMatches = 2;
    d.SimilarFiles = 3;
    d.FreeUpSpace = 2057216;
    d.IncludeFolders = {QStringLiteral("/photos"), QStringLiteral("/lib")};
    d.TargetFolders = {QStringLiteral("/backup")};
    d.ExportTime = At(2024, 5, 17, 9, 5, 3);
    return d;
}

inline TExportData Empty()
{
    // No pairs and no totals set: a scan that found nothing.
    TExportData d;
    d.IncludeFolders = {QStringLiteral("/home/ann/Pictures")};
    d.ExportTime = At(2024, 5, 17, 21, 45, 0);
    return d;
}

// Changes the default for the whole process, so a test that calls this affects those after it
// unless the locale is set again.
inline void UseLocale(const char *AName) { QLocale::setDefault(QLocale(QString::fromLatin1(AName))); }

} // namespace exportfixture
