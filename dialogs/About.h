#pragma once
// The About box: the product picture of the theme, the product name with
// version and release date (the name is a link to the product's web page
// when the deployment configured one), the copyright notice, and a link that
// copies the product information to the clipboard.
//
// Main thread only.

#include "dialogs/uDialogFrame.h"

#include <QTimer>

class QLabel;
class QPushButton;

class TfmAbout : public TCaptionDialog {
    Q_OBJECT
public:
    // Creates the box, shows it modally over the main window (dimmed
    // meanwhile) and frees it; the modal result.
    static int ShowForm();

    explicit TfmAbout(QWidget *AParent = nullptr);

    // Fills the version line; the product name links to AProductPage when
    // there is one.
    void FillAboutInfo(const QString &AProductPage);

public Q_SLOTS:
    // Escape and the close picture close the box like "OK".
    void reject() override;
    // "Product: Quillfen", "Build: <version>" and the system, one per line.
    static QString ProductInformation();
    // The copyright line for a year.
    static QString CopyrightNotice(int AYear);

private:
    void FormCreate();
    void lCopyToClipboardClick();
    void lblQuillfenClick();
    void PlaceCallout();

    QLabel *imgMain = nullptr;
    QLabel *txtVersion = nullptr;
    QLabel *txtCopyright = nullptr;
    QPushButton *lCopyToClipboard = nullptr;
    QLabel *cplClip = nullptr;
    QPushButton *btnOK = nullptr;
    QTimer ClipTimer;
    QString FProductPage;
};
