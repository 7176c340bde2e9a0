/*
 * Tests the application's message dialog: its answers, check box, layout, colours, log link and
 * fade messages, and the plain message box that takes its place while no main window exists. Tests
 * of the blocking calls arm a timer first, which acts on the modal window from within its event
 * loop; the others prepare and show a dialog without blocking and examine it directly. A fresh
 * main window is built before a test and destroyed after it, and its presence decides which kind
 * of box appears. The environment hooks, URL opener, message bus and language controller are
 * shared by the whole process, so tests that change them put them back. Button positions count
 * from one, both as answers and as defaults, while the button list itself counts from zero.
 */
#include "foundation/widgets/uAppDialog.h"
#include "foundation/Common.AppMessages.h"
#include "foundation/uPlatformUtils.h"
#include "foundation/uTranslationSupport.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <memory>

// Makes the two enums known to Qt's meta-type system, through which addColumn and QFETCH move
// values in and out of the data tables.
Q_DECLARE_METATYPE(TMsgDlgType)
Q_DECLARE_METATYPE(TAppDialogCheckState)

namespace {

// Runs AAct on the modal window once it is up. A dialog that never shows
// would block exec() forever, so the watcher gives up after a few seconds
// and closes whatever is modal.
void WhenModal(std::function<void(QWidget *)> AAct)
{
    auto *timer = new QTimer;
    // The lambda is not mutable and may be copied by the connection, so the counter sits behind a
    // shared pointer that it can raise and that copies have in common.
    auto ticks = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, ticks, AAct] {
        QWidget *modal = QApplication::activeModalWidget();
        // Ticks are counted only while nothing is modal. At 10 ms a tick the watcher waits about
        // five seconds, and on the 500th empty tick it stops without calling AAct.
        if (!modal && ++*ticks < 500)
            return;
        // Stopped before AAct runs, so that events processed by the action cannot start it again.
        timer->stop();
        timer->deleteLater();
        if (modal)
            AAct(modal);
    });
    timer->start(10);
}

// Returns null, with a warning in the test output, when the window is of another type. Most
// callers check for that before they touch the dialog.
TAppDialog *AsAppDialog(QWidget *w)
{
    auto *dialog = qobject_cast<TAppDialog *>(w);
    if (!dialog)
        qWarning("the modal window is not the application dialog");
    return dialog;
}

QColor PixelAt(const QImage &image, QPoint p) { return image.pixelColor(p); }

// Keeps the environment hooks of one test from leaking into the next.
struct TEnvironmentGuard {
    // The hooks are copied when the guard is constructed, so it must be declared before a test
    // changes them. The destructor puts the copy back even when a failed check leaves the test
    // early.
    TAppDialogEnvironment Saved = AppDialogEnvironment();
    ~TEnvironmentGuard() { AppDialogEnvironment() = Saved; }
};

} // namespace

class TestAppDialog : public QObject {
    Q_OBJECT
private:
    // Tests that need the state before start-up reset this pointer themselves; the reset in
    // cleanup() then finds it empty and does nothing.
    std::unique_ptr<QMainWindow> FMain;

    void ShowMainWindow()
    {
        FMain = std::make_unique<QMainWindow>();
        FMain->setGeometry(100, 80, 800, 540);
        FMain->show();
    }

private Q_SLOTS:
    // Qt Test runs init() and cleanup() around every data row too, so a row that destroys the main
    // window does not affect the next one.
    void init() { ShowMainWindow(); }
    void cleanup() { FMain.reset(); }

