#pragma once
// The settings store: keeps the properties of a settings class in an
// INI-style text file without per-key code.
//
// C++ cannot enumerate a class's properties, so every settings class declares
// one table of property descriptors (name, section, key, type, default and how
// to read and write the value). The store loads, saves and resets through that
// table only. Values are set through the descriptor's setter, so setters with
// side effects run on load and reset.

#include "foundation/Common.IniFile.h"
#include "foundation/Common.MessageBus.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QTime>
#include <QVariant>

#include <functional>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <vector>

class QIODevice;
class TSettingsBase;

// A settings file that cannot be read, created or written.
class ESettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class TNotificationsStatus { nsUser, nsEnable, nsDisable };

enum class TSettingKind { skBool, skInt32, skInt64, skEnum, skDouble, skString, skDate, skTime, skDateTime };

// Base of the messages a settings object sends; Sender is the settings object.
class TSettingsMessage : public TMessageBase {
public:
    explicit TSettingsMessage(const TSettingsBase *ASender) : Sender(ASender) {}
    const TSettingsBase *Sender;
};

// One property of a settings class.
struct TSettingsProperty {
    QString Name;
    QString Section;
    QString Key;
    TSettingKind Kind = TSettingKind::skString;
    QVariant Default;
    int EnumHigh = 0;        // highest valid ordinal of an enumeration
    bool Persistent = true;  // false: reset to its default, never stored
    bool ApplyLast = false;  // set after every other property on load and reset
    // Describes how a scan was set up, so a scan file may bring it along.
    // Everything else (safeguards, this user's and this computer's choices)
    // is never taken from a file that came from elsewhere.
    bool DescribesScan = false;
    std::function<QVariant(const TSettingsBase &)> Get;
    std::function<void(TSettingsBase &, const QVariant &)> Set; // empty: read-only

    bool Writable() const { return bool(Set); }

    // Stores an integer property as an enumeration ordinal in 0..AHigh.
    TSettingsProperty &AsEnum(int AHigh)
    {
        Kind = TSettingKind::skEnum;
        EnumHigh = AHigh;
        return *this;
    }
    TSettingsProperty &NotStored()
    {
        Persistent = false;
        return *this;
    }
    TSettingsProperty &Last()
    {
        ApplyLast = true;
        return *this;
    }
    TSettingsProperty &OfScan()
    {
        DescribesScan = true;
        return *this;
    }
};
using TSettingsProperties = std::vector<TSettingsProperty>;

// Free-form values of a settings object (for example the window geometry).
using TRawValues = QVariantMap;

namespace SettingsDetail {

template <class V>
constexpr TSettingKind KindOf()
{
    if constexpr (std::is_enum_v<V>)
        return TSettingKind::skEnum;
    else if constexpr (std::is_same_v<V, bool>)
        return TSettingKind::skBool;
    else if constexpr (std::is_same_v<V, qint32>)
        return TSettingKind::skInt32;
    else if constexpr (std::is_same_v<V, qint64>)
        return TSettingKind::skInt64;
    else if constexpr (std::is_same_v<V, double>)
        return TSettingKind::skDouble;
    else if constexpr (std::is_same_v<V, QString>)
        return TSettingKind::skString;
    else if constexpr (std::is_same_v<V, QDate>)
        return TSettingKind::skDate;
    else if constexpr (std::is_same_v<V, QTime>)
        return TSettingKind::skTime;
    else if constexpr (std::is_same_v<V, QDateTime>)
        return TSettingKind::skDateTime;
    else
        static_assert(!sizeof(V), "this type cannot be stored in the settings file");
}

template <class V>
QVariant ToVariant(const V &AValue)
{
    if constexpr (std::is_enum_v<V>)
        return QVariant(int(AValue));
    else
        return QVariant::fromValue(AValue);
}

template <class V>
V FromVariant(const QVariant &AValue)
{
    if constexpr (std::is_enum_v<V>)
        return static_cast<V>(AValue.toInt());
    else
        return AValue.value<V>();
}

template <class V>
TSettingsProperty Make(QString AName, QString ASection, QString AKey, const V &ADefault)
{
    TSettingsProperty p;
    p.Name = std::move(AName);
    p.Section = std::move(ASection);
    p.Key = AKey.isEmpty() ? p.Name : std::move(AKey);
    p.Kind = KindOf<V>();
    p.Default = ToVariant(ADefault);
    return p;
}

} // namespace SettingsDetail

