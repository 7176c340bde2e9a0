#pragma once
// The design the standard and library setup frames share: one folder list
// (the include list of the current scan settings) and, at the right, the
// "Clear list" button.

#include "ui/uFolderListPanel.h"
#include "ui/uSetupFrame.h"

class QLabel;
class QPushButton;

class TfrSingleListFrame : public TfrSetupFrame {
    Q_OBJECT
public:
    void AddFolders(const QStringList &AFolders) override;
    void ClearFolders() override;

    TFolderListPanel *Panel() const { return FPanel; }
    QPushButton *ClearButton() const { return FClearButton; }

public Q_SLOTS:
    void SettingsChanged() override;
    void UpdateTranslations() override;

protected:
    struct TTexts {
        QString AddFolders; // the row above the list
        QString Hint;       // shown while the list is empty (rich text)
        QString RemoveHint; // the remove button's tip
        QString HintPictureLight, HintPictureDark;
        QString ListName, AddName; // read aloud: the list, the empty area as a button
    };

    TfrSingleListFrame(IScanFolders &AFolders, bool ATakesDrops, QWidget *AParent);
    // The frame's texts, translated, and its pictures' names.
    virtual TTexts Texts() const = 0;
    // The paths the list shows of those the engine hands over.
    virtual QStringList AcceptedPaths(const QStringList &AFolders) const { return AFolders; }

private:
    TFolderListPanel *FPanel;
    QLabel *FClearLabel;
    QPushButton *FClearButton;
};
