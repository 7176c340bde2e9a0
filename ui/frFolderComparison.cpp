/*
 * Builds the setup frame for comparing folders: two equal panels side by side, source folders on
 * the left and target folders on the right. The constructor creates and connects both panels, and
 * the public add and clear methods pass straight through to one of them. SettingsChanged refills
 * the panels from the current scan settings, source from IncludeList and target from TargetList.
 * UpdateTranslations renews their texts and pictures, covering the theme as well as the language.
 */
#include "ui/frFolderComparison.h"

#include "engine/uScanSettings.h"

#include <QGridLayout>

namespace {

constexpr int FolderComparisonHintPixelSize = 25;

} // namespace

TfrFolderComparison::TfrFolderComparison(IScanFolders &AFolders, QWidget *AParent) : TfrSetupFrame(AFolders, AParent)
{
    setObjectName(QStringLiteral("frFolderComparison"));
    auto *grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("GridPanelLayout"));
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    // Equal stretch factors share the spare width evenly: 800 pixels give each panel 400, if their
    // minimum widths allow it.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);

    // The names are passed by position, so this list and the target panel's must keep the same
    // order.
    FSource = new TFolderListPanel({QStringLiteral("rcSource"), QStringLiteral("lbSourceFolders"),
                                    QStringLiteral("ltDropFolders"), QStringLiteral("imgAddFolder"),
                                    QStringLiteral("txtAddFolder"), QStringLiteral("ltAddFolders"),
                                    QStringLiteral("txtAddFolders"), QStringLiteral("txtClearSource")},
                                   THintLayout::Above, this);
    FSource->setObjectName(QStringLiteral("ltSource"));
    FTarget = new TFolderListPanel({QStringLiteral("rcTarget"), QStringLiteral("lbTargetFolders"),
                                    QStringLiteral("ltDropTargetFolders"), QStringLiteral("imgAddTargetFolder"),
                                    QStringLiteral("txtAddTargetFolder"), QStringLiteral("ltAddTargetFolders"),
                                    QStringLiteral("txtAddTarget"), QStringLiteral("txtClearTarget")},
                                   THintLayout::Above, this);
    FTarget->setObjectName(QStringLiteral("ltTarget"));
    for (TFolderListPanel *panel : {FSource, FTarget})
        panel->SetTakesDrops(true);
    grid->addWidget(FSource, 0, 0);
    grid->addWidget(FTarget, 0, 1);

    // The list chosen here must match the one SettingsChanged reads for the same panel.
    ConnectFolderPanel(FSource, TFolderList::Include);
    ConnectFolderPanel(FTarget, TFolderList::Target);

    // Comes after both panels exist, because SettingsChanged and UpdateTranslations use FSource
    // and FTarget without a null check.
    Initialize();
}

bool TfrFolderComparison::ServesMode(int AScanMode) const { return AScanMode == smFolderComparison; }

// Reaches the source panel only; target folders have their own pair of methods.
void TfrFolderComparison::AddFolders(const QStringList &AFolders) { FSource->AddFolders(AFolders); }

void TfrFolderComparison::ClearFolders() { FSource->ClearFolders(); }

void TfrFolderComparison::AddTargetFolders(const QStringList &AFolders) { FTarget->AddFolders(AFolders); }

void TfrFolderComparison::ClearTargetFolders() { FTarget->ClearFolders(); }

void TfrFolderComparison::SettingsChanged()
{
    // While another mode is current, both panels keep the folders they already show.
    if (!IsCurrentMode())
        return;
    const TScanSettings *settings = CurrentScanSettings();
    // Clearing comes before the null check, so without settings both panels end up empty instead
    // of showing the previous folders.
    FSource->ClearFolders();
    FTarget->ClearFolders();
    if (!settings)
        return;
    FSource->AddFolders(settings->IncludeList.Items());
    FTarget->AddFolders(settings->TargetList.Items());
}

void TfrFolderComparison::UpdateTranslations()
{
    const bool dark = DarkTheme();
    // Depends on the theme, so a change of theme needs this method to run again even if the
    // language stays the same.
    const QPixmap picture = ThemePicture(QStringLiteral("DropFolder_w"), QStringLiteral("DropFolder_b"), THintPicture::Folder);
    const QString addFolders = Tr(QStringLiteral("Add folders"));
    const QString clear = Tr(QStringLiteral("Clear list"));
    const QString remove = Tr(QStringLiteral("Remove folder(s)"));
    FSource->SetHintText(HintHtml(Tr(QStringLiteral("Add the Source Folder(s) here")), FolderComparisonHintPixelSize));
    FTarget->SetHintText(HintHtml(Tr(QStringLiteral("Add the Target Folder(s) here")), FolderComparisonHintPixelSize));
    FSource->SetAccessibleTexts(Tr(QStringLiteral("Source folders")), Tr(QStringLiteral("Add source folder...")));
    FTarget->SetAccessibleTexts(Tr(QStringLiteral("Target folders")), Tr(QStringLiteral("Add target folder...")));
    for (TFolderListPanel *panel : {FSource, FTarget}) {
        panel->SetDarkTheme(dark);
        panel->SetHintPicture(picture);
        panel->SetAddText(addFolders);
        panel->SetClearText(clear);
        panel->SetRemoveHint(remove);
    }
}

#include "moc_frFolderComparison.cpp"
