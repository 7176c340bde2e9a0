// quillfen-bench: measurement commands for the engine, plus any Google
// Benchmark micro-benchmarks registered in this folder.
#include "BenchCommand.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTextStream>

#include <memory>

#include <benchmark/benchmark.h>

// The map is built on the first call, so code that registers a command during static
// initialization finds it ready, whatever order the source files are initialized in.
std::map<std::string, BenchCommandFn> &BenchCommands()
{
    static std::map<std::string, BenchCommandFn> commands;
    return commands;
}

std::set<std::string> &BenchWidgetsCommands()
{
    static std::set<std::string> commands;
    return commands;
}

static int Usage()
{
    QTextStream err(stderr);
    err << "usage: quillfen-bench COMMAND [options]\n       quillfen-bench micro [--benchmark_* flags]\ncommands:";
    for (const auto &c : BenchCommands())
        err << ' ' << QString::fromStdString(c.first);
    err << " micro\n";
    return 2;
}

// Commands named "ui-..." (or registered as widget commands) measure widgets
// and get a widgets application, headless unless a display is there.
static std::unique_ptr<QCoreApplication> MakeApplication(int &argc, char **argv)
{
    // The kind of application must be known before one exists, so the command is read straight
    // from argv[1]; "ui-list" would pass by its prefix alone.
    const bool widgets =
        argc > 1 && (QByteArray(argv[1]).startsWith("ui-") || BenchWidgetsCommands().count(argv[1]) > 0);
    if (widgets) {
        // This must come before QApplication is constructed, because Qt picks its platform plugin
        // then. A platform already set in the environment is kept.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
            qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return std::make_unique<QApplication>(argc, argv);
    }
    return std::make_unique<QCoreApplication>(argc, argv);
}

int main(int argc, char **argv)
{
    const auto app = MakeApplication(argc, argv);
    QStringList args = app->arguments().mid(1);
    if (args.isEmpty())
        return Usage();
    const std::string command = args.takeFirst().toStdString();
    if (command == "micro") {
        // Passing argv + 1 puts "micro" where the library expects the program name: of three
        // arguments it gets two, "micro" and the flag. Initialize changes the count, hence the
        // local copy.
        int bargc = argc - 1;
        benchmark::Initialize(&bargc, argv + 1);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        return 0;
    }
    auto found = BenchCommands().find(command);
    if (found == BenchCommands().end())
        return Usage();
    return found->second(args);
}
