/*
 * Connects a folder panel's requests to the scan folders object and puts the resulting lists on
 * the frame through the virtual add and clear methods. Each handler captures the list it was
 * connected for, so the same code serves the include and the target side. The remaining helpers
 * tell whether the frame's mode is current, reach the current scanner's settings, and supply
 * themed pictures and translated texts.
 */
#include "ui/uSetupFrame.h"

#include "dialogs/uFolderChoice.h"
#include "engine/uScanEngine.h"
#include "engine/uScanFolders.h"
#include "foundation/uAppSettings.h"
#include "foundation/uTranslationSupport.h"
#include "foundation/widgets/uControlUtils.h"
#include "ui/uEngineBridge.h"
#include "ui/uFolderListPanel.h"
#include "ui/uSetupIcons.h"

// The scan folders are held by reference and must outlive the frame.
TfrSetupFrame::TfrSetupFrame(IScanFolders &AFolders, QWidget *AParent) : QWidget(AParent), FFolders(AFolders) {}

void TfrSetupFrame::ConnectFolderPanel(TFolderListPanel *APanel, TFolderList AList)
{
    connect(APanel, &TFolderListPanel::selectRequested, this, [this, AList] { ChooseFolders(AList); });
    connect(APanel, &TFolderListPanel::foldersDropped, this, [this, AList](const TDragObject &AData) {
        // No value leaves the shown list as it is, whereas an empty list clears it.
        if (const std::optional<QStringList> list = FFolders.AddDroppedFolders(AList, AData))
            ShowList(AList, *list);
    });
    connect(APanel, &TFolderListPanel::foldersRemoved, this,
            [this, AList](const QStringList &APaths) { FFolders.RemoveFolders(AList, APaths); });
    connect(APanel, &TFolderListPanel::clearRequested, this, [this, AList] { ClearList(AList); });
}

void TfrSetupFrame::ChooseFolders(TFolderList AList)
{
    // Asked before the engine is: a cancelled dialog still hands over the
    // (unchanged) list, which comes back normalised.
    const QStringList chosen = AskForFolders(FFolders.FolderChoice(true), [this](const QString &APath) {
        return FFolders.CheckChosenLibrary(APath);
    });
    if (const std::optional<QStringList> list = FFolders.AddFolders(AList, chosen))
        ShowList(AList, *list);
}

void TfrSetupFrame::ClearList(TFolderList AList)
{
    FFolders.ClearFolders(AList);
    if (AList == TFolderList::Include)
        ClearFolders();
    else
        ClearTargetFolders();
}

void TfrSetupFrame::ShowList(TFolderList AList, const QStringList &AFolders)
{
    if (AList == TFolderList::Include) {
        // AFolders is the whole list, not just the additions, so without clearing first the
        // folders already shown would appear twice.
        ClearFolders();
        AddFolders(AFolders);
    } else {
        ClearTargetFolders();
        AddTargetFolders(AFolders);
    }
}

bool TfrSetupFrame::IsCurrentMode() const
{
    const int mode = AppSettings().ScanMode();
    // The stored mode is a plain number. It is checked as an ordinal before the cast, and the
    // short circuit keeps an invalid value from reaching the engine.
    return ServesMode(mode) && IsValidOrdinal<TScanMode>(mode) && ScanEngine().IsAvailableScanMode(TScanMode(mode));
}

void TfrSetupFrame::ConnectTo(const TEngineBridge &ABridge)
{
    connect(&ABridge, &TEngineBridge::settingsChanged, this, &TfrSetupFrame::SettingsChanged);
    connect(&ABridge, &TEngineBridge::translationsUpdated, this, &TfrSetupFrame::UpdateTranslations);
}

void TfrSetupFrame::Initialize()
{
    // Both calls are virtual and pure in this class, so they can run only once the derived
    // constructor is at work, not from the base constructor.
    UpdateTranslations();
    SettingsChanged();
}

TScanSettings *TfrSetupFrame::CurrentScanSettings()
{
    TScanEngine &engine = ScanEngine();
    // Tested first because CurrentScanner() gives a reference, which cannot stand for a missing
    // scanner.
    if (!engine.IsAvailableScanMode(engine.ScanMode()))
        return nullptr;
    return &engine.CurrentScanner().GetScannerSettings();
}

bool TfrSetupFrame::DarkTheme() { return AppSettings().UseDarkTheme(); }

QPixmap TfrSetupFrame::ThemePicture(const QString &ALightName, const QString &ADarkName,
                                    THintPicture AFallback) const
{
    QPixmap picture;
    if (TBitmapHelper::LoadFromResource(picture, DarkTheme() ? ADarkName : ALightName))
        return picture;
    constexpr int Side = 88;
    const QColor ink = HintColor;
    return AFallback == THintPicture::Folder ? SetupIcons::FolderPicture(ink, Side, devicePixelRatioF())
                                             : SetupIcons::PhotoPicture(ink, Side, devicePixelRatioF());
}

QString TfrSetupFrame::Tr(const QString &AText)
{
    // The escapes are replaced after the lookup, so the text is looked up exactly as it was passed
    // in, backslashes included.
    return Translate(AText).replace(QStringLiteral("\\n"), QStringLiteral("\n"));
}

#include "moc_uSetupFrame.cpp"
