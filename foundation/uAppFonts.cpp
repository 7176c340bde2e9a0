/*
 * Registers fonts with Qt's font database and remembers how the display font fared. AddDisplayFont
 * makes its single attempt through AddFontFromResource and stores the outcome in gDisplayFont,
 * which IsDisplayFontAdded reads without starting an attempt, so it answers false until
 * AddDisplayFont has succeeded.
 */
#include "foundation/uAppFonts.h"

#include "foundation/Common.AppLog.h"

#include <QFile>
#include <QFontDatabase>
#include <QStringList>

#include <stdexcept>

namespace {

enum class TFontState { NotTried, Added, Failed };
// Failed is kept apart from NotTried so that a failed attempt is neither repeated nor logged
// again.
TFontState gDisplayFont = TFontState::NotTried;

} // namespace

bool AddFontFromResource(const QString &APath, const QString &AFamily)
{
    try {
        QFile file(APath);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("The font file cannot be read");
        const int id = QFontDatabase::addApplicationFontFromData(file.readAll());
        if (id < 0)
            throw std::runtime_error("The font database did not accept the font");
        // The families are known only once the font is registered, so a font of another family has
        // to be taken out again before the failure is raised.
        if (!QFontDatabase::applicationFontFamilies(id).contains(AFamily)) {
            QFontDatabase::removeApplicationFont(id);
            throw std::runtime_error("The font is not of the family " + AFamily.toStdString());
        }
        return true;
    } catch (const std::exception &e) {
        WriteLogException(QStringLiteral("Failed to add font ") + APath, e);
        return false;
    }
}

bool AddDisplayFont()
{
    if (gDisplayFont == TFontState::NotTried)
        gDisplayFont = AddFontFromResource(QString::fromLatin1(DisplayFontResource), QString::fromLatin1(DisplayFontFamily))
                           ? TFontState::Added
                           : TFontState::Failed;
    return gDisplayFont == TFontState::Added;
}

bool IsDisplayFontAdded() { return gDisplayFont == TFontState::Added; }
