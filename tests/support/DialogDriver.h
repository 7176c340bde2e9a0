#pragma once
// Answers the application's modal dialogs in window tests: each dialog that
// opens gets the next answer in turn (a button by its 1-based position, and
// optionally a ticked check box); the texts each dialog showed are kept.
// Dialogs beyond the answers are closed with Escape, so a test never hangs
// on an unexpected question; Count() tells how many opened.

#include "foundation/widgets/uAppDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

namespace qftest {

struct TDialogAnswer {
    int Button = 1;
    bool Tick = false;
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
        const TDialogAnswer answer = FAnswers.value(Count() - 1, TDialogAnswer{0, false});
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

} // namespace qftest
