// The keyboard alone: from an empty profile to a finished scan, checking by
// rule, moving the checked files to the Trash and undoing it - key events
// only, sent to whatever has the focus, in the window and in every dialog
// it opens. No clicks, no calls into the window.
#include "MainFormFixture.h"
#include "engine/uScanSettings.h"
#include "support/DeadlockGuard.h"
#include "support/ModalDriver.h"
#include "support/PhotoFixture.h"
#include "support/TrashFixture.h"
#include "ui/uApplication.h"
#include "ui/uResultsView.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QToolButton>

#include <memory>

using namespace mainformfixture;

namespace {

QWidget *Focus() { return QApplication::focusWidget(); }

// Where a key goes: an open popup (a menu, a completion list) first.
QWidget *KeyTarget()
{
    if (QWidget *popup = QApplication::activePopupWidget())
        return popup;
    return Focus() ? Focus() : QApplication::activeWindow();
}

void Key(Qt::Key AKey, Qt::KeyboardModifiers AModifiers = Qt::NoModifier)
{
    QWidget *target = KeyTarget();
    QVERIFY(target);
    QTest::keyClick(target, AKey, AModifiers);
}

void Type(const QString &AText)
{
    for (const QChar c : AText) {
        QWidget *target = KeyTarget();
        QVERIFY(target);
        QTest::keyClick(target, c.toLatin1());
    }
}

// Tab until AWanted has the focus; false when a round of the window does not
// reach it.
bool TabTo(const std::function<bool(QWidget *)> &AWanted)
{
    for (int i = 0; i < 80 && KeyTarget(); ++i) {
        if (Focus() && AWanted(Focus()))
            return true;
        QTest::keyClick(KeyTarget(), Qt::Key_Tab);
    }
    return false;
}

bool TabTo(const QString &AObjectName)
{
    return TabTo([&](QWidget *AWidget) { return AWidget->objectName() == AObjectName; });
}

bool TabToButton(const QString &AText)
{
    return TabTo([&](QWidget *AWidget) {
        auto *button = qobject_cast<QAbstractButton *>(AWidget);
        return button && button->text() == AText;
    });
}

QString FocusName() { return Focus() ? Focus()->objectName() : QStringLiteral("(none)"); }

// What the window manager does when a dialog closes: the window under it
// gets the keyboard back (the offscreen platform has no manager).
void Reactivate(QWidget *AWindow)
{
    QTRY_VERIFY(!QApplication::activeModalWidget());
    if (QApplication::activeWindow() != AWindow) {
        AWindow->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), AWindow);
    }
}

// Acts on the next dialog once it has the keyboard, as a user types only
// into the window in front. The offscreen platform has no window manager to
// activate a new dialog: the test does what the manager would.
void WhenActive(std::function<void(QWidget *)> AAct)
{
    qftest::WhenModal([AAct](QWidget *ADialog) {
        ADialog->activateWindow();
        QElapsedTimer clock;
        clock.start();
        while (QApplication::activeWindow() != ADialog && !clock.hasExpired(5000))
            QTest::qWait(10);
        if (QApplication::activeWindow() != ADialog)
            qWarning("the dialog %s did not become active", qPrintable(ADialog->objectName()));
        AAct(ADialog);
    });
}

// Answers the dialogs the next key opens, with keys only: the first (the
// question) by AFirst, each one after it (the completion message) with
// Enter.
class TKeyAnswers {
public:
    explicit TKeyAnswers(std::function<void(QWidget *)> AFirst) : FState(std::make_shared<TState>())
    {
        FState->First = std::move(AFirst);
        Arm(FState);
    }
    int Count() const { return FState->Count; }

private:
    // Shared with the pending answers, which may outlive this object when a
    // test fails half-way.
    struct TState {
        std::function<void(QWidget *)> First;
        int Count = 0;
    };
    static void Arm(const std::shared_ptr<TState> &AState)
    {
        WhenActive([AState](QWidget *ADialog) {
            if (AState->Count++ > 0) {
                Key(Qt::Key_Return);
                return;
            }
            AState->First(ADialog);
            Arm(AState);
        });
    }

