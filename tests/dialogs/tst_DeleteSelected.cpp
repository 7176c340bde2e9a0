// The delete confirmation: the remembered choice, the options each scanner
// allows, what each answer returns and stores, and its title.
#include "dialogs/Delete.h"
#include "foundation/Common.AppMessages.h"
#include "foundation/uAppSettings.h"
#include "support/LogCapture.h"
#include "support/MessageRecorder.h"
#include "support/ModalDriver.h"
#include "support/TestSupport.h"
#include "dialogs/ResultDialogFixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include <memory>

// Both enums are used as test columns, which needs them registered as meta types.
Q_DECLARE_METATYPE(TConfirmDeleteResult)
Q_DECLARE_METATYPE(TDeleteChoice)

namespace {

// Gives null when no child has both this name and this type. Callers use the result directly, so
// the names must match the object names in the dialog.
template <class W>
W *Find(QWidget *AParent, const char *AName)
{
    return AParent->findChild<W *>(QString::fromLatin1(AName));
}

// Ends the dialog in the given way, which is not always a cancel: any AHow other than the three
// named ones is taken as the object name of a push button, so "btnYes" confirms. "Enter" goes to
// the widget with the focus, so the caller has to set the focus first.
void Cancel(QWidget *ADialog, const QString &AHow)
{
    if (AHow == QLatin1String("Escape"))
        QTest::keyClick(ADialog, Qt::Key_Escape);
    else if (AHow == QLatin1String("imgCapClose"))
        Find<QToolButton>(ADialog, "imgCapClose")->click();
    else if (AHow == QLatin1String("Enter"))
        QTest::keyClick(ADialog->focusWidget(), Qt::Key_Return);
    else
        ADialog->findChild<QPushButton *>(AHow)->click();
}

} // namespace

class TestDeleteSelected : public QObject {
    Q_OBJECT
private:
    // Made anew for each test function and data row, since init() and cleanup() run around every
    // one of them.
    std::unique_ptr<QMainWindow> FMain;

private Q_SLOTS:
    void initTestCase()
    {
        qftest::StartTestLog();
        // The first call registers the scanner as the engine's current one, before any dialog asks
        // what it supports.
        qftest::DialogScanner();
    }
    // The scanner and the settings are shared by all tests, and several tests change them. Each
    // row therefore starts with Trash, delete and move supported and with no remembered choice, so
    // that the dialog does appear.
    void init()
    {
        qftest::DialogScanner().Reset();
        AppSettings().SetDeleteChoice(dcAsk);
        FMain = qftest::ShowMainWindow();
    }
    void cleanup() { FMain.reset(); }

    void rememberedChoiceAnswersWithoutAsking_data()
    {
        QTest::addColumn<TDeleteChoice>("choice");
        QTest::addColumn<TConfirmDeleteResult>("answer");
        QTest::newRow("Trash") << dcTrash << cdrRecycle;
        QTest::newRow("permanently") << dcDelete << cdrDelete;
    }
    // With a remembered choice ConfirmDelete() returns the matching answer without a dialog:
    // dcTrash gives cdrRecycle and dcDelete gives cdrDelete.
    void rememberedChoiceAnswersWithoutAsking()
    {
        QFETCH(TDeleteChoice, choice);
        QFETCH(TConfirmDeleteResult, answer);
        // Also where the scanner supports neither: the engine reports what
        // it could not do.
        qftest::DialogScanner().Operations = {};
        AppSettings().SetDeleteChoice(choice);
        qftest::TMessageRecorder<TFadeRequestMessage> fades;
        // A dialog shown now would never be answered: the watchdog ends it
        // and the test fails on what it saw.
        qftest::TModalWatchdog watchdog(1000);
        QCOMPARE(TfmDeleteSelected::ConfirmDelete(4, QString()), answer);
        QVERIFY(!watchdog.Fired());
        // The fade messages accompany an open dialog, so a count of 0 is a second sign that none
        // was shown.
        QCOMPARE(fades.Count(), 0);
        QCOMPARE(AppSettings().DeleteChoice(), choice);
    }

