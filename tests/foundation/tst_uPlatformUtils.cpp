/*
 * Checks starting programs, opening addresses and documents, and handing on a downloaded update.
 * The process tests run real system programs and compare the text that RunTask returns. The
 * opening tests create a TRecordingOpener before the call and read the addresses that reached it.
 * The update tests write a package and its .sig file, set a key provider, run the update and then
 * look both at the opener and at what is left on disk. The key provider is shared by the whole
 * process, so each test that replaces it puts the previous one back.
 */
#include "foundation/uPlatformUtils.h"
#include "support/TestSupport.h"
#include "support/UpdateSigning.h"

#include <sodium.h>

#include <QDir>
#include <QFile>

using qftest::TKeyPair;
using qftest::TRecordingOpener;

class TestPlatformProcesses : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // libsodium has to be initialised before the key pairs are used. It returns 0 the first time
    // and 1 when it was ready already, so only a negative value is a failure.
    void initTestCase() { QVERIFY(sodium_init() >= 0); }

    void runTaskReturnsStandardOutput_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("expected");

        // printf with %s gives its argument back unchanged. Had a shell seen this text, the
        // quotes, $HOME and the commands would have been replaced or run, and the output would
        // differ.
        const QString shellish = QStringLiteral("a; echo pwned | cat > x && $(id) `id` * \"q\" 'q' \\ $HOME");
        QTest::newRow("metacharacters reach the program as one argument")
            << "/usr/bin/printf" << QStringList{QStringLiteral("%s"), shellish} << shellish;
        QTest::newRow("utf-8 output") << "/usr/bin/printf" << QStringList{QStringLiteral("%s"), QStringLiteral("Größe ✓")}
                                      << QStringLiteral("Größe ✓");
        // The exit code does not decide about the text: what was printed before exit 3 is
        // returned.
        QTest::newRow("non-zero exit keeps its output")
            << "/bin/sh" << QStringList{QStringLiteral("-c"), QStringLiteral("printf partial; exit 3")}
            << QStringLiteral("partial");
        QTest::newRow("standard error is not captured")
            << "/bin/sh" << QStringList{QStringLiteral("-c"), QStringLiteral("echo noise >&2; printf ok")}
            << QStringLiteral("ok");
        // The shell kills itself, which counts as a crash and not as an exit, so the text printed
        // before it is dropped.
        QTest::newRow("crash gives empty text")
            << "/bin/sh" << QStringList{QStringLiteral("-c"), QStringLiteral("printf lost; kill -9 $$")} << QString();
        QTest::newRow("missing program gives empty text")
            << "/no/such/program" << QStringList{QStringLiteral("x")} << QString();
        // cat without arguments copies its input until that ends, so it returns only when RunTask
        // leaves no input open.
        QTest::newRow("program reading input does not hang")
            << "/bin/cat" << QStringList{} << QString();
    }
    void runTaskReturnsStandardOutput()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(QString, expected);
        QCOMPARE(RunTask(program, arguments), expected);
    }

    void runTaskNeverHandsArgumentsToAShell()
    {
        const QString marker = qftest::HomeDir() + QStringLiteral("/pwned");
        // Tries a command separator as well as a substitution; either would create the marker file
        // if a shell took part.
        const QString hostile = QStringLiteral("x; touch ") + marker + QStringLiteral(" && echo $(touch ") + marker +
                                QStringLiteral(")");
        // Both checks are needed: the echoed text shows that the argument arrived whole, the
        // absent marker that nothing in it was run.
        QCOMPARE(RunTask(QStringLiteral("/bin/echo"), {hostile}), hostile + QLatin1Char('\n'));
        QVERIFY(!QFile::exists(marker));
    }

    void runTaskReadsOutputLargerThanAPipe()
    {
        // More than a pipe buffer: the child must not block on a full pipe.
        const QString out = RunTask(QStringLiteral("/usr/bin/seq"), {QStringLiteral("1"), QStringLiteral("100000")});
        // The numbers and their line feeds come to 588,895 bytes, far above the 64 KiB a Linux
        // pipe usually holds. The count finds lost lines, and the line feed before the last number
        // proves that line complete.
        QCOMPARE(out.count(QLatin1Char('\n')), 100000);
        QVERIFY(out.endsWith(QStringLiteral("\n100000\n")));
    }

    void appleScriptIsUnavailable()
    {
        // Starts with an old text to show that a failed call replaces it with the message.
        // RunAppleScript has no such way to report and gives an empty text.
        QString result = QStringLiteral("stale");
        QVERIFY(!ExecuteAppleScript(QStringLiteral("tell application \"Photos\" to get version"), result));
        QCOMPARE(result, QStringLiteral("AppleScript is not available on this system"));
        QCOMPARE(RunAppleScript(QStringLiteral("return 1")), QString());
    }

    void openUrlAcceptsOnlySafeSchemes_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<QString>("scheme");

        // For refused addresses the scheme column stays empty and is not compared. QUrl turns the
        // scheme into lower case, so HTTP is expected as http, and a plain path has to arrive as a
        // file address.
        QTest::newRow("https") << "https://example.com/manual?lang=en" << true << "https";
        QTest::newRow("http upper case") << "HTTP://example.com/" << true << "http";
        QTest::newRow("mailto") << "mailto:support@example.com?subject=Log" << true << "mailto";
        QTest::newRow("file address") << "file:///tmp/manual.pdf" << true << "file";
        QTest::newRow("plain path") << "/tmp/manual.pdf" << true << "file";
        QTest::newRow("ftp") << "ftp://example.com/x" << false << "";
        QTest::newRow("javascript") << "javascript:alert(1)" << false << "";
        QTest::newRow("data") << "data:text/html,<script>x</script>" << false << "";
        QTest::newRow("smb") << "smb://server/share" << false << "";
        QTest::newRow("custom handler") << "x-quillfen-evil:run" << false << "";
    }
    void openUrlAcceptsOnlySafeSchemes()
    {
        QFETCH(QString, address);
        QFETCH(bool, opened);
        QFETCH(QString, scheme);
        TRecordingOpener opener;
        QCOMPARE(OpenURL(address), opened);
        // Returning false is not enough: a refused address must not reach the opener at all.
        QCOMPARE(opener.Opened.size(), opened ? 1 : 0);
        if (opened)
            QCOMPARE(opener.Opened.first().scheme(), scheme);
    }

    void openUrlKeepsBlanksAndQuotesInOneAddress()
    {
        TRecordingOpener opener;
        QVERIFY(OpenURL(QStringLiteral("https://example.com/a b/\"c\"?q=d e")));
        QCOMPARE(opener.Opened.size(), 1);
        const QUrl url = opener.Opened.first();
        QCOMPARE(url.host(), QStringLiteral("example.com"));
        QCOMPARE(url.path(), QStringLiteral("/a b/\"c\""));
        // The query is asked for fully decoded because QUrl leaves some characters encoded by
        // default, unlike for path().
        QCOMPARE(url.query(QUrl::FullyDecoded), QStringLiteral("q=d e"));

        // Emptied so that first() is the address of the second call.
        opener.Opened.clear();
        QVERIFY(OpenURL(QStringLiteral("/tmp/my \"photos\" log.txt")));
        QCOMPARE(opener.Opened.first().toLocalFile(), QStringLiteral("/tmp/my \"photos\" log.txt"));
    }

    void emptyTextsOpenNothing()
    {
        TRecordingOpener opener;
        QVERIFY(!OpenURL(QString()));
        QVERIFY(!OpenDocument(QString()));
        QVERIFY(opener.Opened.isEmpty());
    }

    void openDocumentOpensTheFile()
    {
        TRecordingOpener opener;
        // The file is never created here, so OpenDocument passes a path on without asking whether
        // it exists.
        QVERIFY(OpenDocument(QStringLiteral("/var/log/qfn 2026-01-01.log")));
        QCOMPARE(opener.Opened.size(), 1);
        QVERIFY(opener.Opened.first().isLocalFile());
        QCOMPARE(opener.Opened.first().toLocalFile(), QStringLiteral("/var/log/qfn 2026-01-01.log"));
        // When the opener declines, the caller has to learn of it through the result.
        opener.Accept = false;
        QVERIFY(!OpenDocument(QStringLiteral("/var/log/x.log")));
    }

    void updateInstallsOnlyWithAValidSignature_data()
    {
        // The rows hold words instead of keys and signatures, since the key pairs are made anew
        // for each row in the test itself.
        QTest::addColumn<QString>("keyCase");
        QTest::addColumn<QString>("signatureCase");
        QTest::addColumn<bool>("handedOn");

        QTest::newRow("good signature") << "right" << "good" << true;
        QTest::newRow("package changed after signing") << "right" << "tampered" << false;
        QTest::newRow("signed with another key") << "other" << "good" << false;
        QTest::newRow("signature file missing") << "right" << "missing" << false;
        QTest::newRow("signature file truncated") << "right" << "truncated" << false;
        QTest::newRow("no key configured") << "empty" << "good" << false;
        QTest::newRow("key is not base64 of a key") << "garbage" << "good" << false;
    }
    void updateInstallsOnlyWithAValidSignature()
    {
        QFETCH(QString, keyCase);
        QFETCH(QString, signatureCase);
        QFETCH(bool, handedOn);

        const TKeyPair signer, stranger;
        const QString package = qftest::HomeDir() + QStringLiteral("/update/quillfen_7.1.0_amd64.deb");
        const QString sigFile = package + QStringLiteral(".sig");
        // The rows share one path. A signature left by an earlier row would otherwise spoil the
        // row in which it has to be missing.
        QFile::remove(package);
        QFile::remove(sigFile);
        QByteArray content(300000, '\0');
        for (int i = 0; i < content.size(); ++i)
            content[i] = char(i * 31 + 7);
        // Signed before the content is changed below, so that the signature belongs to the
        // untouched bytes.
        QByteArray signature = signer.Sign(content);
        // Flips one bit in the middle: byte 123456 goes from 199 to 198, while the length stays
        // the same.
        if (signatureCase == QLatin1String("tampered"))
            content[123456] = char(content[123456] ^ 1);
        if (signatureCase == QLatin1String("truncated"))
            signature.chop(1);
        qftest::WriteFile(package, content);
        if (signatureCase != QLatin1String("missing"))
            qftest::WriteFile(sigFile, signature);

        // Stays empty for the case named empty, which no branch below handles.
        QString key;
        if (keyCase == QLatin1String("right"))
            key = signer.PublicBase64();
        else if (keyCase == QLatin1String("other"))
            key = stranger.PublicBase64();
        else if (keyCase == QLatin1String("garbage"))
            key = QStringLiteral("not a key!");
        // The provider holds its own copy of the key and is asked for it during the update.
        const TUpdateKeyProvider previous = SetUpdatePublicKeyProvider([key] { return key; });
        TRecordingOpener opener;

        QCOMPARE(RunApplicationUpdate(package), handedOn);
        SetUpdatePublicKeyProvider(previous);

        if (handedOn) {
            QCOMPARE(opener.Opened.size(), 1);
            QCOMPARE(opener.Opened.first().toLocalFile(), package);
            QVERIFY(QFile::exists(package));
        } else {
            // Nothing unchecked is opened or left lying around.
            QVERIFY(opener.Opened.isEmpty());
            QVERIFY(!QFile::exists(package));
            QVERIFY(!QFile::exists(sigFile));
        }
    }

    void updateWithoutAnyKeyProviderInstallsNothing()
    {
        const TKeyPair signer;
        const QString package = qftest::HomeDir() + QStringLiteral("/update/plain.deb");
        // The signature is good, so the missing provider alone is the reason for the refusal, and
        // the package is deleted as after a bad signature.
        qftest::WriteFile(package, "payload");
        qftest::WriteFile(package + QStringLiteral(".sig"), signer.Sign("payload"));
        const TUpdateKeyProvider previous = SetUpdatePublicKeyProvider(nullptr);
        TRecordingOpener opener;
        QVERIFY(!RunApplicationUpdate(package));
        SetUpdatePublicKeyProvider(previous);
        QVERIFY(opener.Opened.isEmpty());
        QVERIFY(!QFile::exists(package));
    }

    void verifiedUpdateThatNoHandlerTakesIsKept()
    {
        const TKeyPair signer;
        const QString package = qftest::HomeDir() + QStringLiteral("/update/kept.deb");
        qftest::WriteFile(package, "payload");
        qftest::WriteFile(package + QStringLiteral(".sig"), signer.Sign("payload"));
        const QString key = signer.PublicBase64();
        const TUpdateKeyProvider previous = SetUpdatePublicKeyProvider([key] { return key; });
        TRecordingOpener opener;
        // RunApplicationUpdate returns false here too, but for another reason: the package passed
        // the check and was offered once. It stays on disk so that the user can still install it.
        opener.Accept = false;
        QVERIFY(!RunApplicationUpdate(package));
        SetUpdatePublicKeyProvider(previous);
        QCOMPARE(opener.Opened.size(), 1);
        QVERIFY(QFile::exists(package));
    }

    void emptyPackageVerifiesLikeAnyOther()
    {
        const TKeyPair signer;
        const QString package = qftest::HomeDir() + QStringLiteral("/update/empty.deb");
        qftest::WriteFile(package, QByteArray());
        qftest::WriteFile(package + QStringLiteral(".sig"), signer.Sign(QByteArray()));
        // Reports failure by throwing, so returning normally is the check. The signature of
        // another text must then be refused, which shows that an empty package is not simply waved
        // through.
        VerifyUpdateSignature(package, signer.PublicBase64());
        qftest::WriteFile(package + QStringLiteral(".sig"), signer.Sign("x"));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, VerifyUpdateSignature(package, signer.PublicBase64()));
    }
};

QF_TEST_GUILESS_MAIN(TestPlatformProcesses)
#include "tst_uPlatformUtils.moc"
