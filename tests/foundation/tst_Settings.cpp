/*
 * Tests the settings store through a small settings class whose property table sets names,
 * sections, defaults, order and accessors. Objects come from Create, are filled from an in-memory
 * ini, a file or a stream, and are then checked through their public fields or the exact bytes
 * they write. File tests share one folder, so each test uses file names of its own. Message tests
 * listen on the process-wide default message manager, so a subscription must end before the locals
 * it captured go out of scope.
 */
#include "foundation/Common.Settings.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>

namespace {

// Stored as its number, so the order matters: Red is 0, Green 1 and Blue 2. A value added after
// Blue also needs a new upper bound in the property table, or it is read back as the default.
enum class TColour { Red, Green, Blue };

class TTestSettings;
// Subscriptions go by message type, so a type of its own lets a test hear this settings class
// alone.
class TTestChangedMessage : public TSettingsMessage {
public:
    using TSettingsMessage::TSettingsMessage;
};

// A settings class with one property of every stored kind, a setter with a
// side effect, a read-only and a non-stored property.
class TTestSettings : public TSettings<TTestSettings, TTestChangedMessage> {
    // Create is inherited and the constructor is protected, so the base template needs friendship
    // to build the object.
    friend class TSettings<TTestSettings, TTestChangedMessage>;

public:
    // The initial values here differ from the defaults in the table, for example 0 against 42 for
    // the count. A default seen after Create therefore comes from the reset and not from these
    // initialisers.
    bool FFlag = false;
    int FCount = 0;
    qint64 FBig = 0;
    TColour FColour = TColour::Red;
    double FRatio = 0;
    QString FName;
    QDate FDay;
    QTime FClock;
    QDateTime FStamp;
    // Stays 0 although the table gives 7 as its default, because its property has no setter to
    // apply it.
    int FLimited = 0;
    // Counted by the setter of Name alone; the setter of Mode only adds to FOrder.
    int FSetterCalls = 0;
    int FMode = 0;
    QStringList FOrder; // names of properties as their setters run
    // Makes the getter of Name throw, which breaks a save after earlier properties have been read.
    bool FThrowOnRead = false;
    int FTransient = 0;

    // The table is built on the first call and shared by all objects, so its lambdas take the
    // object as an argument and must not capture one. The order of entries is also the order of
    // keys within a section of a newly written file.
    const TSettingsProperties &Properties() const override
    {
        using namespace SettingsProp;
        using C = TTestSettings;
        static const TSettingsProperties props = [] {
            TSettingsProperties p;
            p.push_back(Field<C, bool>("Flag", "Main", "Flag", &C::FFlag, true));
            p.push_back(Field<C, int>("Count", "Main", "Count", &C::FCount, 42));
            p.push_back(Field<C, qint64>("Big", "Main", "Big", &C::FBig, qint64(-1)));
            // Green is the default and Blue the highest value accepted; a stored 3 falls back to
            // Green.
            p.push_back(Enum<C, TColour>("Colour", "Main", "Colour", &C::FColour, TColour::Green, TColour::Blue));
            // An int that is range-checked like an enum: 3 loads, 4 gives the default 1. Last()
            // delays its setter until the others have run, but does not move its key in the file,
            // where Mode still stands before Ratio.
            p.push_back(Accessor<C, int>(
                "Mode", "Main", "Mode", [](const C &s) { return s.FMode; },
                [](C &s, const int &v) {
                    s.FOrder << QStringLiteral("Mode");
                    s.FMode = v;
                },
                1).AsEnum(3).Last());
            p.push_back(Field<C, double>("Ratio", "Main", "Ratio", &C::FRatio, 0.75));
            // The property name and the stored key differ here: code looks for Name, the file
            // holds Title in section Text.
            p.push_back(Accessor<C, QString>(
                "Name", "Text", "Title",
                [](const C &s) {
                    if (s.FThrowOnRead)
                        throw std::runtime_error("read failed");
                    return s.FName;
                },
                [](C &s, const QString &v) {
                    ++s.FSetterCalls;
                    s.FOrder << QStringLiteral("Name");
                    // Trimming makes the setter's work visible: a stored "  spaced" ends up as
                    // "spaced", which a plain field write would not do.
                    s.FName = v.trimmed();
                },
                QStringLiteral("untitled")));
            p.push_back(Field<C, QDate>("Day", "Time", "Day", &C::FDay, QDate(2020, 2, 29)));
            p.push_back(Field<C, QTime>("Clock", "Time", "Clock", &C::FClock, QTime(13, 5, 9)));
            p.push_back(Field<C, QDateTime>("Stamp", "Time", "Stamp", &C::FStamp,
                                            QDateTime(QDate(2021, 1, 2), QTime(3, 4, 5))));
            // With no setter the property is read-only: neither the default 7 nor a value from a
            // file reaches the field, yet its current value is still written, as Limited=0 in
            // kDefaultFile.
            p.push_back(Accessor<C, int>(
                "Limited", "", "", [](const C &s) { return s.FLimited; }, {}, 7));
            // Takes part in the reset to defaults, but is neither loaded nor saved, so it has no
            // line in kDefaultFile.
            p.push_back(Field<C, int>("Transient", "Main", "Transient", &C::FTransient, 5).NotStored());
            return p;
        }();
        return props;
    }
    QString ClassName() const override { return QStringLiteral("TTestSettings"); }

