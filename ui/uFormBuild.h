#pragma once
// Small builders shared by the main window and its pages: every control
// gets its component name as object name and a readable accessible name,
// so screen readers, UI automation and the tests find it by name.
//
// Threads: main thread only.

#include "foundation/widgets/uInfoLabel.h"

#include <QBoxLayout>
#include <QFont>
#include <QLabel>
#include <QString>
#include <QToolButton>

#include <type_traits>

namespace formbuild {

template <class T>
T *Named(T *AObject, const char *AName, const QString &AAccessible = {})
{
    AObject->setObjectName(QString::fromLatin1(AName));
    if constexpr (std::is_base_of_v<QWidget, T>)
        AObject->setAccessibleName(AAccessible.isEmpty() ? QString::fromLatin1(AName) : AAccessible);
    return AObject;
}

inline QToolButton *ToolButton(QWidget *AParent, const char *AName, const QString &AText)
{
    auto *button = Named(new QToolButton(AParent), AName, AText);
    button->setText(AText);
    button->setToolTip(AText);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

inline QLabel *Label(QWidget *AParent, const char *AName, const QString &AText, const QString &AAccessible = {})
{
    return Named(new QLabel(AText, AParent), AName, AAccessible.isEmpty() ? AText : AAccessible);
}

// A label whose text changes: read by its name in words and its text.
inline TInfoLabel *InfoLabel(QWidget *AParent, const char *AName, const QString &AText, const QString &AAccessible)
{
    return Named(new TInfoLabel(AText, AParent), AName, AAccessible);
}

inline QVBoxLayout *VBox(QWidget *AOwner, int AMargin = 0, int ASpacing = 6)
{
    auto *layout = new QVBoxLayout(AOwner);
    layout->setContentsMargins(AMargin, AMargin, AMargin, AMargin);
    layout->setSpacing(ASpacing);
    return layout;
}

inline QHBoxLayout *HBox(QWidget *AOwner, int AMargin = 0, int ASpacing = 6)
{
    auto *layout = new QHBoxLayout(AOwner);
    layout->setContentsMargins(AMargin, AMargin, AMargin, AMargin);
    layout->setSpacing(ASpacing);
    return layout;
}

inline void SetFontSize(QWidget *AWidget, int APixels, bool ABold = false)
{
    QFont font = AWidget->font();
    font.setPixelSize(APixels);
    font.setBold(ABold);
    AWidget->setFont(font);
}

} // namespace formbuild
