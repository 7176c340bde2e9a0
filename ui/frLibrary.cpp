/*
 * Fits the shared single-list frame to the library modes by overriding three hooks: the modes it
 * serves, its texts, and a filter that asks the engine's current scanner about each path.
 */
#include "ui/frLibrary.h"

#include "engine/uScanEngine.h"

TfrLibraryScan::TfrLibraryScan(IScanFolders &AFolders, QWidget *AParent) : TfrSingleListFrame(AFolders, false, AParent)
{
    setObjectName(QStringLiteral("frLibraryScan"));
    Initialize();
}

bool TfrLibraryScan::ServesMode(int AScanMode) const
{
    // Relies on the enum order: a mode placed between these two values is served as well.
    return AScanMode >= smPicasa && AScanMode <= smPaintShopPro;
}

TfrSingleListFrame::TTexts TfrLibraryScan::Texts() const
{
    return {Tr(QStringLiteral("Add library")),
            HintHtml(Tr(QStringLiteral("Click on the folder icon to choose a library to scan")), 27),
            Tr(QStringLiteral("Remove library")), QStringLiteral("AddFolder_w"), QStringLiteral("AddFolder_b"),
            Tr(QStringLiteral("Libraries to scan")), Tr(QStringLiteral("Add library..."))};
}

QStringList TfrLibraryScan::AcceptedPaths(const QStringList &AFolders) const
{
    TScanEngine &engine = ScanEngine();
    // Tested before the scanner is fetched; in an unavailable mode no path is accepted.
    if (!engine.IsAvailableScanMode(engine.ScanMode()))
        return {};
    IScanner &scanner = engine.CurrentScanner();
    QStringList accepted;
    for (const QString &path : AFolders)
        if (scanner.IsValidLibrary(path))
            accepted << path;
    return accepted;
}

#include "moc_frLibrary.cpp"
