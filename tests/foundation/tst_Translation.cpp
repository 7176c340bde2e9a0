/*
 * Checks how texts are translated from a folder of .lng files that LanguagesFolder writes on first
 * use and the later tests share. Most tests build a controller of their own, give it the folder
 * and then a language code, in that order, and compare what TranslateText returns. The hook test
 * goes through the process-wide LanguageController() and the free function Translate instead. One
 * test reads texts on a second thread while the language keeps changing.
 */
#include "foundation/uTranslationSupport.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QScopeGuard>
#include <QSet>

#include <atomic>
#include <thread>

namespace {

QString LanguagesFolder()
{
    const QString folder = qftest::HomeDir() + QStringLiteral("/Languages");
    // Written once per home folder: a later call finds the folder and returns its path, so no test
    // may change these files.
    if (!QDir(folder).exists()) {
        // The split before "en" ends the hex escape; without it the e would be read as another hex
        // digit. The double backslash puts a backslash and an n into the file, not a line break.
        // Yes appears twice and Empty has no value, both on purpose.
        qftest::WriteFile(folder + QStringLiteral("/DE.lng"),
                          "\xEF\xBB\xBF;LangName=Deutsch\nYes=Ja\nClose=Schlie\xC3\x9F" "en\n"
                          "Line one\\nLine two=Zeile eins\\nZeile zwei\nEmpty=\nYes=Jawohl\n");
        qftest::WriteFile(folder + QStringLiteral("/fr.lng"), ";LangName=Fran\xC3\xA7" "ais\nYes=Oui\nClose=Fermer\n");
        // UTF-16 with its byte-order mark is honoured.
        QString it = QStringLiteral(";LangName=Italiano\nYes=S\u00ec\n");
        QByteArray bytes("\xFF\xFE", 2);
        // Low byte first, to match the FF FE mark: U+00EC is written as EC 00.
        for (QChar c : it)
            bytes.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        qftest::WriteFile(folder + QStringLiteral("/it.lng"), bytes);
        // A second file for an existing code is skipped, not fatal; the
        // first in name order wins.
        qftest::WriteFile(folder + QStringLiteral("/de.lng"), ";LangName=Zweitdeutsch\nYes=Doppelt\n");
        // This file uses the code of the built-in English, so the list shows en twice, and its
        // pairs apply while English is current.
        qftest::WriteFile(folder + QStringLiteral("/en.lng"), ";LangName=English (UK)\nColor=Colour\n");
        qftest::WriteFile(folder + QStringLiteral("/notes.txt"), "Yes=No\n");
    }
    return folder;
}

} // namespace

