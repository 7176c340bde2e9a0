/*
 * Keeps the settings of one scan mode in an ini store and provides the sorted string lists that
 * hold folders, ignore entries and file types. The scanner's name is the section for single values
 * and the prefix of the sections for lists. List entries are stored as key names, so they pass
 * through the escaping functions on the way out and back. Loading first resets to the scanner's
 * defaults and then lays the stored values over them, so the reset has to come first. Saving
 * writes list sections anew, including empty ones, because loading tells a missing section from an
 * empty one.
 */
#include "engine/uScanSettings.h"

#include "engine/uImageTypes.h"
#include "engine/uScanner.h"
#include "foundation/Common.AppLog.h"
#include "foundation/Common.IniFile.h"

#include <algorithm>

// --- TSortedStringList -----------------------------------------------------

int TSortedStringList::IndexOf(const QString &AValue) const
{
    // A linear search, because equality follows FCase while the order of the items is set by the
    // comparison in Add, whatever FCase is.
    for (int i = 0; i < FItems.size(); ++i)
        if (FItems[i].compare(AValue, FCase) == 0)
            return i;
    return -1;
}

// Returns false and leaves the list alone when an equal entry, as FCase compares, is already
// there.
bool TSortedStringList::Add(const QString &AValue)
{
    if (Contains(AValue))
        return false;
    // Ignores case first and uses it only to break ties, so entries that differ only in case still
    // have a fixed order. With a case-sensitive FCase, adding "b", "a", "A" gives "A", "a", "b",
    // whatever the order of adding.
    auto less = [this](const QString &a, const QString &b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a.compare(b, Qt::CaseSensitive) < 0;
    };
    // The binary search relies on FItems already being sorted by this same comparison; an item put
    // in any other way would break later insertions.
    FItems.insert(std::upper_bound(FItems.begin(), FItems.end(), AValue, less), AValue);
    return true;
}

bool TSortedStringList::Remove(const QString &AValue)
{
    const int i = IndexOf(AValue);
    if (i < 0)
        return false;
    FItems.removeAt(i);
    return true;
}

// Goes through Add for each value, so the input may be unsorted and hold duplicates; of entries
// equal under FCase the first one stays.
void TSortedStringList::Assign(const QStringList &AValues)
{
    FItems.clear();
    for (const QString &v : AValues)
        Add(v);
}

// --- key escaping ----------------------------------------------------------

// "%" itself, the characters that end a key or start a comment or section,
// line breaks, and blanks at either end (the store trims key names).
static const char *const kEscaped[][2] = {
    {"%", "%25"}, {"=", "%3D"}, {";", "%3B"}, {"[", "%5B"}, {"]", "%5D"}, {"\n", "%0A"}, {"\r", "%0D"},
    {"\t", "%09"}, {" ", "%20"},
};

// Blanks are escaped only at an edge of the key, the other listed characters everywhere; a
// character not in the table passes unchanged.
static QString EscapeChar(QChar c, bool edge)
{
    for (const auto &e : kEscaped) {
        if (c != QLatin1Char(e[0][0]))
            continue;
        const bool blank = c == QLatin1Char(' ') || c == QLatin1Char('\t');
        return blank && !edge ? QString(c) : QLatin1String(e[1]);
    }
    return QString(c);
}

// For example, " a b=1" becomes "%20a b%3D1": the leading blank is escaped, the inner one is kept.
QString EscapeIniKey(const QString &AKey)
{
    QString out;
    out.reserve(AKey.size());
    for (int i = 0; i < AKey.size(); ++i)
        out += EscapeChar(AKey[i], i == 0 || i == AKey.size() - 1);
    return out;
}

// Reverses EscapeIniKey in a single pass, so decoded text is not decoded again: "%253D" gives
// "%3D", not "=". A percent sign that starts no known code is kept as it stands.
QString UnescapeIniKey(const QString &AKey)
{
    QString out;
    out.reserve(AKey.size());
    for (int i = 0; i < AKey.size(); ++i) {
        bool done = false;
        // A code needs two more characters after the percent sign; a shorter tail such as "a%2" is
        // copied literally.
        if (AKey[i] == QLatin1Char('%') && i + 2 < AKey.size()) {
            const QStringView code = QStringView(AKey).mid(i, 3);
            for (const auto &e : kEscaped)
                if (code.compare(QLatin1String(e[1]), Qt::CaseInsensitive) == 0) {
                    out += QLatin1Char(e[0][0]);
                    // Together with the loop's own increment this steps over all three characters
                    // of the code.
                    i += 2;
                    done = true;
                    break;
                }
        }
        if (!done)
            out += AKey[i];
    }
    return out;
}

// --- TScanSettings ---------------------------------------------------------

TScanSettings::TScanSettings(IScanner *AScanner) : FScanner(AScanner) {}

QString TScanSettings::ScanModeName() const { return FScanner ? FScanner->GetName() : QString(); }

