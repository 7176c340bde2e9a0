// The look at the settings file before the start-up touches it, and the
// copy kept beside it.
#include "foundation/uSettingsFileCheck.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>

namespace {

QString Folder() { return qftest::HomeDir() + QStringLiteral("/check"); }

} // namespace

Q_DECLARE_METATYPE(TSettingsFileKind)

class TestSettingsFileCheck : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void kinds_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<TSettingsFileKind>("kind");
        QTest::addColumn<QString>("version");
        using K = TSettingsFileKind;
        QTest::newRow("this version")
            << QByteArray("\xEF\xBB\xBF[Other]\nAppVersion=7.0.0\n") << K::sfkCurrent << "7.0.0";
        // The start-up compares the texts: another text is another version.
        QTest::newRow("fewer parts") << QByteArray("[other]\nappversion=7.0\n") << K::sfkOtherVersion << "7.0";
        QTest::newRow("older") << QByteArray("[Other]\nAppVersion=6.2.0\n") << K::sfkOtherVersion << "6.2.0";
        QTest::newRow("newer") << QByteArray("[Other]\nAppVersion=7.0.1\n") << K::sfkNewer << "7.0.1";
        QTest::newRow("unreadable version")
            << QByteArray("[Other]\nAppVersion=seven\n") << K::sfkOtherVersion << "seven";
        QTest::newRow("no version") << QByteArray("[General]\nAppTheme=0\n") << K::sfkUnreadable << "";
        QTest::newRow("not UTF-8") << QByteArray("[Other]\nAppVersion=7.0.0\n\xFF\xFE") << K::sfkUnreadable << "";
        QTest::newRow("NUL byte") << QByteArray("[Other]\nAppVersion=7.0.0\n\0", 27) << K::sfkUnreadable << "";
        QTest::newRow("empty") << QByteArray() << K::sfkEmpty << "";
        QTest::newRow("mark and blanks only") << QByteArray("\xEF\xBB\xBF \n") << K::sfkEmpty << "";
    }
    void kinds()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(TSettingsFileKind, kind);
        QFETCH(QString, version);
        const QString file = Folder() + QStringLiteral("/kinds.appsettings");
        qftest::WriteFile(file, bytes);
        const TSettingsFileCheck check = InspectSettingsFile(file, QStringLiteral("7.0.0"));
        QCOMPARE(check.Kind, kind);
        QCOMPARE(check.Version, version);
        QCOMPARE(check.Reason.isEmpty(), kind != TSettingsFileKind::sfkUnreadable);
        // Looking changes nothing.
        QCOMPARE(qftest::ReadFile(file), bytes);
    }

    void missingFileIsAFirstStart()
    {
        QCOMPARE(InspectSettingsFile(Folder() + QStringLiteral("/none.appsettings"), QStringLiteral("7.0.0")).Kind,
                 TSettingsFileKind::sfkMissing);
    }

    // The copy of a day keeps its name while it holds the same bytes; other
    // bytes get the next number, so no copy is ever overwritten.
    void copiesAreNeverOverwritten()
    {
        const QString file = Folder() + QStringLiteral("/copies/q.appsettings");
        const QDate day(2026, 3, 1);
        qftest::WriteFile(file, "first");
        const QString first = file + QStringLiteral(".2026-03-01.bak");
        QCOMPARE(KeepSettingsCopy(file, false, day), first);
        QCOMPARE(qftest::ReadFile(file), QByteArray("first"));
        QCOMPARE(KeepSettingsCopy(file, false, day), first);
        qftest::WriteFile(file, "second");
        const QString second = file + QStringLiteral(".2026-03-01-2.bak");
        QCOMPARE(KeepSettingsCopy(file, true, day), second);
        QVERIFY(!QFile::exists(file));
        QCOMPARE(qftest::ReadFile(first), QByteArray("first"));
        QCOMPARE(qftest::ReadFile(second), QByteArray("second"));
        // Moved aside onto a copy of the same bytes: the copy stays, the
        // file goes.
        qftest::WriteFile(file, "first");
        QCOMPARE(KeepSettingsCopy(file, true, day), first);
        QVERIFY(!QFile::exists(file));
        QCOMPARE(QDir(Folder() + QStringLiteral("/copies")).entryList(QDir::Files).size(), 2);
    }
};

QF_TEST_GUILESS_MAIN(TestSettingsFileCheck)
#include "tst_SettingsFileCheck.moc"