class TestTranslation : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs the slots in their order here, so this one comes before any test has set a
    // folder on the shared controller.
    void textsStayEnglishUntilTheFolderIsSet()
    {
        TLanguageController controller;
        QVERIFY(!controller.HookInstalled());
        QCOMPARE(Translate(QStringLiteral("Yes")), QStringLiteral("Yes"));
    }

    void languageListAndSwitching()
    {
        TLanguageController c;
        int updates = 0;
        // Subscribed before the folder is set, so that the first announcement is counted too. The
        // manager is shared, hence the test on Sender.
        const auto id = TMessageManager::DefaultManager().Subscribe<TUpdateTranslationsMessage>(
            [&](const TUpdateTranslationsMessage &m) { updates += (m.Sender == &c); });
        // The handler refers to locals. The guard is declared after them and so runs before they
        // are destroyed, also when a failed comparison leaves the test early.
        const auto unsubscribe = qScopeGuard([id] { TMessageManager::DefaultManager().Unsubscribe(id); });
        c.SetLanguagesPath(LanguagesFolder());
        QCOMPARE(c.CurrentLanguage(), QStringLiteral("en"));
        // Built-in English leads, then the files follow by code in lower case: DE.lng is listed as
        // de. Zweitdeutsch and notes.txt must not show up.
        QCOMPARE(c.SupportedLanguages(),
                 QStringList({QStringLiteral("en=English"), QStringLiteral("de=Deutsch"),
                              QStringLiteral("en=English (UK)"), QStringLiteral("fr=Fran\u00e7ais"),
                              QStringLiteral("it=Italiano")}));
        QCOMPARE(updates, 1);

        c.SetCurrentLanguage(QStringLiteral("de"));
        QCOMPARE(c.TranslateText(QStringLiteral("Yes")), QStringLiteral("Ja")); // first pair wins
        QCOMPARE(c.TranslateText(QStringLiteral("Close")), QStringLiteral("Schlie\u00dfen"));
        QCOMPARE(c.TranslateText(QStringLiteral("Empty")), QStringLiteral("Empty"));
        QCOMPARE(c.TranslateText(QStringLiteral("Unknown")), QStringLiteral("Unknown"));
        // The path keeps the file's own spelling, although the code was given in lower case.
        QCOMPARE(c.LanguageFileName(), LanguagesFolder() + QStringLiteral("/DE.lng"));

        // An empty code keeps the language; an unknown one falls back to English.
        c.SetCurrentLanguage(QString());
        QCOMPARE(c.CurrentLanguage(), QStringLiteral("de"));
        c.SetCurrentLanguage(QStringLiteral("xx"));
        QCOMPARE(c.CurrentLanguage(), QStringLiteral("en"));
        QCOMPARE(c.TranslateText(QStringLiteral("Color")), QStringLiteral("Colour"));
        c.SetCurrentLanguage(QStringLiteral("it"));
        QCOMPARE(c.TranslateText(QStringLiteral("Yes")), QStringLiteral("S\u00ec"));
        // One announcement from the folder and four from the SetCurrentLanguage calls: the empty
        // code that changes nothing is announced as well.
        QCOMPARE(updates, 5);
    }

    // A control may pass in the text it already shows. The German word is first traced back to
    // Close and then translated, so French gives Fermer; back in English, Fermer gives Close.
    void shownTranslationsMapBackToEnglish()
    {
        TLanguageController c;
        c.SetLanguagesPath(LanguagesFolder());
        c.SetCurrentLanguage(QStringLiteral("de"));
        const QString shown = c.TranslateText(QStringLiteral("Close"));
        c.SetCurrentLanguage(QStringLiteral("fr"));
        QCOMPARE(c.TranslateText(shown), QStringLiteral("Fermer"));
        c.SetCurrentLanguage(QStringLiteral("xx"));
        QCOMPARE(c.TranslateText(QStringLiteral("Fermer")), QStringLiteral("Close"));
    }

    void lineBreaksAndPaths_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // The key in the file holds an escaped line break, which has to match a real one in the
        // text asked for. CR LF is reduced to LF before the lookup, and the result has LF even
        // when no translation exists.
        QTest::newRow("line feed") << "Line one\nLine two" << "Zeile eins\nZeile zwei";
        QTest::newRow("carriage return") << "Line one\r\nLine two" << "Zeile eins\nZeile zwei";
        QTest::newRow("untranslated keeps LF only") << "a\r\nb" << "a\nb";
        // A text with a drive path comes back unchanged, backslash included.
        QTest::newRow("drive path") << "Yes C:\\Photos" << "Yes C:\\Photos";
        QTest::newRow("lower-case drive path") << "Yes c:\\Photos" << "Yes c:\\Photos";
        QTest::newRow("unix path is a text") << "Yes" << "Ja";
    }
    void lineBreaksAndPaths()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        TLanguageController c;
        c.SetLanguagesPath(LanguagesFolder());
        c.SetCurrentLanguage(QStringLiteral("de"));
        QCOMPARE(c.TranslateText(text), expected);
    }

    void globalHookRoutesThroughTheController()
    {
        LanguageController().SetLanguagesPath(LanguagesFolder());
        LanguageController().SetCurrentLanguage(QStringLiteral("fr"));
        QCOMPARE(Translate(QStringLiteral("Close")), QStringLiteral("Fermer"));
        // The shared controller outlives this test, so it is left in English.
        LanguageController().SetCurrentLanguage(QStringLiteral("en"));
        QCOMPARE(Translate(QStringLiteral("Close")), QStringLiteral("Close"));
    }

    void workersTranslateWhileTheLanguageSwitches()
    {
        TLanguageController c;
        c.SetLanguagesPath(LanguagesFolder());
        std::atomic<bool> stop{false};
        std::atomic<int> odd{0};
        // A standard thread: its join orders the worker's last reads before
        // the controller's destruction in the race checker's sight too
        // (QThread::wait meets the thread inside Qt, out of its sight).
        std::thread worker([&] {
            const QSet<QString> known{QStringLiteral("Close"), QStringLiteral("Schlie\u00dfen"),
                                      QStringLiteral("Fermer")};
            // At each moment the language is de, fr or en, so just these three texts are possible.
            // Any other means that a reader saw a half-finished switch.
            while (!stop)
                if (!known.contains(c.TranslateText(QStringLiteral("Close"))))
                    ++odd;
        });
        // No check that can return early stands between the thread's start and its join:
        // destroying a std::thread that is still joinable ends the process.
        for (int i = 0; i < 200; ++i)
            c.SetCurrentLanguage(i % 3 == 0 ? QStringLiteral("de") : i % 3 == 1 ? QStringLiteral("fr") : QStringLiteral("en"));
        // Must come before the join, or the worker would loop for ever.
        stop = true;
        worker.join();
        QCOMPARE(odd.load(), 0);
    }

    void missingFolderGivesEnglishOnly()
    {
        TLanguageController c;
        c.SetLanguagesPath(qftest::HomeDir() + QStringLiteral("/nowhere"));
        QCOMPARE(c.SupportedLanguages(), QStringList{QStringLiteral("en=English")});
        // With no files de is an unknown code, so English stays current and there is no file name
        // to report.
        c.SetCurrentLanguage(QStringLiteral("de"));
        QCOMPARE(c.CurrentLanguage(), QStringLiteral("en"));
        QVERIFY(c.LanguageFileName().isEmpty());
    }
};

QF_TEST_GUILESS_MAIN(TestTranslation)
#include "tst_Translation.moc"
