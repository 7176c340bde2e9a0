/*
 * Holds an INI file in memory as ordered sections of ordered key=value entries, converts it from
 * and to bytes, and reads and edits values by section and key. FromBytes decodes the data and
 * SetText parses it; Text and ToBytes go the other way. Lookups ignore case: both the section list
 * and each section's entries have an index from the folded name to a list position, which every
 * edit has to keep in step. Typed reads and writes all pass through the string form, and a read
 * falls back to the caller's default when the text is absent or does not parse.
 */
#include "foundation/Common.IniFile.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace {

// Gives the form used for index keys only. The lists keep the spelling first seen, so "Width" and
// "WIDTH" find the same entry and the saved text keeps the first.
QString Fold(const QString &AName) { return AName.toCaseFolded(); }

// A line break inside a name or value would split the entry in two when the text is parsed again,
// so each break character becomes a space; "a\r\nb" gives "a" and "b" with two spaces between.
QString OneLine(QString AText)
{
    AText.replace(QLatin1Char('\r'), QLatin1Char(' '));
    AText.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return AText;
}

} // namespace

// The whole trimmed text has to be a number: " 0x1F " gives 31, while "12abc", an empty text or a
// value beyond 64 bits gives nullopt.
std::optional<qint64> ParseIniInteger(const QString &AText)
{
    const QString text = AText.trimmed();
    bool ok = false;
    qint64 value = 0;
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        value = text.mid(2).toLongLong(&ok, 16);
    else
        value = text.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

// Rebuilds the positions from Entries, needed after a removal because every later entry has moved
// down by one.
void TMemIniFile::TSection::Reindex()
{
    Index.clear();
    for (int i = 0; i < Entries.size(); ++i)
        Index.insert(Fold(Entries[i].Key), i);
}

// The byte order mark selects the encoding: FF FE means UTF-16LE, anything else is read as UTF-8.
// The mark is cut off before decoding so that it cannot become part of the first line.
TMemIniFile TMemIniFile::FromBytes(const QByteArray &AData)
{
    QString text;
    if (AData.startsWith("\xFF\xFE")) {
        QStringDecoder decode(QStringDecoder::Utf16LE);
        text = decode(AData.mid(2));
    } else {
        const bool bom = AData.startsWith("\xEF\xBB\xBF");
        QStringDecoder decode(QStringDecoder::Utf8);
        text = decode(bom ? AData.mid(3) : AData);
    }
    TMemIniFile ini;
    ini.SetText(text);
    return ini;
}

// Replaces the whole content. Blank lines and lines starting with ';' are not stored, so they are
// absent from a later Text().
void TMemIniFile::SetText(const QString &AText)
{
    Clear();
    TSection *current = nullptr;
    const auto lines = QStringView(AText).split(QLatin1Char('\n'));
    for (QStringView raw : lines) {
        const QStringView line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // A repeated header continues the section already stored under that name. Obtain may
            // append and so move the sections in memory, but the old pointer is replaced here
            // before it is used again.
            current = &Obtain(line.mid(1, line.size() - 2).trimmed().toString());
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Lines outside any section and lines that are no key=value pair
        // cannot be placed; they are dropped.
        if (!current || eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed().toString();
        // The first of several equal keys wins, unlike WriteString, where the last value replaces
        // the earlier one.
        if (key.isEmpty() || current->Index.contains(Fold(key)))
            continue;
        // The size before the append is the position the new entry will get, so this line has to
        // come first.
        current->Index.insert(Fold(key), int(current->Entries.size()));
        // The value keeps blanks after '=' but has lost those at the line's end: "Size = 10 " is
        // stored as key "Size" and value " 10".
        current->Entries.append({key, line.mid(eq + 1).toString()});
    }
}

QString TMemIniFile::Text() const
{
    QString text;
    for (const TSection &s : FSections) {
        text += QLatin1Char('[') + s.Name + QLatin1String("]\n");
        for (const TEntry &e : s.Entries)
            text += e.Key + QLatin1Char('=') + e.Value + QLatin1Char('\n');
    }
    return text;
}

QByteArray TMemIniFile::ToBytes(TTextEncoding AEncoding) const
{
    if (AEncoding == TTextEncoding::Utf16LE) {
        QStringEncoder encode(QStringEncoder::Utf16LE);
        // The encoder writes no byte order mark by default, and FromBytes needs it to recognise
        // UTF-16LE, so it is put in front here.
        return QByteArray("\xFF\xFE", 2) + QByteArray(encode(Text()));
    }
    return QByteArray("\xEF\xBB\xBF") + Text().toUtf8();
}

// The pointer goes into FSections, so it must not be kept across a call that adds or removes
// sections.
const TMemIniFile::TSection *TMemIniFile::Find(const QString &ASection) const
{
    const auto it = FIndex.constFind(Fold(ASection));
    return it == FIndex.constEnd() ? nullptr : &FSections[*it];
}

// Finds the section or appends an empty one at the end. The reference lasts only until sections
// are next added or removed.
TMemIniFile::TSection &TMemIniFile::Obtain(const QString &ASection)
{
    const QString folded = Fold(ASection);
    const auto it = FIndex.constFind(folded);
    if (it != FIndex.constEnd())
        return FSections[*it];
    FIndex.insert(folded, int(FSections.size()));
    FSections.append(TSection{ASection, {}, {}});
    return FSections.last();
}

bool TMemIniFile::SectionExists(const QString &ASection) const { return Find(ASection) != nullptr; }

bool TMemIniFile::ValueExists(const QString &ASection, const QString &AKey) const
{
    return Value(ASection, AKey).has_value();
}

QStringList TMemIniFile::ReadSections() const
{
    QStringList names;
    for (const TSection &s : FSections)
        names << s.Name;
    return names;
}

QStringList TMemIniFile::ReadSection(const QString &ASection) const
{
    QStringList keys;
    if (const TSection *s = Find(ASection))
        for (const TEntry &e : s->Entries)
            keys << e.Key;
    return keys;
}

// An existing key with an empty value gives an empty string, not nullopt, so ReadString uses its
// default only for a missing key or section.
std::optional<QString> TMemIniFile::Value(const QString &ASection, const QString &AKey) const
{
    const TSection *s = Find(ASection);
    if (!s)
        return std::nullopt;
    const auto it = s->Index.constFind(Fold(AKey));
    if (it == s->Index.constEnd())
        return std::nullopt;
    return s->Entries[*it].Value;
}

QString TMemIniFile::ReadString(const QString &ASection, const QString &AKey, const QString &ADefault) const
{
    return Value(ASection, AKey).value_or(ADefault);
}

qint64 TMemIniFile::ReadInt64(const QString &ASection, const QString &AKey, qint64 ADefault) const
{
    const auto text = Value(ASection, AKey);
    if (!text)
        return ADefault;
    return ParseIniInteger(*text).value_or(ADefault);
}

int TMemIniFile::ReadInteger(const QString &ASection, const QString &AKey, int ADefault) const
{
    const qint64 value = ReadInt64(ASection, AKey, ADefault);
    // A number that fits 64 bits but not int gives the default instead of being cut off:
    // 3000000000 returns ADefault.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return ADefault;
    return int(value);
}

bool TMemIniFile::ReadBool(const QString &ASection, const QString &AKey, bool ADefault) const
{
    // Any non-zero number is true. Words such as "true" are not numbers and give ADefault.
    return ReadInt64(ASection, AKey, ADefault ? 1 : 0) != 0;
}

void TMemIniFile::WriteString(const QString &ASection, const QString &AKey, const QString &AValue)
{
    const QString key = OneLine(AKey).trimmed();
    // Checked before Obtain, so that a write with an empty key does not leave a new empty section
    // behind.
    if (key.isEmpty())
        return;
    TSection &s = Obtain(OneLine(ASection).trimmed());
    const QString value = OneLine(AValue);
    const auto it = s.Index.constFind(Fold(key));
    if (it != s.Index.constEnd()) {
        // Only the value changes; the entry keeps its place and the key its original spelling.
        s.Entries[*it].Value = value;
        return;
    }
    s.Index.insert(Fold(key), int(s.Entries.size()));
    s.Entries.append({key, value});
}

void TMemIniFile::WriteInteger(const QString &ASection, const QString &AKey, qint64 AValue)
{
    WriteString(ASection, AKey, QString::number(AValue));
}

void TMemIniFile::WriteBool(const QString &ASection, const QString &AKey, bool AValue)
{
    WriteString(ASection, AKey, AValue ? QStringLiteral("1") : QStringLiteral("0"));
}

void TMemIniFile::AddSection(const QString &ASection) { Obtain(OneLine(ASection).trimmed()); }

void TMemIniFile::EraseSection(const QString &ASection)
{
    const auto it = FIndex.constFind(Fold(ASection));
    if (it == FIndex.constEnd())
        return;
    FSections.removeAt(*it);
    FIndex.clear();
    // Sections after the removed one have moved down: with A, B, C at 0, 1, 2, erasing B puts C at
    // 1. The index is therefore built anew.
    for (int i = 0; i < FSections.size(); ++i)
        FIndex.insert(Fold(FSections[i].Name), i);
}

// The section stays even when its last key goes, so SectionExists is still true for it.
void TMemIniFile::DeleteKey(const QString &ASection, const QString &AKey)
{
    const auto sit = FIndex.constFind(Fold(ASection));
    if (sit == FIndex.constEnd())
        return;
    TSection &s = FSections[*sit];
    const auto it = s.Index.constFind(Fold(AKey));
    if (it == s.Index.constEnd())
        return;
    s.Entries.removeAt(*it);
    s.Reindex();
}

void TMemIniFile::Clear()
{
    FSections.clear();
    FIndex.clear();
}
