#pragma once
// Drives modal dialogs from a test: a timer waits for the next modal window
// of a class and acts on it while its exec() runs. Every wait has a
// deadline: a dialog that never shows (or never closes) fails the test
// instead of hanging it.

#include "foundation/widgets/uAppDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace qftest {

// Runs AAction on the next modal widget that inherits AClassName. False in
// *ASeen (when given) until it ran. After ATimeoutMs every modal dialog is
// rejected, so the exec() that waits returns.
inline void OnNextModal(const char *AClassName, std::function<void(QWidget *)> AAction, bool *ASeen = nullptr,
                        int ATimeoutMs = 10000)
{
    if (ASeen)
        *ASeen = false;
    auto *timer = new QTimer(qApp);
    timer->setInterval(5);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(timer, &QTimer::timeout, [=] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal->inherits(AClassName) && modal->isVisible()) {
            timer->stop();
            timer->deleteLater();
            if (ASeen)
                *ASeen = true;
            AAction(modal);
            return;
        }
        if (clock->elapsed() > ATimeoutMs) {
            timer->stop();
            timer->deleteLater();
            qWarning("no modal %s appeared", AClassName);
            while (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                dialog->reject();
        }
    });
    timer->start();
}

// Presses the button captioned ACaption of the next message dialog and
// keeps its text in *AText (when given).
inline void AnswerNextAppDialog(const QString &ACaption, QString *AText = nullptr, bool *ASeen = nullptr)
{
    OnNextModal(
        "TAppDialog",
        [=](QWidget *w) {
            auto *dialog = static_cast<TAppDialog *>(w);
            if (AText) {
                *AText = QString();
                for (QLabel *label : dialog->findChildren<QLabel *>())
                    *AText += label->text() + QStringLiteral("\n");
            }
            for (QPushButton *button : dialog->Buttons())
                if (button->text() == ACaption) {
                    button->click();
                    return;
                }
            dialog->reject();
        },
        ASeen);
}

} // namespace qftest
