// Placeholder until the log is written: accepts and drops every line.
#include "foundation/Common.AppLog.h"

void TAppLog::Initialize(const QString &, const QString &, const QString &, int, TLogLevel) {}
void TAppLog::WriteLog(const QString &, int) noexcept {}
void TAppLog::WriteLogException(const QString &, const std::exception &) noexcept {}
void TAppLog::Commit() {}
void TAppLog::Detach() {}

TAppLog &AppLog()
{
    static TAppLog *log = new TAppLog;
    return *log;
}
