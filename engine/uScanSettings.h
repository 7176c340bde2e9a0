#pragma once
// The settings of one scan mode, owned by its scanner and stored in a group
// of sections of the settings file named after the scanner.

#include <QString>
#include <QStringList>

class IScanner;
class TMemIniFile;

// A list that keeps its entries sorted and never holds one twice. Folder
// lists compare case-sensitively (Linux paths), file types without case.
class TSortedStringList {
public:
    explicit TSortedStringList(Qt::CaseSensitivity ACase) : FCase(ACase) {}
    bool Add(const QString &AValue); // false when already present
    bool Remove(const QString &AValue);
    bool Contains(const QString &AValue) const { return IndexOf(AValue) >= 0; }
    int IndexOf(const QString &AValue) const;
    void Clear() { FItems.clear(); }
    void Assign(const QStringList &AValues);
    int Count() const { return int(FItems.size()); }
    bool IsEmpty() const { return FItems.isEmpty(); }
    const QString &operator[](int i) const { return FItems[i]; }
    const QStringList &Items() const { return FItems; }
    QStringList::const_iterator begin() const { return FItems.begin(); }
    QStringList::const_iterator end() const { return FItems.end(); }

private:
    QStringList FItems;
    Qt::CaseSensitivity FCase;
};

class TScanSettings {
public:
    explicit TScanSettings(IScanner *AScanner);

    void ResetToDefaults();
    void Load(const TMemIniFile &AIni);
    void Save(TMemIniFile &AIni) const;
    QString ScanModeName() const;

    qint64 MinFileSize = -1;
    qint32 SimilarityThreshold = 75;
    qint32 Accuracy = 3;
    qint64 MaxFileSize = -1;
    TSortedStringList IgnoreList{Qt::CaseSensitive};
    TSortedStringList IncludeList{Qt::CaseSensitive};
    TSortedStringList TargetList{Qt::CaseSensitive};
    TSortedStringList IncludeFileTypes{Qt::CaseInsensitive};
    bool ScanSubfolders = true;
    bool SkipHidden = true;
    bool UseEmbeddedThumbnails = true;
    qint32 ImageSize = 128;
    bool UseGrayscale = true;
    bool KeepFolderStructure = false;
    bool RemoveEmptyFolders = false;
    QString FolderToMoveDups;
    QString SourceImageFileName;
    QString RawSettings;
    bool EnableRotation = false;
    bool SkipCloudSynced = true;

    // The analysis sizes the settings accept.
    static bool IsValidImageSize(int ASize);

private:
    void ReadLimitedValues(const TMemIniFile &AIni, const QString &S);
    void LoadIgnoreList(const TMemIniFile &AIni, const QString &S);
    IScanner *FScanner; // the owner; lives as long as this object
};

// Folder paths are the key names of the list sections. Characters that
// would end a key or start a comment or section are escaped, so any folder
// name reads back unchanged.
QString EscapeIniKey(const QString &AKey);
QString UnescapeIniKey(const QString &AKey);
