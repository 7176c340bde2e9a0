#pragma once
// Answers the application's message dialog from a test, through the
// modal-dialog driver of the test support.

#include "foundation/widgets/uAppDialog.h"
#include "support/ModalDriver.h"

#include <QLabel>
#include <QPushButton>

namespace qftest {

// Presses the button captioned ACaption on the next message dialog that
// opens over AOver (the modal window below it, or nullptr), keeps the
// dialog's texts in *AText and notes in *ASeen that it came. Anything else
// that comes up is left to the watchdog.
inline void AnswerAppDialog(const QString &ACaption, QWidget *AOver, QString *AText = nullptr, bool *ASeen = nullptr,
                            int ATimeoutMs = 5000)
{
    if (ASeen)
        *ASeen = false;
    WhenModal(
        [=](QWidget *w) {
            auto *dialog = qobject_cast<TAppDialog *>(w);
            if (!dialog)
                return;
            if (ASeen)
                *ASeen = true;
            if (AText) {
                AText->clear();
                for (QLabel *label : dialog->findChildren<QLabel *>())
                    *AText += label->text() + QLatin1Char('\n');
            }
            for (QPushButton *button : dialog->Buttons())
                if (button->text() == ACaption) {
                    button->click();
                    return;
                }
            dialog->reject();
        },
        AOver, ATimeoutMs);
}

} // namespace qftest
