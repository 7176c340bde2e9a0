#pragma once
// Small text and byte utilities without state.

#include <QByteArray>
#include <QDate>
#include <QString>

#include <optional>

enum class TZCompressionLevel { zcNone, zcFastest, zcDefault, zcMax };

// A plain zlib stream (header, deflate data, Adler-32), as other zlib tools
// read and write it. Both throw std::runtime_error on failure; decompression
// fails on corrupt or truncated input.
QByteArray ToZCompressed(const QByteArray &ABytes, TZCompressionLevel ACompressLevel = TZCompressionLevel::zcDefault);
QByteArray ToZDeCompressed(const QByteArray &ABytes);

// Year from characters 1-4, month 6-7, day 9-10 (5 and 8 are not looked
// at); every part all decimal digits and together a valid date.
bool TryParseIsoDate(const QString &AText, QDate &ADate);

// "*" any run of characters (also none), "?" exactly one character; other
// characters match without regard to case. "/" is an ordinary character.
bool MatchWildcard(const QString &APattern, const QString &AText);

// "1023 B", "1 KB", "1.00 MB", "1.00 GB"; units translated, decimals in the
// locale's separator.
QString FormatFileSize(qint64 ABytes);

// Returns the text from APosition (1-based) up to the next delimiter and
// moves APosition past it; at the end, the rest of the text and APosition one
// past the end.
QString GetNextToken(int &APosition, const QString &AText, QChar ADelimiter);

// Compares two versions made of dot-separated whole numbers, part by part; a
// part one of them lacks counts as 0 (2.1 equals 2.1.0). Negative, zero or
// positive as AVersion is older than, equal to or newer than AOther; nothing
// when a part of either is not a whole number (digits only: no signs, blanks
// or empty parts).
std::optional<int> CompareVersions(const QString &AVersion, const QString &AOther);
