#pragma once
// Answers the application's modal dialogs in window tests: each dialog that
// opens gets the next answer in turn (a button by its 1-based position, and
// optionally a ticked check box); the texts each dialog showed are kept.
// Dialogs beyond the answers are closed with Escape, so a test never hangs
// on an unexpected question; Count() tells how many opened. An answer may
// instead act on the dialog itself (any dialog, not only the message box).

#include "foundation/widgets/uAppDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace qftest {

struct TDialogAnswer {
    int Button = 1;
    bool Tick = false;
    // When set, called (from the event loop) instead of the above.
    std::function<void(QDialog *)> Act = nullptr;
};

class TDialogDriver : public QObject {
public:
    explicit TDialogDriver(QList<TDialogAnswer> AAnswers = {}) : FAnswers(std::move(AAnswers))
    {
        FTimer.setInterval(10);
        QObject::connect(&FTimer, &QTimer::timeout, this, [this] { Poll(); });
        FTimer.start();
    }

    int Count() const { return int(Texts.size()); }
    // Every label text of each dialog, joined by line feeds.
    QStringList Texts;
    // The button captions of each message box (empty for other dialogs),
    // and the 1-based position of its default button (0: none).
    QList<QStringList> Buttons;
    QList<int> Defaults;

private:
    void Poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        auto *dialog = qobject_cast<QDialog *>(modal);
        if (!dialog || dialog == FLast)
            return;
        FLast = dialog;
        QStringList texts;
        for (QLabel *label : dialog->findChildren<QLabel *>())
            if (!label->text().isEmpty())
                texts << label->text();
        Texts << texts.join(QLatin1Char('\n'));
        QStringList captions;
        int defaultButton = 0;
        if (auto *app = qobject_cast<TAppDialog *>(dialog))
            for (QPushButton *button : app->Buttons()) {
                captions << button->text();
                if (button == app->DefaultButton())
                    defaultButton = int(captions.size());
            }
        Buttons << captions;
        Defaults << defaultButton;
        const TDialogAnswer answer = FAnswers.value(Count() - 1, TDialogAnswer{0, false});
        if (answer.Act) {
            QPointer<QDialog> target(dialog);
            QTimer::singleShot(0, dialog, [target, act = answer.Act] {
                if (target)
                    act(target);
            });
            return;
        }
        if (auto *app = qobject_cast<TAppDialog *>(dialog); app && answer.Button > 0) {
            if (answer.Tick)
                if (QCheckBox *box = dialog->findChild<QCheckBox *>())
                    box->setChecked(true);
            const QList<QPushButton *> buttons = app->Buttons();
            if (answer.Button <= buttons.size()) {
                QMetaObject::invokeMethod(buttons[answer.Button - 1], "click", Qt::QueuedConnection);
                return;
            }
        }
        QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
    }

    QList<TDialogAnswer> FAnswers;
    QPointer<QDialog> FLast;
    QTimer FTimer;
};

// While it lives, answers a popup menu that opens (the link command's
// choice of link kind) with AItem, as choosing it with the keyboard would.
// Shown receives the texts of the menu's visible items; AOnShown, when set,
// runs first, while the menu is open.
class TPopupChooser {
public:
    explicit TPopupChooser(QAction *AItem, std::function<void(QMenu *)> AOnShown = nullptr)
        : FItem(AItem), FOnShown(std::move(AOnShown))
    {
        QObject::connect(&FTimer, &QTimer::timeout, [this] { Poll(); });
        FTimer.start(10);
    }

    QStringList Shown;

private:
    void Poll()
    {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        FTimer.stop();
        for (QAction *a : menu->actions())
            if (a->isVisible())
                Shown << a->text();
        if (FOnShown)
            FOnShown(menu);
        menu->setActiveAction(FItem);
        QTest::keyClick(menu, Qt::Key_Return);
    }

    QAction *FItem;
    std::function<void(QMenu *)> FOnShown;
    QTimer FTimer;
};

} // namespace qftest
