// The About box: its texts, the product name as a link only when a product
// page is configured (the hand exactly over the name), copying the product
// information with its callout, and closing.
#include "dialogs/About.h"
#include "foundation/Common.AppMessages.h"
#include "foundation/Common.AppRuntime.h"
#include "foundation/uProductInfo.h"
#include "support/LogCapture.h"
#include "support/MessageRecorder.h"
#include "support/ModalDriver.h"
#include "support/TestSupport.h"
#include "support/UpdateSigning.h"
#include "dialogs/ResultDialogFixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>

namespace {

QLabel *Label(QWidget *ADialog, const char *AName) { return ADialog->findChild<QLabel *>(QLatin1String(AName)); }

// The cursor shape the version line shows with the pointer at AX.
Qt::CursorShape CursorAt(QLabel *ALabel, int AX)
{
    const QPointF at(AX, ALabel->height() / 2);
    QMouseEvent move(QEvent::MouseMove, at, ALabel->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(ALabel, &move);
    return ALabel->cursor().shape();
}

} // namespace

class TestAbout : public QObject {
    Q_OBJECT
    std::unique_ptr<QMainWindow> FMain;

private Q_SLOTS:
    void initTestCase()
    {
        qftest::StartTestLog();
        FMain = qftest::ShowMainWindow();
    }
    void cleanupTestCase() { FMain.reset(); }

    void texts()
    {
        TfmAbout box;
        box.FillAboutInfo(QString());
        QCOMPARE(box.CaptionLabel()->text(), QStringLiteral("About"));
        const QString expected = QStringLiteral("Quillfen | Version: ") + GetAppVersion() + QStringLiteral(" (") +
                                 QLocale().toString(GetReleaseDate(), QLocale::ShortFormat) + QLatin1Char(')');
        QCOMPARE(Label(&box, "txtVersion")->text(), expected);
        QCOMPARE(Label(&box, "txtCopyright")->text(),
                 QStringLiteral("\u00A9 %1 The Quillfen developers").arg(QDate::currentDate().year()));
        QVERIFY(!Label(&box, "imgMain")->pixmap().isNull());
        qftest::VerifyControlsNamed(&box);
    }

    // Without a configured page the name is plain text: no hand, no click.
    void nameIsNoLinkWithoutProductPage()
    {
        qftest::TRecordingOpener opener;
        TfmAbout box;
        box.FillAboutInfo(QString());
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QLabel *version = Label(&box, "txtVersion");
        for (int x = 0; x < version->width(); x += 4)
            QVERIFY2(CursorAt(version, x) != Qt::PointingHandCursor, qPrintable(QString::number(x)));
        QTest::mouseClick(version, Qt::LeftButton, {}, QPoint(version->width() / 2, version->height() / 2));
        QVERIFY(opener.Opened.isEmpty());
    }

    // With a page the hand shows exactly over the name, which opens it;
    // elsewhere on the line a click does nothing.
    void nameLinksToProductPage()
    {
        const QString page = QStringLiteral("https://example.org/quillfen?tag=x");
        qftest::TRecordingOpener opener;
        TfmAbout box;
        box.FillAboutInfo(page);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QLabel *version = Label(&box, "txtVersion");
        QCOMPARE(version->accessibleName().left(8), QStringLiteral("Quillfen"));

        // The line is centred: the name starts where the whole text does.
        const QFontMetrics metrics = version->fontMetrics();
        const int textWidth = metrics.horizontalAdvance(version->accessibleName());
        const int nameWidth = metrics.horizontalAdvance(QStringLiteral("Quillfen"));
        const int start = (version->width() - textWidth) / 2;
        int first = -1, last = -1;
        for (int x = 0; x < version->width(); ++x)
            if (CursorAt(version, x) == Qt::PointingHandCursor) {
                if (first < 0)
                    first = x;
                last = x;
            }
        QVERIFY2(first >= 0, "no hand cursor anywhere on the version line");
        QVERIFY2(qAbs(first - start) <= 3, qPrintable(QStringLiteral("hand from %1, text from %2").arg(first).arg(start)));
        QVERIFY2(qAbs(last - (start + nameWidth)) <= 3,
                 qPrintable(QStringLiteral("hand to %1, name to %2").arg(last).arg(start + nameWidth)));
        // Back to the normal cursor after the name.
        QVERIFY(CursorAt(version, last + 10) != Qt::PointingHandCursor);

        QTest::mouseClick(version, Qt::LeftButton, {}, QPoint(last + 20, version->height() / 2));
        QVERIFY(opener.Opened.isEmpty());
        QTest::mouseClick(version, Qt::LeftButton, {}, QPoint(first + nameWidth / 2, version->height() / 2));
        QCOMPARE(opener.Opened.size(), 1);
        QCOMPARE(opener.Opened.first(), QUrl(page));
    }

    void copyProductInformation()
    {
        TfmAbout box;
        box.FillAboutInfo(QString());
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
        QLabel *callout = Label(&box, "cplClip");
        QVERIFY(!callout->isVisible());
        QTest::mouseClick(box.findChild<QPushButton *>(QStringLiteral("lCopyToClipboard")), Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("Product: Quillfen\nBuild: ") + GetAppVersion() + QLatin1Char('\n') +
                     GetOSVersionText() + QLatin1Char('\n'));
        QVERIFY(callout->isVisible());
        // Inside the box and on two lines.
        QVERIFY(box.Body()->rect().contains(callout->geometry()));
        QVERIFY(callout->height() > 2 * callout->fontMetrics().height());
        QTest::qWait(1500);
        QVERIFY(callout->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!callout->isVisible(), 2000);
    }

    // OK, Escape and the close picture all close with "OK", and the main
    // window is dimmed while the box is open.
    void closing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("OK") << "OK";
        QTest::newRow("Escape") << "Escape";
        QTest::newRow("close picture") << "close";
    }
    void closing()
    {
        QFETCH(QString, how);
        qftest::TModalWatchdog watchdog;
        qftest::TMessageRecorder<TFadeRequestMessage> fades;
        qftest::WhenModal([how](QWidget *AModal) {
            auto *box = qobject_cast<TfmAbout *>(AModal);
            QVERIFY(box);
            if (how == QLatin1String("OK"))
                QTest::mouseClick(box->findChild<QPushButton *>(QStringLiteral("btnOK")), Qt::LeftButton);
            else if (how == QLatin1String("Escape"))
                QTest::keyClick(box, Qt::Key_Escape);
            else
                box->CloseButton()->click();
        });
        QCOMPARE(TfmAbout::ShowForm(), int(mrOk));
        QVERIFY(!watchdog.Fired());
        QCOMPARE(fades.Count(), 2);
        QCOMPARE(fades.Seen[0].Value, true);
        QCOMPARE(fades.Seen[1].Value, false);
    }
};

QF_TEST_WIDGETS_MAIN(TestAbout)
#include "tst_About.moc"
