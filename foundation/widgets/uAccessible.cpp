/*
 * Gives Qt's accessibility layer the program's own interfaces through one factory that looks up a
 * maker by class name in a shared table. The first registration installs the factory, and later
 * ones only fill the table. The combo box interface made here answers name, value, state, children
 * and actions from the live widget and stores no copy of them. Text changes are reported as
 * events, separately from the table.
 */
#include "foundation/widgets/uAccessible.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QHash>
#include <QLineEdit>

namespace {

QHash<QString, TAccessibleMaker> &Makers()
{
    static QHash<QString, TAccessibleMaker> makers;
    return makers;
}

QAccessibleInterface *MakeRegistered(const QString &AClassName, QObject *AObject)
{
    // A class that is not in the table yields a null maker, and the null answer lets Qt go on to
    // its other factories.
    const TAccessibleMaker maker = Makers().value(AClassName);
    return maker && AObject ? maker(AObject) : nullptr;
}

// A combo box read by its name. Qt's own interface answers the current
// value as the name on this platform and leaves the label to a label
// relation, which the unit boxes and most settings boxes do not have: they
// would be announced as "KB" or "English".
class TComboBoxAccessible : public QAccessibleWidget {
public:
    explicit TComboBoxAccessible(QComboBox *ABox) : QAccessibleWidget(ABox, QAccessible::ComboBox) {}

    QString text(QAccessible::Text AText) const override
    {
        // With the accessible name "Unit" and the current text "KB", Name gives "Unit" and Value
        // gives "KB"; without an accessible name both give "KB".
        switch (AText) {
        case QAccessible::Name: {
            const QString name = widget()->accessibleName();
            return name.isEmpty() ? Value() : name;
        }
        case QAccessible::Value:
            return Value();
        default:
            return QAccessibleWidget::text(AText);
        }
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        // Read from the popup itself, so it also holds when the user opened the list by mouse or
        // keyboard; doAction relies on it.
        state.expanded = Box()->view() && Box()->view()->isVisible();
        state.editable = Box()->isEditable();
        return state;
    }

    // The list that pops up, and the edit of an editable box.
    int childCount() const override { return Box()->isEditable() ? 2 : 1; }
    QAccessibleInterface *child(int AIndex) const override
    {
        if (AIndex == 0)
            return QAccessible::queryAccessibleInterface(Box()->view());
        if (AIndex == 1 && Box()->isEditable())
            return QAccessible::queryAccessibleInterface(Box()->lineEdit());
        return nullptr;
    }
    // The inverse of child(): both number the list 0 and the edit 1, and childCount must agree
    // with them when a child is added.
    int indexOfChild(const QAccessibleInterface *AChild) const override
    {
        if (!AChild)
            return -1;
        if (AChild->object() == Box()->view())
            return 0;
        if (Box()->isEditable() && AChild->object() == Box()->lineEdit())
            return 1;
        return -1;
    }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }

    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    void doAction(const QString &AAction) override
    {
        if (AAction != showMenuAction() && AAction != pressAction())
            return;
        // Both actions toggle, so a second press closes the list.
        if (state().expanded)
            Box()->hidePopup();
        else
            Box()->showPopup();
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    // The cast needs no check because MakeComboBox makes this interface only for a QComboBox.
    QComboBox *Box() const { return static_cast<QComboBox *>(widget()); }
    QString Value() const { return Box()->isEditable() ? Box()->lineEdit()->text() : Box()->currentText(); }
};

QAccessibleInterface *MakeComboBox(QObject *AObject)
{
    auto *box = qobject_cast<QComboBox *>(AObject);
    return box ? new TComboBoxAccessible(box) : nullptr;
}

} // namespace

void RegisterAccessibleInterface(const char *AClassName, TAccessibleMaker AMaker)
{
    static bool installed = false;
    if (!std::exchange(installed, true))
        QAccessible::installFactory(&MakeRegistered);
    Makers().insert(QString::fromLatin1(AClassName), AMaker);
}

void InstallAccessibleInterfaces()
{
    // Only the first call registers, so a maker that has since replaced this one is not
    // overwritten when another window calls again.
    static bool done = false;
    if (std::exchange(done, true))
        return;
    RegisterAccessibleInterface("QComboBox", &MakeComboBox);
}

void AnnounceTextChange(QWidget *AWidget, const QString &AOld, const QString &ANew)
{
    // Without a listener the events would only make interfaces for nothing.
    if (!AWidget || AOld == ANew || !QAccessible::isActive())
        return;
    QAccessibleEvent description(AWidget, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&description);
    // The whole text is reported as replaced from position 0, even when a single letter differs;
    // no smaller difference is worked out.
    QAccessibleTextUpdateEvent text(AWidget, 0, AOld, ANew);
    QAccessible::updateAccessibility(&text);
}
