#include "ui/uSetupFrame.h"

#include "engine/uScanEngine.h"
#include "foundation/uAppSettings.h"
#include "foundation/uTranslationSupport.h"
#include "foundation/widgets/uControlUtils.h"

TfrSetupFrame::TfrSetupFrame(QWidget *AParent) : QWidget(AParent) {}

bool TfrSetupFrame::IsCurrentMode() const
{
    const int mode = AppSettings().ScanMode();
    return ServesMode(mode) && IsValidOrdinal<TScanMode>(mode) && ScanEngine().IsAvailableScanMode(TScanMode(mode));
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

QPixmap TfrSetupFrame::ThemePicture(const QString &ALightName, const QString &ADarkName)
{
    QPixmap picture;
    TBitmapHelper::LoadFromResource(picture, DarkTheme() ? ADarkName : ALightName);
    return picture;
}

QString TfrSetupFrame::Tr(const QString &AText)
{
    return Translate(AText).replace(QStringLiteral("\\n"), QStringLiteral("\n"));
}

#include "moc_uSetupFrame.cpp"
