/*
 * Shows one folder list beside a narrow column with a clear button, both tied to the scan's
 * Include list. SettingsChanged refills the panel from the current settings, and the button asks
 * ClearList to empty the list instead of clearing the panel itself. The constructor sets no
 * captions, so UpdateTranslations must run before the frame is shown and again after a language or
 * theme change.
 */
#include "ui/uSingleListFrame.h"

#include "engine/uScanSettings.h"
#include "ui/uSetupIcons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrSingleListFrame::TfrSingleListFrame(IScanFolders &AFolders, bool ATakesDrops, QWidget *AParent)
    : TfrSetupFrame(AFolders, AParent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The names are matched by position, so an entry added or swapped here would shift to another
    // part of the panel.
    const TFolderListNames names{QStringLiteral("rcSimpleScan"),  QStringLiteral("lbFolders"),
                                 QStringLiteral("ltDropFolders"), QStringLiteral("imgAddFolder"),
                                 QStringLiteral("txtAddFolder"),  QStringLiteral("ltAddFolders"),
                                 QStringLiteral("txtAddFolders"), QString()};
    FPanel = new TFolderListPanel(names, THintLayout::Beside, this);
    FPanel->SetTakesDrops(ATakesDrops);
    layout->addWidget(FPanel, 1);

    auto *buttons = new QWidget(this);
    buttons->setObjectName(QStringLiteral("ltButtons"));
    buttons->setFixedWidth(180);
    auto *column = new QVBoxLayout(buttons);
    // Equal stretches above and below keep the label and button in the middle of the column's
    // height.
    column->addStretch(1);
    FClearLabel = new QLabel(buttons);
    FClearLabel->setObjectName(QStringLiteral("lbImportOrClear"));
    FClearLabel->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    column->addWidget(FClearLabel);
    FClearButton = new QPushButton(buttons);
    FClearButton->setObjectName(QStringLiteral("btnClearList"));
    FClearButton->setFixedSize(80, 32);
    FClearButton->setIcon(SetupIcons::Clear());
    FClearButton->setIconSize(QSize(22, 22));
    FClearButton->setCursor(Qt::PointingHandCursor);
    column->addWidget(FClearButton, 0, Qt::AlignHCenter);
    column->addStretch(1);
    layout->addWidget(buttons);

    ConnectFolderPanel(FPanel, TFolderList::Include);
    connect(FClearButton, &QPushButton::clicked, this, [this] { ClearList(TFolderList::Include); });
}

// Paths pass through AcceptedPaths first, also when SettingsChanged reloads the stored list.
void TfrSingleListFrame::AddFolders(const QStringList &AFolders) { FPanel->AddFolders(AcceptedPaths(AFolders)); }

void TfrSingleListFrame::ClearFolders() { FPanel->ClearFolders(); }

void TfrSingleListFrame::SettingsChanged()
{
    // Frames of other modes stay alive as well, so one that isn't current leaves its list as it
    // is.
    if (!IsCurrentMode())
        return;
    const TScanSettings *settings = CurrentScanSettings();
    // Emptied before the refill, so folders no longer in the settings disappear and the rest
    // aren't added on top of the old rows. Without current settings the list stays empty.
    FPanel->ClearFolders();
    if (settings)
        AddFolders(settings->IncludeList.Items());
}

void TfrSingleListFrame::UpdateTranslations()
{
    // Texts and theme are fetched anew on each call, so repeating it is enough to follow either
    // change.
    const TTexts texts = Texts();
    const bool dark = DarkTheme();
    FPanel->SetDarkTheme(dark);
    FPanel->SetAddText(texts.AddFolders);
    FPanel->SetHintText(texts.Hint);
    FPanel->SetRemoveHint(texts.RemoveHint);
    FPanel->SetAccessibleTexts(texts.ListName, texts.AddName);
    FPanel->SetHintPicture(ThemePicture(texts.HintPictureLight, texts.HintPictureDark, THintPicture::Folder));
    const QString clear = Tr(QStringLiteral("Clear list"));
    FClearLabel->setText(clear);
    FClearLabel->setStyleSheet(QStringLiteral("font-size: 21px; color: %1;")
                                   .arg(dark ? QStringLiteral("#C6C6C6") : QStringLiteral("#575757")));
    FClearButton->setToolTip(clear);
    FClearButton->setAccessibleName(clear);
}

#include "moc_uSingleListFrame.cpp"
