#include "foundation/Common.AppLog.h"

#include "foundation/Common.AppRuntime.h"
#include "foundation/Common.MainThread.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringEncoder>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include <sys/file.h>
#include <time.h>
#include <unistd.h>

namespace {

constexpr qint64 BlockSize = 1048576;
const char16_t KindNames[3][8] = {u"Error", u"Warning", u"Info"};

QByteArray Utf16LE(const QString &text)
{
    QStringEncoder encoder(QStringConverter::Utf16LE);
    return encoder.encode(text);
}

const QByteArray ByteOrderMark("\xFF\xFE", 2);

// Name pattern of the daily files: prefix, "????-??-??", ".log".
bool IsDailyLogName(const QString &name, const QString &prefix)
{
    return name.size() == prefix.size() + 14 && name.startsWith(prefix) && name.endsWith(QLatin1String(".log"));
}

// A date part counts only when it is all decimal digits.
int DatePart(const QString &text, bool *ok)
{
    *ok = !text.isEmpty();
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            *ok = false;
    return *ok ? text.toInt() : 0;
}

// The date carried by a daily file name, or an invalid date when the name
// holds no valid date.
QDate DateFromName(const QString &name, const QString &prefix)
{
    const QString stamp = name.mid(prefix.size(), 10);
    bool okYear, okMonth, okDay;
    const int year = DatePart(stamp.mid(0, 4), &okYear);
    const int month = DatePart(stamp.mid(5, 2), &okMonth);
    const int day = DatePart(stamp.mid(8, 2), &okDay);
    if (!okYear || !okMonth || !okDay)
        return {};
    return QDate(year, month, day);
}

} // namespace

QString ExceptionText(const std::exception &AException)
{
    QString text = QString::fromLocal8Bit(AException.what());
    try {
        std::rethrow_if_nested(AException);
    } catch (const std::exception &inner) {
        text += u'\n' + ExceptionText(inner);
    } catch (...) {
    }
    return text;
}

TAppLog::TAppLog()
    : FClock([] { return QDateTime::currentDateTime(); }),
      FThreadId([] { return quint64(gettid()); })
{
    std::lock_guard lock(FLoggerCS);
    EnsureTimer();
}

TAppLog::~TAppLog()
{
    FAlive.reset();
    if (FTimer) {
        if (FTimer->thread() == QThread::currentThread())
            delete FTimer.data();
        else
            FTimer->deleteLater();
    }
    Commit();
}

void TAppLog::SetClock(std::function<QDateTime()> AClock)
{
    std::lock_guard lock(FLoggerCS);
    FClock = std::move(AClock);
    FSystemClock = false;
}

void TAppLog::SetThreadIdSource(std::function<quint64()> AThreadId)
{
    std::lock_guard lock(FLoggerCS);
    FThreadId = std::move(AThreadId);
}

void TAppLog::SetRetryDelay(int AMilliseconds)
{
    std::lock_guard lock(FLoggerCS);
    FRetryDelayMs = AMilliseconds;
}

QString TAppLog::LogFileName() const
{
    std::lock_guard lock(FLoggerCS);
    return FLogFileName;
}

QString TAppLog::LogPath() const
{
    std::lock_guard lock(FLoggerCS);
    return FLogPath;
}

QString TAppLog::LogFileNamePrefix() const
{
    std::lock_guard lock(FLoggerCS);
    return FLogFileNamePrefix;
}

int TAppLog::AutoCleanPeriod() const
{
    std::lock_guard lock(FLoggerCS);
    return FAutoCleanPeriod;
}

QByteArray TAppLog::PendingText() const
{
    std::lock_guard lock(FLoggerCS);
    return FBufferStream;
}

