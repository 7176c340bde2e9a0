#pragma once
// Filling the "%d" and "%s" places of a (translated) text. Translations come
// from language files, so a text is never handed to a printf-style
// formatter, and a value that itself holds "%d" is never filled again.

#include <QString>
#include <QStringList>

// Replaces each "%d" or "%s", left to right, with the next value. Places
// beyond the values stay as they are; values beyond the places are dropped.
QString FillPlaceholders(const QString &AText, const QStringList &AValues);
