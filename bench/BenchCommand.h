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

struct BenchCommandRegistrar {
    BenchCommandRegistrar(const char *name, BenchCommandFn fn) { BenchCommands()[name] = std::move(fn); }
};

#define QF_BENCH_COMMAND(name, fn) static BenchCommandRegistrar qf_bench_reg_##fn(name, fn)

// Commands that show widgets run with a QApplication (on the offscreen
// platform unless QT_QPA_PLATFORM says otherwise); the others stay headless.
std::set<std::string> &BenchGuiCommands();

struct BenchGuiCommandRegistrar {
    BenchGuiCommandRegistrar(const char *name, BenchCommandFn fn)
    {
        BenchCommands()[name] = std::move(fn);
        BenchGuiCommands().insert(name);
    }
};

#define QF_BENCH_GUI_COMMAND(name, fn) static BenchGuiCommandRegistrar qf_bench_gui_reg_##fn(name, fn)
