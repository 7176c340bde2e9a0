#include "dialogs/uExportDialogs.h"

#include "dialogs/uDialogFrame.h"
#include "engine/uScanEngine.h"
#include "export/uExportEngineData.h"
#include "foundation/Common.AppLog.h"
#include "foundation/Common.MainThread.h"
#include "foundation/Common.PlatformUtils.h"
#include "foundation/uAppSettings.h"
#include "foundation/uPlatformUtils.h"
#include "foundation/uTranslationSupport.h"
#include "foundation/widgets/uAppDialog.h"

#include <QApplication>
#include <QEvent>
#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFutureWatcher>
#include <QLabel>
#include <QProgressBar>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// Work that ends sooner shows no busy window at all (no flicker).
constexpr int BusyDelayMs = 300;

// Set while a command of this module runs: its busy wait keeps the event
// loop going, so a second command could otherwise start inside it.
bool gBusy = false;

class TBusyGuard {
public:
    TBusyGuard() { gBusy = true; }
    ~TBusyGuard() { gBusy = false; }
    TBusyGuard(const TBusyGuard &) = delete;
    TBusyGuard &operator=(const TBusyGuard &) = delete;
};

void ShowProblem(TMsgDlgType AType, const QString &AText, bool AViewLog)
{
    TAppDialog::ShowMsgDialog(AType, AText, {Translate("OK")}, 1, AViewLog);
}

// The stored filters ("Text files (*.txt)|*.txt") name their patterns in
// the description already, which is what Qt's dialogs take.
QString DialogFilter(const QString &AStored) { return Translate(AStored.section(QLatin1Char('|'), 0, 0)); }

bool IsScanRunning(TScannerStatus AStatus)
{
    switch (AStatus) {
    case ssScanning:
    case ssProcessing:
    case ssMatching:
    case ssGrouping:
    case ssPaused:
        return true;
    default:
        return false;
    }
}

QString RunFileDialog(const TFileDialogRequest &ARequest)
{
    QFileDialog dialog(DialogOwnerWindow(), ARequest.Caption);
    dialog.setObjectName(ARequest.ObjectName);
    dialog.setAcceptMode(ARequest.Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(ARequest.Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilter(ARequest.Filter);
    dialog.setDefaultSuffix(ARequest.DefaultSuffix);
    dialog.setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    if (!ARequest.ProposedName.isEmpty())
        dialog.selectFile(ARequest.ProposedName);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}

// The busy window: a caption, a line of text and a moving bar. It cannot be
// closed by the user; it goes when the work is done.
class TBusyWindow : public TCaptionDialog {
public:
    TBusyWindow(const QString &ACaption, const QString &AText)
        : TCaptionDialog(QStringLiteral("fmBusy"), QSize(380, 120))
    {
        SetCaption(ACaption);
        CloseButton()->hide();
        auto *column = new QVBoxLayout(Body());
        column->setContentsMargins(16, 14, 16, 16);
        column->setSpacing(10);
        auto *text = new QLabel(AText, Body());
        text->setObjectName(QStringLiteral("txtBusy"));
        text->setTextFormat(Qt::PlainText);
        column->addWidget(text);
        auto *bar = new QProgressBar(Body());
        bar->setObjectName(QStringLiteral("AniIndicator"));
        bar->setAccessibleName(AText);
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        column->addWidget(bar);
        SetDialogStyle(QString(), QStringLiteral("#txtBusy { color: #DFDFDF; }"));
    }
    void Finish()
    {
        FFinished = true;
        done(mrOk);
    }
    void done(int AResult) override
    {
        if (FFinished)
            TCaptionDialog::done(AResult);
    }

private:
    bool FFinished = false;
};

// Swallows the user's input while it lives.
class TInputBlocker : public QObject {
public:
    TInputBlocker() { qApp->installEventFilter(this); }
    ~TInputBlocker() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *, QEvent *AEvent) override
    {
        switch (AEvent->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Wheel:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::Drop:
            return true;
        default:
            return false;
        }
    }
};

QString FormatName(TExportDataFormat AFormat)
{
    static const char *const Names[] = {"TXT", "CSV", "HTML", "XLS", "XLSX"};
    return QString::fromLatin1(Names[int(AFormat)]);
}

} // namespace

TFileDialogHook &FileDialogHook()
{
    static TFileDialogHook hook = RunFileDialog;
    return hook;
}

void RunWithBusyIndicator(const QString &ACaption, const QString &AText, const std::function<void()> &AWork)
{
    // No clicks or keys reach the windows before the busy window shows.
    TInputBlocker blocker;
    QFutureWatcher<void> watcher;
    QEventLoop loop;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    TBusyWindow window(ACaption, AText);
    std::unique_ptr<TFadeScope> fade;
    QTimer later;
    later.setSingleShot(true);
    QObject::connect(&later, &QTimer::timeout, &window, [&] {
        if (watcher.isFinished())
            return;
        fade = std::make_unique<TFadeScope>();
        window.ShowCentred();
    });
    later.start(BusyDelayMs);
    // What the work leaves for the caller reaches it through Qt's wait,
    // out of ThreadSanitizer's sight: the hand-over is stated.
    static const char handOff = 0;
    watcher.setFuture(RunOnThreadPool([&AWork] {
        AWork();
        HandOverToThread(&handOff);
    }));
    if (!watcher.isFinished())
        loop.exec();
    watcher.waitForFinished();
    TakeOverFromThread(&handOff);
    later.stop();
    window.Finish();
    fade.reset();
}

