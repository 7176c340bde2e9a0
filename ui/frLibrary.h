#pragma once
// The setup frame of the photo-library scan modes: the libraries (catalog
// files or library packages) to scan. Only paths the current scanner
// accepts as a library are listed; nothing can be dropped.

#include "ui/uSingleListFrame.h"

class TfrLibraryScan : public TfrSingleListFrame {
    Q_OBJECT
public:
    explicit TfrLibraryScan(IScanFolders &AFolders, QWidget *AParent = nullptr);

    bool ServesMode(int AScanMode) const override;

protected:
    TTexts Texts() const override;
    QStringList AcceptedPaths(const QStringList &AFolders) const override;
};
