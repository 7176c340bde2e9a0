#pragma once
// The setup frame of the standard scan: the folders to scan, added through
// the folder dialog or dropped from the file manager.

#include "ui/uSingleListFrame.h"

class TfrStandardScan : public TfrSingleListFrame {
    Q_OBJECT
public:
    explicit TfrStandardScan(IScanFolders &AFolders, QWidget *AParent = nullptr);

    bool ServesMode(int AScanMode) const override;

    // The drop hint as rich text: AText (plain, "\n" for line breaks) in
    // the hint's look, its first AOr in the "OR" colour of the theme, and
    // everything from the first AClickOn at the smaller size. A part whose
    // text does not occur keeps the plain look.
    static QString DropHintHtml(const QString &AText, const QString &AOr, const QString &AClickOn, bool ADark);

protected:
    TTexts Texts() const override;
};
