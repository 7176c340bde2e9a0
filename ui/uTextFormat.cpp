/*
 * Builds the result in one pass over the text, so inserted values are not scanned.
 */
#include "ui/uTextFormat.h"

QString FillPlaceholders(const QString &AText, const QStringList &AValues)
{
    QString result;
    result.reserve(AText.size() + 16);
    qsizetype next = 0;
    for (qsizetype i = 0; i < AText.size(); ++i) {
        const QChar c = AText[i];
        // With the single value 3, "%d of %d" becomes "3 of %d".
        if (c == QLatin1Char('%') && i + 1 < AText.size() && next < AValues.size() &&
            (AText[i + 1] == QLatin1Char('d') || AText[i + 1] == QLatin1Char('s'))) {
            result += AValues[next++];
            ++i;
            continue;
        }
        result += c;
    }
    return result;
}
