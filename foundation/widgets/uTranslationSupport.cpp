/*
 * Replaces texts in place through Translate, walking child objects for forms and nested actions
 * for menus; only the menu walk remembers the English source.
 */
#include "foundation/widgets/uTranslationSupport.h"

#include <QAction>
#include <QMenu>
#include <QVariant>
#include <QWidget>

namespace {

// Translates one string property when the object has it; false otherwise.
bool TranslateProperty(QObject *object, const char *name)
{
    const QVariant value = object->property(name);
    // Without this check, setProperty would add a dynamic property to objects that lack the name.
    if (!value.isValid() || value.typeId() != QMetaType::QString)
        return false;
    object->setProperty(name, Translate(value.toString()));
    return true;
}

} // namespace

void TranslateComponent(QObject *AComponent)
{
    if (!AComponent)
        return;
    TranslateProperty(AComponent, "text");
    TranslateProperty(AComponent, "title");
    // Menus keep their English texts and are translated by TranslateMenuItems.
    if (qobject_cast<QMenu *>(AComponent))
        return;
    // Actions that already hold a stored English text are left to TranslateMenuItems, since their
    // current text may already be a translation.
    for (QObject *child : AComponent->children())
        if (!qobject_cast<QAction *>(child) || !child->property(EnglishTextProperty).isValid())
            TranslateComponent(child);
}

void TranslateMenuItems(QWidget *AMenu)
{
    if (!AMenu)
        return;
    for (QAction *action : AMenu->actions()) {
        if (action->isSeparator())
            continue;
        QString english = action->property(EnglishTextProperty).toString();
        // An unset property reads as an empty string, so this marks the first visit; the text must
        // be stored before setText below overwrites it.
        if (english.isEmpty()) {
            english = action->text();
            action->setProperty(EnglishTextProperty, english);
        }
        action->setText(Translate(english));
        if (QMenu *sub = action->menu())
            TranslateMenuItems(sub);
    }
}
