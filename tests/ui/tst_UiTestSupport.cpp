// The window tests' own support: an isolated widgets application, the
// screenshot helper that writes what a widget paints, and finding a control
// by its object name.
#include "support/Controls.h"
#include "support/Screenshot.h"
#include "support/TestSupport.h"

#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>

// Exercises the helpers the window tests depend on, so that a fault in them shows up here first.
// The slots share no state: each test makes the widgets it needs on its own stack. The lookup test
// runs once for each row its data slot adds, with the expected outcome carried in the row.
class TUiTestSupportTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void environmentIsIsolated()
    {
        // A prefix check: any folder below the test home passes, and a failure prints the path.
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
        // The picture is in device pixels: at a ratio of 2 the 120 x 40 label gives 240 x 80.
        QCOMPARE(image.size(), label.size() * label.devicePixelRatio());
        // Close to the corner, above the vertically centred text, so the background colour is what
        // gets read.
        QCOMPARE(image.pixelColor(2, 2), QColor(0xff, 0, 0));
    }

    // A control is found by name at any depth, and only as its own kind.
    void childFindsByNameAndKind_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("kind");
        QTest::addColumn<bool>("found");
        QTest::newRow("a grandchild") << QByteArray("txtCaption") << QByteArray("QLabel") << true;
        QTest::newRow("as any widget") << QByteArray("txtCaption") << QByteArray("QWidget") << true;
        QTest::newRow("of another kind") << QByteArray("txtCaption") << QByteArray("QPushButton") << false;
        QTest::newRow("not made yet") << QByteArray("txtLater") << QByteArray("QLabel") << false;
    }
    void childFindsByNameAndKind()
    {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, kind);
        QFETCH(bool, found);
        QWidget window;
        // An unnamed widget sits between, which makes the label a grandchild; the window deletes
        // both.
        auto *label = new QLabel(new QWidget(&window));
        label->setObjectName(QStringLiteral("txtCaption"));
        QObject *child = nullptr;
        // The kind is a template argument, so each row's text has to be mapped to a type here.
        if (kind == "QLabel")
            child = qftest::ChildIfMade<QLabel>(window, name.constData());
        else if (kind == "QPushButton")
            child = qftest::ChildIfMade<QPushButton>(window, name.constData());
        else
            child = qftest::ChildIfMade<QWidget>(window, name.constData());
        QCOMPARE(child, found ? static_cast<QObject *>(label) : nullptr);
        if (found)
            QCOMPARE(qftest::Child<QWidget>(window, name.constData()), label);
    }
};

QF_TEST_WIDGETS_MAIN(TUiTestSupportTest)
#include "tst_UiTestSupport.moc"
