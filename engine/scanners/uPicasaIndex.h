#pragma once
// Reader for Picasa's folder and file index "thumbindex.db".
//
// Layout (integers little-endian): the magic "ffF@", an unsigned 32-bit
// entry count N, then N entries back to back. An entry is a zero-terminated
// 8-bit (UTF-8) name followed by 30 bytes; bytes 26-29 of those hold the
// unsigned 32-bit index of the containing folder's entry, and a value of N
// or more means the name is a full path.
//
// The file comes from outside, so no number in it is trusted: the count
// only bounds the loop (the data runs out long before a forged count does),
// a name without its zero byte or an entry cut short ends the reading, and
// nothing is read past the end.

#include <QByteArray>
#include <QList>
#include <QString>

struct PicasaIndexEntry {
    // The entry's full path; empty when it cannot be known (no name, or a
    // parent that is not an earlier entry with a known path).
    QString Path;
    quint32 Parent = 0;
};

class TPicasaIndexReader {
public:
    explicit TPicasaIndexReader(const QByteArray &AData);

    // False when the data is shorter than the header, the magic differs or
    // the count is 0: such an index lists nothing.
    bool IsValid() const noexcept { return FCount > 0; }
    // The count the header claims (not a promise about the data).
    quint32 DeclaredCount() const noexcept { return FCount; }

    // Reads the next complete entry; false when all entries are read or the
    // data ends before the next entry is complete.
    bool Next(PicasaIndexEntry &AEntry);

private:
    QByteArray FData;
    qsizetype FPos = 8;
    quint32 FCount = 0;
    QList<QString> FPaths;
};

// Whether data (at least the first 8 bytes of a file) begin like an index.
bool IsPicasaIndexHeader(const QByteArray &AHead);

// Every complete entry of an index, in file order.
QList<PicasaIndexEntry> ReadPicasaIndex(const QByteArray &AData);
