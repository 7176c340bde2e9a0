#pragma once
// Translation of user-interface texts. Every text shown to the user passes
// through Translate, which hands it to the language controller's hook.

#include <QString>

QString Translate(const QString &AText);
