// quillfen-bench ui-preview [--megapixels N] [--changes N]
// The preview pane of the main window, headless, over generated JPEG
// photos (one of N megapixels, default 24, and 40 of 6 megapixels). One
// line per figure:
//   ui-preview<TAB>preview_ms_median=X<TAB>preview_ms_max=Y<TAB>megapixels=N<TAB>size=900x600<TAB>target_ms=300
//       one picture of the large photo decoded for a 900 x 600 control by
//       the preview loader (request until the answer), five runs
//   ui-preview<TAB>memory_growth_mb=X<TAB>changes=N<TAB>before_mb=B<TAB>after_mb=A<TAB>decodes=D<TAB>target_mb=150
//       resident memory after N selection changes in the results grid as
//       fast as the window takes them (holding the down arrow), minus the
//       memory before; D pictures were decoded for them
//   ui-preview<TAB>longest_turn_ms=X<TAB>changes=N
//       the longest of those selection changes on the main thread
//
// quillfen-bench ui-window-theme [--switches N] [--checks N]
// The theme switch of the real main window (in the results step over a few
// hundred pairs) and the cost of the theme check that follows the system:
//   ui-window-theme<TAB>switch_ms_median=X<TAB>switch_ms_max=Y<TAB>switches=N<TAB>target_ms=150
//       ApplyTheme with the other theme until the posted events are
//       delivered and the window has painted
//   ui-window-theme<TAB>check_ms_max=X<TAB>check_us_median=Y<TAB>checks=N<TAB>target_ms=5
//       one check of the system's appearance while the setting is "OS"
//       (the timer's tick and the desktop's change signal run it)
#include "BenchCommand.h"
#include "BenchSupport.h"

#include "engine/uEngineStartup.h"
#include "engine/uScanEngine.h"
#include "foundation/uAppSettings.h"
#include "foundation/widgets/uAppTheme.h"
#include "ui/MainForm.h"
#include "ui/uResultsPage.h"
#include "ui/uPreviewLoader.h"
#include "ui/uResultsView.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cmath>