bool ResultCommandsAllowed()
{
    TScanEngine &engine = ScanEngine();
    if (gBusy || IsScanRunning(engine.Status()) || engine.IsOperationRunning()) {
        ShowProblem(mtWarning, Translate("This is not possible while a scan or a file operation is running."), false);
        return false;
    }
    return true;
}

bool ExportResults(TExportDataFormat AFormat)
{
    if (!ResultCommandsAllowed())
        return false;
    TFileDialogRequest request;
    request.ObjectName = QStringLiteral("dlgExport");
    request.Caption = Translate("Export to %s").replace(QLatin1String("%s"), FormatName(AFormat));
    request.Filter = DialogFilter(ExportFilter(AFormat));
    request.DefaultSuffix = ExportDefaultExtension(AFormat);
    request.ProposedName = ExportProposedFileName(AFormat, QDateTime::currentDateTime());
    const QString fileName = FileDialogHook()(request);
    if (fileName.isEmpty())
        return false;

    const TBusyGuard busy;
    // The list is taken here, on the main thread, where it lives; the worker
    // only reads the files it names, which nothing changes meanwhile (no
    // scan or operation runs, and the window takes no input).
    TFilePairs pairs;
    TExportData data = MakeExportSummary(ScanEngine(), pairs);
    bool written = false;
    RunWithBusyIndicator(request.Caption, Translate("Exporting the results ..."), [&] {
        AddExportPairs(data, pairs);
        written = ExportData(AFormat, fileName, data);
        // Freed here too: for a large list that takes a while.
        data = TExportData();
        TFilePairs().swap(pairs);
    });
    if (!written) {
        ShowProblem(mtError, Translate("The results could not be exported to %s.").replace(QLatin1String("%s"),
                                                                                   ToDisplayPath(fileName)),
                    true);
        return false;
    }
    if (!OpenDocument(fileName))
        WriteLog(QStringLiteral("No application opened the exported file ") + ToDisplayPath(fileName), ltWarning);
    return true;
}

bool SaveScan()
{
    if (!ResultCommandsAllowed())
        return false;
    TFileDialogRequest request;
    request.ObjectName = QStringLiteral("dlgSaveScan");
    request.Caption = Translate("Save scan");
    request.Filter = DialogFilter(ScanDataFilter());
    request.DefaultSuffix = ScanDataDefaultExtension();
    request.ProposedName = ScanDataProposedFileName(QDateTime::currentDateTime());
    const QString fileName = FileDialogHook()(request);
    if (fileName.isEmpty())
        return false;

    const TBusyGuard busy;
    QBuffer block;
    block.open(QIODevice::ReadWrite);
    AppSettings().SaveToStream(&block, TTextEncoding::Utf8);
    const QByteArray settings = block.data();
    const QStringList paths = ScanDataPaths(ScanEngine().Files());
    bool written = false;
    RunWithBusyIndicator(request.Caption, Translate("Saving the scan ..."), [&] {
        try {
            WriteScanData(fileName, settings, paths);
            written = true;
        } catch (const std::exception &e) {
            WriteLogException(QStringLiteral("Failed to save scan"), e);
        }
    });
    if (!written)
        ShowProblem(mtError, Translate("The scan could not be saved to %s.").replace(QLatin1String("%s"),
                                                                             ToDisplayPath(fileName)),
                    true);
    return written;
}

QString AskImportScanFile()
{
    if (!ResultCommandsAllowed())
        return {};
    TFileDialogRequest request;
    request.Save = false;
    request.ObjectName = QStringLiteral("dlgImportScan");
    request.Caption = Translate("Import...");
    request.Filter = DialogFilter(ScanDataFilter());
    request.DefaultSuffix = ScanDataDefaultExtension();
    return FileDialogHook()(request);
}

QStringList ImportScanFile(const QString &AFileName)
{
    if (AFileName.isEmpty() || !ResultCommandsAllowed())
        return {};
    const TBusyGuard busy;
    TScanData data;
    bool read = false;
    RunWithBusyIndicator(Translate("Import..."), Translate("Reading the scan file ..."), [&] {
        try {
            data = ReadScanData(AFileName);
            read = true;
        } catch (const std::exception &e) {
            WriteLogException(QStringLiteral("Failed to import scan ") + ToDisplayPath(AFileName), e);
        }
    });
    if (!read) {
        ShowProblem(mtWarning, Translate("The selected file could not be read as a scan file."), true);
        return {};
    }
    if (data.Settings.isEmpty()) {
        ShowProblem(mtWarning, Translate("There is nothing to import from the selected file"), true);
        return {};
    }
    // The file may switch the scan mode; while its settings apply, saving is
    // held back, so the mode left is saved now or its folder lists are lost.
    AppSettings().SaveSettings();
    AppSettings().LoadScanFileBlock(data.Settings);
    if (data.Paths.isEmpty()) {
        ShowProblem(mtWarning, Translate("There is nothing to import from the selected file"), true);
        return {};
    }
    return data.Paths;
}