    void pressedButtonAnswersItsPosition_data()
    {
        QTest::addColumn<TMsgDlgType>("kind");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<int>("press");

        QTest::newRow("warning OK") << mtWarning << QStringList{"OK"} << 1;
        QTest::newRow("error OK") << mtError << QStringList{"OK"} << 1;
        QTest::newRow("information OK") << mtInformation << QStringList{"OK"} << 1;
        QTest::newRow("confirmation Yes/No, No") << mtConfirmation << QStringList{"Yes", "No"} << 2;
        QTest::newRow("custom") << mtCustom << QStringList{"A", "B"} << 1;
        // Three captions of different length show that the answer follows the position in the list
        // and not the width or the text of a button.
        QTest::newRow("three long captions, last")
            << mtWarning << QStringList{"Fix selection and continue", "Continue anyway", "Cancel"} << 3;
        QTest::newRow("three long captions, middle")
            << mtWarning << QStringList{"Fix selection and continue", "Continue anyway", "Cancel"} << 2;
    }
    void pressedButtonAnswersItsPosition()
    {
        QFETCH(TMsgDlgType, kind);
        QFETCH(QStringList, buttons);
        QFETCH(int, press);

        QStringList captions;
        QList<int> lefts, widths;
        bool hasIcon = false;
        // Everything to be checked is copied out while the dialog is up, because ShowDialogEx
        // returns only after it has closed. The lambda can refer to the locals, as they outlive
        // that call.
        WhenModal([&](QWidget *w) {
            TAppDialog *dialog = AsAppDialog(w);
            if (!dialog)
                return;
            hasIcon = !dialog->findChild<QLabel *>(QStringLiteral("imgSign"))->pixmap().isNull();
            for (QPushButton *b : dialog->Buttons()) {
                captions << b->text();
                lefts << b->mapTo(dialog, QPoint(0, 0)).x();
                widths << b->width();
            }
            // The table counts from one and the list from zero, so press 3 clicks the button at
            // index 2 and the call must answer 3.
            dialog->Buttons().at(press - 1)->click();
        });
        TAppDialogCheckState check = dcsHidden;
        const int result = TAppDialog::ShowDialogEx(kind, QString(), QStringLiteral("Message"), buttons, 1, QString(),
                                                    check, false);
        QCOMPARE(result, press);
        QCOMPARE(captions, buttons);
        QVERIFY(hasIcon);
        QCOMPARE(check, dcsHidden);
        // Buttons read left to right in list order, each at least 80 wide
        // and wide enough for its caption.
        for (int i = 1; i < lefts.size(); ++i)
            QVERIFY2(lefts[i] > lefts[i - 1] + widths[i - 1], qPrintable(buttons[i]));
        for (int i = 0; i < widths.size(); ++i) {
            QVERIFY(widths[i] >= 80);
            // The caption needs 20 pixels on top of its text width. A 100 pixel caption thus asks
            // for 120, while one of 30 pixels is held up by the minimum of 80.
            QVERIFY(widths[i] >= QFontMetrics(QApplication::font()).horizontalAdvance(buttons[i]) + 20);
        }
    }

    void unknownKindShowsNoIcon()
    {
        TAppDialog dialog;
        // Prepare fills the dialog without running it, so this test needs no watcher. The cast
        // produces a kind for which no icon is expected.
        dialog.Prepare(static_cast<TMsgDlgType>(42), QString(), QStringLiteral("x"), {QStringLiteral("OK")}, 1,
                       QString(), dcsHidden, false);
        QVERIFY(dialog.findChild<QLabel *>(QStringLiteral("imgSign"))->pixmap().isNull());
    }

    void defaultButton_data()
    {
        QTest::addColumn<int>("defBtn");
        QTest::addColumn<bool>("hasDefault");

        // There are two buttons, so 1 and 2 name a default. Zero, a negative number and 3 all mean
        // that there is none, and must not be taken as an index.
        QTest::newRow("none") << 0 << false;
        QTest::newRow("first") << 1 << true;
        QTest::newRow("second") << 2 << true;
        QTest::newRow("beyond the list") << 3 << false;
        QTest::newRow("negative") << -1 << false;
    }
    void defaultButton()
    {
        QFETCH(int, defBtn);
        QFETCH(bool, hasDefault);

        TAppDialog dialog;
        dialog.Prepare(mtConfirmation, QString(), QStringLiteral("Sure?"), {QStringLiteral("Yes"), QStringLiteral("No")},
                       defBtn, QString(), dcsHidden, false);
        dialog.show();
        // Focus and key handling depend on a window that is really on screen, so the checks wait
        // for it.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.DefaultButton() != nullptr, hasDefault);
        QCOMPARE(dialog.IsDefaultShownPressed(), hasDefault);
        for (int i = 0; i < dialog.Buttons().size(); ++i) {
            // A defBtn of 2 stands for index 1. The default button, the one drawn pressed and the
            // one holding the focus must be the same, and no other button may have any of the
            // three.
            const bool isDefault = hasDefault && i == defBtn - 1;
            QCOMPARE(dialog.Buttons()[i]->isDefault(), isDefault);
            QCOMPARE(dialog.Buttons()[i]->property("shownPressed").toBool(), isDefault);
            QCOMPARE(dialog.Buttons()[i]->hasFocus(), isDefault);
        }

        // Enter presses the default button and nothing else.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &dialog, Qt::Key_Return);
        if (hasDefault) {
            QVERIFY(!dialog.isVisible());
            // The dialog closes with the position of its default button, for example 2 for "No".
            QCOMPARE(dialog.result(), defBtn);
        } else {
            QVERIFY(dialog.isVisible());
            dialog.close();
        }
    }