void TAppLog::Initialize(const QString &AppName, const QString &FileNamePrefix, const QString &LogPath,
                         int AutoCleanPeriod, TLogLevel Level)
{
    std::lock_guard lock(FLoggerCS);
    FLogFileNamePrefix = FileNamePrefix;
    const QString defaultPath = GetDefaultLogPath(AppName);
    QString path = LogPath.isEmpty() ? defaultPath : LogPath;
    if (!path.endsWith(u'/'))
        path += u'/';
    if (!QDir().mkpath(path)) {
        path = defaultPath + u'/';
        QDir().mkpath(path);
    }
    FLogPath = path;
    FAutoCleanPeriod = AutoCleanPeriod;
    FLevel = int(Level);
    CloseFile();
    FRetryAfter = QDateTime();
    TakeEarlyLines();
}

// Lock held. The lines written before the log started go first into the
// file, those the level admits; the next flush writes them.
void TAppLog::TakeEarlyLines()
{
    if (FStarted.exchange(true))
        return;
    const int level = FLevel.load();
    if (level != int(TLogLevel::None))
        for (const auto &[kind, line] : FEarlyLines)
            if (kind <= level)
                AppendBytes(line);
    FEarlyLines = {};
}

void TAppLog::WriteEarly(const QString &AMsg, int AKind) noexcept
{
    try {
        std::lock_guard lock(FLoggerCS);
        if (FStarted.load())
            return; // started meanwhile, at level None: dropped like any line
        const QString line = FormatLine(AMsg, AKind);
        std::fputs(line.toLocal8Bit().constData(), stderr);
        if (FEarlyLines.size() >= size_t(MaxEarlyLines))
            FEarlyLines.pop_front();
        FEarlyLines.emplace_back(AKind, line);
    } catch (...) {
        ReportInternalFailure(QStringLiteral("cannot keep an early line"));
    }
}

QString TAppLog::FormatLine(const QString &AMsg, int AKind) const
{
    QString line = TimeText();
    line += QStringLiteral("   #") + QString::number(FThreadId()).leftJustified(10, u' ');
    line += QStringLiteral("    ");
    if (AKind >= ltError && AKind <= ltInfo)
        line += u'[' + QString::fromUtf16(KindNames[AKind - 1]) + QStringLiteral("]: ") + AMsg;
    line += u'\n';
    return line;
}

QString TAppLog::TimeText() const
{
    if (!FSystemClock)
        return FClock().toString(QStringLiteral("hh:mm:ss"));
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    if (now.tv_sec != FTimeTextSecond) {
        FTimeText = FClock().toString(QStringLiteral("hh:mm:ss"));
        FTimeTextSecond = now.tv_sec;
    }
    return FTimeText;
}

void TAppLog::AppendBytes(const QString &AText)
{
    FBufferStream += Utf16LE(AText);
    if (FBufferStream.size() <= MaxPendingBytes)
        return;
    // No file has taken the lines for a long time: keep the newer half, cut at
    // a line end so no line is left half.
    qsizetype cut = FBufferStream.size() / 2;
    cut += cut % 2;
    while (cut + 1 < FBufferStream.size() && !(FBufferStream[cut] == '\n' && FBufferStream[cut + 1] == 0))
        cut += 2;
    FBufferStream.remove(0, cut + 2);
}

