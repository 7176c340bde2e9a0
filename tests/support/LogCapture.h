#pragma once
// Reads back what the application log wrote, for tests that check exact log
// lines. Each line comes as "[Kind]: text" (time and thread left out).

#include "foundation/Common.AppLog.h"
#include "support/TestSupport.h"

#include <QStringDecoder>
#include <QStringList>

namespace qftest {

// Sends the application log, with every line kind, to the logs folder of
// the test's home.
inline void StartTestLog()
{
    AppLog().Initialize(QStringLiteral("Quillfen"), QStringLiteral("qfn"), HomeDir() + QStringLiteral("/logs/"), 0,
                        TLogLevel::All);
}

// The lines of a log file (of this process or another), each as
// "[Kind]: text": time and thread left out, lines without them (such as
// the settings copied in at a scan's start) skipped.
inline QStringList LogFileLines(const QString &APath)
{
    const QByteArray bytes = ReadFile(APath);
    const QString text = QStringDecoder(QStringConverter::Utf16LE).decode(bytes.mid(2));
    QStringList lines;
    for (const QString &line : text.split(QLatin1Char('\n')))
        if (const qsizetype at = line.indexOf(QStringLiteral("    [")); at >= 0)
            lines << line.mid(at + 4).trimmed();
    return lines;
}

// Everything logged so far.
inline QString LogText()
{
    AppLog().Commit();
    const QByteArray bytes = ReadFile(AppLog().LogFileName());
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData()), bytes.size() / 2);
}

class TLogCapture {
public:
    // Sends the application log to AFolder with every line kind.
    void Start(const QString &AFolder)
    {
        AppLog().Initialize(QStringLiteral("Quillfen"), QStringLiteral("qfn"), AFolder, 0, TLogLevel::All);
        Mark();
    }
    // Later calls of Lines() see only what is written after this.
    void Mark() { FMark = Text().size(); }
    QStringList Lines()
    {
        QStringList lines;
        for (const QString &line : Text().mid(FMark).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const qsizetype at = line.indexOf(QStringLiteral("    ["));
            lines << (at >= 0 ? line.mid(at + 4) : line);
        }
        return lines;
    }
    bool Contains(const QString &ALine) { return Lines().contains(ALine); }
    // Lines that contain the text anywhere.
    int Count(const QString &APart)
    {
        int n = 0;
        for (const QString &line : Lines())
            n += line.contains(APart) ? 1 : 0;
        return n;
    }

private:
    static QString Text()
    {
        AppLog().Commit();
        if (AppLog().LogFileName().isEmpty())
            return QString();
        const QByteArray bytes = ReadFile(AppLog().LogFileName());
        QStringDecoder decoder(QStringConverter::Utf16LE);
        return decoder.decode(bytes.mid(2));
    }
    qsizetype FMark = 0;
};

} // namespace qftest
