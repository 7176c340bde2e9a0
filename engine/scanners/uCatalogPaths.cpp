/*
 * Joins catalog values into paths and judges paths and UUIDs as plain text, without looking at the
 * disk. The joins check nothing themselves: a caller that wants to delete a joined path passes it
 * through the IsSafe functions afterwards. IsSafePhotosFilePath combines the other two path
 * checks.
 */
#include "engine/scanners/uCatalogPaths.h"

#include <QStringList>

namespace {

const QLatin1Char Delimiter('/');

QString WithTrailingDelimiter(const QString &APath)
{
    return APath.endsWith(Delimiter) ? APath : APath + Delimiter;
}

bool IsHexDigit(QChar c)
{
    // Compared as ASCII ranges because QChar::isDigit also accepts digits of other scripts.
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}

constexpr qsizetype UuidLength = 36;

} // namespace

QString LightroomFilePath(const QString &AAbsolutePath, const QString &APathFromRoot,
                          const QString &AFileName)
{
    return AAbsolutePath + APathFromRoot + AFileName;
}

QString PaintShopProFilePath(const QString &AFolderPath, const QString &AFileName)
{
    return WithTrailingDelimiter(AFolderPath) + AFileName;
}

QString PhotosCatalogPath(const QString &ALibraryPath)
{
    return WithTrailingDelimiter(ALibraryPath) + QStringLiteral("database/Photos.sqlite");
}

QString PhotosResourcesPath(const QString &ALibraryPath)
{
    return WithTrailingDelimiter(ALibraryPath) + QStringLiteral("resources");
}

QString PhotosOriginalPath(const QString &ALibraryPath, const QString &ADirectory,
                           const QString &AFileName)
{
    return WithTrailingDelimiter(ALibraryPath) + QStringLiteral("originals/") + ADirectory + Delimiter +
           AFileName;
}

QString PhotosLibraryPathOf(const QString &AFilePath)
{
    static const QString marker = QStringLiteral(".photoslibrary/");
    const qsizetype at = AFilePath.indexOf(marker);
    return at < 0 ? QString() : AFilePath.left(at + marker.size());
}

bool IsUuid(const QString &AText)
{
    if (AText.size() != UuidLength)
        return false;
    for (qsizetype i = 0; i < UuidLength; ++i) {
        // Groups of 8, 4, 4 and 4 digits put the dashes at 8, 8+5=13, 18 and 23.
        const bool dash = (i == 8 || i == 13 || i == 18 || i == 23);
        if (dash ? AText.at(i) != QLatin1Char('-') : !IsHexDigit(AText.at(i)))
            return false;
    }
    return true;
}

QString PhotosUuidFromFileName(const QString &AFileName)
{
    if (AFileName.size() <= UuidLength)
        return QString();
    const QString uuid = AFileName.left(UuidLength).toUpper();
    return IsUuid(uuid) ? uuid : QString();
}

bool NameStartsWithUuid(const QString &AFileName, const QString &AUuid)
{
    // IsUuid accepts lower case too, but this comparison is exact, so AUuid must have the case
    // used in the file names.
    return IsUuid(AUuid) && AFileName.startsWith(AUuid, Qt::CaseSensitive);
}

bool IsSafeCatalogFilePath(const QString &APath)
{
    if (!APath.startsWith(Delimiter) || APath.contains(QChar(0)))
        return false;
    // Whole components are compared, so "/a/b..c" passes and "/a/../c" does not.
    const QStringList components = APath.split(Delimiter);
    return !components.contains(QStringLiteral(".."));
}

bool IsBelowFolder(const QString &APath, const QString &AFolder)
{
    if (AFolder.isEmpty())
        return false;
    // Without the closing delimiter "/a/bc/x" would count as lying below "/a/b". The size test
    // then excludes the folder itself.
    const QString folder = WithTrailingDelimiter(AFolder);
    return APath.size() > folder.size() && APath.startsWith(folder, Qt::CaseSensitive);
}

bool IsSafePhotosFilePath(const QString &APath, const QString &ALibraryPath)
{
    // The prefix test is sound only once ".." is ruled out: "/lib/../x" also begins with "/lib/".
    return IsSafeCatalogFilePath(APath) && IsSafeCatalogFilePath(ALibraryPath) &&
           IsBelowFolder(APath, ALibraryPath);
}
