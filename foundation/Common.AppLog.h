#pragma once
// The application log: one buffered, daily text file written from any thread.
// Lines collect in memory and reach the file at once for errors and warnings,
// almost at once for information lines, and within a second otherwise.

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <atomic>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

class QTimer;

enum class TLogLevel { None = 0, Errors = 1, Warnings = 2, All = 3 };

// Line kinds, on the same scale as TLogLevel.
constexpr int ltError = 1;
constexpr int ltWarning = 2;
constexpr int ltInfo = 3;

class TAppLog {
public:
    TAppLog();
    ~TAppLog();
    TAppLog(const TAppLog &) = delete;
    TAppLog &operator=(const TAppLog &) = delete;

    void Initialize(const QString &AppName, const QString &FileNamePrefix, const QString &LogPath,
                    int AutoCleanPeriod, TLogLevel Level);
    // Never throws into the caller: a log that cannot be written must not
    // break the code that reports through it.
    void WriteLog(const QString &AMsg, int AKind) noexcept;
    // AFormat uses %1, %2, ... for the arguments, replaced in one pass.
    void WriteLogFmt(const QString &AFormat, const QVariantList &AArgs, int AKind) noexcept;
    // An error line: AMsg, a line feed, and the exception's text with the
    // texts of any nested exceptions, one a line.
    void WriteLogException(const QString &AMsg, const std::exception &AException) noexcept;
    // Appends raw text (no time, thread or kind) to the unflushed lines, such
    // as the settings copied into the log at the start of a scan.
    void AppendToLogStream(const QString &AText) noexcept;
    void Commit() noexcept;
    // Closes the file without flushing; the next flush opens it again.
    void Detach() noexcept;

    QString LogFileName() const;
    QString LogPath() const;
    QString LogFileNamePrefix() const;
    TLogLevel Level() const { return TLogLevel(FLevel.load()); }
    int AutoCleanPeriod() const;
    // The unflushed lines, UTF-16LE.
    QByteArray PendingText() const;

    // Test seams: the clock (local time), the thread number written into each
    // line, and the pause between attempts to open a file.
    void SetClock(std::function<QDateTime()> AClock);
    void SetThreadIdSource(std::function<quint64()> AThreadId);
    void SetRetryDelay(int AMilliseconds);

    // Lines written before the first Initialize are kept (up to this many,
    // the newest) and reach the file once the log starts.
    static constexpr int MaxEarlyLines = 2000;
    // How long a log whose file cannot be opened waits before it tries again.
    static constexpr int ReopenBackoffMs = 30000;
    // The most unflushed text kept while no file can be written.
    static constexpr qsizetype MaxPendingBytes = 16 * 1024 * 1024;

private:
    QString FormatLine(const QString &AMsg, int AKind) const;
    QString TimeText() const;
    void AppendBytes(const QString &AText);
    void Flush();
    bool FlushDue();
    void OpenLogFile();
    bool TryOpen(const QString &AFileName);
    void CloseFile();
    void CleanupOldFiles();
    void EnsureTimer();
    void OnTimer();
    void ReportInternalFailure(const QString &AWhat) noexcept;
    void WriteEarly(const QString &AMsg, int AKind) noexcept;
    void TakeEarlyLines();

    QString FLogPath;
    QString FLogFileName;
    int FAutoCleanPeriod = 0;
    std::unique_ptr<QFile> FLogStream;
    // A standard mutex rather than QRecursiveMutex, whose locking happens
    // inside QtCore where ThreadSanitizer cannot see it.
    mutable std::recursive_mutex FLoggerCS;
    std::atomic<int> FLevel{int(TLogLevel::None)};
    QByteArray FBufferStream;
    QDateTime FLastWrite;
    QPointer<QTimer> FTimer;
    std::atomic<bool> FTimerRequested{false};
    // Lets a timer request queued to the main thread see that the log is gone.
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
    QString FLogFileNamePrefix;
    // Before the first Initialize: lines on the standard error and kept here
    // with their kinds, so a failure met during start-up is not lost.
    std::atomic<bool> FStarted{false};
    std::deque<std::pair<int, QString>> FEarlyLines;
    QDateTime FRetryAfter;
    bool FReportedFailure = false;

    std::function<QDateTime()> FClock;
    // With the system clock the time text is made once per second: reading
    // the local time and formatting it costs more than the rest of a line,
    // and a scan writes a line per file. Under FLoggerCS.
    bool FSystemClock = true;
    mutable qint64 FTimeTextSecond = -1;
    mutable QString FTimeText;
    std::function<quint64()> FThreadId;
    int FRetryDelayMs = 500;
};

TAppLog &AppLog();

// The text of an exception followed by the texts of its nested exceptions.
QString ExceptionText(const std::exception &AException);

// Shorthands used throughout the code.
inline void WriteLog(const QString &msg, int kind = ltInfo) noexcept { AppLog().WriteLog(msg, kind); }
inline void WriteLogFmt(const QString &format, const QVariantList &args, int kind = ltInfo) noexcept
{
    AppLog().WriteLogFmt(format, args, kind);
}
inline void WriteLogException(const QString &msg, const std::exception &e) noexcept
{
    AppLog().WriteLogException(msg, e);
}
