/*
 * Converts typed properties to and from INI text and keeps them in a settings file, a stream or a
 * caller's INI object. A file load opens a session that reads the whole file into memory, applies
 * its texts through the property setters, sends one change notice and closes the session; a save
 * writes the property texts into the session before closing it. FFileName is the shared state that
 * picks the file, and an empty one is filled with the default name on first use. Changes made in a
 * session reach the disk in Close, so each path that opens one must end with it. File failures
 * surface as ESettingsError.
 */
#include "foundation/Common.Settings.h"

#include "foundation/Common.AppRuntime.h"
#include "foundation/Common.AtomicFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QLocale>

#include <limits>

// Dates and times are written in ISO form so that a file moved between
// computers with different locales still reads; the locale's short form is
// accepted on reading too.
namespace {

const QString kDateForm = QStringLiteral("yyyy-MM-dd");
const QString kTimeForm = QStringLiteral("HH:mm:ss");
const QString kDateTimeForm = QStringLiteral("yyyy-MM-ddTHH:mm:ss");

// The C locale goes first, so a text written by SettingTextOf reads the same under every user
// locale. "1234,56" fails there and is then read by the current locale, which gives 1234.56 where
// the comma is the decimal sign.
std::optional<double> ParseDouble(const QString &AText)
{
    bool ok = false;
    const QString text = AText.trimmed();
    double value = QLocale::c().toDouble(text, &ok);
    if (!ok)
        value = QLocale().toDouble(text, &ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

// Short locale forms often carry two-digit years, which Qt places in the
// 1900s; a window of fifty years keeps recent dates in this century.
bool TwoDigitYears(const QString &AFormat)
{
    return AFormat.contains(QLatin1String("yy")) && !AFormat.contains(QLatin1String("yyy"));
}

// With a two-digit form, "25" arrives as 1925 and becomes 2025, "49" becomes 2049, and "50" stays
// 1950. Forms with four-digit years are left as read, so a real 1925 survives.
QDate LocaleDate(const QLocale &ALocale, const QString &AText)
{
    const QString form = ALocale.dateFormat(QLocale::ShortFormat);
    QDate d = ALocale.toDate(AText, form);
    if (d.isValid() && TwoDigitYears(form) && d.year() < 1950)
        d = d.addYears(100);
    return d;
}

QDateTime LocaleDateTime(const QLocale &ALocale, const QString &AText)
{
    const QString form = ALocale.dateTimeFormat(QLocale::ShortFormat);
    QDateTime t = ALocale.toDateTime(AText, form);
    if (t.isValid() && TwoDigitYears(form) && t.date().year() < 1950)
        t = t.addYears(100);
    return t;
}

// Qt's date and time classes report a failed parse as an invalid value; this turns it into
// nullopt, so callers can tell "unreadable" from a value and keep what they had.
template <class V>
std::optional<QVariant> Valid(const V &AValue)
{
    return AValue.isValid() ? std::optional<QVariant>(QVariant::fromValue(AValue)) : std::nullopt;
}

// Types outside this list, including an empty variant, are handled as strings. An enum held as int
// is treated as a plain integer, without an upper bound check.
TSettingKind KindOfVariant(const QVariant &AValue)
{
    switch (AValue.typeId()) {
    case QMetaType::Bool:
        return TSettingKind::skBool;
    case QMetaType::Int:
        return TSettingKind::skInt32;
    case QMetaType::LongLong:
        return TSettingKind::skInt64;
    case QMetaType::Double:
        return TSettingKind::skDouble;
    case QMetaType::QDate:
        return TSettingKind::skDate;
    case QMetaType::QTime:
        return TSettingKind::skTime;
    case QMetaType::QDateTime:
        return TSettingKind::skDateTime;
    default:
        return TSettingKind::skString;
    }
}

QString FileError(const QString &AWhat, const QString &APath, const QString &AReason)
{
    return QStringLiteral("%1 \"%2\". %3").arg(AWhat, APath, AReason);
}

} // namespace

QString SettingTextOf(TSettingKind AKind, const QVariant &AValue)
{
    switch (AKind) {
    case TSettingKind::skBool:
        return AValue.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case TSettingKind::skInt32:
    case TSettingKind::skInt64:
    case TSettingKind::skEnum:
        // Enums are stored by ordinal, so reordering an enum's members changes the meaning of
        // files already written.
        return QString::number(AValue.toLongLong());
    case TSettingKind::skDouble:
        // The shortest form that reads back to the same double: 0.1 is written as "0.1", without
        // trailing digits and without the user's decimal sign.
        return QLocale::c().toString(AValue.toDouble(), 'g', QLocale::FloatingPointShortest);
    case TSettingKind::skString:
        return AValue.toString();
    case TSettingKind::skDate:
        return AValue.toDate().toString(kDateForm);
    case TSettingKind::skTime:
        return AValue.toTime().toString(kTimeForm);
    case TSettingKind::skDateTime:
        return AValue.toDateTime().toString(kDateTimeForm);
    }
    return {};
}

// Returns nullopt for text that doesn't fit the kind, never a substitute value; what happens then
// is up to the caller. Numbers, dates and times each have their own parsing, while a string is
// taken exactly as it stands, spaces and emptiness included.
std::optional<QVariant> SettingValueOf(TSettingKind AKind, const QString &AText)
{
    const QLocale locale; // the system locale unless the program chose another
    switch (AKind) {
    case TSettingKind::skBool: {
        const auto n = ParseIniInteger(AText);
        return n ? std::optional<QVariant>(*n != 0) : std::nullopt;
    }
    case TSettingKind::skInt32:
    case TSettingKind::skEnum: {
        const auto n = ParseIniInteger(AText);
        // The text is parsed wider than int and checked before narrowing: 2147483648 is refused
        // rather than wrapping to a negative number.
        if (!n || *n < std::numeric_limits<int>::min() || *n > std::numeric_limits<int>::max())
            return std::nullopt;
        return QVariant(int(*n));
    }
    case TSettingKind::skInt64: {
        const auto n = ParseIniInteger(AText);
        return n ? std::optional<QVariant>(QVariant(qint64(*n))) : std::nullopt;
    }
    case TSettingKind::skDouble: {
        const auto d = ParseDouble(AText);
        return d ? std::optional<QVariant>(*d) : std::nullopt;
    }
    case TSettingKind::skString:
        return QVariant(AText);
    case TSettingKind::skDate: {
        QDate d = QDate::fromString(AText.trimmed(), kDateForm);
        if (!d.isValid())
            d = LocaleDate(locale, AText.trimmed());
        return Valid(d);
    }
    case TSettingKind::skTime: {
        QTime t = QTime::fromString(AText.trimmed(), Qt::ISODate);
        if (!t.isValid())
            t = locale.toTime(AText.trimmed(), QLocale::ShortFormat);
        return Valid(t);
    }
    case TSettingKind::skDateTime: {
        QDateTime t = QDateTime::fromString(AText.trimmed(), Qt::ISODate);
        if (!t.isValid())
            t = QDateTime::fromString(AText.trimmed(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!t.isValid())
            t = LocaleDateTime(locale, AText.trimmed());
        return Valid(t);
    }
    }
    return std::nullopt;
}

// --- file session ---------------------------------------------------------

TSettingsBase::TIniSession::TIniSession(const QString &APath, TTextEncoding AEncoding)
    : FPath(APath), FEncoding(AEncoding)
{
    // An existing file is read completely and its bytes are kept, so that Close can tell whether
    // anything changed. For a missing file just the folder is made here; the file itself appears
    // in Close.
    const QFileInfo info(APath);
    if (info.exists()) {
        QFile file(APath);
        if (info.isDir() || !file.open(QIODevice::ReadOnly))
            throw ESettingsError(FileError(QStringLiteral("Cannot open file"), APath, file.errorString()).toStdString());
        FOriginal = file.readAll();
        if (file.error() != QFileDevice::NoError)
            throw ESettingsError(FileError(QStringLiteral("Cannot read file"), APath, file.errorString()).toStdString());
        Ini = TMemIniFile::FromBytes(FOriginal);
        return;
    }
    if (!QDir().mkpath(info.absolutePath()))
        throw ESettingsError(
            FileError(QStringLiteral("Cannot create file"), APath, QStringLiteral("The folder cannot be created."))
                .toStdString());
    Created = true;
}

void TSettingsBase::TIniSession::Close()
{
    const QByteArray bytes = Ini.ToBytes(FEncoding);
    // Created forces the write for a new file even when the text is empty and so equals the empty
    // FOriginal.
    if (!Created && bytes == FOriginal)
        return;
    // The new text goes to a temporary file that replaces the settings file
    // only once it is completely written.
    QString reason;
    if (!WriteFileAtomically(FPath, bytes, reason))
        throw ESettingsError(FileError(QStringLiteral("Cannot write file"), FPath, reason).toStdString());
    // Updated after a successful write only, so a second Close without changes writes nothing,
    // while one after a failure tries again.
    FOriginal = bytes;
    Created = false;
}

std::unique_ptr<TSettingsBase::TIniSession> TSettingsBase::OpenIni(TTextEncoding AEncoding)
{
    if (FFileName.isEmpty())
        FFileName = GetSettingsFileName();
    auto session = std::make_unique<TIniSession>(FFileName, AEncoding);
    // A new session starts with the object's current values. Loading from a missing file therefore
    // reads those same values back, and Close then creates the file with them.
    if (session->Created)
        SaveToIni(session->Ini);
    return session;
}

// --- store ----------------------------------------------------------------

TSettingsBase::~TSettingsBase() = default;

// Sets defaults and the file name but reads no file; loading is a separate call. The reset comes
// first, so its change notice follows the notification state from before this call. An empty
// AFileName keeps the name already set.
void TSettingsBase::Initialize(bool AEnableNotifications, const QString &AFileName)
{
    ResetToDefaults(false);
    RestoreNotifications();
    FEnableNotifications = AEnableNotifications;
    if (!AFileName.isEmpty())
        FFileName = AFileName;
}

QString TSettingsBase::GetSettingsFileName()
{
    // Worked out once and kept for the whole run. The application object must exist before the
    // first call for the executable's name to be used; otherwise the fallback name stays in force.
    static const QString name = [] {
        QString exe;
        if (QCoreApplication::instance())
            exe = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
        if (exe.isEmpty())
            exe = QStringLiteral("Quillfen");
        return GetUserConfigPath(exe) + exe + QStringLiteral(".appsettings");
    }();
    return name;
}

QString TSettingsBase::SectionOf(const TSettingsProperty &AProperty) const
{
    return AProperty.Section.isEmpty() ? ClassName() : AProperty.Section;
}

void TSettingsBase::NotifyChange()
{
    // nsEnable sends regardless of the user's choice, nsUser follows FEnableNotifications, and any
    // other status stays silent.
    if (FNotificationsStatus == TNotificationsStatus::nsEnable ||
        (FNotificationsStatus == TNotificationsStatus::nsUser && FEnableNotifications))
        SendChangeMessage();
}

void TSettingsBase::ResetToDefaults(bool)
{
    {
        TApplyGuard applying(*this);
        // Two passes: properties marked ApplyLast are set after the others, so setters that build
        // on other values find those in place. The inner block ends the guard before the change
        // notice goes out.
        for (const bool last : {false, true})
            for (const TSettingsProperty &p : Properties())
                if (p.ApplyLast == last && p.Writable())
                    p.Set(*this, p.Default);
        FRawValues.clear();
    }
    NotifyChange();
}

void TSettingsBase::ApplyProperty(const TSettingsProperty &AProperty, const TMemIniFile &AIni)
{
    // Starts from the current value, so a missing key or unreadable text sets that value again:
    // the setter runs in every case.
    QVariant value = AProperty.Get(*this);
    if (const auto text = AIni.Value(SectionOf(AProperty), AProperty.Key)) {
        if (AProperty.Kind == TSettingKind::skEnum) {
            // Code indexes by these values: an ordinal outside the type
            // falls back to the default instead of reaching it.
            const qint64 ordinal = ParseIniInteger(*text).value_or(0);
            value = (ordinal < 0 || ordinal > AProperty.EnumHigh) ? AProperty.Default : QVariant(int(ordinal));
        } else if (const auto read = SettingValueOf(AProperty.Kind, *text)) {
            value = *read;
        }
    }
    AProperty.Set(*this, value);
}

void TSettingsBase::LoadFromIni(const TMemIniFile *AIni, const QStringList &AOnlyValues)
{
    if (!AIni)
        return;
    {
        TApplyGuard applying(*this);
        for (const bool last : {false, true})
            for (const TSettingsProperty &p : Properties()) {
                if (p.ApplyLast != last || !p.Persistent || !p.Writable())
                    continue;
                // The filter matches property names, not INI keys; an empty list lets everything
                // through.
                if (!AOnlyValues.isEmpty() && !AOnlyValues.contains(p.Name))
                    continue;
                ApplyProperty(p, *AIni);
            }
    }
    NotifyChange();
}

void TSettingsBase::LoadFromFile(const QString &AFileName, const QStringList &AOnlyValues)
{
    // The name stays set after loading, so a later SaveSettings writes to this same file.
    FFileName = AFileName;
    LoadSettings(AOnlyValues);
}

void TSettingsBase::LoadFromStream(QIODevice *AStream, const QStringList &AOnlyValues)
{
    // Values from a stream belong to no file. With the name cleared, the next LoadSettings or
    // SaveSettings goes to the default file.
    FFileName.clear();
    if (!AStream)
        return;
    const TMemIniFile ini = TMemIniFile::FromBytes(AStream->readAll());
    LoadFromIni(&ini, AOnlyValues);
}

void TSettingsBase::LoadSettings(const QStringList &AOnlyValues)
{
    auto session = OpenIni();
    LoadFromIni(&session->Ini, AOnlyValues);
    // Needed after a load too: it is what writes a newly created file.
    session->Close();
}

// The type AValue has on entry decides how the text is read: an int 5 and the text "12" give the
// int 12. A missing key or unreadable text leaves AValue alone, while a null AIni empties it.
void TSettingsBase::LoadValue(QVariant &AValue, const QString &ASection, const QString &AName, const TMemIniFile *AIni)
{
    if (!AIni) {
        AValue = QVariant();
        return;
    }
    const auto text = AIni->Value(ASection, AName);
    if (!text)
        return;
    if (const auto read = SettingValueOf(KindOfVariant(AValue), *text))
        AValue = *read;
}

void TSettingsBase::SaveValue(const QVariant &AValue, const QString &ASection, const QString &AName, TMemIniFile *AIni)
{
    // The type isn't stored with the text, so a reader has to pass LoadValue a variant of the same
    // type.
    if (AIni)
        AIni->WriteString(ASection, AName, SettingTextOf(KindOfVariant(AValue), AValue));
}

void TSettingsBase::LoadDictionary(const QString &ASection, TRawValues &ADictionary, const TMemIniFile *AIni)
{
    std::unique_ptr<TIniSession> own;
    if (!AIni) {
        own = OpenIni();
        AIni = &own->Ini;
    }
    for (const QString &key : AIni->ReadSection(ASection)) {
        // An entry already in the dictionary lends its type to the new value; an unknown key comes
        // in as a string. Entries without a key in the section stay as they are.
        QVariant value = ADictionary.contains(key) ? ADictionary.value(key) : QVariant(QString());
        LoadValue(value, ASection, key, AIni);
        ADictionary.insert(key, value);
    }
    if (own)
        own->Close();
}

void TSettingsBase::SaveDictionary(const QString &ASection, const TRawValues &ADictionary, TMemIniFile *AIni)
{
    std::unique_ptr<TIniSession> own;
    if (!AIni) {
        own = OpenIni();
        AIni = &own->Ini;
    }
    // Adds or overwrites keys; a key that has left the dictionary is not removed from the section.
    for (auto it = ADictionary.cbegin(); it != ADictionary.cend(); ++it)
        SaveValue(it.value(), ASection, it.key(), AIni);
    if (own)
        own->Close();
}

void TSettingsBase::SaveToIni(TMemIniFile &AIni) const
{
    // Writability doesn't matter here: a persistent property without a setter is still written,
    // though loading skips it.
    for (const TSettingsProperty &p : Properties())
        if (p.Persistent)
            AIni.WriteString(SectionOf(p), p.Key, SettingTextOf(p.Kind, p.Get(*this)));
}

void TSettingsBase::SaveSettings()
{
    if (FFileName.isEmpty())
        FFileName = GetSettingsFileName();
    SaveToFile(FFileName, TTextEncoding::Utf8);
}

void TSettingsBase::SaveToFile(const QString &AFileName, TTextEncoding AEncoding)
{
    const QString remembered = FFileName;
    // OpenIni works on FFileName, so the target is swapped in for the duration and the old name
    // put back on success and on failure alike. Saving a copy elsewhere thus doesn't redirect
    // later saves.
    FFileName = AFileName;
    try {
        auto session = OpenIni(AEncoding);
        // Written over what the session read, so entries in the file that belong to no property
        // are kept.
        SaveToIni(session->Ini);
        session->Close();
    } catch (...) {
        FFileName = remembered;
        throw;
    }
    FFileName = remembered;
}

void TSettingsBase::SaveToStream(QIODevice *AStream, TTextEncoding AEncoding) const
{
    if (!AStream)
        return;
    TMemIniFile ini;
    SaveToIni(ini);
    const QByteArray bytes = ini.ToBytes(AEncoding);
    // A sequential device such as a pipe or socket can't seek and is written from where it stands.
    if (!AStream->isSequential())
        AStream->seek(0);
    if (AStream->write(bytes) != bytes.size())
        throw ESettingsError(QStringLiteral("Cannot write the settings: %1").arg(AStream->errorString()).toStdString());
}
