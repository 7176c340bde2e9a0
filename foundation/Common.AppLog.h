#pragma once
// The application log: one buffered, daily text file written from any thread.

#include <QString>

#include <exception>

enum class TLogLevel { None = 0, Errors = 1, Warnings = 2, All = 3 };

// Line kinds, on the same scale as TLogLevel.
constexpr int ltError = 1;
constexpr int ltWarning = 2;
constexpr int ltInfo = 3;

class TAppLog {
public:
    void Initialize(const QString &AppName, const QString &FileNamePrefix, const QString &LogPath,
                    int AutoCleanPeriod, TLogLevel Level);
    // Never throws into the caller: a log that cannot be written must not
    // break the code that reports through it.
    void WriteLog(const QString &AMsg, int AKind) noexcept;
    void WriteLogException(const QString &AMsg, const std::exception &AException) noexcept;
    void Commit();
    void Detach();
};

TAppLog &AppLog();

// Shorthands used throughout the code.
inline void WriteLog(const QString &msg, int kind = ltInfo) noexcept { AppLog().WriteLog(msg, kind); }
inline void WriteLogException(const QString &msg, const std::exception &e) noexcept
{
    AppLog().WriteLogException(msg, e);
}