// Descriptor builders. An empty section means the settings class's own name
// (give it with the table); an empty key means the property's name.
namespace SettingsProp {

// A property kept in a plain field.
template <class C, class V>
TSettingsProperty Field(QString AName, QString ASection, QString AKey, V C::*AField, V ADefault)
{
    TSettingsProperty p = SettingsDetail::Make<V>(std::move(AName), std::move(ASection), std::move(AKey), ADefault);
    p.Get = [AField](const TSettingsBase &s) { return SettingsDetail::ToVariant(static_cast<const C &>(s).*AField); };
    p.Set = [AField](TSettingsBase &s, const QVariant &v) {
        static_cast<C &>(s).*AField = SettingsDetail::FromVariant<V>(v);
    };
    return p;
}

// An enumeration kept in a plain field; ALast is its highest value.
template <class C, class E>
TSettingsProperty Enum(QString AName, QString ASection, QString AKey, E C::*AField, E ADefault, E ALast)
{
    static_assert(std::is_enum_v<E>);
    return Field<C, E>(std::move(AName), std::move(ASection), std::move(AKey), AField, ADefault).AsEnum(int(ALast));
}

// A property read by a getter and written by a setter (which may have side
// effects); without a setter the property is read-only.
template <class C, class V>
TSettingsProperty Accessor(QString AName, QString ASection, QString AKey, std::function<V(const C &)> AGet,
                           std::function<void(C &, const V &)> ASet, V ADefault)
{
    TSettingsProperty p = SettingsDetail::Make<V>(std::move(AName), std::move(ASection), std::move(AKey), ADefault);
    p.Get = [AGet](const TSettingsBase &s) { return SettingsDetail::ToVariant(AGet(static_cast<const C &>(s))); };
    if (ASet)
        p.Set = [ASet](TSettingsBase &s, const QVariant &v) {
            ASet(static_cast<C &>(s), SettingsDetail::FromVariant<V>(v));
        };
    return p;
}

} // namespace SettingsProp

class TSettingsBase {
public:
    virtual ~TSettingsBase();
    TSettingsBase(const TSettingsBase &) = delete;
    TSettingsBase &operator=(const TSettingsBase &) = delete;

    // The properties of the settings class in declaration order (the order
    // of the keys in a new file).
    virtual const TSettingsProperties &Properties() const = 0;
    // The section of properties declared without one.
    virtual QString ClassName() const { return QStringLiteral("TSettings"); }

    bool NotifyOnChange() const { return FEnableNotifications; }
    void SetNotifyOnChange(bool AValue) { FEnableNotifications = AValue; }
    QString FileName() const { return FFileName; }
    TRawValues &RawValues() { return FRawValues; }
    const TRawValues &RawValues() const { return FRawValues; }

    void EnableNotifications() { FNotificationsStatus = TNotificationsStatus::nsEnable; }
    void DisableNotifications() { FNotificationsStatus = TNotificationsStatus::nsDisable; }
    void RestoreNotifications() { FNotificationsStatus = TNotificationsStatus::nsUser; }
    TNotificationsStatus NotificationsStatus() const { return FNotificationsStatus; }

    // True while a load or reset is setting properties; code reached from a
    // setter can tell a half-applied state from a settled one.
    bool IsApplying() const { return FApplying > 0; }

