#pragma once
// quillfen-bench subcommands register themselves here; each lives in its own
// source file of this folder. Output line formats are read by other tools:
// keep them stable.

#include <QStringList>

#include <functional>
#include <map>
#include <set>
#include <string>

using BenchCommandFn = std::function<int(const QStringList &args)>;

std::map<std::string, BenchCommandFn> &BenchCommands();
// Commands that measure widgets: they run with a widget application on the
// offscreen platform (unless QT_QPA_PLATFORM names another).
std::set<std::string> &BenchWidgetsCommands();

struct BenchCommandRegistrar {
    BenchCommandRegistrar(const char *name, BenchCommandFn fn, bool widgets = false)
    {
        BenchCommands()[name] = std::move(fn);
        if (widgets)
            BenchWidgetsCommands().insert(name);
    }
};

#define QF_BENCH_COMMAND(name, fn) static BenchCommandRegistrar qf_bench_reg_##fn(name, fn)
#define QF_BENCH_WIDGETS_COMMAND(name, fn) static BenchCommandRegistrar qf_bench_reg_##fn(name, fn, true)