    // A choice is stored only when the box is checked and the answer is Yes. With rbDelete and the
    // box checked, btnYes returns cdrDelete and stores dcDelete, while btnNo returns cdrCancel and
    // leaves dcAsk.
    void answersAndWhatIsRemembered_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<bool>("remember");
        QTest::addColumn<QString>("how");
        QTest::addColumn<TConfirmDeleteResult>("answer");
        QTest::addColumn<TDeleteChoice>("stored");
        QTest::newRow("Trash") << "rbRecycle" << false << "btnYes" << cdrRecycle << dcAsk;
        QTest::newRow("Trash, remembered") << "rbRecycle" << true << "btnYes" << cdrRecycle << dcTrash;
        QTest::newRow("permanently") << "rbDelete" << false << "btnYes" << cdrDelete << dcAsk;
        QTest::newRow("permanently, remembered") << "rbDelete" << true << "btnYes" << cdrDelete << dcDelete;
        QTest::newRow("No, remember checked") << "rbDelete" << true << "btnNo" << cdrCancel << dcAsk;
        QTest::newRow("Escape, remember checked") << "rbRecycle" << true << "Escape" << cdrCancel << dcAsk;
        QTest::newRow("close picture, remember checked") << "rbDelete" << true << "imgCapClose" << cdrCancel << dcAsk;
        // Enter with the focus on an option answers "No", never "Yes".
        QTest::newRow("Enter on an option") << "rbDelete" << true << "Enter" << cdrCancel << dcAsk;
    }
    void answersAndWhatIsRemembered()
    {
        QFETCH(QString, option);
        QFETCH(bool, remember);
        QFETCH(QString, how);
        QFETCH(TConfirmDeleteResult, answer);
        QFETCH(TDeleteChoice, stored);
        qftest::TModalWatchdog watchdog;
        qftest::TMessageRecorder<TFadeRequestMessage> fades;
        // Both start as true, the value the checks below reject, so the test also fails when the
        // handler never ran.
        bool yesBefore = true, rememberBefore = true;
        // Reads the Yes button and the check box before touching anything, to catch the state the
        // dialog opens in. The handler is set up first because ConfirmDelete() blocks until the
        // dialog is closed.
        qftest::WhenModal([&](QWidget *w) {
            yesBefore = Find<QPushButton>(w, "btnYes")->isEnabled();
            auto *box = Find<QCheckBox>(w, "txtRemember");
            rememberBefore = box->isChecked();
            box->setChecked(remember);
            auto *radio = w->findChild<QRadioButton *>(option);
            // The click chooses the option, which Yes needs to become enabled. The focus is then
            // set explicitly for the "Enter" row, whose key press goes to the focused widget.
            radio->click();
            radio->setFocus();
            Cancel(w, how);
        });
        QCOMPARE(TfmDeleteSelected::ConfirmDelete(1, QStringLiteral("a.jpg")), answer);
        QVERIFY(!yesBefore);
        QVERIFY(!rememberBefore);
        QCOMPARE(AppSettings().DeleteChoice(), stored);
        // One message dims the main window when the dialog opens and one restores it when it
        // closes, whichever way the dialog was answered.
        QCOMPARE(fades.Count(), 2);
        QCOMPARE(fades.Seen.front().Value, true);
        QCOMPARE(fades.Seen.back().Value, false);
        QVERIFY(!watchdog.Fired());
    }

    void optionsFollowTheScannersOperations_data()
    {
        QTest::addColumn<bool>("trash");
        QTest::addColumn<bool>("permanent");
        QTest::newRow("both") << true << true;
        QTest::newRow("Trash only") << true << false;
        QTest::newRow("permanent only") << false << true;
        QTest::newRow("neither") << false << false;
    }
    void optionsFollowTheScannersOperations()
    {
        QFETCH(bool, trash);
        QFETCH(bool, permanent);
        // Move and undo are present in every row, even in "neither", so the test also shows that
        // they enable none of the two options.
        TSupportedOperations operations = TSupportedOperations{} + opMove + opUndo;
        if (trash)
            operations += opTrash;
        if (permanent)
            operations += opDelete;
        // Set before the dialog is built, since the checks below follow its construction directly
        // and nothing refreshes it.
        qftest::DialogScanner().Operations = operations;
        TfmDeleteSelected dialog;
        QCOMPARE(Find<QWidget>(&dialog, "ltRecycle")->isEnabled(), trash);
        QCOMPARE(Find<QRadioButton>(&dialog, "rbRecycle")->isEnabled(), trash);
        QCOMPARE(Find<QWidget>(&dialog, "ltDelete")->isEnabled(), permanent);
        QCOMPARE(Find<QRadioButton>(&dialog, "rbDelete")->isEnabled(), permanent);
        // No option is chosen in advance, not even when only one is allowed. Yes therefore stays
        // disabled in all four rows until the user picks one.
        QVERIFY(!Find<QRadioButton>(&dialog, "rbRecycle")->isChecked());
        QVERIFY(!Find<QRadioButton>(&dialog, "rbDelete")->isChecked());
        QVERIFY(!Find<QPushButton>(&dialog, "btnYes")->isEnabled());
    }

    // Each option has a picture and a note beside its radio button, and a click on either has to
    // act like a click on the button.
    void clickOnAnOptionsPictureChoosesIt_data()
    {
        QTest::addColumn<QString>("clicked");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("Trash picture") << "imgRecycle" << "rbRecycle";
        QTest::newRow("Trash note") << "lbSlower" << "rbRecycle";
        QTest::newRow("permanent picture") << "imgDelete" << "rbDelete";
        QTest::newRow("permanent note") << "lbFaster" << "rbDelete";
    }
    void clickOnAnOptionsPictureChoosesIt()
    {
        QFETCH(QString, clicked);
        QFETCH(QString, chosen);
        TfmDeleteSelected dialog;
        // Shown before the click so that the picture has its place in a visible window.
        dialog.show();
        QTest::mouseClick(dialog.findChild<QWidget *>(clicked), Qt::LeftButton);
        QVERIFY(dialog.findChild<QRadioButton *>(chosen)->isChecked());
        // Choosing through the picture must have the full effect of the radio button, including
        // the enabling of Yes.
        QVERIFY(Find<QPushButton>(&dialog, "btnYes")->isEnabled());
        // A disabled option cannot be chosen by its picture.
        qftest::DialogScanner().Operations = TSupportedOperations{} + opDelete;
        // A second dialog is needed because the first was built while the scanner still supported
        // every operation. With Trash gone, the click on its picture must change neither the radio
        // button nor Yes.
        TfmDeleteSelected limited;
        limited.show();
        QTest::mouseClick(Find<QWidget>(&limited, "imgRecycle"), Qt::LeftButton);
        QVERIFY(!Find<QRadioButton>(&limited, "rbRecycle")->isChecked());
        QVERIFY(!Find<QPushButton>(&limited, "btnYes")->isEnabled());
    }

    // The name is used only when exactly one file is deleted and its name is given. Otherwise the
    // title shows the count: 2 with "a.jpg" still gives "(2 files)", and 1 without a name gives
    // the singular "(1 file)".
    void titleNamesTheFilesToDelete_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("title");
        QTest::newRow("one named file") << 1 << QStringLiteral("IMG_0001.jpg") << QStringLiteral("Delete IMG_0001.jpg");
        QTest::newRow("three files") << 3 << QString() << QStringLiteral("Delete selected (3 files)");
        QTest::newRow("one file without a name") << 1 << QString() << QStringLiteral("Delete selected (1 file)");
        QTest::newRow("several files, a name given") << 2 << QStringLiteral("a.jpg")
                                                     << QStringLiteral("Delete selected (2 files)");
    }
    void titleNamesTheFilesToDelete()
    {
        QFETCH(int, count);
        QFETCH(QString, fileName);
        QFETCH(QString, title);
        // The caption can be read without showing the dialog, as SetTitleFor() sets it at once.
        TfmDeleteSelected dialog;
        dialog.SetTitleFor(count, fileName);
        QCOMPARE(dialog.CaptionLabel()->text(), title);
    }

    void longNameIsShortenedInTheMiddle()
    {
        // 5 + 287 + 9 = 301 characters, far wider than the caption. The distinct start and end
        // show which parts survive the shortening, and the letters between them are not ASCII.
        const QString name = QStringLiteral("first") + QString(287, QChar(0x00E9)) + QStringLiteral("last.jpeg");
        QCOMPARE(name.size(), 301);
        TfmDeleteSelected dialog;
        dialog.SetTitleFor(1, name);
        const QString title = dialog.CaptionLabel()->text();
        QVERIFY2(title.startsWith(QStringLiteral("Delete first")), qPrintable(title));
        QVERIFY2(title.endsWith(QStringLiteral("last.jpeg")), qPrintable(title));
        // The single ellipsis character, not three dots, marks the place where the middle was left
        // out.
        QVERIFY(title.contains(QChar(0x2026)));
        // Measured in the font the title is shown in, once the dialog is up.
        dialog.show();
        QVERIFY(dialog.CaptionLabel()->font().bold());
        // The title was read before the dialog was shown, so the shortening must already have
        // allowed for the bold font. Measuring in a lighter one would let the text run past the
        // label.
        QVERIFY(dialog.CaptionLabel()->fontMetrics().horizontalAdvance(title) <= dialog.CaptionLabel()->width());
    }

    void textsSpeakOfTheLinuxTrash()
    {
        TfmDeleteSelected dialog;
        QCOMPARE(Find<QRadioButton>(&dialog, "rbRecycle")->text(), QStringLiteral("Move to Trash"));
        QCOMPARE(Find<QRadioButton>(&dialog, "rbDelete")->text(), QStringLiteral("Delete permanently"));
        QCOMPARE(Find<QCheckBox>(&dialog, "txtRemember")->text(),
                 QStringLiteral("Remember my choice for current scan results and don't ask again"));
        QCOMPARE(Find<QLabel>(&dialog, "lbConfirm")->text(), QStringLiteral("Are you sure you want to proceed?"));
        // Goes through all labels instead of named ones, so a label added later is held to the
        // same rule.
        for (const QLabel *label : dialog.findChildren<QLabel *>()) {
            QVERIFY2(!label->text().contains(QStringLiteral("Recycle Bin")), qPrintable(label->text()));
            QVERIFY2(!label->text().contains(QStringLiteral("260")), qPrintable(label->text()));
        }
        // Checks only the key words, so the rest of this note can be reworded without touching the
        // test.
        QVERIFY(Find<QLabel>(&dialog, "lbIfSet")->text().contains(QStringLiteral("own Trash")));
    }

    void everyControlIsNamed()
    {
        // Needs no show(): the check goes by the type of each child and not by its visibility, so
        // hidden controls must be named too.
        TfmDeleteSelected dialog;
        qftest::VerifyControlsNamed(&dialog);
    }
};

QF_TEST_WIDGETS_MAIN(TestDeleteSelected)
#include "tst_DeleteSelected.moc"
