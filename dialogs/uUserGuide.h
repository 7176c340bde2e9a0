#pragma once
// The Help menu's user guide: the bundled guide of the current language,
// else the online manual when the deployment configured one, else the
// bundled English guide.
//
// Main thread only.

#include <QString>

// The bundled guide of a language (Help/<language>/Quillfen.pdf), or empty
// when there is none.
QString BundledUserGuide(const QString &ALanguage);

// What the Help menu opens for a language, given the online manual's
// address (empty when the deployment has none): a local PDF or that
// address; empty when there is neither.
QString UserGuideTarget(const QString &ALanguage, const QString &AOnlineManual);

// Opens the guide for the current language; tells the user when there is
// no guide at all or the desktop opened nothing. Returns whether one opened.
bool ShowUserGuide();
