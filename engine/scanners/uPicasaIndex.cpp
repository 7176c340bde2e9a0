/*
 * Turns the bytes of a Picasa index into full paths. Next reads one entry per call, front to back:
 * a name ending in a zero byte, then a tail of fixed size that holds the parent's index. FPaths
 * gains one path per entry, so a position in it is an entry's index. Data that breaks off ends the
 * reading, and ReadPicasaIndex keeps the entries before that point.
 */
#include "engine/scanners/uPicasaIndex.h"

#include <QtEndian>

namespace {

constexpr qsizetype HeaderSize = 8;
constexpr qsizetype EntryTailSize = 30;
// The parent index fills the last four bytes of the tail: 26 + 4 = 30.
constexpr qsizetype ParentOffset = 26;

quint32 ReadUInt32(const QByteArray &AData, qsizetype APos)
{
    return qFromLittleEndian<quint32>(AData.constData() + APos);
}

QString ChildPath(const QString &AFolder, const QString &AName)
{
    return AFolder.endsWith(QLatin1Char('/')) ? AFolder + AName : AFolder + QLatin1Char('/') + AName;
}

} // namespace

bool IsPicasaIndexHeader(const QByteArray &AHead)
{
    return AHead.size() >= HeaderSize && AHead.startsWith("ffF@");
}

TPicasaIndexReader::TPicasaIndexReader(const QByteArray &AData) : FData(AData)
{
    if (!IsPicasaIndexHeader(FData))
        return;
    FCount = ReadUInt32(FData, 4);
}

bool TPicasaIndexReader::Next(PicasaIndexEntry &AEntry)
{
    if (quint32(FPaths.size()) >= FCount)
        return false;
    const qsizetype zero = FData.indexOf('\0', FPos);
    if (zero < 0)
        return false;
    const qsizetype tail = zero + 1;
    // Keeps the read of the parent index inside the data.
    if (FData.size() - tail < EntryTailSize)
        return false;

    const QString name = QString::fromUtf8(FData.constData() + FPos, zero - FPos);
    const quint32 parent = ReadUInt32(FData, tail + ParentOffset);
    FPos = tail + EntryTailSize;

    QString path;
    // An index outside the list means no parent, so the name is already the whole path. With
    // "/pics/" as entry 0, "a.jpg" with parent 0 becomes "/pics/a.jpg".
    if (parent >= FCount) {
        path = name;
    } else if (parent < quint32(FPaths.size()) && !FPaths.at(parent).isEmpty()) {
        path = ChildPath(FPaths.at(parent), name);
    }
    // Otherwise the parent is this entry or a later one: its path is not
    // known, and guessing one would point into the root of the file system.

    FPaths.append(path);
    // An empty path is reported and stored too; leaving it out would shift the index of every
    // later entry.
    AEntry.Path = path;
    AEntry.Parent = parent;
    return true;
}

QList<PicasaIndexEntry> ReadPicasaIndex(const QByteArray &AData)
{
    QList<PicasaIndexEntry> result;
    TPicasaIndexReader reader(AData);
    PicasaIndexEntry entry;
    while (reader.Next(entry))
        result.append(entry);
    return result;
}
