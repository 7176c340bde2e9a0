/*
 * Turns English interface texts into the current language through two hash tables filled from a
 * name=value file. Setting the languages folder lists its files, loads the current one and only
 * then opens the way for Translate, which until then hands texts back unchanged. A lookup first
 * maps a text to its English key, then the key to its translation, so a text that is already
 * translated can be translated again. Loading holds the table lock exclusively; lookups share it.
 */
#include "foundation/uTranslationSupport.h"

#include "foundation/Common.AppLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

namespace {

const QString LangNameKey = QStringLiteral(";LangName");
const QString EscapedBreak = QStringLiteral("\\n");

// The name of a name=value line; lines without "=" have none.
bool SplitPair(const QString &line, QString *name, QString *value)
{
    // Only the first "=" splits: "a=b=c" gives "a" and "b=c". A line that starts with "=" has no
    // name either, and on false both outputs keep their old contents.
    const qsizetype eq = line.indexOf(u'=');
    if (eq <= 0)
        return false;
    *name = line.left(eq);
    *value = line.mid(eq + 1);
    return true;
}

QString ValueOf(const QStringList &lines, const QString &name)
{
    QString n, v;
    for (const QString &line : lines)
        if (SplitPair(line, &n, &v) && n == name)
            return v;
    return {};
}

} // namespace

QString Translate(const QString &AText)
{
    const TLanguageController &controller = LanguageController();
    return controller.HookInstalled() ? controller.TranslateText(AText) : AText;
}

QString Translate(const char *AText) { return Translate(QString::fromUtf8(AText)); }

TLanguageController &LanguageController()
{
    // Never deleted, so texts can still be translated while other static objects are destroyed at
    // exit.
    static TLanguageController *controller = new TLanguageController;
    return *controller;
}

QStringList ReadLanguageFileLines(const QString &AFileName)
{
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    in.setAutoDetectUnicode(true);
    QStringList lines;
    QString line;
    while (in.readLineInto(&line))
        lines << line;
    return lines;
}

void TLanguageController::SetLanguagesPath(const QString &APath)
{
    FHookInstalled = false;
    FLanguagesPath = APath;
    if (FCurrentLanguage.isEmpty())
        FCurrentLanguage = QStringLiteral("en");
    LoadLanguageList();
    SetCurrentLanguage(FCurrentLanguage);
    FHookInstalled = true;
}

void TLanguageController::LoadLanguageList()
{
    std::unique_lock lock(FTablesLock);
    FLanguages.clear();
    FLangNames = QStringList{QStringLiteral("en=English")};
    const QDir folder(FLanguagesPath);
    if (FLanguagesPath.isEmpty() || !folder.exists())
        return;
    const QFileInfoList files =
        folder.entryInfoList({QStringLiteral("*.lng")}, QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo &file : files) {
        // Codes are kept in lower case, so a file DE.lng is found by SetCurrentLanguage under
        // "de", not under "DE".
        const QString code = file.completeBaseName().toLower();
        if (FLanguages.contains(code)) {
            // One broken installation must not cost the user the program.
            WriteLog(QStringLiteral("Language file skipped (duplicate language code): ") + file.filePath(),
                     ltWarning);
            continue;
        }
        const QString name = ValueOf(ReadLanguageFileLines(file.filePath()), LangNameKey);
        FLanguages.insert(code, file.filePath());
        FLangNames << code + u'=' + name;
    }
}

void TLanguageController::SetCurrentLanguage(const QString &ACode)
{
    {
        std::unique_lock lock(FTablesLock);
        // An empty code keeps the language but still reloads its table and sends the message.
        if (FLanguages.contains(ACode))
            FCurrentLanguage = ACode;
        else if (!ACode.isEmpty())
            FCurrentLanguage = QStringLiteral("en");
        const QString file = FLanguages.value(FCurrentLanguage);
        if (!file.isEmpty() && QFileInfo::exists(file))
            LoadLanguageFile(file);
        else
            FLangStrings.clear();
    }
    // Sent after the lock is released: receivers translate again, and a shared lock taken by the
    // thread that holds this one exclusively could hang.
    TMessageManager::DefaultManager().SendMessage(TUpdateTranslationsMessage(this));
}

void TLanguageController::LoadLanguageFile(const QString &AFileName)
{
    // The caller holds the write lock. FOrigTexts is not emptied along with FLangStrings: a text
    // still shown in the former language must find its English key after the switch. With
    // "File=Datei" loaded earlier, "Datei" still leads to "File".
    const QStringList lines = ReadLanguageFileLines(AFileName);
    FLangStrings.clear();
    QString name, value;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!SplitPair(lines[i], &name, &value))
            continue;
        // The first pair of a name is the one looked up.
        if (!FLangStrings.contains(name))
            FLangStrings.insert(name, value);
        // The first line names the language and is no translation.
        if (i > 0)
            FOrigTexts.insert(value, name);
    }
}

QString TLanguageController::LanguageFileName() const
{
    std::shared_lock lock(FTablesLock);
    const QString file = FLanguages.value(FCurrentLanguage);
    return !file.isEmpty() && QFileInfo::exists(file) ? file : QString();
}

bool TLanguageController::IsUntranslatable(const QString &AText)
{
    // Texts holding a drive-letter path are file names and stay as they are.
    static const QRegularExpression drivePath(QStringLiteral("[A-Z]:\\\\"));
    return drivePath.match(AText.toUpper()).hasMatch();
}

QString TLanguageController::TranslateText(const QString &AText) const
{
    if (IsUntranslatable(AText))
        return AText;
    std::shared_lock lock(FTablesLock);
    QString key = AText;
    // The files write a line break as a backslash and an "n", so the key must too. The
    // two-character break goes first; otherwise its carriage return would stay in the key.
    key.replace(QStringLiteral("\r\n"), EscapedBreak).replace(u'\n', EscapedBreak);
    const auto original = FOrigTexts.constFind(key);
    if (original != FOrigTexts.constEnd())
        key = original.value();
    // A key without a translation, or with an empty one, is shown in English, even when the text
    // came in another language.
    QString result = FLangStrings.value(key);
    if (result.isEmpty())
        result = key;
    return result.replace(EscapedBreak, QStringLiteral("\n"));
}