    using TSettingsBase::OpenIni;

protected:
    TTestSettings() = default;
};

// The exact bytes of a new file: UTF-8 mark, bare line feeds, booleans and enums as numbers, dates
// in ISO form. Sections come in the order the table first names them. A change to a stored entry
// or default in the table must be repeated here.
const QByteArray kDefaultFile = "\xEF\xBB\xBF"
                                "[Main]\n"
                                "Flag=1\n"
                                "Count=42\n"
                                "Big=-1\n"
                                "Colour=1\n"
                                "Mode=1\n"
                                "Ratio=0.75\n"
                                "[Text]\n"
                                "Title=untitled\n"
                                "[Time]\n"
                                "Day=2020-02-29\n"
                                "Clock=13:05:09\n"
                                "Stamp=2021-01-02T03:04:05\n"
                                "[TTestSettings]\n"
                                "Limited=0\n";

// Only builds the path; neither the file nor its folders are created here.
QString TempFile(const QString &name) { return qftest::HomeDir() + QStringLiteral("/store/") + name; }

// Counts the messages sent during its own lifetime. The subscribed lambda holds this object's
// address, so the counter must stay where it was built and must not be copied; the destructor ends
// the subscription before that address becomes invalid.
struct TMessageCounter {
    int Count = 0;
    TMessageManager::SubscriptionId Id;
    TMessageCounter()
    {
        Id = TMessageManager::DefaultManager().Subscribe<TTestChangedMessage>(
            [this](const TTestChangedMessage &) { ++Count; });
    }
    ~TMessageCounter() { TMessageManager::DefaultManager().Unsubscribe(Id); }
};

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// slot of the same name. The class is declared in a source file, so the .moc include at the end is
// needed.
class TestSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void creationResetsToDefaultsWithoutMessage()
    {
        // Must exist before Create, or a message sent during creation would go unnoticed.
        TMessageCounter counter;
        auto s = TTestSettings::Create();
        QCOMPARE(counter.Count, 0);
        QCOMPARE(s->FFlag, true);
        QCOMPARE(s->FCount, 42);
        QCOMPARE(s->FColour, TColour::Green);
        QCOMPARE(s->FName, QStringLiteral("untitled"));
        QCOMPARE(s->FTransient, 5);
        QCOMPARE(s->FLimited, 0); // read-only: never set
        QVERIFY(s->FileName().isEmpty());
    }

    void missingFileIsCreatedWithEveryKeyAtItsDefault()
    {
        // The folders new/sub do not exist yet either, so the load has to create them along with
        // the file.
        const QString path = TempFile(QStringLiteral("new/sub/created.appsettings"));
        auto s = TTestSettings::Create(true, path);
        s->LoadSettings();
        QCOMPARE(qftest::ReadFile(path), kDefaultFile);
        QCOMPARE(s->FCount, 42);
    }

