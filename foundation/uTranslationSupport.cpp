// Placeholder until the language controller exists: texts stay English.
#include "foundation/uTranslationSupport.h"

QString Translate(const QString &AText) { return AText; }
