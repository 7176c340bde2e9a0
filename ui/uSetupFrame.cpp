#include "ui/uSetupFrame.h"

#include "engine/uScanEngine.h"
#include "foundation/uAppSettings.h"
#include "foundation/uTranslationSupport.h"
#include "foundation/widgets/uControlUtils.h"
#include "ui/uEngineBridge.h"
#include "ui/uFolderListPanel.h"
#include "ui/uSetupIcons.h"

TfrSetupFrame::TfrSetupFrame(QWidget *AParent) : QWidget(AParent) {}

bool TfrSetupFrame::IsCurrentMode() const
{
    const int mode = AppSettings().ScanMode();
    return ServesMode(mode) && IsValidOrdinal<TScanMode>(mode) && ScanEngine().IsAvailableScanMode(TScanMode(mode));
}

void TfrSetupFrame::ConnectTo(const TEngineBridge &ABridge)
{
    connect(&ABridge, &TEngineBridge::settingsChanged, this, &TfrSetupFrame::SettingsChanged);
    connect(&ABridge, &TEngineBridge::translationsUpdated, this, &TfrSetupFrame::UpdateTranslations);
}

void TfrSetupFrame::Initialize()
{
    UpdateTranslations();
    SettingsChanged();
}

TScanSettings *TfrSetupFrame::CurrentScanSettings()
{
    TScanEngine &engine = ScanEngine();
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
    return Translate(AText).replace(QStringLiteral("\\n"), QStringLiteral("\n"));
}

#include "moc_uSetupFrame.cpp"
