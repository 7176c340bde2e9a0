#pragma once
// What the result-dialog tests share: a scanner whose features and
// operations the test sets, registered once as the engine's current scanner,
// and a main window for the dialogs to sit on.

#include "engine/uScanEngine.h"
#include "engine/uScanSettings.h"
#include "support/FakeScanner.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QtTest>

#include <memory>

namespace qftest {

class TDialogScanner : public TFakeScanner {
public:
    TScannerFeatures Features;
    TSupportedOperations Operations;

    TScannerFeatures GetFeatures() override { return Features; }
    TSupportedOperations GetSupportedOperations() override { return Operations; }
    bool FolderExists(const QString &APath) override { return QFileInfo(APath).isDir(); }

    // Back to a scanner that takes typed paths, keeps folder structure and
    // supports every operation, with default settings.
    void Reset()
    {
        Features = TScannerFeatures{} + sfDirectPathInput + sfKeepFolderStructure;
        Operations = TSupportedOperations{} + opTrash + opDelete + opMove;
        GetScannerSettings().FolderToMoveDups.clear();
        GetScannerSettings().KeepFolderStructure = false;
    }
};

// The one scanner of the standard mode, registered on first use.
inline TDialogScanner &DialogScanner()
{
    static const std::shared_ptr<TDialogScanner> scanner = [] {
        auto made = std::make_shared<TDialogScanner>();
        ScanEngine().AddScanner(smStandard, [made] { return made; });
        ScanEngine().SetScanMode(smStandard);
        return made;
    }();
    return *scanner;
}

// A visible main window: the dialogs centre on it and the message dialog
// shows itself (not the system box) only when there is one.
inline std::unique_ptr<QMainWindow> ShowMainWindow()
{
    auto main = std::make_unique<QMainWindow>();
    main->setGeometry(100, 80, 1000, 700);
    main->show();
    return main;
}

// Every control a user can operate has an object name and an accessible
// name, so screen readers and automation can find and name it. The editors
// inside spin boxes, date edits and combo boxes belong to those.
inline void VerifyControlsNamed(QWidget *ADialog)
{
    for (QWidget *w : ADialog->findChildren<QWidget *>()) {
        const bool control = qobject_cast<QAbstractButton *>(w) || qobject_cast<QComboBox *>(w) ||
                             qobject_cast<QLineEdit *>(w) || qobject_cast<QAbstractSpinBox *>(w);
        if (!control)
            continue;
        QWidget *owner = w->parentWidget();
        if (qobject_cast<QLineEdit *>(w) &&
            (qobject_cast<QAbstractSpinBox *>(owner) || qobject_cast<QComboBox *>(owner)))
            continue;
        QVERIFY2(!w->objectName().isEmpty(), w->metaObject()->className());
        QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(w->objectName()));
    }
}

// Every label, check box and button shows its whole text.
inline void VerifyNothingCut(QWidget *ADialog)
{
    for (QWidget *w : ADialog->findChildren<QWidget *>()) {
        if (!w->isVisible() || w->objectName() == QLatin1String("lbCaption"))
            continue;
        QString text;
        if (auto *label = qobject_cast<QLabel *>(w); label && !label->wordWrap())
            text = label->text();
        else if (auto *button = qobject_cast<QAbstractButton *>(w))
            text = button->text();
        if (text.isEmpty())
            continue;
        QVERIFY2(w->width() >= w->sizeHint().width() || w->width() >= w->fontMetrics().horizontalAdvance(text),
                 qPrintable(w->objectName() + QStringLiteral(" is cut: ") + text));
    }
}

} // namespace qftest
