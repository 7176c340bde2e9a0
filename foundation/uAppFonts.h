#pragma once
// The display font of the summary and start-up texts: Bebas Neue, carried
// in the application's resources. Main thread (the font database's thread).

#include <QString>

// The family name callers ask for; without the font they get a substitute
// from the font database, so texts still show.
inline constexpr char DisplayFontFamily[] = "Bebas Neue";
inline constexpr char DisplayFontResource[] = ":/fonts/BebasNeue-Regular.otf";

// Adds the display font to the application's fonts; later calls do nothing
// and answer the first one's result. A missing or unreadable font is logged
// and left out.
bool AddDisplayFont();
// Whether the display font was added from the resources.
bool IsDisplayFontAdded();

// Adds the font file at APath (a resource or a file) when it holds the
// family AFamily. A failure is logged ("Failed to add font <path>") and
// adds nothing.
bool AddFontFromResource(const QString &APath, const QString &AFamily);
