#pragma once
// quillfen-bench subcommands register themselves here; each lives in its own
// source file of this folder. Output line formats are read by other tools:
// keep them stable.

#include <QStringList>

#include <functional>
#include <map>
#include <string>

using BenchCommandFn = std::function<int(const QStringList &args)>;

std::map<std::string, BenchCommandFn> &BenchCommands();
// Commands whose names start with "ui-" measure widgets: they run with a
// widget application, offscreen unless a display is there.

struct BenchCommandRegistrar {
    BenchCommandRegistrar(const char *name, BenchCommandFn fn) { BenchCommands()[name] = std::move(fn); }
};

#define QF_BENCH_COMMAND(name, fn) static BenchCommandRegistrar qf_bench_reg_##fn(name, fn)