// Without a scanner nothing is reset and the members keep their present values.
void TScanSettings::ResetToDefaults()
{
    if (FScanner)
        FScanner->SetScannerDefaults();
}

// Only the listed sizes pass, not the range between them: 96 is valid, 100 is not.
bool TScanSettings::IsValidImageSize(int ASize)
{
    static const int sizes[] = {32, 48, 64, 80, 92, 96, 112, 128};
    return std::find(std::begin(sizes), std::end(sizes), ASize) != std::end(sizes);
}

// Reads key names only; the values stored beside them play no part.
static QStringList KeysOf(const TMemIniFile &AIni, const QString &ASection)
{
    QStringList keys;
    for (const QString &k : AIni.ReadSection(ASection))
        keys << UnescapeIniKey(k);
    return keys;
}

// Values outside their range would reach code that indexes by them or
// divides by them; they fall back to the default with a warning.
template <typename T, typename Pred>
static T Checked(const QString &S, const char *key, T value, T fallback, Pred ok)
{
    if (ok(value))
        return value;
    WriteLog(QStringLiteral("Scan setting %1.%2 out of range (%3), using %4")
                 .arg(S, QLatin1String(key))
                 .arg(value)
                 .arg(fallback),
             ltWarning);
    return fallback;
}

// Each member serves both as the default for a missing key and as the fallback for a bad value, so
// it must hold its default before this runs. With a default of 3, a stored Accuracy of 9 is logged
// and 3 stays.
void TScanSettings::ReadLimitedValues(const TMemIniFile &AIni, const QString &S)
{
    auto sizeOk = [](qint64 v) { return v >= -1; };
    MaxFileSize = Checked(S, "MaxFileSize", AIni.ReadInt64(S, QStringLiteral("MaxFileSize"), MaxFileSize),
                          MaxFileSize, sizeOk);
    MinFileSize = Checked(S, "MinFileSize", AIni.ReadInt64(S, QStringLiteral("MinFileSize"), MinFileSize),
                          MinFileSize, sizeOk);
    SimilarityThreshold =
        Checked(S, "SimilarityThreshold",
                AIni.ReadInteger(S, QStringLiteral("SimilarityThreshold"), SimilarityThreshold),
                SimilarityThreshold, [](int v) { return v >= 1 && v <= 100; });
    Accuracy = Checked(S, "Accuracy", AIni.ReadInteger(S, QStringLiteral("Accuracy"), Accuracy), Accuracy,
                       [](int v) { return v >= 1 && v <= 5; });
    ImageSize = Checked(S, "ImageSize", AIni.ReadInteger(S, QStringLiteral("ImageSize"), ImageSize), ImageSize,
                        IsValidImageSize);
}

// Builds before this one wrote the ignore-list section without this key,
// and wrote it empty on every fresh install: their loading cleared the
// default list when the section was missing, and the next save made that
// permanent. Only a section written with this key tells that an empty list
// was emptied by the user.
const QString kIgnoreListFormatKey = QStringLiteral("IgnoreListFormat");
// Loading checks only that the key exists; the number itself is not compared.
constexpr int kIgnoreListFormat = 2;

void TScanSettings::LoadIgnoreList(const TMemIniFile &AIni, const QString &S)
{
    // The defaults are in place already; a store without the section (a
    // fresh install, a mode used for the first time) keeps them.
    const QString section = S + QStringLiteral(".IgnoreList.1");
    if (!AIni.SectionExists(section))
        return;
    const QStringList entries = KeysOf(AIni, section);
    if (entries.isEmpty() && !AIni.ValueExists(S, kIgnoreListFormatKey)) {
        WriteLog(QStringLiteral("Ignore list of ") + S +
                     QStringLiteral(" left empty by an earlier version; the default list is restored"),
                 ltInfo);
        return;
    }
    // Replaces the defaults rather than adding to them, so a default entry the user removed stays
    // removed.
    IgnoreList.Assign(entries);
}

