#pragma once
// The setup frame of the folder comparison: the source folders (the include
// list) and the target folders (the target list) side by side; only target
// images that resemble a source image are reported.

#include "ui/uFolderListPanel.h"
#include "ui/uSetupFrame.h"

class TfrFolderComparison : public TfrSetupFrame {
    Q_OBJECT
public:
    explicit TfrFolderComparison(IScanFolders &AFolders, QWidget *AParent = nullptr);

    bool ServesMode(int AScanMode) const override;

    // The source list
    void AddFolders(const QStringList &AFolders) override;
    void ClearFolders() override;
    // The target list
    void AddTargetFolders(const QStringList &AFolders) override;
    void ClearTargetFolders() override;

    TFolderListPanel *SourcePanel() const { return FSource; }
    TFolderListPanel *TargetPanel() const { return FTarget; }

public Q_SLOTS:
    void SettingsChanged() override;
    void UpdateTranslations() override;

private:
    TFolderListPanel *FSource;
    TFolderListPanel *FTarget;
};
