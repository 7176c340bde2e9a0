// The eliding label: the whole text when it fits; otherwise a shortened one
// that fits, keeping the ends its mode keeps; text() stays whole.
#include "foundation/widgets/uElidedLabel.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QFontMetrics>

// Shows an eliding label at a fixed width and checks ShownText, the string it really displays,
// against the whole text. Each row gives the mode, the width and the start and end that must
// survive. The label must be exposed before it is asked, so that its final size counts.
class TElidedLabelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void shortensOnlyWhatDoesNotFit_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("keptStart");
        QTest::addColumn<QString>("keptEnd");
        const QString whole = QStringLiteral("/home/ann/Pictures/Holiday 2023/IMG_4102 (copy).jpg");
        QTest::newRow("wide: whole text") << int(Qt::ElideMiddle) << 2000 << whole << whole;
        QTest::newRow("narrow path: start and file name") << int(Qt::ElideMiddle) << 200 << "/home" << "jpg";
        // Eliding on the right drops the end, so the text must finish with the ellipsis character
        // U+2026.
        QTest::newRow("narrow details: the start") << int(Qt::ElideRight) << 120 << "/home" << QString(QChar(0x2026));
    }
    void shortensOnlyWhatDoesNotFit()
    {
        QFETCH(int, mode);
        QFETCH(int, width);
        QFETCH(QString, keptStart);
        QFETCH(QString, keptEnd);
        // Must match the text in the data function, whose first row expects it whole.
        const QString whole = QStringLiteral("/home/ann/Pictures/Holiday 2023/IMG_4102 (copy).jpg");
        TElidedLabel label{Qt::TextElideMode(mode)};
        label.setAlignment(Qt::AlignCenter);
        label.setText(whole);
        label.resize(width, 24);
        label.show();
        QVERIFY(QTest::qWaitForWindowExposed(&label));
        QCOMPARE(label.text(), whole);
        const QString shown = label.ShownText();
        QVERIFY2(label.fontMetrics().horizontalAdvance(shown) <= label.contentsRect().width(), qPrintable(shown));
        QVERIFY2(shown.startsWith(keptStart) || shown == whole, qPrintable(shown));
        QVERIFY2(shown.endsWith(keptEnd), qPrintable(shown));
        // Works both ways: at 2000 pixels nothing may be cut, at 200 and 120 something must be.
        QCOMPARE(shown == whole, width == 2000);
    }
};

QF_TEST_WIDGETS_MAIN(TElidedLabelTest)
#include "tst_ElidedLabel.moc"
