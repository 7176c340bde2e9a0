#pragma once
// Translation of user-interface texts. Every text shown to the user passes
// through Translate, which hands it to the language controller's hook once
// the controller knows its languages folder. English texts are the keys; a
// ".lng" file maps each to its translation.

#include "foundation/Common.MessageBus.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <atomic>
#include <shared_mutex>

QString Translate(const QString &AText);
// The same for a text written in the code (UTF-8).
QString Translate(const char *AText);

class TLanguageController;

// Sent after every language switch; receivers re-translate what they show.
class TUpdateTranslationsMessage : public TMessageBase {
public:
    explicit TUpdateTranslationsMessage(TLanguageController *ASender = nullptr) : Sender(ASender) {}
    TLanguageController *Sender;
};

class TLanguageController {
public:
    TLanguageController() = default;
    TLanguageController(const TLanguageController &) = delete;
    TLanguageController &operator=(const TLanguageController &) = delete;

    QString LanguagesPath() const { return FLanguagesPath; }
    // Reads the language list from the folder, switches to the current
    // language and installs the translation hook.
    void SetLanguagesPath(const QString &APath);

    QString CurrentLanguage() const { return FCurrentLanguage; }
    // An unknown code switches to English; an empty code changes nothing.
    void SetCurrentLanguage(const QString &ACode);

    // "code=name" pairs, "en=English" first.
    QStringList SupportedLanguages() const { return FLangNames; }
    // The current language's file, when it exists.
    QString LanguageFileName() const;
    bool HookInstalled() const { return FHookInstalled; }

    QString TranslateText(const QString &AText) const;
    static bool IsUntranslatable(const QString &AText);

private:
    void LoadLanguageList();
    void LoadLanguageFile(const QString &AFileName);

    QString FLanguagesPath;
    QHash<QString, QString> FLangStrings; // English key -> translation
    QHash<QString, QString> FLanguages;   // code -> file
    QString FCurrentLanguage;
    QStringList FLangNames;
    QHash<QString, QString> FOrigTexts; // shown translation -> English key
    std::atomic<bool> FHookInstalled{false};
    // Texts are translated on worker threads too (file sizes, statuses);
    // the tables change only on the main thread, under the write lock. A
    // standard lock, whose order the race checker sees (Qt's own is out of
    // its sight).
    mutable std::shared_mutex FTablesLock;
};

TLanguageController &LanguageController();

// Reads a language file's lines (byte-order mark honoured, UTF-8 otherwise).
QStringList ReadLanguageFileLines(const QString &AFileName);
