// Every dialog as a screen reader meets it when it opens: each shown
// control has a role and a name in words (no "X", no value for a name, no
// object names), on every page of the settings window.
#include "dialogs/About.h"
#include "dialogs/AppSettingsForm.h"
#include "dialogs/Delete.h"
#include "dialogs/FileMaskEditor.h"
#include "dialogs/MoveTo.h"
#include "dialogs/SearchFilterDlg.h"
#include "dialogs/Update.h"
#include "engine/uEngineStartup.h"
#include "foundation/widgets/uAppDialog.h"
#include "support/Accessibility.h"
#include "support/ModalDriver.h"
#include "support/TestSupport.h"

#include <QMainWindow>
#include <QTabWidget>

#include <functional>

// QTest stores column values as QVariant, so the type has to be known to the meta-type system
// before addColumn and QFETCH can use it.
Q_DECLARE_METATYPE(std::function<void()>)

class TAccessibleDialogsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<QMainWindow> FMain;

    // The faults of the modal dialog AOpen shows (its pages one by one when
    // it has a page control), after which it is cancelled.
    static QStringList FaultsOf(const std::function<void()> &AOpen)
    {
        QStringList faults;
        // Tells "no dialog came" from "a dialog without faults", which would both leave the list
        // empty.
        bool seen = false;
        qftest::TModalWatchdog watchdog;
        // Set up before AOpen() is called, because that call blocks in the dialog's exec() and
        // returns only after the dialog has closed.
        qftest::WhenModal([&](QWidget *ADialog) {
            seen = true;
            const auto *pages = ADialog->findChild<QTabWidget *>();
            // Without a page control the loop runs once, on the dialog as it is. With one, each
            // page is made current first, because only shown controls are examined.
            for (int page = 0; page < (pages ? pages->count() : 1); ++page) {
                if (pages)
                    const_cast<QTabWidget *>(pages)->setCurrentIndex(page);
                // Page numbers count from 0, so a fault on the second page reads "<object name>
                // page 1: ...".
                for (const QString &fault : qftest::UnnamedControls(ADialog))
                    faults << ADialog->objectName() + QStringLiteral(" page %1: ").arg(page) + fault;
            }
            // Ends the exec() that AOpen() waits in. Without it the test would hang until the
            // watchdog stepped in.
            QTest::keyClick(ADialog, Qt::Key_Escape);
        });
        AOpen();
        if (!seen)
            faults << QStringLiteral("no dialog opened");
        return faults;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The engine is set up before any row opens a dialog, and the main window is shown for the
        // dialogs to sit on.
        InitializeEngine();
        FMain = std::make_unique<QMainWindow>();
        FMain->resize(900, 700);
        FMain->show();
    }

    void everyShownControlIsNamedInWords_data()
    {
        // Each row holds a call that opens one dialog modally and returns when it is closed. The
        // call runs later, inside FaultsOf(), and not while the rows are built.
        QTest::addColumn<std::function<void()>>("open");
        QTest::newRow("about") << std::function<void()>([] { TfmAbout::ShowForm(); });
        QTest::newRow("settings") << std::function<void()>([] { TSettingsForm::ShowSettings(0); });
        // The editor has no static opener here, so the row builds it on the stack and runs exec()
        // itself.
        QTest::newRow("file masks") << std::function<void()>([this] {
            TfmFileMaskEditor editor(FMain.get());
            editor.exec();
        });
        QTest::newRow("move to") << std::function<void()>([] { TfmMoveTo::GetDestinationFolder(TSelectionInfo{}); });
        QTest::newRow("delete") << std::function<void()>([] { TfmDeleteSelected::ConfirmDelete(2, QString()); });
        // The callback returns false whatever it is given, as this test looks only at the
        // controls.
        QTest::newRow("search and filter")
            << std::function<void()>([] { ShowSearchFilterDialog([](int &) { return false; }, 0); });
        QTest::newRow("update") << std::function<void()>([] { CheckForUpdates(); });
        QTest::newRow("message") << std::function<void()>([] {
            // A local is enough for the check state, because the call returns only after the
            // dialog has closed.
            TAppDialogCheckState check = dcsUnchecked;
            TAppDialog::ShowDialogEx(mtConfirmation, QString(), QStringLiteral("Are you sure?"),
                                     {QStringLiteral("Yes"), QStringLiteral("No")}, 2,
                                     QStringLiteral("Do not ask again"), check, true);
        });
    }
    void everyShownControlIsNamedInWords()
    {
        QFETCH(std::function<void()>, open);
        // All faults are gathered before the check, so one failing run lists each of them on its
        // own line.
        const QStringList faults = FaultsOf(open);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("\n"))));
    }
};

QF_TEST_WIDGETS_MAIN(TAccessibleDialogsTest)
#include "tst_AccessibleDialogs.moc"