    void mousePressOnAnyButtonReleasesThePressedLook()
    {
        TAppDialog dialog;
        // The second button is the default and the first is pressed, so the look has to go away
        // although the mouse touched a different button.
        dialog.Prepare(mtConfirmation, QString(), QStringLiteral("Sure?"), {QStringLiteral("Yes"), QStringLiteral("No")},
                       2, QString(), dcsHidden, false);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(dialog.IsDefaultShownPressed());
        QTest::mousePress(dialog.Buttons()[0], Qt::LeftButton);
        // Checked between press and release, because the release completes the click and ends the
        // dialog with answer 1.
        QVERIFY(!dialog.IsDefaultShownPressed());
        QTest::mouseRelease(dialog.Buttons()[0], Qt::LeftButton);
        QCOMPARE(dialog.result(), 1);
    }

    void checkBoxRoundTrip_data()
    {
        QTest::addColumn<TAppDialogCheckState>("in");
        QTest::addColumn<bool>("toggle");
        QTest::addColumn<TAppDialogCheckState>("out");

        QTest::newRow("hidden stays hidden") << dcsHidden << false << dcsHidden;
        QTest::newRow("unchecked left alone") << dcsUnchecked << false << dcsUnchecked;
        QTest::newRow("unchecked ticked") << dcsUnchecked << true << dcsChecked;
        QTest::newRow("checked left alone") << dcsChecked << false << dcsChecked;
        QTest::newRow("checked cleared") << dcsChecked << true << dcsUnchecked;
    }
    void checkBoxRoundTrip()
    {
        QFETCH(TAppDialogCheckState, in);
        QFETCH(bool, toggle);
        QFETCH(TAppDialogCheckState, out);

        bool boxShown = false;
        QString caption;
        WhenModal([&](QWidget *w) {
            TAppDialog *dialog = AsAppDialog(w);
            if (!dialog)
                return;
            auto *box = dialog->findChild<QCheckBox *>(QStringLiteral("chkCheckBox"));
            boxShown = box->isVisible();
            caption = box->text();
            // The click lands 8 pixels from the left edge, at half height, to hit the tick mark. A
            // check box ignores clicks outside its mark and caption, so the centre of a wide one
            // could miss.
            if (toggle)
                QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
            dialog->Buttons().at(0)->click();
        });
        // The state works in both directions: it sets up the box on the way in and carries the
        // user's choice on the way out.
        TAppDialogCheckState state = in;
        // The default is the second button but the watcher clicks the first, so an answer of 1 can
        // only come from the click.
        const int result = TAppDialog::ShowDialogEx(
            mtConfirmation, QString(), QStringLiteral("Are you sure you want to close the application?"),
            {QStringLiteral("Yes"), QStringLiteral("No")}, 2, QStringLiteral("Do not ask again"), state, false);
        QCOMPARE(result, 1);
        // A state of dcsHidden removes the box altogether, which is why the caption is compared
        // just for the rows that show it.
        QCOMPARE(boxShown, in != dcsHidden);
        if (boxShown)
            QCOMPARE(caption, QStringLiteral("Do not ask again"));
        QCOMPARE(state, out);
    }

