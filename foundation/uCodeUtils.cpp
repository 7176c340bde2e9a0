/*
 * Helpers for zlib compression, ISO dates, wildcard matching, size texts, token splitting and
 * version comparison. They share no state, so they can be called in any order. Failures are
 * reported in two ways: the zlib functions throw std::runtime_error, while date parsing and
 * version comparison tell the caller through their result.
 */
#include "foundation/uCodeUtils.h"

#include "foundation/uTranslationSupport.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <stdexcept>
#include <string>

#include <zlib.h>

namespace {

int ZLevel(TZCompressionLevel level)
{
    switch (level) {
    case TZCompressionLevel::zcNone:
        return Z_NO_COMPRESSION;
    case TZCompressionLevel::zcFastest:
        return Z_BEST_SPEED;
    case TZCompressionLevel::zcMax:
        return Z_BEST_COMPRESSION;
    case TZCompressionLevel::zcDefault:
        // Shares the return below with values outside the enum, so such a value compresses at
        // zlib's default level.
        break;
    }
    return Z_DEFAULT_COMPRESSION;
}

[[noreturn]] void ZFail(const char *what, int code)
{
    throw std::runtime_error(std::string(what) + " (zlib error " + std::to_string(code) + ")");
}

// Stricter than Qt's number parsing, which also takes signs and surrounding spaces. Empty text is
// not a number.
bool AllDigits(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

QString WithUnit(const QString &number, const char *unit)
{
    return number + u' ' + Translate(QString::fromLatin1(unit));
}

QString TwoDecimals(double value)
{
    QLocale locale;
    // Without this option 1023 MB would read "1,023.00" in an English locale. The decimal sign
    // still follows the locale.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', 2);
}

} // namespace

QByteArray ToZCompressed(const QByteArray &ABytes, TZCompressionLevel ACompressLevel)
{
    // The bound covers the worst case, so the output always fits. compress2 then replaces size
    // with the length it used, and the resize below cuts the array to it.
    uLongf size = compressBound(uLong(ABytes.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    const int rc = compress2(reinterpret_cast<Bytef *>(out.data()), &size,
                             reinterpret_cast<const Bytef *>(ABytes.constData()), uLong(ABytes.size()),
                             ZLevel(ACompressLevel));
    if (rc != Z_OK)
        ZFail("Compression failed", rc);
    out.resize(qsizetype(size));
    return out;
}

QByteArray ToZDeCompressed(const QByteArray &ABytes)
{
    z_stream stream{};
    int rc = inflateInit(&stream);
    if (rc != Z_OK)
        ZFail("Decompression failed", rc);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(ABytes.constData()));
    stream.avail_in = uInt(ABytes.size());
    QByteArray out;
    char chunk[65536];
    do {
        stream.next_out = reinterpret_cast<Bytef *>(chunk);
        stream.avail_out = sizeof chunk;
        rc = inflate(&stream, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) {
            // ZFail throws and z_stream has no destructor, so zlib's memory has to be released
            // first.
            inflateEnd(&stream);
            ZFail("Decompression failed: the data is corrupt or incomplete", rc);
        }
        // avail_out is the room left over: with 5536 bytes free in the 65536-byte chunk, 60000 are
        // appended. A full chunk means more output may be waiting, so the loop goes on even
        // without input.
        out.append(chunk, qsizetype(sizeof chunk - stream.avail_out));
        // No input left and no room used: the stream ended early.
        if (rc == Z_OK && stream.avail_in == 0 && stream.avail_out != 0) {
            inflateEnd(&stream);
            ZFail("Decompression failed: the data is incomplete", Z_BUF_ERROR);
        }
    } while (rc != Z_STREAM_END);
    inflateEnd(&stream);
    return out;
}

bool TryParseIsoDate(const QString &AText, QDate &ADate)
{
    // Takes the parts by position, so the characters between them are not checked and text after
    // the tenth is ignored: "2024-05-17T08:00" gives 17 May 2024. ADate changes only on success.
    const QString year = AText.mid(0, 4), month = AText.mid(5, 2), day = AText.mid(8, 2);
    if (year.size() != 4 || month.size() != 2 || day.size() != 2)
        return false;
    if (!AllDigits(year) || !AllDigits(month) || !AllDigits(day))
        return false;
    const QDate date(year.toInt(), month.toInt(), day.toInt());
    if (!date.isValid())
        return false;
    ADate = date;
    return true;
}

namespace {

bool IsAscii(const QString &AText)
{
    return std::all_of(AText.cbegin(), AText.cend(), [](QChar c) { return c.unicode() < 0x80; });
}

// Iterative form of the recursive rule: on a mismatch, go back to the last
// "*" and let it swallow one more character. Same results, no exponential
// run time on patterns with many stars. P and T are case-folded already, or
// AFold folds each character.
template <class TSeq, class TFold>
bool MatchFolded(const TSeq &p, const TSeq &t, TFold AFold)
{
    qsizetype pi = 0, ti = 0, starP = -1, starT = 0;
    while (ti < t.size()) {
        // The star is tested before the plain comparison, or a "*" in the text would use it up as
        // an ordinary character. For "*ab" on "aab" the star first takes nothing, "a" matches and
        // "b" fails on the second "a"; the star then takes one character and "ab" matches the
        // rest.
        if (pi < p.size() && p[pi] == u'*') {
            starP = pi++;
            starT = ti;
        } else if (pi < p.size() && (p[pi] == u'?' || AFold(p[pi]) == AFold(t[ti]))) {
            ++pi;
            ++ti;
        } else if (starP >= 0) {
            pi = starP + 1;
            ti = ++starT;
        } else {
            return false;
        }
    }
    // Stars left over match empty text; any other remaining pattern character means the text was
    // too short.
    while (pi < p.size() && p[pi] == u'*')
        ++pi;
    return pi == p.size();
}

char16_t FoldAscii(QChar c)
{
    const char16_t u = c.unicode();
    return u >= 'A' && u <= 'Z' ? char16_t(u + ('a' - 'A')) : u;
}

} // namespace

bool MatchWildcard(const QString &APattern, const QString &AText)
{
    // A search passes every file name of the results through here: plain
    // ASCII names (nearly all) are compared in place, without the copies
    // full case folding needs. No other character folds to an ASCII one
    // unless the text has it, so the result is the same.
    if (IsAscii(APattern) && IsAscii(AText))
        return MatchFolded(APattern, AText, FoldAscii);
    // UCS-4 gives each code point one element, so "?" matches a character outside the basic plane
    // as one and not as half a surrogate pair.
    const QList<uint> p = APattern.toCaseFolded().toUcs4();
    const QList<uint> t = AText.toCaseFolded().toUcs4();
    return MatchFolded(p, t, [](uint c) { return c; });
}

QString FormatFileSize(qint64 ABytes)
{
    if (ABytes <= 1023)
        return WithUnit(QString::number(ABytes), "B");
    // Whole kilobytes are cut, not rounded: 1536 bytes read "1 KB". From 1048576 bytes on two
    // decimals are shown, so 1572864 bytes are 1.50 MB.
    if (ABytes <= 1048575)
        return WithUnit(QString::number(ABytes / 1024), "KB");
    if (ABytes <= 1073741823)
        return WithUnit(TwoDecimals(double(ABytes) / 1048576.0), "MB");
    return WithUnit(TwoDecimals(double(ABytes) / 1073741824.0), "GB");
}

QString GetNextToken(int &APosition, const QString &AText, QChar ADelimiter)
{
    // Positions count from 1, and smaller ones are taken as 1. For "a;b" the first call returns
    // "a" and moves to 3, the second returns "b" and moves to 4, one past the end. A call from
    // there returns empty text.
    const int start = qMax(APosition, 1);
    const qsizetype found = AText.indexOf(ADelimiter, start - 1);
    if (found < 0) {
        APosition = int(AText.size()) + 1;
        return AText.mid(start - 1);
    }
    APosition = int(found) + 2;
    return AText.mid(start - 1, found - (start - 1));
}

std::optional<int> CompareVersions(const QString &AVersion, const QString &AOther)
{
    const QStringList a = AVersion.split(QLatin1Char('.'));
    const QStringList b = AOther.split(QLatin1Char('.'));
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        // Missing parts count as zero, so "1.2" equals "1.2.0". Parts are compared as numbers,
        // which puts "1.10" above "1.9".
        const QString x = i < a.size() ? a[i] : QStringLiteral("0");
        const QString y = i < b.size() ? b[i] : QStringLiteral("0");
        bool okX = AllDigits(x), okY = AllDigits(y);
        const qulonglong vx = okX ? x.toULongLong(&okX) : 0;
        const qulonglong vy = okY ? y.toULongLong(&okY) : 0;
        // A part that is empty, not numeric or too large for 64 bits makes the versions
        // incomparable, but only if no earlier part has decided the result.
        if (!okX || !okY)
            return std::nullopt;
        if (vx != vy)
            return vx > vy ? 1 : -1;
    }
    return 0;
}
