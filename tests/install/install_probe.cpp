// Run from an installed prefix (copied next to the installed program) by
// test_install.sh: the folders the program looks in must be the prefix's,
// and the compiled-in pictures and font must load there too.
// Usage: install_probe <prefix>; exit code 0 when all holds.
#include "foundation/Common.AppRuntime.h"
#include "foundation/uAppFonts.h"
#include "foundation/widgets/uControlUtils.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTextStream out(stdout);
    if (argc != 2) {
        out << "usage: install_probe <prefix>\n";
        return 2;
    }
    const QString prefix = QDir(QString::fromLocal8Bit(argv[1])).canonicalPath();
    const QString data = prefix + QStringLiteral("/share/quillfen/");
    int failures = 0;
    auto check = [&](bool AHolds, const QString &AWhat) {
        out << (AHolds ? "ok   " : "FAIL ") << AWhat << '\n';
        failures += AHolds ? 0 : 1;
    };
    check(!IsRunningFromBuildTree(), QStringLiteral("runs as installed, not from the build tree"));
    const QString resources = QDir(GetResourcesPath()).canonicalPath() + u'/';
    check(resources == data, QStringLiteral("resources folder ") + GetResourcesPath());
    check(QFileInfo(GetLanguagesPath()).isDir() && QDir(GetLanguagesPath()).canonicalPath() + u'/' ==
                                                        data + QStringLiteral("Languages/"),
          QStringLiteral("languages folder ") + GetLanguagesPath());
    check(QDir(GetHelpPath()).canonicalPath() + u'/' == data + QStringLiteral("Help/") &&
              QFileInfo(GetHelpPath() + QStringLiteral("en/Quillfen.pdf")).isFile(),
          QStringLiteral("user guide ") + GetHelpPath() + QStringLiteral("en/Quillfen.pdf"));
    for (const char *name : {"AppIcon", "Search_w", "PreviewUnavailable", "Close_Dk"}) {
        QPixmap pixmap;
        check(TBitmapHelper::LoadFromResource(pixmap, QString::fromLatin1(name)) && !pixmap.isNull(),
              QStringLiteral("picture ") + QString::fromLatin1(name));
    }
    check(AddDisplayFont(), QStringLiteral("display font ") + QString::fromLatin1(DisplayFontFamily));
    return failures == 0 ? 0 : 1;
}