    void escapeAndCloseAnswerEight_data()
    {
        QTest::addColumn<bool>("useEscape");
        QTest::newRow("Escape") << true;
        QTest::newRow("X") << false;
    }
    void escapeAndCloseAnswerEight()
    {
        QFETCH(bool, useEscape);
        WhenModal([&](QWidget *w) {
            TAppDialog *dialog = AsAppDialog(w);
            if (!dialog)
                return;
            auto *box = dialog->findChild<QCheckBox *>(QStringLiteral("chkCheckBox"));
            // Ticked before closing, so that the state must change from unchecked to checked even
            // though no answer button was pressed.
            box->setChecked(true);
            if (useEscape)
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : dialog, Qt::Key_Escape);
            else
                dialog->findChild<QPushButton *>(QStringLiteral("btnClose"))->click();
        });
        TAppDialogCheckState state = dcsUnchecked;
        const int result =
            TAppDialog::ShowDialogEx(mtWarning, QStringLiteral("Header"), QStringLiteral("Text"),
                                     {QStringLiteral("OK")}, 1, QStringLiteral("Don't show again"), state, false);
        // Closing without an answer button yields its own code, which callers can tell apart from
        // the position 1 of "OK".
        QCOMPARE(result, mrAppDialogClosed);
        // The box is reported as the user left it, whichever way the dialog closed.
        QCOMPARE(state, dcsChecked);
    }

    void windowCloseAnswersEight()
    {
        TAppDialog dialog;
        dialog.Prepare(mtWarning, QString(), QStringLiteral("x"), {QStringLiteral("OK")}, 1, QString(), dcsHidden,
                       false);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // close() takes the route of the window's own close button, unlike btnClose, which is a
        // button inside the dialog. Both have to end in the same result.
        dialog.close();
        QCOMPARE(dialog.result(), mrAppDialogClosed);
    }

    void fadeRequestsBracketTheDialog()
    {
        QList<bool> requests;
        auto &bus = TMessageManager::DefaultManager();
        // The handler writes to a local list, so it must be unsubscribed before the function ends;
        // the bus itself lives on.
        const auto id = bus.Subscribe<TFadeRequestMessage>([&](const TFadeRequestMessage &m) { requests << m.Value; });
        QList<bool> whileOpen;
        WhenModal([&](QWidget *w) {
            // A copy taken while the dialog is open. It must hold the single request to fade in,
            // and the request to end the fade may follow only after closing.
            whileOpen = requests;
            AsAppDialog(w)->Buttons().at(0)->click();
        });
        TAppDialog::ShowMsgDialog(mtInformation, QStringLiteral("Done"), {QStringLiteral("OK")}, 1, false);
        bus.Unsubscribe(id);
        QCOMPARE(whileOpen, QList<bool>{true});
        QCOMPARE(requests, (QList<bool>{true, false}));
    }

    void viewLogOpensTheLogBeingWritten()
    {
        TEnvironmentGuard guard;
        QString logName = QStringLiteral("/logs/qfn2026-12-16.log");
        // The hook captures logName by reference, so a later change of the variable shows up the
        // next time the dialog asks for the name.
        AppDialogEnvironment().LogFileName = [&] { return logName; };
        QList<QUrl> opened;
        // Replaces the real opener, so that the click records the address and no outside program
        // is started.
        const TUrlOpener previous = SetUrlOpener([&](const QUrl &u) {
            opened << u;
            return true;
        });

        TAppDialog dialog;
        dialog.Prepare(mtWarning, QString(), QStringLiteral("Failed"), {QStringLiteral("OK")}, 1, QString(),
                       dcsHidden, true);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *link = dialog.findChild<QPushButton *>(QStringLiteral("txtViewLog"));
        QVERIFY(link->isVisible());
        QCOMPARE(link->text(), QStringLiteral("View log"));
        // The log moved on to a new day's file while the dialog was open.
        logName = QStringLiteral("/logs/qfn2026-12-17.log");
        QTest::mouseClick(link, Qt::LeftButton);
        // Put back before the checks, because a failed QCOMPARE leaves the function at once and
        // the opener refers to the local list.
        SetUrlOpener(previous);
        QCOMPARE(opened.size(), 1);
        // The new day's name is expected, which holds only if the dialog asks for the name at the
        // click and not while it is being prepared.
        QCOMPARE(opened.first().toLocalFile(), logName);
        QVERIFY(dialog.isVisible());

        TAppDialog plain;
        // The last argument decides about the link: false here must hide it, where the dialog
        // above passed true.
        plain.Prepare(mtWarning, QString(), QStringLiteral("x"), {QStringLiteral("OK")}, 1, QString(), dcsHidden,
                      false);
        plain.show();
        QVERIFY(!plain.findChild<QPushButton *>(QStringLiteral("txtViewLog"))->isVisible());
    }

    void sizeFollowsCheckBoxAndMessage()
    {
        TAppDialog small;
        small.Prepare(mtInformation, QString(), QStringLiteral("Short."), {QStringLiteral("OK")}, 1, QString(),
                      dcsHidden, false);
        small.show();
        // This is the width for short contents; the tests for long captions and many buttons
        // compare against it to see that the dialog has grown.
        QCOMPARE(small.width(), 485);

        const QString longCaption = QString(QStringLiteral("Remember my choice and never ask me again ")).repeated(3);
        TAppDialog wide;
        wide.Prepare(mtConfirmation, QString(), QStringLiteral("Sure?"), {QStringLiteral("Yes")}, 1, longCaption,
                     dcsUnchecked, false);
        wide.show();
        auto *box = wide.findChild<QCheckBox *>(QStringLiteral("chkCheckBox"));
        QVERIFY(wide.width() > 485);
        // Uses the size the box asks for rather than the size it got, since a box squeezed by the
        // layout would fit while its caption was cut off. Its wanted right edge has to lie inside
        // the dialog.
        QVERIFY(box->mapTo(&wide, QPoint(box->sizeHint().width(), 0)).x() <= wide.width());

        const QString longText = QString(QStringLiteral("A rather long sentence about photos. ")).repeated(40);
        TAppDialog tall;
        tall.Prepare(mtWarning, QStringLiteral("Header"), longText, {QStringLiteral("OK")}, 1,
                     QStringLiteral("Don't show again"), dcsUnchecked, false);
        tall.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tall));
        QVERIFY(tall.height() > small.height() + 100);
        // Every line of the message fits above the check box.
        auto *body = tall.findChild<QLabel *>(QStringLiteral("txtBody"));
        auto *tallBox = tall.findChild<QCheckBox *>(QStringLiteral("chkCheckBox"));
        // heightForWidth tells how high the wrapped text is at the label's present width. If it
        // needs 300 pixels there, a label of 280 would cut off the last line.
        QVERIFY(body->height() >= body->heightForWidth(body->width()));
        QVERIFY(body->mapTo(&tall, QPoint(0, body->heightForWidth(body->width()))).y() <=
                tallBox->mapTo(&tall, QPoint(0, 0)).y());
    }

    void manyLongButtonsWidenTheDialog()
    {
        const QStringList captions{QStringLiteral("Fix selection and continue"), QStringLiteral("Continue anyway"),
                                   QStringLiteral("Keep all originals and continue"), QStringLiteral("Cancel")};
        TAppDialog dialog;
        // The last argument turns on the log link, which shares the row with the four buttons and
        // takes room away from them.
        dialog.Prepare(mtWarning, QString(), QStringLiteral("x"), captions, 1, QString(), dcsHidden, true);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(dialog.width() > 485);
        // Every button lies wholly inside the dialog, to the right of the link.
        auto *link = dialog.findChild<QPushButton *>(QStringLiteral("txtViewLog"));
        // Starts at the right edge of the link and moves on to the right edge of the button just
        // checked. A button beginning left of that value would overlap its neighbour.
        int previousRight = link->mapTo(&dialog, QPoint(link->width(), 0)).x();
        for (QPushButton *b : dialog.Buttons()) {
            const int left = b->mapTo(&dialog, QPoint(0, 0)).x();
            QVERIFY2(left >= previousRight, qPrintable(b->text()));
            previousRight = left + b->width();
        }
        // After the loop this holds the right edge of the last button, so one comparison covers
        // the whole row.
        QVERIFY(previousRight <= dialog.width());
    }

    void centredOverTheMainWindow()
    {
        TAppDialog dialog;
        dialog.Prepare(mtInformation, QString(), QStringLiteral("x"), {QStringLiteral("OK")}, 1, QString(), dcsHidden,
                       false);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QRect main = FMain->frameGeometry();
        // Half of the spare width goes to the left. With a main window at 100 that is 800 wide,
        // and a dialog of 485, integer division gives 100 + 315 / 2 = 257. The frame geometry is
        // used, so window decorations shift the expected place too.
        QCOMPARE(dialog.x(), main.left() + (main.width() - dialog.width()) / 2);
        QCOMPARE(dialog.y(), main.top() + (main.height() - dialog.height()) / 2);
    }

    void themeColours_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("body");
        QTest::addColumn<QColor>("text");
        // A QColor made from a plain RGB number is opaque, so it can be compared directly with a
        // pixel of the grabbed image.
        QTest::newRow("light") << false << QColor(0xFFFFFF) << QColor(0x505050);
        QTest::newRow("dark") << true << QColor(0x222122) << QColor(0xEEEEEE);
    }
    void themeColours()
    {
        QFETCH(bool, dark);
        QFETCH(QColor, body);
        QFETCH(QColor, text);
        TEnvironmentGuard guard;
        // Set before the dialog is built, so that it finds the chosen theme from the start. The
        // value is captured by copy, and the guard brings back the earlier hook.
        AppDialogEnvironment().UseDarkTheme = [dark] { return dark; };

        TAppDialog dialog;
        dialog.Prepare(mtWarning, QStringLiteral("Header"), QStringLiteral("Text"), {QStringLiteral("OK")}, 1,
                       QStringLiteral("Don't show again"), dcsUnchecked, true);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QImage image = dialog.grab().toImage();
        auto *bodyRect = dialog.findChild<QWidget *>(QStringLiteral("rectBody"));
        auto *bar = dialog.findChild<QWidget *>(QStringLiteral("rectButtons"));
        // A point 6 pixels in from the top right corner of the body, away from the edge line and
        // from the text, where the plain background should show.
        const QPoint inBody = bodyRect->mapTo(&dialog, QPoint(bodyRect->width() - 6, 6));
        QCOMPARE(PixelAt(image, inBody), body);
        // The top row of pixels has the same accent colour in both themes.
        QCOMPARE(PixelAt(image, QPoint(dialog.width() / 2, 0)), QColor(0x1B4EB8));
        if (dark) {
            // In the dark theme the button bar shares the body's colour, and a lighter line along
            // the top edge of the body is checked as well.
            const QPoint inBar = bar->mapTo(&dialog, QPoint(bar->width() / 2, bar->height() / 2));
            QCOMPARE(PixelAt(image, inBar), QColor(0x222122));
            QCOMPARE(PixelAt(image, bodyRect->mapTo(&dialog, QPoint(bodyRect->width() / 2, 0))),
                     QColor(0x8B898B));
        }
        for (const char *name : {"txtHeader", "txtBody", "chkCheckBox"})
            QCOMPARE(dialog.findChild<QWidget *>(QLatin1String(name))->palette().color(QPalette::WindowText), text);
        // The link is a push button, so its text colour comes from the ButtonText role and not
        // from WindowText as for the labels. It is the same in both themes.
        QCOMPARE(dialog.findChild<QWidget *>(QStringLiteral("txtViewLog"))->palette().color(QPalette::ButtonText),
                 QColor(0x276BE7));
    }

    void withMainWindowMsgDialogIsTheAppDialogWithoutExtras()
    {
        bool sawAppDialog = false, boxHidden = false, headerHidden = false;
        WhenModal([&](QWidget *w) {
            TAppDialog *dialog = qobject_cast<TAppDialog *>(w);
            sawAppDialog = dialog != nullptr;
            if (!dialog) {
                // Another kind of window is closed here, so that the blocking call returns and the
                // test fails at its first check instead of hanging.
                w->close();
                return;
            }
            boxHidden = !dialog->findChild<QCheckBox *>(QStringLiteral("chkCheckBox"))->isVisible();
            headerHidden = !dialog->findChild<QLabel *>(QStringLiteral("txtHeader"))->isVisible();
            // Visibility has to be read before this click, because a widget inside a closed dialog
            // no longer counts as visible.
            dialog->Buttons().at(1)->click();
        });
        const int result = TAppDialog::ShowMsgDialog(mtConfirmation, QStringLiteral("Swap?"),
                                                     {QStringLiteral("Yes"), QStringLiteral("Cancel")}, 2, false);
        QVERIFY(sawAppDialog);
        QVERIFY(boxHidden);
        QVERIFY(headerHidden);
        QCOMPARE(result, 2);
    }

    void beforeMainWindowOnlyYesAndNoAreOffered_data()
    {
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<int>("defBtn");
        QTest::addColumn<int>("press"); // QMessageBox::Yes or No
        QTest::addColumn<int>("defaultShown");
        QTest::addColumn<int>("expected");

        QTest::newRow("Yes/No, Yes") << QStringList{"Yes", "No"} << 1 << int(QMessageBox::Yes)
                                     << int(QMessageBox::Yes) << 1;
        QTest::newRow("Yes/No, No") << QStringList{"Yes", "No"} << 1 << int(QMessageBox::No) << int(QMessageBox::Yes)
                                    << 2;
        // Captions match regardless of case, and the others get no button. "no" and "YES" remain,
        // and the default of 2 counts among those two, so Yes is the default. The answer still
        // uses the caller's list, where "YES" stands third.
        QTest::newRow("other captions dropped, positions kept")
            << QStringList{"OK", "no", "YES", "Cancel"} << 2 << int(QMessageBox::Yes) << int(QMessageBox::Yes) << 3;
        // Yes and No are added, so a default of 3 points past them and no default is shown.
        // Pressing No still answers 3, its place in the full list.
        QTest::newRow("default beyond added buttons")
            << QStringList{"Yes", "Maybe", "No"} << 3 << int(QMessageBox::No) << int(QMessageBox::NoButton) << 3;
    }
    void beforeMainWindowOnlyYesAndNoAreOffered()
    {
        QFETCH(QStringList, buttons);
        QFETCH(int, defBtn);
        QFETCH(int, press);
        QFETCH(int, defaultShown);
        QFETCH(int, expected);
        // Without a main window the dialog falls back to a plain message box, which is the
        // situation of a question asked during start-up.
        FMain.reset();

        // Starts at a value no message box can report, so the checks also fail if the watcher
        // never got to see one.
        int buttonCount = -1;
        int shownDefault = -1;
        bool faded = false;
        auto &bus = TMessageManager::DefaultManager();
        const auto id = bus.Subscribe<TFadeRequestMessage>([&](const TFadeRequestMessage &) { faded = true; });
        WhenModal([&](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            if (!box) {
                w->close();
                return;
            }
            buttonCount = box->buttons().size();
            // Turns the default button back into its standard code. Zero equals
            // QMessageBox::NoButton, the value the table expects when there is no default.
            shownDefault = box->defaultButton() ? int(box->standardButton(box->defaultButton())) : 0;
            box->button(QMessageBox::StandardButton(press))->click();
        });
        const int result = TAppDialog::ShowMsgDialog(mtConfirmation,
                                                     QStringLiteral("Do you want to keep and use them?"), buttons,
                                                     defBtn, false);
        // Ends the subscription before the checks, since the handler refers to a local and a
        // failed check would leave the function early.
        bus.Unsubscribe(id);
        QCOMPARE(buttonCount, 2);
        QCOMPARE(shownDefault, defaultShown);
        QCOMPARE(result, expected);
        // There is no main window to dim, so no fade request may be sent on this path.
        QVERIFY(!faded);
    }

    void beforeMainWindowTranslatedCaptionsKeepTheirRoles_data()
    {
        QTest::addColumn<int>("press"); // QMessageBox::Yes or No
        QTest::addColumn<int>("expected");
        QTest::newRow("Ja") << int(QMessageBox::Yes) << 1;
        QTest::newRow("Nein") << int(QMessageBox::No) << 2;
    }
    void beforeMainWindowTranslatedCaptionsKeepTheirRoles()
    {
        QFETCH(int, press);
        QFETCH(int, expected);
        FMain.reset();
        // The start-up question as a German user sees it: the captions come
        // translated.
        const QString languages = qftest::HomeDir() + QStringLiteral("/languages");
        qftest::WriteFile(languages + QStringLiteral("/de.lng"), ";LangName=Deutsch\nYes=Ja\nNo=Nein\n");
        LanguageController().SetLanguagesPath(languages);
        // The language is set before Translate is called below, so the dialog receives "Ja" and
        // "Nein" instead of the English words.
        LanguageController().SetCurrentLanguage(QStringLiteral("de"));
        QStringList shown;
        WhenModal([&](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            if (!box) {
                w->close();
                return;
            }
            for (QAbstractButton *b : box->buttons())
                shown << b->text();
            // The button is looked up by its standard role and not by its caption. Pressing Yes,
            // which shows "Ja", must answer 1, so the translated words have to be matched to their
            // roles.
            box->button(QMessageBox::StandardButton(press))->click();
        });
        const int result =
            TAppDialog::ShowMsgDialog(mtConfirmation, QStringLiteral("Do you want to keep and use them?"),
                                      {Translate(QStringLiteral("Yes")), Translate(QStringLiteral("No"))}, 1, false);
        // Back to English before the checks, as the controller is global and a failed check would
        // otherwise leave German on for later tests.
        LanguageController().SetCurrentLanguage(QStringLiteral("en"));
        // Sorted because the order of the buttons in a message box is not what is being tested.
        shown.sort();
        QCOMPARE(shown, QStringList({QStringLiteral("Ja"), QStringLiteral("Nein")}));
        QCOMPARE(result, expected);
    }
};

QF_TEST_WIDGETS_MAIN(TestAppDialog)
#include "tst_uAppDialog.moc"
