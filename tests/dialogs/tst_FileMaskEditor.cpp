// The file-mask editor: which masks OK accepts, the warning for the others,
// and closing without OK never checks.
#include "dialogs/AppDialogAnswers.h"
#include "dialogs/FileMaskEditor.h"
#include "support/ModalDriver.h"
#include "support/TestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QToolButton>

// Checks the mask rule twice for each table row, once through IsValidMask and once through the
// open editor, so the two cannot drift apart. The modal tests queue their clicks with a zero timer
// and arm the answer to the warning before calling exec, because exec does not return until the
// editor is closed. The editors are children of one main window that lives for the whole run. The
// last test measures the form with and without its description row.
class TestFileMaskEditor : public QObject {
    Q_OBJECT

    std::unique_ptr<QMainWindow> FMain;

private Q_SLOTS:
    void initTestCase()
    {
        // The message dialog needs a main window to be the application's own.
        FMain = std::make_unique<QMainWindow>();
        FMain->resize(800, 600);
        FMain->show();
    }

    void maskCharacters_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<bool>("accepted");
        // A string of one NUL character. It is put into the masks with arg because a plain C
        // string literal would end at the NUL, and the mask would lose the character under test.
        const QString nul(QChar(0));
        QTest::newRow("file: wildcard and extension") << int(mtFileMask) << "*.jpg" << true;
        QTest::newRow("file: question marks") << int(mtFileMask) << "IMG_????.*" << true;
        QTest::newRow("file: tilde is a name character") << int(mtFileMask) << "~backup*" << true;
        QTest::newRow("file: backslash is a name character") << int(mtFileMask) << "a\\b*" << true;
        QTest::newRow("file: slash") << int(mtFileMask) << "photos/*.jpg" << false;
        QTest::newRow("file: NUL") << int(mtFileMask) << QStringLiteral("a%1b").arg(nul) << false;
        QTest::newRow("folder: path pattern") << int(mtFolderMask) << "/home/*/cache*" << true;
        QTest::newRow("folder: backslash") << int(mtFolderMask) << "/data/a\\b" << true;
        QTest::newRow("folder: NUL") << int(mtFolderMask) << QStringLiteral("/data/%1").arg(nul) << false;
        // An empty mask holds no forbidden character and counts as valid, so OK closes the editor
        // without a warning.
        QTest::newRow("empty") << int(mtFileMask) << "" << true;
    }
    void maskCharacters()
    {
        QFETCH(int, type);
        QFETCH(QString, mask);
        QFETCH(bool, accepted);
        QCOMPARE(IsValidMask(mask, TMaskType(type)), accepted);

        // The dialog follows the same rule: a refused mask keeps it open
        // behind the warning, an accepted one closes it with OK.
        TfmFileMaskEditor editor(FMain.get());
        editor.MaskType = TMaskType(type);
        editor.edMask->setText(mask);
        QString warning;
        bool warned = false;
        bool openAfterWarning = false;
        // Fires once exec has started its event loop. For a refused mask the click returns only
        // after the warning is closed, so the next line sees the editor's state after it; reject
        // then ends exec. An accepted mask has already hidden the editor, and nothing more is
        // done.
        QTimer::singleShot(0, &editor, [&] {
            editor.bOK->click();
            // Back from the warning: the editor must still be open.
            openAfterWarning = editor.isVisible();
            if (openAfterWarning)
                editor.reject();
        });
        // Armed before exec, and only where a warning is expected, so warned stays false for the
        // accepted masks.
        if (!accepted)
            qftest::AnswerAppDialog(QStringLiteral("OK"), &editor, &warning, &warned);
        qftest::TModalWatchdog watchdog(5000);
        const int result = editor.exec();
        QCOMPARE(result == QDialog::Accepted, accepted);
        QCOMPARE(warned, !accepted);
        QCOMPARE(openAfterWarning, !accepted);
        if (!accepted)
            QVERIFY2(warning.contains(QStringLiteral("Please remove the following symbols from the mask:")),
                     qPrintable(warning));
    }

    // The warning names every character of the kind, control characters by
    // their visible pictures.
    void warningNamesTheCharacters()
    {
        // A file mask refuses the slash as well as NUL, a folder mask NUL alone, as a slash
        // belongs to its paths. U+2400 is the visible symbol that stands for NUL, which itself
        // would not show.
        QCOMPARE(InvalidMaskMessage(mtFileMask),
                 QStringLiteral("Please remove the following symbols from the mask:  \u2400/    "));
        QCOMPARE(InvalidMaskMessage(mtFolderMask),
                 QStringLiteral("Please remove the following symbols from the mask:  \u2400    "));
    }

    void closingWithoutOkNeverChecks_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Cancel") << "cancel";
        QTest::newRow("Escape") << "escape";
        QTest::newRow("close button") << "close";
    }
    void closingWithoutOkNeverChecks()
    {
        QFETCH(QString, how);
        TfmFileMaskEditor editor(FMain.get());
        // The slash is what a file mask refuses, so a check made on closing would have something
        // to warn about.
        editor.edMask->setText(QStringLiteral("a/b"));
        bool warned = false;
        qftest::AnswerAppDialog(QStringLiteral("OK"), &editor, nullptr, &warned, 500);
        QTimer::singleShot(0, &editor, [&] {
            if (how == QLatin1String("cancel"))
                editor.bCancel->click();
            else if (how == QLatin1String("escape"))
                QTest::keyClick(editor.edMask, Qt::Key_Escape);
            else
                editor.CloseButton()->click();
        });
        qftest::TModalWatchdog watchdog(5000);
        QCOMPARE(editor.exec(), int(mrCancel));
        // Shows that the editor was closed by the click or key and not by the watchdog, which
        // would leave the cause open.
        QVERIFY(!watchdog.Fired());
        // Longer than the 500 given to AnswerAppDialog above, so a warning that comes late, after
        // the editor has closed, is still noticed.
        QTest::qWait(600);
        QVERIFY(!warned);
    }

    // Without its description row the dialog is shorter, with no gap left.
    void hiddenDescriptionShrinksTheForm()
    {
        TfmFileMaskEditor full(FMain.get());
        full.show();
        TfmFileMaskEditor maskOnly(FMain.get());
        // Hidden before the first show, so the form gets its size without the row. Both forms are
        // visible while they are compared, which makes their heights final.
        maskOnly.edDescription->hide();
        maskOnly.lDescription->hide();
        maskOnly.show();
        QCOMPARE(full.height(), 145);
        QVERIFY2(maskOnly.height() < full.height() - 15,
                 qPrintable(QStringLiteral("%1 vs %2").arg(maskOnly.height()).arg(full.height())));
        QCOMPARE(full.width(), 361);
    }
};

QF_TEST_WIDGETS_MAIN(TestFileMaskEditor)
#include "tst_FileMaskEditor.moc"
