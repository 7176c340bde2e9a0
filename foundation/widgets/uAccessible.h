#pragma once
// How assistive technology (screen readers, desktop automation) sees the
// program's own widgets, where Qt's standard interfaces fall short.
//
// One QAccessible factory serves every class registered here: a class
// registers the maker of its interface once (usually from its constructor,
// so every program and test that makes such a widget has it). The makers
// registered by this layer:
//  - QComboBox: its name is its accessible name (Qt on this platform reads
//    the current value as the name, so a unit box would be announced as
//    "KB"); the value stays the current text.
// TInfoLabel (uInfoLabel.h) and the views of the upper layers register
// their own.
//
// Commands that open a modal dialog are connected to their buttons, menu
// items and accessibility actions with a queued connection: a screen
// reader's "press" must return at once, not when the dialog is closed (the
// reader gives up after a few seconds and the bus is blocked meanwhile).
//
// Threads: main thread only.

#include <QString>

class QAccessibleInterface;
class QObject;
class QWidget;

using TAccessibleMaker = QAccessibleInterface *(*)(QObject *AObject);

// Makes AMaker the maker of the interface of every object whose class (its
// meta-object's class name, not a base class's) is AClassName. A maker may
// answer nullptr to leave the object to Qt. Registering again replaces.
void RegisterAccessibleInterface(const char *AClassName, TAccessibleMaker AMaker);

// Registers the makers of this layer (idempotent); windows call it before
// they make their widgets.
void InstallAccessibleInterfaces();

// Tells assistive technology that a text shown by AWidget changed from
// AOld to ANew (text and description change events).
void AnnounceTextChange(QWidget *AWidget, const QString &AOld, const QString &ANew);
