// Dimming behind dialogs: the request counting and the stack of windows,
// then the veil on real windows, moved as modal dialogs open and close.
#include "ui/uFadeOverlay.h"
#include "support/Screenshot.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// One step of a scenario: a request or release made while the named window
// is active ("" for none), and what must hold afterwards.
struct TStep {
    bool Fade;
    QString Active;
    QString Target;  // "" when the veil is detached
    int Requests;
};

} // namespace

Q_DECLARE_METATYPE(QList<TStep>)

class TFadeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void requestsAndWindows_data()
    {
        QTest::addColumn<QList<TStep>>("steps");
        QTest::newRow("one dialog over the main window")
            << QList<TStep>{{true, "main", "main", 1}, {false, "main", "", 0}};
        // Settings window, then a message dialog over it, closed in turn:
        // the veil moves onto the settings window and back.
        QTest::newRow("settings, message, close, close")
            << QList<TStep>{{true, "main", "main", 1},
                            {true, "settings", "settings", 2},
                            {false, "settings", "main", 1},
                            {false, "main", "", 0}};
        QTest::newRow("a second message from the settings window")
            << QList<TStep>{{true, "main", "main", 1},     {true, "settings", "settings", 2},
                            {false, "settings", "main", 1}, {true, "settings", "settings", 2},
                            {false, "settings", "main", 1}, {false, "main", "", 0}};
        QTest::newRow("three deep")
            << QList<TStep>{{true, "main", "main", 1},   {true, "a", "a", 2},       {true, "b", "b", 3},
                            {false, "b", "a", 2},        {false, "a", "main", 1}, {false, "main", "", 0}};
        QTest::newRow("no active window dims the main window")
            << QList<TStep>{{true, "", "main", 1}, {false, "", "", 0}};
        QTest::newRow("the same window twice is remembered once")
            << QList<TStep>{{true, "main", "main", 1}, {true, "main", "main", 2}, {false, "main", "main", 1},
                            {false, "main", "", 0}};
        QTest::newRow("releases never go below zero")
            << QList<TStep>{{false, "main", "", 0}, {false, "main", "", 0}, {true, "main", "main", 1}};
        // Released while the closing dialog is still reported active: the
        // veil goes to the window below, not the one above.
        QTest::newRow("release while the dialog is still active")
            << QList<TStep>{{true, "main", "main", 1}, {true, "settings", "settings", 2},
                            {false, "message", "settings", 1}, {false, "main", "", 0}};
    }
    void requestsAndWindows()
    {
        QFETCH(QList<TStep>, steps);
        QObject main, settings, message, a, b;
        const QHash<QString, QObject *> windows{
            {"main", &main}, {"settings", &settings}, {"message", &message}, {"a", &a}, {"b", &b}, {"", nullptr}};
        TFadeLogic logic(&main);
        for (int i = 0; i < steps.size(); ++i) {
            const TStep &step = steps[i];
            QVERIFY(logic.Fade(step.Fade, windows.value(step.Active)));
            const QString where = QStringLiteral("step %1").arg(i + 1);
            QVERIFY2(logic.Target() == windows.value(step.Target), qPrintable(where));
            QVERIFY2(logic.IsVisible() == !step.Target.isEmpty(), qPrintable(where));
            QVERIFY2(logic.Requests() == step.Requests, qPrintable(where));
        }
    }

    void disabledFadingIgnoresRequestsAndReleases()
    {
        QObject main, search, message;
        TFadeLogic logic(&main);
        QVERIFY(logic.Fade(true, &main));
        logic.SetDisabled(true);
        // The search dialog and a message it shows: nothing changes.
        QVERIFY(!logic.Fade(true, &search));
        QVERIFY(!logic.Fade(false, &search));
        QVERIFY(!logic.Fade(false, &main));
        QCOMPARE(logic.Requests(), 1);
        QCOMPARE(logic.Target(), &main);
        logic.SetDisabled(false);
        QVERIFY(logic.Fade(false, &main));
        QCOMPARE(logic.Target(), nullptr);
    }

    void aClosedWindowNeverHoldsTheVeil()
    {
        QObject main;
        TFadeLogic logic(&main);
        auto *settings = new QObject;
        logic.Fade(true, &main);
        logic.Fade(true, settings);
        logic.Fade(true, &main);  // e.g. a direct request from the main window
        delete settings;
        logic.Fade(false, &main);
        QCOMPARE(logic.Target(), &main);
        logic.Fade(false, &main);
        QCOMPARE(logic.Target(), &main);
        QCOMPARE(logic.StackDepth(), 0);
    }

    // Real windows: the modal chain decides where the veil goes.
    void veilFollowsModalDialogs()
    {
        QMainWindow main;
        main.setObjectName(QStringLiteral("fmMain"));
        auto *content = new QLabel(QStringLiteral("Quillfen"));
        content->setAutoFillBackground(true);
        QPalette white = content->palette();
        white.setColor(QPalette::Window, Qt::white);
        content->setPalette(white);
        main.setCentralWidget(content);
        main.resize(400, 300);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));

        TFadeController fade(&main);
        QCOMPARE(fade.Overlay(), nullptr);

        QDialog settings(&main);
        settings.setModal(true);
        settings.resize(200, 150);
        fade.Fade(true);  // sent before the window shows, as ShowSettings does
        settings.show();
        QVERIFY(fade.Overlay());
        QCOMPARE(fade.Overlay()->Target(), &main);
        QCOMPARE(fade.Overlay()->geometry(), main.rect());
        QVERIFY(fade.Overlay()->isVisible());

        // Dimmed: white shows as 35 % white.
        const QColor dimmed = main.grab().toImage().pixelColor(200, 150);
        QVERIFY2(std::abs(dimmed.red() - 89) <= 3, qPrintable(dimmed.name()));

        QDialog message(&settings);
        message.setModal(true);
        fade.Fade(true);
        message.show();
        QCOMPARE(fade.Overlay()->Target(), &settings);
        QCOMPARE(fade.Overlay()->geometry(), settings.rect());

        message.hide();
        fade.Fade(false);
        QCOMPARE(fade.Overlay()->Target(), &main);
        QVERIFY(fade.Overlay()->isVisible());

        settings.hide();
        fade.Fade(false);
        QCOMPARE(fade.Overlay()->Target(), nullptr);
        QVERIFY(!fade.Overlay()->isVisible());
        QCOMPARE(main.grab().toImage().pixelColor(200, 150), QColor(Qt::white));
    }

    // A command chosen from a popup menu opens its question as soon as the
    // menu has closed, while the window system may still report the menu as
    // the active window: the veil goes on the window below, not the menu.
    void closedPopupNeverGetsTheVeil()
    {
        QMainWindow main;
        main.setObjectName(QStringLiteral("fmMain"));
        main.resize(400, 300);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        TFadeController fade(&main);

        // The menu chosen from at once: its activation is reported after it
        // has closed, and the application takes it as the active window.
        QMenu menu(&main);
        menu.addAction(QStringLiteral("Symbolic link"));
        menu.popup(main.mapToGlobal(QPoint(10, 10)));
        menu.hide();
        QCoreApplication::processEvents();
        QCOMPARE(QApplication::activeWindow(), static_cast<QWidget *>(&menu));
        fade.Fade(true);
        QVERIFY(fade.Overlay());
        QCOMPARE(fade.Overlay()->Target(), &main);
        QVERIFY(fade.Overlay()->isVisible());
        fade.Fade(false);
        QCOMPARE(fade.Overlay()->Target(), nullptr);
    }

    void veilCoversTheWindowAsItGrowsAndStaysInFront()
    {
        QWidget window;
        window.resize(300, 200);
        window.show();
        TFadeController fade(&window);
        fade.SetActiveWindowProvider([&] { return &window; });
        fade.Fade(true);
        window.resize(500, 350);
        QTRY_COMPARE(fade.Overlay()->geometry(), QRect(0, 0, 500, 350));
        // A child made while dimmed goes behind the veil.
        auto *late = new QPushButton(QStringLiteral("late"), &window);
        late->show();
        QTRY_COMPARE(window.children().last(), static_cast<QObject *>(fade.Overlay()));
        fade.Fade(false);
        QVERIFY(!fade.Overlay()->isVisible());
    }

    // A small demo for the eye: the main window dimmed behind a dialog,
    // then the veil moved onto the settings window behind a message.
    void screenshots()
    {
        QMainWindow main;
        auto *central = new QWidget;
        auto *layout = new QVBoxLayout(central);
        layout->addWidget(new QLabel(QStringLiteral("Results of the last scan")));
        layout->addWidget(new QPushButton(QStringLiteral("START SCAN")));
        main.setCentralWidget(central);
        main.resize(480, 320);
        main.show();
        QDialog settings(&main);
        settings.resize(260, 180);
        auto *settingsLayout = new QVBoxLayout(&settings);
        settingsLayout->addWidget(new QLabel(QStringLiteral("Settings")));
        settingsLayout->addWidget(new QPushButton(QStringLiteral("OK")));
        TFadeController fade(&main);
        QWidget *active = &main;
        fade.SetActiveWindowProvider([&] { return active; });
        fade.Fade(true);
        settings.show();
        QVERIFY(!qftest::SaveWidgetShot(&main, QStringLiteral("fade-main-dimmed")).isEmpty());
        // On a real display (xvfb-run, xcb) also the whole screen, window
        // frames and the dialog over the dimmed window included.
        if (QGuiApplication::platformName() == QLatin1String("xcb")) {
            main.move(100, 100);
            settings.move(210, 170);
            QVERIFY(QTest::qWaitForWindowExposed(&settings));
            QTest::qWait(300);
            QVERIFY(!qftest::SaveScreenShot(QStringLiteral("fade-screen")).isEmpty());
        }
        active = &settings;
        fade.Fade(true);
        QVERIFY(!qftest::SaveWidgetShot(&main, QStringLiteral("fade-main-clear")).isEmpty());
        QVERIFY(!qftest::SaveWidgetShot(&settings, QStringLiteral("fade-settings-dimmed")).isEmpty());
        fade.Fade(false);
        fade.Fade(false);
    }
};

QF_TEST_WIDGETS_MAIN(TFadeTest)
#include "tst_Fade.moc"
