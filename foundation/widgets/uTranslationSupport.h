#pragma once
// Translation of whole forms and menus: the widget side of the language
// controller.

#include "foundation/uTranslationSupport.h"

class QObject;
class QWidget;

// Translates the visible texts ("text", "title") of a widget tree: an object
// with such a text takes the translation of its current text, its children
// are walked in turn.
void TranslateComponent(QObject *AComponent);

// Translates the actions of a menu, menu bar or any widget holding actions,
// and their submenus. Each action keeps its English text on first visit, so
// later switches translate from English again.
void TranslateMenuItems(QWidget *AMenu);

// The English text an action keeps for later switches.
inline constexpr char EnglishTextProperty[] = "qfEnglishText";
