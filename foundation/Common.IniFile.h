#pragma once
// An INI-style text held in memory: sections of key=value lines.
//
// Section and key names compare without regard to case. Sections and keys
// keep the order in which they were read; new ones are appended, so a file
// that is read and written back unchanged keeps its bytes. Damaged input never
// fails: lines that are neither a section header nor a key=value pair are
// dropped, a repeated section is merged into the first one, and of a repeated
// key the first value counts.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

enum class TTextEncoding { Utf8, Utf16LE };

class TMemIniFile {
public:
    TMemIniFile() = default;

    // Reads text with or without a byte-order mark (UTF-8 or UTF-16LE).
    static TMemIniFile FromBytes(const QByteArray &AData);
    void SetText(const QString &AText);
    QString Text() const;
    // The whole text with a byte-order mark, lines ended by a line feed.
    QByteArray ToBytes(TTextEncoding AEncoding = TTextEncoding::Utf8) const;

    bool SectionExists(const QString &ASection) const;
    bool ValueExists(const QString &ASection, const QString &AKey) const;
    QStringList ReadSections() const;
    // The key names of a section in file order; empty when it is missing.
    QStringList ReadSection(const QString &ASection) const;
    std::optional<QString> Value(const QString &ASection, const QString &AKey) const;

    QString ReadString(const QString &ASection, const QString &AKey, const QString &ADefault) const;
    int ReadInteger(const QString &ASection, const QString &AKey, int ADefault) const;
    qint64 ReadInt64(const QString &ASection, const QString &AKey, qint64 ADefault) const;
    bool ReadBool(const QString &ASection, const QString &AKey, bool ADefault) const;

    // Line breaks inside names or values would split the line and let a
    // value forge keys or sections; they are written as blanks.
    void WriteString(const QString &ASection, const QString &AKey, const QString &AValue);
    void WriteInteger(const QString &ASection, const QString &AKey, qint64 AValue);
    void WriteBool(const QString &ASection, const QString &AKey, bool AValue);
    // Creates an empty section (a section header with no keys) if missing.
    void AddSection(const QString &ASection);
    void EraseSection(const QString &ASection);
    void DeleteKey(const QString &ASection, const QString &AKey);
    void Clear();

private:
    struct TEntry {
        QString Key;
        QString Value;
    };
    struct TSection {
        QString Name;
        QList<TEntry> Entries;
        QHash<QString, int> Index; // folded key -> position in Entries
        void Reindex();
    };

    const TSection *Find(const QString &ASection) const;
    TSection &Obtain(const QString &ASection);

    QList<TSection> FSections;
    QHash<QString, int> FIndex; // folded section name -> position
};

// Integer text as the settings file holds it: decimal, or hexadecimal after
// "0x". Surrounding blanks are allowed; anything else is no integer.
std::optional<qint64> ParseIniInteger(const QString &AText);