    // Section and key names are matched without case and values are replaced in place, so "[main]"
    // and "FLAG" keep their spelling. The text must hold each stored key: a missing one would be
    // added on saving and break the byte comparison. Title shows that only the first equals sign
    // splits a line and that a semicolon inside a value starts no comment.
    void fileRoundTripsByteForByte()
    {
        // Foreign sections, key spelling and order survive a load and a save.
        const QByteArray text = "\xEF\xBB\xBF"
                                "[UI]\n"
                                "WindowWidth=900\n"
                                "[main]\n"
                                "ratio=2.5\n"
                                "FLAG=0\n"
                                "Count=-3\n"
                                "Big=9000000000\n"
                                "Colour=2\n"
                                "Mode=3\n"
                                "[Time]\n"
                                "Day=1999-12-31\n"
                                "Clock=23:59:58\n"
                                "Stamp=2000-01-01T00:00:01\n"
                                "[Text]\n"
                                "Title=a=b; c ü\n"
                                "[TTestSettings]\n"
                                "Limited=0\n"
                                "[Standard.IncludeList]\n"
                                "/home/u/Pictures=\n";
        const QString path = TempFile(QStringLiteral("roundtrip.appsettings"));
        qftest::WriteFile(path, text);
        auto s = TTestSettings::Create(true, path);
        s->LoadSettings();
        QCOMPARE(s->FFlag, false);
        QCOMPARE(s->FRatio, 2.5);
        // 9000000000 does not fit in 32 bits, so this also proves that the value is not narrowed
        // on the way.
        QCOMPARE(s->FBig, qint64(9000000000));
        QCOMPARE(s->FColour, TColour::Blue);
        QCOMPARE(s->FName, QStringLiteral("a=b; c ü"));
        QCOMPARE(s->FStamp, QDateTime(QDate(2000, 1, 1), QTime(0, 0, 1)));
        s->SaveSettings();
        QCOMPARE(qftest::ReadFile(path), text);

        // A fresh object that loads the file writes the same values.
        auto t = TTestSettings::Create(true, path);
        t->LoadSettings();
        const QString copy = TempFile(QStringLiteral("copy.appsettings"));
        t->SaveToFile(copy);
        // Saving a copy must not redirect the object: later saves still go to the file it was
        // created with.
        QCOMPARE(t->FileName(), path);
        auto u = TTestSettings::Create(true, copy);
        u->LoadSettings();
        QCOMPARE(u->FName, s->FName);
        QCOMPARE(u->FDay, QDate(1999, 12, 31));
        QCOMPARE(u->FClock, QTime(23, 59, 58));
        QCOMPARE(u->FMode, 3);
    }

    // A row gives the section, key and text as stored, then the property name from the table and
    // the value its getter should return. The object is new in each row, so "keeps" means that the
    // default is still there. Enum values are expected as plain integers.
    void valuesAreReadByType_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QVariant>("expected");

