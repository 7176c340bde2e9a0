#pragma once
// Window tests through Qt's own accessibility interfaces, as a screen reader
// or desktop automation sees the program.
//
// Interfaces (names, roles, states, actions, tables, texts) answer on any
// platform. Events do not: Qt sends them, and tells item views' interfaces
// of model changes, only while its platform accessibility is active, which
// on a desktop the AT-SPI bridge switches on when a reader listens. The
// offscreen platform has the same back end but nothing switches it on, and
// QAccessible::setActive only informs observers. ActivateAccessibility
// switches the back end on through its own (private, unversioned-in-headers)
// entry point and records every event from then on.

#include <QAccessible>
#include <QList>
#include <QPointer>
#include <QRegularExpression>
#include <QString>
#include <QWidget>

#include <functional>

// The pieces of Qt's platform layer that the switch needs; their headers are
// private and not installed, their symbols are exported.
class QPlatformAccessibility {
public:
    void setActive(bool AActive);
};
class QPlatformIntegration {
public:
    QPlatformAccessibility *accessibility() const;
};
class QGuiApplicationPrivate {
public:
    static QPlatformIntegration *platform_integration;
};

namespace qftest {

struct TRecordedAccessibleEvent {
    QAccessible::Event Type = QAccessible::InvalidEvent;
    QPointer<QObject> Object;
    int Child = -1;
    QString Removed, Inserted; // text events
};

inline QList<TRecordedAccessibleEvent> &AccessibleEvents()
{
    static QList<TRecordedAccessibleEvent> events;
    return events;
}

// Switches accessibility on for the rest of the process and records its
// events (AccessibleEvents()). Call after the application object exists.
inline void ActivateAccessibility()
{
    static bool active = false;
    if (active)
        return;
    active = true;
    // The base integration's back end is one shared instance: the offscreen
    // platform does not replace it.
    QGuiApplicationPrivate::platform_integration->accessibility()->setActive(true);
    QAccessible::installUpdateHandler([](QAccessibleEvent *AEvent) {
        TRecordedAccessibleEvent e;
        e.Type = AEvent->type();
        e.Object = AEvent->object();
        e.Child = AEvent->child();
        if (AEvent->type() == QAccessible::TextUpdated) {
            const auto *text = static_cast<QAccessibleTextUpdateEvent *>(AEvent);
            e.Removed = text->textRemoved();
            e.Inserted = text->textInserted();
        }
        AccessibleEvents().append(e);
    });
}

inline int CountAccessibleEvents(QAccessible::Event AType, const QObject *AObject)
{
    int count = 0;
    for (const TRecordedAccessibleEvent &e : AccessibleEvents())
        if (e.Type == AType && e.Object == AObject)
            ++count;
    return count;
}

inline QAccessibleInterface *Accessible(QObject *AObject) { return QAccessible::queryAccessibleInterface(AObject); }

inline QString AccessibleText(QObject *AObject, QAccessible::Text AText)
{
    QAccessibleInterface *iface = Accessible(AObject);
    return iface ? iface->text(AText) : QString();
}

// The whole text of an interface's text interface, empty without one.
inline QString TextInterfaceText(QObject *AObject)
{
    QAccessibleInterface *iface = Accessible(AObject);
    QAccessibleTextInterface *text = iface ? iface->textInterface() : nullptr;
    return text ? text->text(0, text->characterCount()) : QString();
}

// Runs AVisit on AInterface and every descendant that is not invisible.
inline void VisitShownAccessibles(QAccessibleInterface *AInterface,
                                  const std::function<void(QAccessibleInterface *)> &AVisit, int ADepth = 0)
{
    if (!AInterface || !AInterface->isValid() || AInterface->state().invisible || ADepth > 40)
        return;
    AVisit(AInterface);
    // Item views answer for every cell; their cells are tested on their own.
    if (AInterface->tableInterface())
        return;
    for (int i = 0; i < AInterface->childCount(); ++i)
        VisitShownAccessibles(AInterface->child(i), AVisit, ADepth + 1);
}

// Whether a name reads as words to a listener: not empty, with letters, not
// a lone symbol or letter ("X", "■"), not an object name ("rcSimpleScan").
inline bool IsNameInWords(const QString &AName, const QString &AObjectName)
{
    static const QRegularExpression word(QStringLiteral("\\p{L}{2,}"));
    static const QRegularExpression code(QStringLiteral("^[a-z]+[A-Z][A-Za-z0-9]*$"));
    const QString name = AName.trimmed();
    if (!name.contains(word) || code.match(name).hasMatch())
        return false;
    return AObjectName.isEmpty() || name != AObjectName;
}

// Every shown control below ARoot whose name is not in words or that has no
// role, as "objectName: name" lines (empty when all are fine). Controls are
// what a user operates or reads: buttons, boxes, edits, sliders, lists,
// tables, menus, tabs and texts; containers may stay unnamed.
inline QStringList UnnamedControls(QWidget *ARoot)
{
    QStringList faults;
    VisitShownAccessibles(Accessible(ARoot), [&](QAccessibleInterface *AInterface) {
        static const QList<QAccessible::Role> controls = {
            QAccessible::PushButton, QAccessible::CheckBox,   QAccessible::RadioButton, QAccessible::ComboBox,
            QAccessible::SpinBox,    QAccessible::EditableText, QAccessible::Slider,    QAccessible::List,
            QAccessible::Table,      QAccessible::Tree,       QAccessible::MenuBar,     QAccessible::PageTab,
            QAccessible::ButtonMenu, QAccessible::ButtonDropDown, QAccessible::ProgressBar, QAccessible::StaticText,
            QAccessible::Link,       QAccessible::ScrollBar};
        const QAccessible::Role role = AInterface->role();
        QObject *object = AInterface->object();
        const QString objectName = object ? object->objectName() : QString();
        if (role == QAccessible::NoRole) {
            faults << objectName + QStringLiteral(": no role");
            return;
        }
        if (!controls.contains(role) || role == QAccessible::ScrollBar)
            return;
        // A text shown for its own sake (a caption, a hint) is its own name.
        if (role == QAccessible::StaticText && AInterface->text(QAccessible::Name).trimmed().isEmpty() &&
            object && object->property("text").toString().isEmpty())
            return;
        const QString name = AInterface->text(QAccessible::Name);
        // A box or slider must say what it sets, not only what it is set to.
        const bool valueOnly = (role == QAccessible::ComboBox || role == QAccessible::SpinBox ||
                                role == QAccessible::Slider) &&
                               name == AInterface->text(QAccessible::Value);
        if (valueOnly || !IsNameInWords(name, objectName))
            faults << objectName + QStringLiteral(" (") + QString::number(int(role), 16) + QStringLiteral("): \"") +
                          name + QLatin1Char('"');
    });
    return faults;
}

} // namespace qftest
