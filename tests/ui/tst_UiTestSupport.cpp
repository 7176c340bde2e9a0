// The window tests' own support: an isolated widgets application and the
// screenshot helper that writes what a widget paints.
#include "support/Screenshot.h"
#include "support/TestSupport.h"

#include <QLabel>
#include <QStandardPaths>

class TUiTestSupportTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void environmentIsIsolated()
    {
        const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
        QVERIFY2(config.startsWith(qftest::HomeDir()), qPrintable(config));
    }

    void widgetShotHoldsWhatTheWidgetPaints()
    {
        QLabel label(QStringLiteral("Quillfen"));
        label.setStyleSheet(QStringLiteral("background: #ff0000; color: #ffffff"));
        label.resize(120, 40);
        const QString path = qftest::SaveWidgetShot(&label, QStringLiteral("support-label"));
        QVERIFY(!path.isEmpty());
        const QImage image(path);
        QCOMPARE(image.size(), label.size() * label.devicePixelRatio());
        QCOMPARE(image.pixelColor(2, 2), QColor(0xff, 0, 0));
    }
};

QF_TEST_WIDGETS_MAIN(TUiTestSupportTest)
#include "tst_UiTestSupport.moc"