namespace {

QTextStream &Err()
{
    static QTextStream err(stderr);
    return err;
}

QString Ms(double AValue, int ADecimals = 1) { return QString::number(AValue, 'f', ADecimals); }

double Median(QList<double> AValues)
{
    std::sort(AValues.begin(), AValues.end());
    return AValues.isEmpty() ? 0 : AValues[AValues.size() / 2];
}

// A JPEG of about AMegapixels at 3:2.
QString WritePhoto(const QString &APath, double AMegapixels, quint32 ASeed)
{
    const int height = int(std::sqrt(AMegapixels * 1e6 / 1.5));
    const QImage picture = PhotoLikePicture(QSize(height * 3 / 2, height), ASeed);
    QDir().mkpath(QFileInfo(APath).absolutePath());
    picture.save(APath, "JPEG", 90);
    return APath;
}

// Pairs over the photos: photo i beside photo i+1, repeated to ACount pairs.
void FillResults(const QStringList &APhotos, int ACount)
{
    IScanner &scanner = ScanEngine().CurrentScanner();
    TFileList files;
    TFilePairs pairs;
    for (int i = 0; i < ACount; ++i) {
        IFilePtr original = scanner.CreateFileObject(APhotos[i % APhotos.size()]);
        IFilePtr duplicate = scanner.CreateFileObject(APhotos[(i + 1) % APhotos.size()]);
        original->SetValid(true);
        duplicate->SetValid(true);
        duplicate->SetOriginal(original);
        original->GetSimilarImages().AddOrSetValue(duplicate, 90);
        files.push_back(original);
        files.push_back(duplicate);
        pairs.push_back({original, duplicate});
    }
    ScanEngine().SetResults(std::move(files), std::move(pairs));
    ScanEngine().SetCurrentView(cvUnknown);
    ScanEngine().SetCurrentView(cvGrid);
}

void Deliver()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

bool WaitForPreview(TfmMain &AWindow)
{
    const bool idle = Control<TResultsPage>(AWindow, "tiStep3")->PreviewLoader()->WaitForIdle(60000);
    Deliver();
    return idle;
}

int UiPreview(const QStringList &AArgs)
{
    double megapixels = 24;
    int changes = 1000;
    for (int i = 0; i + 1 < AArgs.size(); i += 2) {
        if (AArgs[i] == QLatin1String("--megapixels"))
            megapixels = std::max(1.0, AArgs[i + 1].toDouble());
        else if (AArgs[i] == QLatin1String("--changes"))
            changes = std::max(2, AArgs[i + 1].toInt());
    }
    QTemporaryDir temp;
    IsolateBenchEnvironment(temp.path());
    InitializeEngine();
    AppSettings().SetConfirmAppExit(false);
    AppSettings().SetAppTheme(TAppThemeMode::Light);
    QTextStream out(stdout);

    Err() << "ui-preview: writing the photos\n";
    Err().flush();
    const QString large = WritePhoto(temp.filePath(QStringLiteral("photos/large.jpg")), megapixels, 7);
    QStringList photos;
    for (int i = 0; i < 40; ++i)
        photos << WritePhoto(temp.filePath(QStringLiteral("photos/p%1.jpg").arg(i)), 6, quint32(100 + i));

    // One large picture through the loader, as the pane asks for it.
    {
        IScannerPtr scanner = ScanEngine().CurrentScannerPtr();
        IFilePtr file = scanner->CreateFileObject(large);
        TPreviewLoader loader;
        QList<double> times;
        for (int run = 0; run < 5; ++run) {
            bool arrived = false;
            const auto connection = QObject::connect(&loader, &TPreviewLoader::previewReady, &loader,
                                                     [&](quint64, const TPreviewPictures &APictures) {
                                                         arrived = !APictures.isEmpty() && !APictures[0].Image.isNull();
                                                     },
                                                     Qt::DirectConnection);
            QElapsedTimer timer;
            timer.start();
            TPreviewRequest request;
            request.Generation = quint64(run + 1);
            request.Size = QSize(900, 600);
            request.Files = {file};
            request.Scanner = scanner;
            loader.Request(std::move(request));
            loader.WaitForIdle(60000);
            times << timer.nsecsElapsed() / 1e6;
            QObject::disconnect(connection);
            if (!arrived) {
                Err() << "ui-preview: the large photo could not be decoded\n";
                return 1;
            }
        }
        std::sort(times.begin(), times.end());
        out << "ui-preview\tpreview_ms_median=" << Ms(Median(times)) << "\tpreview_ms_max=" << Ms(times.last())
            << "\tmegapixels=" << megapixels << "\tsize=900x600\ttarget_ms=300\n";
        out.flush();
    }

    // Holding the down arrow in the grid.
    FillResults(photos, changes + 1);
    auto window = std::make_unique<TfmMain>();
    window->resize(1400, 1000);
    window->show();
    Deliver();
    window->GoToStep(3);
    TResultsView *grid = Control<TResultsView>(*window, "ResultsGrid");
    TPreviewLoader *loader = Control<TResultsPage>(*window, "tiStep3")->PreviewLoader();
    grid->SelectRow(0);
    WaitForPreview(*window);
    // One full round first, so that every photo's metadata is known and the
    // caches the libraries keep are warm.
    for (int i = 0; i < 40; ++i) {
        grid->SelectRow(i);
        WaitForPreview(*window);
    }
    grid->SelectRow(0);
    WaitForPreview(*window);
    const double before = ResidentMb();
    const int decodesBefore = loader->DecodesStarted();
    double longest = 0;
    for (int i = 1; i <= changes; ++i) {
        QElapsedTimer turn;
        turn.start();
        grid->SelectRow(i);
        QCoreApplication::processEvents();
        longest = std::max(longest, turn.nsecsElapsed() / 1e6);
    }
    WaitForPreview(*window);
    const double after = ResidentMb();
    out << "ui-preview\tmemory_growth_mb=" << Ms(after - before) << "\tchanges=" << changes << "\tbefore_mb=" << Ms(before)
        << "\tafter_mb=" << Ms(after) << "\tdecodes=" << loader->DecodesStarted() - decodesBefore
        << "\ttarget_mb=150\n";
    out << "ui-preview\tlongest_turn_ms=" << Ms(longest) << "\tchanges=" << changes << '\n';
    loader->Stop();
    window.reset();
    ScanEngine().SetResults({}, {});
    return 0;
}

int UiWindowTheme(const QStringList &AArgs)
{
    int switches = 10;
    int checks = 1000;
    for (int i = 0; i + 1 < AArgs.size(); i += 2) {
        if (AArgs[i] == QLatin1String("--switches"))
            switches = std::max(2, AArgs[i + 1].toInt());
        else if (AArgs[i] == QLatin1String("--checks"))
            checks = std::max(1, AArgs[i + 1].toInt());
    }
    QTemporaryDir temp;
    IsolateBenchEnvironment(temp.path());
    InitializeEngine();
    AppSettings().SetConfirmAppExit(false);
    AppSettings().SetAppTheme(TAppThemeMode::Light);
    TAppTheme::Instance().Apply();
    QStringList photos;
    for (int i = 0; i < 4; ++i)
        photos << WritePhoto(temp.filePath(QStringLiteral("photos/p%1.jpg").arg(i)), 1, quint32(10 + i));
    FillResults(photos, 500);
    auto window = std::make_unique<TfmMain>();
    window->resize(1400, 1000);
    window->show();
    Deliver();
    window->GoToStep(3);
    Control<TResultsView>(*window, "ResultsGrid")->SelectRow(0);
    WaitForPreview(*window);
    window->grab();

    QList<double> times;
    bool dark = false;
    for (int i = 0; i < switches; ++i) {
        dark = !dark;
        AppSettings().SetAppTheme(dark ? TAppThemeMode::Dark : TAppThemeMode::Light);
        QElapsedTimer timer;
        timer.start();
        window->ApplyTheme();
        QCoreApplication::processEvents();
        window->grab();
        times << timer.nsecsElapsed() / 1e6;
    }
    std::sort(times.begin(), times.end());

    // The check as the timer and the desktop's signal run it.
    AppSettings().SetAppTheme(TAppThemeMode::OS);
    window->ApplyTheme();
    QCoreApplication::processEvents();
    QList<double> checkTimes;
    for (int i = 0; i < checks; ++i) {
        QElapsedTimer timer;
        timer.start();
        window->ThemeTimerTimer();
        checkTimes << timer.nsecsElapsed() / 1e6;
    }
    std::sort(checkTimes.begin(), checkTimes.end());
    QTextStream out(stdout);
    out << "ui-window-theme\tswitch_ms_median=" << Ms(Median(times)) << "\tswitch_ms_max=" << Ms(times.last())
        << "\tswitches=" << switches << "\ttarget_ms=150\n";
    out << "ui-window-theme\tcheck_ms_max=" << Ms(checkTimes.last(), 3)
        << "\tcheck_us_median=" << Ms(Median(checkTimes) * 1000, 1) << "\tchecks=" << checks << "\ttarget_ms=5\n";
    Control<TResultsPage>(*window, "tiStep3")->PreviewLoader()->Stop();
    window.reset();
    ScanEngine().SetResults({}, {});
    return 0;
}

} // namespace

QF_BENCH_COMMAND("ui-preview", UiPreview);
QF_BENCH_COMMAND("ui-window-theme", UiWindowTheme);
