// The bundled user guide: written at build time as a real PDF, found for a
// language, and what the Help command opens when a language has none.
#include "dialogs/uUserGuide.h"
#include "foundation/Common.AppRuntime.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"
#include "support/UpdateSigning.h"

#include <QFileInfo>
#include <QRegularExpression>

class TestUserGuide : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { qftest::StartTestLog(); }

    // The build wrote a whole PDF of a few pages from the text source.
    void guideIsAPdf()
    {
        const QString guide = BundledUserGuide(QStringLiteral("en"));
        QVERIFY2(!guide.isEmpty(), qPrintable(GetHelpPath()));
        QCOMPARE(guide, GetHelpPath() + QStringLiteral("en/Quillfen.pdf"));
        const QByteArray pdf = qftest::ReadFile(guide);
        QVERIFY(pdf.startsWith("%PDF-"));
        QVERIFY(pdf.trimmed().endsWith("%%EOF"));
        const QString text = QString::fromLatin1(pdf);
        const qsizetype pages = text.count(QRegularExpression(QStringLiteral("/Type\\s*/Page(?!s)")));
        QVERIFY2(pages >= 1 && pages <= 6, qPrintable(QString::number(pages)));
    }

    void target_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("online");
        QTest::addColumn<QString>("expected"); // "en" for the bundled English guide
        const QString manual = QStringLiteral("https://example.org/files/QFN_User_Manual.pdf");
        QTest::newRow("bundled language") << "en" << manual << "en";
        QTest::newRow("missing language, online manual") << "de" << manual << manual;
        QTest::newRow("missing language, no address") << "de" << "" << "en";
        QTest::newRow("no language, no address") << "" << "" << "en";
        QTest::newRow("a path is no language") << "../en" << "" << "en";
        QTest::newRow("a path is no language, online") << "../en" << manual << manual;
    }
    void target()
    {
        QFETCH(QString, language);
        QFETCH(QString, online);
        QFETCH(QString, expected);
        if (expected == QLatin1String("en"))
            expected = BundledUserGuide(QStringLiteral("en"));
        QCOMPARE(UserGuideTarget(language, online), expected);
    }

    // In a build without a manual address the Help command opens the
    // bundled guide.
    void helpCommandOpensTheGuide()
    {
        qftest::TRecordingOpener opener;
        QVERIFY(ShowUserGuide());
        QCOMPARE(opener.Opened.size(), 1);
        QCOMPARE(opener.Opened.first().toLocalFile(), BundledUserGuide(QStringLiteral("en")));
    }
};

QF_TEST_WIDGETS_MAIN(TestUserGuide)
#include "tst_UserGuide.moc"