void TScanSettings::Load(const TMemIniFile &AIni)
{
    // Must precede the reads below, which take the members' current values as defaults; otherwise
    // values from an earlier load would stand in for missing keys.
    ResetToDefaults();
    const QString S = ScanModeName();
    ReadLimitedValues(AIni, S);
    ScanSubfolders = AIni.ReadBool(S, QStringLiteral("ScanSubfolders"), ScanSubfolders);
    SkipHidden = AIni.ReadBool(S, QStringLiteral("SkipHidden"), SkipHidden);
    SkipCloudSynced = AIni.ReadBool(S, QStringLiteral("SkipCloudSynced"), SkipCloudSynced);
    UseEmbeddedThumbnails = AIni.ReadBool(S, QStringLiteral("UseEmbeddedThumbnails"), UseEmbeddedThumbnails);
    UseGrayscale = AIni.ReadBool(S, QStringLiteral("UseGrayscale"), UseGrayscale);
    EnableRotation = AIni.ReadBool(S, QStringLiteral("EnableRotation"), EnableRotation);
    FolderToMoveDups = AIni.ReadString(S, QStringLiteral("FolderToMoveDups"), FolderToMoveDups);
    KeepFolderStructure = AIni.ReadBool(S, QStringLiteral("KeepFolderStructure"), KeepFolderStructure);
    RemoveEmptyFolders = AIni.ReadBool(S, QStringLiteral("RemoveEmptyFolders"), RemoveEmptyFolders);
    // Unlike the settings above, this one and RawSettings become empty when the key is missing,
    // whatever the reset left in them.
    SourceImageFileName = AIni.ReadString(S, QStringLiteral("SourceImageFileName"), QString());
    RawSettings = AIni.ReadString(S, QStringLiteral("RawSettings"), QString());

    LoadIgnoreList(AIni, S);
    for (auto [name, list] : {std::pair{QStringLiteral(".IncludeList"), &IncludeList},
                              std::pair{QStringLiteral(".TargetList"), &TargetList}}) {
        // Cleared before the section is looked for, so a missing section gives an empty list, not
        // the folders of an earlier load.
        list->Clear();
        if (AIni.SectionExists(S + name))
            list->Assign(KeysOf(AIni, S + name));
    }
    const QString types = S + QStringLiteral(".IncludeFileTypes");
    IncludeFileTypes.Clear();
    // A supported type with no stored entry counts as included, so a type the store does not know
    // yet starts switched on.
    for (const TSupportedImageType &t : GetSupportedImageTypes())
        if (t.Supported() && AIni.ReadBool(types, t.Extension, true))
            IncludeFileTypes.Add(t.Extension);
}

void TScanSettings::Save(TMemIniFile &AIni) const
{
    const QString S = ScanModeName();
    AIni.WriteInteger(S, QStringLiteral("MaxFileSize"), MaxFileSize);
    AIni.WriteInteger(S, QStringLiteral("MinFileSize"), MinFileSize);
    AIni.WriteInteger(S, QStringLiteral("SimilarityThreshold"), SimilarityThreshold);
    AIni.WriteInteger(S, QStringLiteral("Accuracy"), Accuracy);
    AIni.WriteBool(S, QStringLiteral("ScanSubfolders"), ScanSubfolders);
    AIni.WriteBool(S, QStringLiteral("SkipHidden"), SkipHidden);
    AIni.WriteBool(S, QStringLiteral("SkipCloudSynced"), SkipCloudSynced);
    AIni.WriteBool(S, QStringLiteral("UseEmbeddedThumbnails"), UseEmbeddedThumbnails);
    AIni.WriteInteger(S, QStringLiteral("ImageSize"), ImageSize);
    AIni.WriteBool(S, QStringLiteral("UseGrayscale"), UseGrayscale);
    AIni.WriteBool(S, QStringLiteral("EnableRotation"), EnableRotation);
    AIni.WriteString(S, QStringLiteral("FolderToMoveDups"), FolderToMoveDups);
    AIni.WriteBool(S, QStringLiteral("KeepFolderStructure"), KeepFolderStructure);
    AIni.WriteBool(S, QStringLiteral("RemoveEmptyFolders"), RemoveEmptyFolders);
    AIni.WriteString(S, QStringLiteral("SourceImageFileName"), SourceImageFileName);
    AIni.WriteString(S, QStringLiteral("RawSettings"), RawSettings);
    // Lets LoadIgnoreList accept an empty section as the user's choice instead of restoring the
    // defaults.
    AIni.WriteInteger(S, kIgnoreListFormatKey, kIgnoreListFormat);

    // Erasing drops entries no longer in the list; adding the section back keeps it present even
    // with no entries, which the ignore list needs, since without its section the defaults would
    // return.
    auto rewrite = [&AIni](const QString &section) {
        AIni.EraseSection(section);
        AIni.AddSection(section);
    };
    const QString ignore = S + QStringLiteral(".IgnoreList.1");
    rewrite(ignore);
    for (const QString &e : IgnoreList)
        AIni.WriteBool(ignore, EscapeIniKey(e), true);
    for (auto [name, list] : {std::pair{QStringLiteral(".IncludeList"), &IncludeList},
                              std::pair{QStringLiteral(".TargetList"), &TargetList}}) {
        rewrite(S + name);
        // The folder is the key and the value stays empty, as loading reads only the keys.
        for (const QString &e : *list)
            AIni.WriteString(S + name, EscapeIniKey(e), QString());
    }
    const QString types = S + QStringLiteral(".IncludeFileTypes");
    rewrite(types);
    // Excluded types are written as false rather than left out, because loading takes a missing
    // entry as included.
    for (const TSupportedImageType &t : GetSupportedImageTypes())
        if (t.Supported())
            AIni.WriteBool(types, t.Extension, IncludeFileTypes.Contains(t.Extension));
}