    virtual void ResetToDefaults(bool AIsUserAction = false);
    virtual void LoadFromFile(const QString &AFileName, const QStringList &AOnlyValues = {});
    virtual void LoadFromStream(QIODevice *AStream, const QStringList &AOnlyValues = {});
    virtual void LoadSettings(const QStringList &AOnlyValues = {});
    virtual void LoadFromIni(const TMemIniFile *AIni, const QStringList &AOnlyValues = {});
    virtual void LoadDictionary(const QString &ASection, TRawValues &ADictionary, const TMemIniFile *AIni = nullptr);
    virtual void SaveSettings();
    virtual void SaveToIni(TMemIniFile &AIni) const;
    virtual void SaveToFile(const QString &AFileName, TTextEncoding AEncoding = TTextEncoding::Utf8);
    virtual void SaveToStream(QIODevice *AStream, TTextEncoding AEncoding = TTextEncoding::Utf8) const;
    virtual void SaveDictionary(const QString &ASection, const TRawValues &ADictionary, TMemIniFile *AIni = nullptr);

    // A value typed by its variant type (bool, int, qint64, double, QString,
    // QDate, QTime, QDateTime; other types read as text).
    static void LoadValue(QVariant &AValue, const QString &ASection, const QString &AName, const TMemIniFile *AIni);
    static void SaveValue(const QVariant &AValue, const QString &ASection, const QString &AName, TMemIniFile *AIni);

    // The settings file of this program: the configuration folder named
    // after the executable ($XDG_CONFIG_HOME/<name>/), the executable's name
    // and ".appsettings".
    static QString GetSettingsFileName();

protected:
    TSettingsBase() = default;
    // Second step of construction, once the virtual table is complete.
    void Initialize(bool AEnableNotifications, const QString &AFileName);
    virtual void SendChangeMessage() = 0;
    void NotifyChange();

    // The settings file while it is open for one load, save or dictionary
    // access. Nothing reaches the disk before Close, which replaces the file
    // atomically, so a failure midway leaves the previous file in place.
    class TIniSession {
    public:
        TIniSession(const QString &APath, TTextEncoding AEncoding);
        TMemIniFile Ini;
        bool Created = false;
        // Writes the text back when it differs from the file; raises
        // ESettingsError when that fails.
        void Close();

    private:
        QString FPath;
        TTextEncoding FEncoding;
        QByteArray FOriginal;
    };
    // Opens the stored settings file (the default one when none is stored);
    // a file created now is filled with every property at its current value.
    std::unique_ptr<TIniSession> OpenIni(TTextEncoding AEncoding = TTextEncoding::Utf8);

    class TApplyGuard {
    public:
        explicit TApplyGuard(TSettingsBase &AOwner) : FOwner(AOwner) { ++FOwner.FApplying; }
        ~TApplyGuard() { --FOwner.FApplying; }

    private:
        TSettingsBase &FOwner;
    };

private:
    void ApplyProperty(const TSettingsProperty &AProperty, const TMemIniFile &AIni);
    QString SectionOf(const TSettingsProperty &AProperty) const;

    QString FFileName;
    bool FEnableNotifications = false;
    TNotificationsStatus FNotificationsStatus = TNotificationsStatus::nsUser;
    TRawValues FRawValues;
    int FApplying = 0;
};

// A settings class T derives from TSettings<T, TMsg>; TMsg is the message
// sent after every change (constructed from the settings object).
template <class T, class TMsg>
class TSettings : public TSettingsBase {
public:
    // The single instance, created on first use (main thread only). The
    // instance is reachable while its first reset runs, because setters that
    // reach other services may be answered by code that asks for it again.
    static T &Current()
    {
        static T *instance = nullptr;
        if (!instance) {
            instance = new T;
            instance->Initialize(true, QString());
        }
        return *instance;
    }

    // A separate instance (tests, tools): resets every property, then keeps
    // the given file name (empty: the default settings file).
    static std::unique_ptr<T> Create(bool AEnableNotifications = true, const QString &AFileName = {})
    {
        std::unique_ptr<T> settings(new T);
        settings->Initialize(AEnableNotifications, AFileName);
        return settings;
    }

protected:
    TSettings() = default;
    void SendChangeMessage() override { TMessageManager::DefaultManager().SendMessage(TMsg(this)); }
};

// The text form of a value of one kind as the settings file holds it, and back.
QString SettingTextOf(TSettingKind AKind, const QVariant &AValue);
// std::nullopt when the text cannot be converted (the value then stays).
std::optional<QVariant> SettingValueOf(TSettingKind AKind, const QString &AText);
