#include "dialogs/uExportDialogs.h"

#include "dialogs/uDialogFrame.h"
#include "engine/uScanEngine.h"
#include "export/uExportEngineData.h"
#include "foundation/Common.AppLog.h"
#include "foundation/Common.Jobs.h"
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
#include <QFileDialog>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// Work that ends sooner shows no busy window at all (no flicker).
constexpr int BusyDelayMs = 300;

// Set from a command's start to its finish step: the event loop goes on
// meanwhile, so a second command could otherwise start over the first.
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
        TakeOverPostedCalls();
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

// What lasts from a command's start to its finish step: the refusal of
// other commands, the blocked input and, once the work has taken longer
// than a moment, the busy window.
class TCommandRun {
public:
    TCommandRun(const QString &ACaption, const QString &AText) : FCaption(ACaption), FText(AText)
    {
        FLater.setSingleShot(true);
    }
    ~TCommandRun()
    {
        // The window is a child of the main window, which may have taken
        // it along already.
        if (FWindow) {
            FWindow->Finish();
            delete FWindow.data();
        }
    }
    TCommandRun(const TCommandRun &) = delete;
    TCommandRun &operator=(const TCommandRun &) = delete;

    void ShowLater(TJobs &AJobs, quint64 AJob)
    {
        QObject::connect(&FLater, &QTimer::timeout, &AJobs, [this, &AJobs, AJob] {
            if (!AJobs.IsRunning(AJob))
                return;
            FFade = std::make_unique<TFadeScope>();
            FWindow = new TBusyWindow(FCaption, FText);
            FWindow->ShowCentred();
        });
        FLater.start(BusyDelayMs);
    }

private:
    const TBusyGuard FBusy;
    // No clicks or keys reach the windows before the busy window shows.
    TInputBlocker FBlocker;
    QString FCaption;
    QString FText;
    QTimer FLater;
    // The fade goes after the window it dims the others for.
    std::unique_ptr<TFadeScope> FFade;
    QPointer<TBusyWindow> FWindow;
};

} // namespace

TFileDialogHook &FileDialogHook()
{
    static TFileDialogHook hook = RunFileDialog;
    return hook;
}

