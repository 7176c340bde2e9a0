/*
 * Checks widget and menu translation, picture loading from Qt resources and a memo built of
 * stacked labels, using real widgets. The setup slot writes a German and a French word list into
 * the test home folder and points the global language controller at them. The translation tests
 * switch that controller and translate the same widgets again, so its current language is shared
 * state, and both go back to "en" before they end. The picture tests pass through the file system:
 * one compiles and registers a resource file, the other reads back the log that failed loads leave
 * behind.
 */
#include "foundation/Common.AppLog.h"
#include "foundation/widgets/uControlUtils.h"
#include "foundation/widgets/uTranslationSupport.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QProcess>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QResource>
#include <QStringDecoder>
#include <QVBoxLayout>

class TestFoundationWidgets : public QObject {
    Q_OBJECT
    QString FLanguages;

private Q_SLOTS:
    void initTestCase()
    {
        FLanguages = qftest::HomeDir() + QStringLiteral("/Languages");
        // The literal is split because a hex escape takes in all the hex digits that follow it.
        // Joined up, \x96 would swallow the two f's of "ffnen"; the a of "ais" in the French list
        // needs the same split.
        qftest::WriteFile(FLanguages + QStringLiteral("/de.lng"),
                          ";LangName=Deutsch\nFile=Datei\nOpen=\xC3\x96" "ffnen\nStart=Starten\nOptions=Optionen\n");
        qftest::WriteFile(FLanguages + QStringLiteral("/fr.lng"),
                          ";LangName=Fran\xC3\xA7" "ais\nFile=Fichier\nOpen=Ouvrir\nStart=D\xC3\xA9marrer\nOptions=Options\n");
        // Set after both files are written, so the controller finds them whether it reads the
        // folder now or at a later switch.
        LanguageController().SetLanguagesPath(FLanguages);
    }

    void formsAreTranslatedAndSwitchBack()
    {
        LanguageController().SetCurrentLanguage(QStringLiteral("de"));
        QWidget form;
        auto *box = new QGroupBox(QStringLiteral("Options"), &form);
        auto *button = new QPushButton(QStringLiteral("Start"), box);
        // This text has no entry in either word list and stands for user data on a form, which
        // translation must leave alone.
        auto *label = new QLabel(QStringLiteral("/home/ann/Pictures"), &form);
        TranslateComponent(&form);
        QCOMPARE(box->title(), QStringLiteral("Optionen"));
        QCOMPARE(button->text(), QStringLiteral("Starten"));
        QCOMPARE(label->text(), QStringLiteral("/home/ann/Pictures"));
        // Switching re-translates from the German text on screen.
        LanguageController().SetCurrentLanguage(QStringLiteral("fr"));
        TranslateComponent(&form);
        QCOMPARE(button->text(), QStringLiteral("D\u00e9marrer"));
        LanguageController().SetCurrentLanguage(QStringLiteral("en"));
        TranslateComponent(&form);
        QCOMPARE(box->title(), QStringLiteral("Options"));
    }

    void menusKeepTheirEnglishTexts()
    {
        LanguageController().SetCurrentLanguage(QStringLiteral("de"));
        QMenuBar bar;
        QMenu *file = bar.addMenu(QStringLiteral("File"));
        QAction *open = file->addAction(QStringLiteral("Open"));
        // A separator is an action without text, so the walk over the menu meets an entry that has
        // nothing to translate.
        file->addSeparator();
        TranslateMenuItems(&bar);
        QCOMPARE(file->menuAction()->text(), QStringLiteral("Datei"));
        QCOMPARE(open->text(), QStringLiteral("\u00d6ffnen"));
        // The English text is kept in a property of the action. The switch to French below can
        // therefore start from "Open", although the screen shows the German word by then.
        QCOMPARE(open->property(EnglishTextProperty).toString(), QStringLiteral("Open"));
        LanguageController().SetCurrentLanguage(QStringLiteral("fr"));
        TranslateMenuItems(&bar);
        QCOMPARE(open->text(), QStringLiteral("Ouvrir"));
        QCOMPARE(file->menuAction()->text(), QStringLiteral("Fichier"));
        LanguageController().SetCurrentLanguage(QStringLiteral("en"));
    }