void TAppLog::WriteLog(const QString &AMsg, int AKind) noexcept
{
    const int level = FLevel.load();
    if (level == int(TLogLevel::None)) {
        if (!FStarted.load())
            WriteEarly(AMsg, AKind);
        return;
    }
    if (AKind > level)
        return;
    try {
        std::lock_guard lock(FLoggerCS);
        AppendBytes(FormatLine(AMsg, AKind));
        if (AKind == ltError || AKind == ltWarning || FlushDue())
            Flush();
        EnsureTimer();
    } catch (const std::exception &e) {
        ReportInternalFailure(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        ReportInternalFailure(QStringLiteral("unknown failure"));
    }
}

void TAppLog::WriteLogFmt(const QString &AFormat, const QVariantList &AArgs, int AKind) noexcept
{
    QString text;
    try {
        text.reserve(AFormat.size());
        for (qsizetype i = 0; i < AFormat.size(); ++i) {
            const QChar c = AFormat[i];
            qsizetype j = i + 1;
            int number = 0;
            while (j < AFormat.size() && j - i <= 2 && AFormat[j].isDigit())
                number = number * 10 + AFormat[j++].digitValue();
            if (c == u'%' && j > i + 1 && number >= 1 && number <= AArgs.size()) {
                text += AArgs[number - 1].toString();
                i = j - 1;
            } else {
                text += c;
            }
        }
    } catch (...) {
        text = AFormat;
    }
    WriteLog(text, AKind);
}

void TAppLog::WriteLogException(const QString &AMsg, const std::exception &AException) noexcept
{
    try {
        WriteLog(AMsg + u'\n' + ExceptionText(AException), ltError);
    } catch (...) {
        ReportInternalFailure(QStringLiteral("unknown failure"));
    }
}

void TAppLog::AppendToLogStream(const QString &AText) noexcept
{
    try {
        std::lock_guard lock(FLoggerCS);
        AppendBytes(AText);
    } catch (...) {
        ReportInternalFailure(QStringLiteral("cannot buffer text"));
    }
}

void TAppLog::Commit() noexcept
{
    try {
        std::lock_guard lock(FLoggerCS);
        Flush();
    } catch (const std::exception &e) {
        ReportInternalFailure(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        ReportInternalFailure(QStringLiteral("unknown failure"));
    }
}

void TAppLog::Detach() noexcept
{
    std::lock_guard lock(FLoggerCS);
    CloseFile();
    FRetryAfter = QDateTime();
}

bool TAppLog::FlushDue()
{
    const QDateTime now = FClock();
    if (FLastWrite.isValid() && qAbs(FLastWrite.msecsTo(now)) <= 0)
        return false;
    FLastWrite = now;
    return true;
}

void TAppLog::Flush()
{
    if (FBufferStream.isEmpty())
        return;
    OpenLogFile();
    if (!FLogStream)
        return; // the lines wait for the next flush
    for (qint64 at = 0; at < FBufferStream.size(); at += BlockSize) {
        const qint64 size = qMin(BlockSize, qint64(FBufferStream.size()) - at);
        if (FLogStream->write(FBufferStream.constData() + at, size) != size) {
            // A disk that is full or gone: keep the lines and try a fresh
            // file next time.
            CloseFile();
            return;
        }
    }
    FLogStream->flush();
    FBufferStream.clear();
}

void TAppLog::CloseFile()
{
    if (FLogStream) {
        FLogStream->close();
        FLogStream.reset();
    }
}

bool TAppLog::TryOpen(const QString &AFileName)
{
    auto file = std::make_unique<QFile>(AFileName);
    const bool existed = QFileInfo::exists(AFileName);
    const QIODevice::OpenMode mode = existed ? QIODevice::ReadWrite : (QIODevice::ReadWrite | QIODevice::NewOnly);
    if (!file->open(mode))
        return false;
    // One writer per file: a second running instance moves on to the next name.
    if (flock(file->handle(), LOCK_EX | LOCK_NB) != 0)
        return false;
    const bool empty = file->size() == 0;
    file->seek(file->size());
    const QByteArray start = empty ? ByteOrderMark : Utf16LE(QStringLiteral("\n"));
    if (file->write(start) != start.size())
        return false;
    FLogStream = std::move(file);
    FLogFileName = AFileName;
    return true;
}

void TAppLog::OpenLogFile()
{
    if (FLogPath.isEmpty())
        return;
    if (FLogStream && !QFileInfo::exists(FLogFileName))
        CloseFile();
    const QDateTime now = FClock();
    if (!FLogStream && (!FRetryAfter.isValid() || now >= FRetryAfter)) {
        if (!QDir().mkpath(FLogPath)) {
            FLogPath = GetLibraryPath(QFileInfo(GetExecutablePath()).completeBaseName(), QStringLiteral("logs"));
            QDir().mkpath(FLogPath);
        }
        const QString stem = FLogPath + FLogFileNamePrefix + now.date().toString(QStringLiteral("yyyy-MM-dd"));
        for (int attempt = 1; attempt <= 5; ++attempt) {
            const QString suffix = attempt == 1 ? QString() : QStringLiteral("copy") + QString::number(attempt);
            if (TryOpen(stem + suffix + QStringLiteral(".log")))
                break;
            if (attempt < 5 && FRetryDelayMs > 0)
                QThread::msleep(FRetryDelayMs);
        }
        // A log that cannot be opened must not cost every caller the retries
        // on every flush: give the folder time to come back.
        FRetryAfter = FLogStream ? QDateTime() : FClock().addMSecs(ReopenBackoffMs);
    }
    CleanupOldFiles();
}

void TAppLog::CleanupOldFiles()
{
    if (FAutoCleanPeriod <= 0 || !QFileInfo(FLogPath).isDir())
        return;
    try {
        const QDateTime cutoff = FClock().addDays(-FAutoCleanPeriod);
        const QFileInfoList files = QDir(FLogPath).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
        for (const QFileInfo &file : files) {
            if (!IsDailyLogName(file.fileName(), FLogFileNamePrefix) || !file.exists())
                continue;
            // A file is deleted only on evidence of its age: a readable
            // creation time, or a valid date in its name.
            const QDateTime created = file.birthTime();
            const QDate named = DateFromName(file.fileName(), FLogFileNamePrefix);
            const bool oldByCreation = created.isValid() && created < cutoff;
            const bool oldByName = named.isValid() && named.startOfDay() < cutoff;
            if (oldByCreation || oldByName)
                QFile::remove(file.filePath());
        }
    } catch (const std::exception &e) {
        FAutoCleanPeriod = 0;
        WriteLogException(
            QStringLiteral("Unable to delete old log files. Please check program settings and then re-enable this feature."),
            e);
    }
}

void TAppLog::EnsureTimer()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (FTimer || !app)
        return;
    if (QThread::currentThread() != app->thread()) {
        // The timer belongs to the main thread; let it create the timer there.
        if (!FTimerRequested.exchange(true))
            PostToMainThread([this, alive = std::weak_ptr<bool>(FAlive)] {
                if (alive.expired())
                    return;
                std::lock_guard lock(FLoggerCS);
                FTimerRequested = false;
                EnsureTimer();
            });
        return;
    }
    auto *timer = new QTimer(app);
    timer->setInterval(1000);
    QObject::connect(timer, &QTimer::timeout, timer, [this] { OnTimer(); });
    timer->start();
    FTimer = timer;
}

void TAppLog::OnTimer()
{
    QTimer *timer = FTimer.data();
    if (timer)
        timer->stop();
    try {
        std::lock_guard lock(FLoggerCS);
        if (FlushDue())
            Flush();
    } catch (...) {
        ReportInternalFailure(QStringLiteral("flush failed"));
    }
    if (timer)
        timer->start();
}

void TAppLog::ReportInternalFailure(const QString &AWhat) noexcept
{
    // The log cannot report on itself; say it once on the standard error.
    if (FReportedFailure)
        return;
    FReportedFailure = true;
    std::fprintf(stderr,
                 "Unable to write log. Please check program settings and then re-enable logging.\n"
                 "Error Message: %s\n",
                 AWhat.toLocal8Bit().constData());
}

TAppLog &AppLog()
{
    // Lives until the process ends; whatever is still buffered then is flushed.
    static TAppLog *log = [] {
        auto *created = new TAppLog;
        std::atexit([] { AppLog().Commit(); });
        return created;
    }();
    return *log;
}