    std::shared_ptr<TState> FState;
};

} // namespace

class TKeyboardOnlyTest : public QObject {
    Q_OBJECT
    QTemporaryDir FRoot;

    QString P(const QString &ARelative) const { return FRoot.filePath(ARelative); }

private Q_SLOTS:
    // Tab goes through step 1 as it is laid out: the toolbar, the folder
    // lists, the scan options row by row, START - and round again.
    void tabOrderFollowsTheLayout_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("order");
        const QStringList toolbar{"txtImportScan", "btnScanMode", "btnSettings"};
        const QStringList options{"chkMinFileSize", "chkMaxFileSize", "trkFileSizeLimit", "edFileTypes",
                                  "btnPreScanSelect", "trkSimilarityThreshold", "btnStartScan"};
        QTest::newRow("standard") << int(smStandard) << toolbar + QStringList{"rcSimpleScan", "btnClearList"} + options;
        QTest::newRow("folder comparison")
            << int(smFolderComparison)
            << toolbar + QStringList{"rcSource", "txtClearSource", "rcTarget", "txtClearTarget"} + options;
    }
    void tabOrderFollowsTheLayout()
    {
        QFETCH(int, mode);
        QFETCH(QStringList, order);
        auto window = NewWindow();
        AppSettings().SetScanMode(TScanMode(mode));
        Deliver();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QVERIFY(TabTo(order.first()));
        QStringList seen;
        for (int i = 0; i <= order.size(); ++i) {
            seen << FocusName();
            Key(Qt::Key_Tab);
        }
        QCOMPARE(seen, order + QStringList{order.first()});
        AppSettings().SetScanMode(smStandard);
    }

    void fromAnEmptyProfileToAnUndoneTrash()
    {
        qftest::TDeadlockGuard guard("keyboard-only end to end", qftest::ScaledMs(240000));
        using qftest::GeneratedPhoto;
        const QString a = qftest::SavePhoto(GeneratedPhoto(QSize(400, 300), 11), P("photos/a.jpg"));
        const QString aCopy = qftest::Recompressed(a, P("photos/copies/a copy.jpg"), 55);
        const QString b = qftest::SavePhoto(GeneratedPhoto(QSize(300, 400), 22), P("photos/b.png"));
        const QString bCopy = qftest::Recompressed(b, P("photos/copies/b copy.jpg"), 80);
        qftest::SavePhoto(GeneratedPhoto(QSize(400, 300), 33), P("photos/alone.jpg"));
        qftest::EmptyTrash();

        auto window = NewWindow();
        // The dialogs of the program as it starts: its own folder dialog.
        InstallAppDialogEnvironment();
        TScanSettings &settings = ScanEngine().CurrentScanner().GetScannerSettings();
        QVERIFY(settings.IncludeList.IsEmpty());
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        qftest::TModalWatchdog watchdog(qftest::ScaledMs(60000));

        // 1. The empty folder list has the keyboard; Space asks for a folder,
        //    whose path is typed into the folder dialog.
        QCOMPARE(FocusName(), QStringLiteral("rcSimpleScan"));
        bool chosen = false;
        WhenActive([&](QWidget *) {
            Type(P("photos"));
            // The completion list the typing opened goes first.
            if (QApplication::activePopupWidget())
                Key(Qt::Key_Escape);
            Key(Qt::Key_Return);
            chosen = true;
        });
        Key(Qt::Key_Space);
        QTRY_VERIFY(chosen);
        QTRY_COMPARE(settings.IncludeList.Items(), QStringList{P("photos")});
        Reactivate(window.get());

        // 2. START.
        QVERIFY2(TabTo(QStringLiteral("btnStartScan")), qPrintable(FocusName()));
        Key(Qt::Key_Space);

        // 3. The finished scan hands the keyboard to GO FIX THEM.
        QTRY_COMPARE_WITH_TIMEOUT(FocusName(), QStringLiteral("btnGoFixThem"), qftest::ScaledMs(120000));
        QCOMPARE(ScanEngine().FileStats().Duplicates, 2);
        Key(Qt::Key_Space);
        QTRY_COMPARE(window->CurrentStep(), 3);
        QCOMPARE(FocusName(), QStringLiteral("ResultsGrid"));

        // 4. Check by rule: Alt takes the keyboard to the menu bar, the arrows
        //    to "Select" and its first rule, Enter applies it.
        Key(Qt::Key_Alt);
        QTRY_VERIFY(Child<QMenuBar>(*window, "MainMenu")->hasFocus());
        const QList<QAction *> bar = Child<QMenuBar>(*window, "MainMenu")->actions();
        for (QAction *menu : bar) {
            if (menu == Child<QMenu>(*window, "miSelect")->menuAction())
                break;
            if (menu->isVisible())
                Key(Qt::Key_Right);
        }
        QCOMPARE(Child<QMenuBar>(*window, "MainMenu")->activeAction(), Child<QMenu>(*window, "miSelect")->menuAction());
        Key(Qt::Key_Down);
        QTRY_VERIFY(Child<QMenu>(*window, "miSelect")->isVisible());
        QTRY_COMPARE(Child<QMenu>(*window, "miSelect")->activeAction(), Child<QAction>(*window, "miSelectDuplicates"));
        Key(Qt::Key_Return);
        QTRY_COMPARE(ScanEngine().SelectionInfo().SelectedCount, 2);
        QTRY_COMPARE(FocusName(), QStringLiteral("ResultsGrid"));

        // 5. Delete: the question takes the keyboard; Space chooses the
        //    Trash, Tab reaches "Yes". Then the completion message: Enter.
        {
            TKeyAnswers answers([](QWidget *ADialog) {
                QCOMPARE(ADialog->objectName(), QStringLiteral("fmDeleteSelected"));
                QCOMPARE(FocusName(), QStringLiteral("rbRecycle"));
                Key(Qt::Key_Space);
                QVERIFY(TabToButton(QStringLiteral("Yes")));
                Key(Qt::Key_Space);
            });
            Key(Qt::Key_Delete);
            QTRY_COMPARE_WITH_TIMEOUT(qftest::TrashFiles().size(), 2, qftest::ScaledMs(30000));
            QTRY_VERIFY(!ScanEngine().IsOperationRunning());
            QTRY_COMPARE(answers.Count(), 2);
        }
        Reactivate(window.get());
        // The keyboard is back in the results.
        QTRY_COMPARE(FocusName(), QStringLiteral("ResultsGrid"));
        QVERIFY(!QFile::exists(aCopy) || !QFile::exists(a));
        QVERIFY(!QFile::exists(bCopy) || !QFile::exists(b));

        // 6. Undo: Tab to the toolbar's Undo, Space; the question defaults to
        //    "Cancel", so Tab on to "Yes". Then the completion message.
        QTRY_VERIFY(Child<QToolButton>(*window, "btnUndo")->isEnabled());
        QVERIFY2(TabTo(QStringLiteral("btnUndo")), qPrintable(FocusName()));
        TKeyAnswers answers([](QWidget *) {
            QVERIFY(TabToButton(QStringLiteral("Yes")));
            Key(Qt::Key_Space);
        });
        Key(Qt::Key_Space);
        QTRY_COMPARE_WITH_TIMEOUT(qftest::TrashFiles().size(), 0, qftest::ScaledMs(30000));
        QTRY_VERIFY(!ScanEngine().IsOperationRunning());
        QTRY_COMPARE(answers.Count(), 2);
        for (const QString &file : {a, aCopy, b, bCopy})
            QVERIFY2(QFile::exists(file), qPrintable(file));
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QVERIFY(!watchdog.Fired());
    }
};

QF_TEST_WIDGETS_MAIN(TKeyboardOnlyTest)
#include "tst_KeyboardOnly.moc"