    void picturesLoadFromResources()
    {
        // Build a binary resource file holding one picture under the name the
        // windows use, and register it as the application's resources are.
        const QString folder = qftest::HomeDir() + QStringLiteral("/res");
        // Width and height differ, so the size check further down would notice if they were
        // swapped.
        QImage red(4, 3, QImage::Format_ARGB32);
        red.fill(Qt::red);
        QDir().mkpath(folder);
        QVERIFY(red.save(folder + QStringLiteral("/Close_Wh.png"), "PNG"));
        qftest::WriteFile(folder + QStringLiteral("/pictures.qrc"),
                          "<RCC><qresource prefix=\"/\"><file>Close_Wh.png</file></qresource></RCC>");
        const QString rcc = QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) + QStringLiteral("/rcc");
        if (!QFileInfo::exists(rcc))
            QSKIP("the resource compiler is not installed");
        QProcess compile;
        // The command line names its input and output without a folder, so the working directory
        // decides where both are looked for and written.
        compile.setWorkingDirectory(folder);
        compile.start(rcc, {QStringLiteral("--binary"), QStringLiteral("pictures.qrc"), QStringLiteral("-o"),
                            QStringLiteral("pictures.rcc")});
        // The exit code is read after the wait has succeeded; a compiler that fails to start or
        // runs too long ends the test here.
        QVERIFY(compile.waitForFinished() && compile.exitCode() == 0);
        QVERIFY(QResource::registerResource(folder + QStringLiteral("/pictures.rcc")));

        QPixmap pixmap;
        QVERIFY(TBitmapHelper::LoadFromResource(pixmap, QStringLiteral("Close_Wh.png")));
        QCOMPARE(pixmap.size(), QSize(4, 3));
        QImage image;
        QVERIFY(TBitmapSurfaceHelper::LoadFromResource(image, QStringLiteral("Close_Wh"))); // ".png" implied
        // PNG keeps colours without loss, so an exact comparison is possible.
        QCOMPARE(image.pixelColor(0, 0), QColor(Qt::red));
    }

    void missingPictureIsLoggedAndEmpty()
    {
        const QString logFolder = qftest::HomeDir() + QStringLiteral("/log");
        // The log has to be open before the loads fail, because the test counts the lines they
        // write to it.
        AppLog().Initialize(QStringLiteral("Quillfen"), QStringLiteral("qfn"), logFolder, 0, TLogLevel::All);
        // Starts out as a real 5 by 5 picture, so the null check shows that a failed load empties
        // the target instead of leaving the old picture in it. The image below is set up the same
        // way.
        QPixmap pixmap(5, 5);
        QVERIFY(!TBitmapHelper::LoadFromResource(pixmap, QStringLiteral("NoSuchPicture")));
        QVERIFY(pixmap.isNull());
        QImage image(5, 5, QImage::Format_RGB32);
        QVERIFY(!TBitmapSurfaceHelper::LoadFromResource(image, QStringLiteral("NoSuchPicture")));
        QVERIFY(image.isNull());
        const QString log = QStringDecoder(QStringConverter::Utf16LE).decode(qftest::ReadFile(AppLog().LogFileName()));
        // Two entries are expected, one from the pixmap helper and one from the image helper.
        QCOMPARE(log.count(QStringLiteral("[Error]: Failed to load resource NoSuchPicture\n")), 2);
    }

    void labelMemoStacksLines()
    {
        QWidget parent;
        parent.resize(300, 200);
        TLabelMemo *memo = TLabelMemo::CreateMemo(&parent);
        QCOMPARE(memo->size(), parent.size());
        memo->SetTextColor(Qt::blue);
        memo->AddStrings({QStringLiteral("Version 7"), QStringLiteral("Options"), QStringLiteral("Third")});
        const auto lines = memo->Lines();
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[1]->text(), QStringLiteral("Options")); // never translated
        QCOMPARE(lines[0]->pos(), QPoint(4, 3));
        // Neighbouring lines overlap by one pixel and the first starts at y = 3. With labels 20
        // pixels high, the third one lies at 19 * 2 + 3 = 41.
        QCOMPARE(lines[2]->y(), (lines[2]->height() - 1) * 2 + 3);
        QCOMPARE(lines[0]->font().pointSize(), 11);
        QCOMPARE(lines[0]->palette().color(QPalette::WindowText), QColor(Qt::blue));
        // Shown before the resize, because Qt holds back the resize event of a hidden widget until
        // it is shown, and the memo is expected to have followed its parent by the next line.
        parent.show();
        parent.resize(400, 100);
        QCOMPARE(memo->size(), QSize(400, 100));
        memo->Clear();
        QVERIFY(memo->Lines().isEmpty());
    }
};

QF_TEST_WIDGETS_MAIN(TestFoundationWidgets)
#include "tst_FoundationWidgets.moc"