        QTest::newRow("bool zero") << "Main" << "Flag" << "0" << "Flag" << QVariant(false);
        QTest::newRow("bool any non-zero") << "Main" << "Flag" << "-7" << "Flag" << QVariant(true);
        QTest::newRow("bool hexadecimal") << "Main" << "Flag" << "0x0" << "Flag" << QVariant(false);
        // The text "false" is no integer, so it is ignored and the default true remains; only
        // numbers are understood as booleans.
        QTest::newRow("bool no integer keeps") << "Main" << "Flag" << "false" << "Flag" << QVariant(true);
        QTest::newRow("int") << "Main" << "Count" << " 17 " << "Count" << QVariant(17);
        QTest::newRow("int hexadecimal") << "Main" << "Count" << "0x1F" << "Count" << QVariant(31);
        QTest::newRow("int garbage keeps") << "Main" << "Count" << "12abc" << "Count" << QVariant(42);
        // 4294967296 is 2 to the power of 32. Cutting it down to 32 bits would give 0, so 42 shows
        // that the range is checked first.
        QTest::newRow("int overflow keeps") << "Main" << "Count" << "4294967296" << "Count" << QVariant(42);
        QTest::newRow("int empty keeps") << "Main" << "Count" << "" << "Count" << QVariant(42);
        QTest::newRow("int64") << "Main" << "Big" << "-9223372036854775808" << "Big"
                               << QVariant(std::numeric_limits<qint64>::min());
        QTest::newRow("enum") << "Main" << "Colour" << "2" << "Colour" << QVariant(2);
        // Enums do not keep their value on bad text as integers do: text that is no number counts
        // as 0, here Red, while a number out of range gives the default Green.
        QTest::newRow("enum no integer gives 0") << "Main" << "Colour" << "blue" << "Colour" << QVariant(0);
        QTest::newRow("enum above range gives default") << "Main" << "Colour" << "3" << "Colour" << QVariant(1);
        QTest::newRow("enum negative gives default") << "Main" << "Colour" << "-1" << "Colour" << QVariant(1);
        // Too large for a 32-bit integer, but still a number, so it gives the default and not 0.
        QTest::newRow("enum huge gives default") << "Main" << "Colour" << "99999999999" << "Colour" << QVariant(1);
        QTest::newRow("int as enum above range") << "Main" << "Mode" << "4" << "Mode" << QVariant(1);
        QTest::newRow("double") << "Main" << "Ratio" << "1e-3" << "Ratio" << QVariant(0.001);
        QTest::newRow("double garbage keeps") << "Main" << "Ratio" << "x" << "Ratio" << QVariant(0.75);
        QTest::newRow("string through setter") << "Text" << "Title" << "  spaced" << "Name"
                                               << QVariant(QStringLiteral("spaced"));
        // Empty text is a real value for a string and replaces "untitled", whereas an empty
        // integer is ignored.
        QTest::newRow("string empty") << "Text" << "Title" << "" << "Name" << QVariant(QString());
        QTest::newRow("names without case") << "TEXT" << "tItLe" << "x" << "Name" << QVariant(QStringLiteral("x"));
        QTest::newRow("date") << "Time" << "Day" << "2024-07-01" << "Day" << QVariant(QDate(2024, 7, 1));
        // The text is made with the system locale at run time, so the row follows the machine it
        // runs on.
        QTest::newRow("date locale short form")
            << "Time" << "Day" << QLocale::system().toString(QDate(2024, 7, 1), QLocale::ShortFormat) << "Day"
            << QVariant(QDate(2024, 7, 1));
        // There is no month 13, so the text is rejected and the default date stays.
        QTest::newRow("date invalid keeps") << "Time" << "Day" << "2024-13-01" << "Day"
                                            << QVariant(QDate(2020, 2, 29));
        QTest::newRow("time") << "Time" << "Clock" << "08:30:00" << "Clock" << QVariant(QTime(8, 30));
        QTest::newRow("date-time with blank") << "Time" << "Stamp" << "2022-03-04 05:06:07" << "Stamp"
                                              << QVariant(QDateTime(QDate(2022, 3, 4), QTime(5, 6, 7)));
        // Expects the initial 0: neither the 9 in the file nor the default 7 may get through
        // without a setter.
        QTest::newRow("read-only not read") << "TTestSettings" << "Limited" << "9" << "Limited" << QVariant(0);
        QTest::newRow("not stored not read") << "Main" << "Transient" << "9" << "Transient" << QVariant(5);
    }

    void valuesAreReadByType()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(QString, property);
        QFETCH(QVariant, expected);
        TMemIniFile ini;
        ini.WriteString(section, key, text);
        auto s = TTestSettings::Create();
        s->LoadFromIni(&ini);
        for (const TSettingsProperty &p : s->Properties())
            if (p.Name == property) {
                const QVariant actual = p.Get(*s);
                // QCOMPARE on plain doubles allows for rounding, so they are compared as doubles
                // instead of as variants.
                if (expected.typeId() == QMetaType::Double)
                    QCOMPARE(actual.toDouble(), expected.toDouble());
                else
                    QCOMPARE(actual, expected);
                return;
            }
        // Reached only if no property has the row's name, so a misspelt row fails instead of
        // passing unchecked.
        QFAIL("no such property");
    }

    // The default locale belongs to the whole process, so it is set back at the end for the tests
    // that follow.
    void localeFormsAreReadToo()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(SettingValueOf(TSettingKind::skDate, QStringLiteral("7/1/24")), QVariant(QDate(2024, 7, 1)));
        // Two-digit years need a century: 24 is read as 2024, but 51 as 1951.
        QCOMPARE(SettingValueOf(TSettingKind::skDate, QStringLiteral("7/1/51")), QVariant(QDate(1951, 7, 1)));
        QCOMPARE(SettingValueOf(TSettingKind::skDateTime, QStringLiteral("7/1/24 3:04 PM")),
                 QVariant(QDateTime(QDate(2024, 7, 1), QTime(15, 4))));
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QCOMPARE(SettingValueOf(TSettingKind::skDouble, QStringLiteral("2,5")), QVariant(2.5));
        // The dot is the grouping sign in German, yet it must still be read as a decimal point,
        // because that is how files are written.
        QCOMPARE(SettingValueOf(TSettingKind::skDouble, QStringLiteral("2.5")), QVariant(2.5));
        // Written forms never depend on the locale.
        QCOMPARE(SettingTextOf(TSettingKind::skDouble, 2.5), QStringLiteral("2.5"));
        QCOMPARE(SettingTextOf(TSettingKind::skDate, QDate(2024, 7, 1)), QStringLiteral("2024-07-01"));
        QLocale::setDefault(QLocale::system());
    }

    void outOfRangeEnumIsNotWrittenBack()
    {
        TMemIniFile ini;
        ini.WriteString(QStringLiteral("Main"), QStringLiteral("Colour"), QStringLiteral("200"));
        auto s = TTestSettings::Create();
        // Red is 0, so the 1 found at the end can only be the default put in for 200, not a value
        // left from before.
        s->FColour = TColour::Red;
        s->LoadFromIni(&ini);
        TMemIniFile out;
        s->SaveToIni(out);
        QCOMPARE(out.ReadString(QStringLiteral("Main"), QStringLiteral("Colour"), {}), QStringLiteral("1"));
    }

    // Rows give the raw bytes and the count and name expected after loading; 42 and "untitled"
    // mean that no usable value was found.
    void damagedFilesLoadWhatTheyCan_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("name");

        QByteArray junk;
        // 7919 is odd, so each run of 256 steps yields all 256 byte values once, including zero,
        // line feeds and brackets. The junk is the same on each run, so a failure can be repeated.
        for (int i = 0; i < 4096; ++i)
            junk.append(char((i * 7919) & 0xFF));
        QTest::newRow("binary junk") << junk << 42 << "untitled";
        QTest::newRow("junk around good lines")
            << (junk + "\n[Main]\nCount=5\n" + junk + "\n[Text]\nTitle=ok\n") << 5 << "ok";
        QTest::newRow("no byte-order mark") << QByteArray("[Main]\nCount=6\n") << 6 << "untitled";
        // The length is given because the text contains zero bytes. The 30 bytes are the two-byte
        // mark and 14 characters of two bytes each, ending with the 8.
        QTest::newRow("UTF-16 text") << QByteArray("\xFF\xFE[\0M\0a\0i\0n\0]\0\n\0C\0o\0u\0n\0t\0=\0008\0\n\0", 30)
                                     << 8 << "untitled";
        QTest::newRow("missing sections") << QByteArray("\xEF\xBB\xBF[Other]\nX=1\n") << 42 << "untitled";
        QTest::newRow("empty file") << QByteArray() << 42 << "untitled";
        // Names match without case, so "count=2" is a duplicate of "Count=1" and is ignored.
        QTest::newRow("duplicate keys: first counts") << QByteArray("[Main]\nCount=1\ncount=2\n") << 1 << "untitled";
        QTest::newRow("repeated section merges")
            << QByteArray("[Main]\nFlag=0\n[Text]\nTitle=t\n[MAIN]\nCount=3\n") << 3 << "t";
        // A line without an equals sign is no entry, so it does not count as the first of two
        // duplicates and the 9 is used.
        QTest::newRow("key without equals sign") << QByteArray("[Main]\nCount\nCount=9\n") << 9 << "untitled";
        QTest::newRow("keys before any section") << QByteArray("Count=1\n[Main]\n") << 42 << "untitled";
        QTest::newRow("comment and CRLF") << QByteArray("[Main]\r\n;Count=1\r\nCount=11\r\n") << 11 << "untitled";
        // Without its closing bracket the line opens no section, so Count=1 belongs nowhere and
        // the default stays; the next proper header is still found.
        QTest::newRow("unclosed section header")
            << QByteArray("[Main\nCount=1\n[Text]\nTitle=z\n") << 42 << "z";
        // The count comes after the 3 MiB value, so it shows that reading goes on correctly behind
        // the long line.
        QTest::newRow("very long line")
            << (QByteArray("[Text]\nTitle=") + QByteArray(3 * 1024 * 1024, 'a') + "\n[Main]\nCount=12\n") << 12
            << QString(3 * 1024 * 1024, QLatin1Char('a'));
        QTest::newRow("truncated mid-line") << QByteArray("\xEF\xBB\xBF[Main]\nCount=13\n[Te") << 13 << "untitled";
    }

    void damagedFilesLoadWhatTheyCan()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, count);
        QFETCH(QString, name);
        const QString path = TempFile(QStringLiteral("damaged.appsettings"));
        qftest::WriteFile(path, content);
        auto s = TTestSettings::Create(true, path);
        s->LoadSettings();
        QCOMPARE(s->FCount, count);
        QCOMPARE(s->FName, name);
        // What is saved afterwards is a clean file that reads back the same.
        s->SaveSettings();
        auto t = TTestSettings::Create(true, path);
        t->LoadSettings();
        QCOMPARE(t->FCount, count);
        QCOMPARE(t->FName, name);
        // Holds for input without a mark and for UTF-16 input too: a save to a file writes UTF-8
        // with its mark.
        QVERIFY(qftest::ReadFile(path).startsWith("\xEF\xBB\xBF"));
    }

    void lineBreaksInValuesCannotForgeKeys()
    {
        const QString path = TempFile(QStringLiteral("forge.appsettings"));
        auto s = TTestSettings::Create(true, path);
        // Assigned directly, so the setter's trimming plays no part. On saving, each carriage
        // return and each line feed turns into one blank: the pair before "Big" gives two blanks,
        // the single line feeds give one.
        s->FName = QStringLiteral("x\n[Main]\nCount=1\r\nBig=5");
        s->SaveSettings();
        auto t = TTestSettings::Create(true, path);
        t->LoadSettings();
        QCOMPARE(t->FCount, 42);
        QCOMPARE(t->FBig, qint64(-1));
        QCOMPARE(t->FName, QStringLiteral("x [Main] Count=1  Big=5"));
    }

    void failedSaveRaisesAndKeepsThePreviousFile()
    {
        // A folder that cannot exist: its parent is a regular file.
        const QString blocker = TempFile(QStringLiteral("blocker"));
        qftest::WriteFile(blocker, "keep me");
        auto s = TTestSettings::Create(true, blocker + QStringLiteral("/x/settings.appsettings"));
        QVERIFY_THROWS_EXCEPTION(ESettingsError, s->SaveSettings());
        QVERIFY_THROWS_EXCEPTION(ESettingsError, s->LoadSettings());
        QCOMPARE(qftest::ReadFile(blocker), QByteArray("keep me"));

        // A failure while the text is being built leaves the old file whole.
        const QString path = TempFile(QStringLiteral("intact.appsettings"));
        auto t = TTestSettings::Create(true, path);
        // Writes a good file first, while reading Name still works; the later failing save is
        // measured against it.
        t->SaveSettings();
        const QByteArray before = qftest::ReadFile(path);
        // Count stands before Name in the table, so the new value has already been read when the
        // getter of Name throws. The file must still show none of it, and the getter's own
        // exception type reaches the caller unchanged.
        t->FCount = 1000;
        t->FThrowOnRead = true;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, t->SaveSettings());
        QCOMPARE(qftest::ReadFile(path), before);

        // A settings path that names a folder cannot be opened.
        auto u = TTestSettings::Create(true, qftest::HomeDir());
        QVERIFY_THROWS_EXCEPTION(ESettingsError, u->LoadSettings());
    }

    void saveToFileKeepsTheStoredName()
    {
        const QString path = TempFile(QStringLiteral("main.appsettings"));
        auto s = TTestSettings::Create(true, path);
        s->SaveToFile(TempFile(QStringLiteral("other.appsettings")));
        QCOMPARE(s->FileName(), path);
        QVERIFY(QFileInfo::exists(TempFile(QStringLiteral("other.appsettings"))));
        // Create only remembers the path; no file appears there until that path is loaded or
        // saved.
        QVERIFY(!QFileInfo::exists(path));
    }

    void streamBlockAndDefaultFile()
    {
        auto s = TTestSettings::Create(true, TempFile(QStringLiteral("stream.appsettings")));
        s->FCount = 77;
        QBuffer block;
        block.open(QIODevice::ReadWrite);
        // Leaves the buffer position at the end of the old text. The check below that the data
        // begins with the mark shows that saving starts over from the front instead of appending.
        block.write("old text that is longer than nothing");
        s->SaveToStream(&block);
        QVERIFY(block.data().startsWith("\xEF\xBB\xBF[Main]\nFlag=1\nCount=77\n"));

        QBuffer utf16;
        utf16.open(QIODevice::ReadWrite);
        s->SaveToStream(&utf16, TTextEncoding::Utf16LE);
        QVERIFY(utf16.data().startsWith(QByteArray("\xFF\xFE[\0M\0", 6)));
        // Goes back to the mark, so that the load sees the whole text and can tell its encoding.
        utf16.seek(0);

        auto t = TTestSettings::Create(true, TempFile(QStringLiteral("stream.appsettings")));
        t->LoadFromStream(&utf16);
        QCOMPARE(t->FCount, 77);
        // Loading from a stream drops the path given to Create, so a later save cannot overwrite a
        // file the values did not come from.
        QVERIFY(t->FileName().isEmpty());
        // Without a stored name the next save goes to the program's settings file.
        t->SaveSettings();
        QCOMPARE(t->FileName(), TSettingsBase::GetSettingsFileName());
        QVERIFY(QFileInfo::exists(TSettingsBase::GetSettingsFileName()));
        QVERIFY(TSettingsBase::GetSettingsFileName().endsWith(QStringLiteral(".appsettings")));
        // The save above really writes this file, so it has to lie in the test home folder and not
        // in the user's own settings.
        QVERIFY(TSettingsBase::GetSettingsFileName().startsWith(qftest::HomeDir()));
    }

    void settersRunAndTheMarkedPropertyComesLast()
    {
        TMemIniFile ini;
        ini.WriteString(QStringLiteral("Main"), QStringLiteral("Mode"), QStringLiteral("2"));
        ini.WriteString(QStringLiteral("Text"), QStringLiteral("Title"), QStringLiteral("t"));
        auto s = TTestSettings::Create();
        // Create has already run the setters through its reset, so the record is cleared before
        // the load is observed.
        s->FOrder.clear();
        s->FSetterCalls = 0;
        s->LoadFromIni(&ini);
        // Mode stands before Name in the table; the reversed order here is the effect of Last().
        QCOMPARE(s->FOrder, QStringList({"Name", "Mode"}));
        s->FOrder.clear();
        s->ResetToDefaults();
        QCOMPARE(s->FOrder, QStringList({"Name", "Mode"}));
        // One call from the load and one from the reset; the counter is not cleared between them
        // as FOrder is.
        QCOMPARE(s->FSetterCalls, 2);
        QCOMPARE(s->FMode, 1);
        QCOMPARE(s->FTransient, 5);
    }

    void onlyListedValuesLoad()
    {
        TMemIniFile ini;
        ini.WriteString(QStringLiteral("Main"), QStringLiteral("Count"), QStringLiteral("1"));
        ini.WriteString(QStringLiteral("Main"), QStringLiteral("Big"), QStringLiteral("2"));
        auto s = TTestSettings::Create();
        TMessageCounter counter;
        // The list holds property names, and a property not listed keeps its value even if the ini
        // has one. A load sends a single message, however many values it sets.
        s->LoadFromIni(&ini, {QStringLiteral("Big")});
        QCOMPARE(s->FBig, qint64(2));
        QCOMPARE(s->FCount, 42);
        QCOMPARE(counter.Count, 1);
        s->LoadFromIni(&ini, {QStringLiteral("big")}); // names match exactly
        QCOMPARE(s->FCount, 42);
    }

    // The steps build on each other: each switch acts on the state left by the one before, and the
    // count is a running total. An empty ini is enough, since a load sends its message even when
    // it finds no values.
    void notificationsFollowTheStatus()
    {
        TMemIniFile ini;
        auto s = TTestSettings::Create();
        TMessageCounter counter;
        const TSettingsBase *sender = nullptr;
        auto id = TMessageManager::DefaultManager().Subscribe<TTestChangedMessage>(
            [&](const TTestChangedMessage &m) { sender = m.Sender; });
        s->LoadFromIni(&ini);
        s->ResetToDefaults(true);
        QCOMPARE(counter.Count, 2);
        QCOMPARE(sender, s.get());
        s->DisableNotifications();
        s->LoadFromIni(&ini);
        QCOMPARE(counter.Count, 2);
        s->RestoreNotifications();
        s->SetNotifyOnChange(false);
        s->LoadFromIni(&ini);
        QCOMPARE(counter.Count, 2);
        s->EnableNotifications();
        s->LoadFromIni(&ini);
        QCOMPARE(counter.Count, 3);
        // A null ini is accepted and does nothing, so no message is sent although notifications
        // are on again.
        s->LoadFromIni(nullptr);
        QCOMPARE(counter.Count, 3);
        // Passing false creates an object that starts with notifications off; the counter would
        // hear it, as it listens to the message type and not to one sender.
        auto quiet = TTestSettings::Create(false);
        quiet->LoadFromIni(&ini);
        QCOMPARE(counter.Count, 3);
        TMessageManager::DefaultManager().Unsubscribe(id);
    }

    // The type of the value already in the map decides how the text is read: 827 is an integer, so
    // "900" is read as a number, and "abc" leaves the integer 0 as it was. Keys found only in the
    // file are added as strings, and keys found only in the map stay.
    void dictionaryKeepsTypesAndAddsUnknownKeysAsText()
    {
        const QString path = TempFile(QStringLiteral("dict.appsettings"));
        qftest::WriteFile(path, "\xEF\xBB\xBF[UI]\nWindowWidth=900\nWindowState=abc\nExtra=hello\nFlagged=0x1\n");
        auto s = TTestSettings::Create(true, path);
        // A reference to the object's own map, not a copy, so the inserts below change what the
        // object holds and its reset empties this map.
        TRawValues &raw = s->RawValues();
        raw.insert(QStringLiteral("WindowWidth"), 827);
        raw.insert(QStringLiteral("WindowState"), 0);
        raw.insert(QStringLiteral("WindowHeight"), 620);
        raw.insert(QStringLiteral("Flagged"), false);
        s->LoadDictionary(QStringLiteral("UI"), raw);
        QCOMPARE(raw.value(QStringLiteral("WindowWidth")), QVariant(900));
        QCOMPARE(raw.value(QStringLiteral("WindowState")), QVariant(0));
        QCOMPARE(raw.value(QStringLiteral("WindowHeight")), QVariant(620));
        QCOMPARE(raw.value(QStringLiteral("Extra")), QVariant(QStringLiteral("hello")));
        QCOMPARE(raw.value(QStringLiteral("Flagged")), QVariant(true));

        raw.insert(QStringLiteral("WindowHeight"), 700);
        s->SaveDictionary(QStringLiteral("UI"), raw);
        // Saving a dictionary writes the file at once and touches no other section. Known keys
        // keep their place, WindowHeight is new and goes last, and the boolean read from 0x1 comes
        // back as 1.
        QCOMPARE(qftest::ReadFile(path), QByteArray("\xEF\xBB\xBF[UI]\nWindowWidth=900\nWindowState=0\n"
                                                    "Extra=hello\nFlagged=1\nWindowHeight=700\n"));
        s->ResetToDefaults();
        QVERIFY(s->RawValues().isEmpty());

        // Starts with a value to show that a null ini clears it to an invalid variant and does not
        // leave the 5.
        QVariant v = 5;
        TSettingsBase::LoadValue(v, QStringLiteral("UI"), QStringLiteral("Extra"), nullptr);
        QVERIFY(!v.isValid());
    }

    void readingAnUnchangedFileDoesNotRewriteIt()
    {
        const QString path = TempFile(QStringLiteral("untouched.appsettings"));
        auto s = TTestSettings::Create(true, path);
        s->SaveSettings();
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        // A day in the past, so that any rewrite during the load would show as a newer time.
        const QDateTime stamp = QDateTime::currentDateTime().addDays(-1);
        {
            QFile f(path);
            // The time can only be set on an open file; the enclosing block closes it again before
            // the settings are loaded.
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(stamp, QFileDevice::FileModificationTime));
        }
        s->LoadSettings();
        QCOMPARE(QFileInfo(path).lastModified(), stamp);
    }
};

QF_TEST_GUILESS_MAIN(TestSettings)
#include "tst_Settings.moc"