void RunWithBusyIndicator(TJobs &AJobs, const QString &ACaption, const QString &AText, std::function<void()> AWork,
                          std::function<void()> AFinish)
{
    auto run = std::make_shared<TCommandRun>(ACaption, AText);
    auto finish = [run, AFinish = std::move(AFinish)](TJobEnd) mutable {
        run.reset();
        if (AFinish)
            AFinish();
    };
    try {
        const quint64 job = AJobs.Start(
            ACaption, [AWork = std::move(AWork)](TJobControl &) { AWork(); }, finish);
        run->ShowLater(AJobs, job);
    } catch (const std::system_error &e) {
        WriteLogException(ACaption, e);
        finish(TJobEnd::Failed);
    }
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

void ExportResults(TJobs &AJobs, TExportDataFormat AFormat, TWrittenDone ADone)
{
    const auto done = [&ADone](bool AWritten) {
        if (ADone)
            ADone(AWritten);
    };
    if (!ResultCommandsAllowed())
        return done(false);
    TFileDialogRequest request;
    request.ObjectName = QStringLiteral("dlgExport");
    request.Caption = Translate("Export to %s").replace(QLatin1String("%s"), FormatName(AFormat));
    request.Filter = DialogFilter(ExportFilter(AFormat));
    request.DefaultSuffix = ExportDefaultExtension(AFormat);
    request.ProposedName = ExportProposedFileName(AFormat, QDateTime::currentDateTime());
    const QString fileName = FileDialogHook()(request);
    if (fileName.isEmpty())
        return done(false);

    // The list is taken here, on the main thread, where it lives; the worker
    // only reads the files it names, which nothing changes meanwhile (no
    // scan or operation runs, and the window takes no input). The job's
    // thread is joined before the finish step reads Written.
    struct TExportRun {
        TFilePairs Pairs;
        TExportData Data;
        bool Written = false;
    };
    auto run = std::make_shared<TExportRun>();
    run->Data = MakeExportSummary(ScanEngine(), run->Pairs);
    RunWithBusyIndicator(
        AJobs, request.Caption, Translate("Exporting the results ..."),
        [run, AFormat, fileName] {
            AddExportPairs(run->Data, run->Pairs);
            run->Written = ExportData(AFormat, fileName, run->Data);
            // Freed here too: for a large list that takes a while.
            run->Data = TExportData();
            TFilePairs().swap(run->Pairs);
        },
        [run, fileName, ADone = std::move(ADone)] {
            if (!run->Written) {
                ShowProblem(mtError,
                            Translate("The results could not be exported to %s.")
                                .replace(QLatin1String("%s"), ToDisplayPath(fileName)),
                            true);
            } else if (!OpenDocument(fileName)) {
                WriteLog(QStringLiteral("No application opened the exported file ") + ToDisplayPath(fileName),
                         ltWarning);
            }
            if (ADone)
                ADone(run->Written);
        });
}

void SaveScan(TJobs &AJobs, TWrittenDone ADone)
{
    const auto done = [&ADone](bool AWritten) {
        if (ADone)
            ADone(AWritten);
    };
    if (!ResultCommandsAllowed())
        return done(false);
    TFileDialogRequest request;
    request.ObjectName = QStringLiteral("dlgSaveScan");
    request.Caption = Translate("Save scan");
    request.Filter = DialogFilter(ScanDataFilter());
    request.DefaultSuffix = ScanDataDefaultExtension();
    request.ProposedName = ScanDataProposedFileName(QDateTime::currentDateTime());
    const QString fileName = FileDialogHook()(request);
    if (fileName.isEmpty())
        return done(false);

    QBuffer block;
    block.open(QIODevice::ReadWrite);
    AppSettings().SaveToStream(&block, TTextEncoding::Utf8);
    const QByteArray settings = block.data();
    const QStringList paths = ScanDataPaths(ScanEngine().Files());
    auto written = std::make_shared<bool>(false);
    RunWithBusyIndicator(
        AJobs, request.Caption, Translate("Saving the scan ..."),
        [written, fileName, settings, paths] {
            try {
                WriteScanData(fileName, settings, paths);
                *written = true;
            } catch (const std::exception &e) {
                WriteLogException(QStringLiteral("Failed to save scan"), e);
            }
        },
        [written, fileName, ADone = std::move(ADone)] {
            if (!*written)
                ShowProblem(mtError,
                            Translate("The scan could not be saved to %s.")
                                .replace(QLatin1String("%s"), ToDisplayPath(fileName)),
                            true);
            if (ADone)
                ADone(*written);
        });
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

namespace {

// After the scan file was read: its settings put in force, and the paths to
// scan, or none after telling the user why.
QStringList ApplyImportedScan(const TScanData &AData, bool ARead)
{
    if (!ARead) {
        ShowProblem(mtWarning, Translate("The selected file could not be read as a scan file."), true);
        return {};
    }
    if (AData.Settings.isEmpty()) {
        ShowProblem(mtWarning, Translate("There is nothing to import from the selected file"), true);
        return {};
    }
    // The file may switch the scan mode; while its settings apply, saving is
    // held back, so the mode left is saved now or its folder lists are lost.
    AppSettings().SaveSettings();
    AppSettings().LoadScanFileBlock(AData.Settings);
    if (AData.Paths.isEmpty()) {
        ShowProblem(mtWarning, Translate("There is nothing to import from the selected file"), true);
        return {};
    }
    return AData.Paths;
}

} // namespace

void ImportScanFile(TJobs &AJobs, const QString &AFileName, TImportDone ADone)
{
    if (AFileName.isEmpty() || !ResultCommandsAllowed()) {
        if (ADone)
            ADone({});
        return;
    }
    struct TImportRun {
        TScanData Data;
        bool Read = false;
    };
    auto run = std::make_shared<TImportRun>();
    RunWithBusyIndicator(
        AJobs, Translate("Import..."), Translate("Reading the scan file ..."),
        [run, AFileName] {
            try {
                run->Data = ReadScanData(AFileName);
                run->Read = true;
            } catch (const std::exception &e) {
                WriteLogException(QStringLiteral("Failed to import scan ") + ToDisplayPath(AFileName), e);
            }
        },
        [run, ADone = std::move(ADone)] {
            const QStringList paths = ApplyImportedScan(run->Data, run->Read);
            if (ADone)
                ADone(paths);
        });
}
