// quillfen-bench: measurement commands for the engine, plus any Google
// Benchmark micro-benchmarks registered in this folder.
#include "BenchCommand.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTextStream>

#include <benchmark/benchmark.h>

#include <memory>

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

int main(int argc, char **argv)
{
    const bool widgets = argc > 1 && BenchWidgetsCommands().count(argv[1]) > 0;
    if (widgets && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> app =
        widgets ? std::make_unique<QApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
    QStringList args = app->arguments().mid(1);
    if (args.isEmpty())
        return Usage();
    const std::string command = args.takeFirst().toStdString();
    if (command == "micro") {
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
