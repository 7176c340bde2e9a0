/*
 * Lets assistive technology read a label's text without markup and announces when it changes.
 * Constructing a label registers a factory, which wraps labels in an accessible object. That
 * object stores no text: it asks the label for PlainText on each query, so it follows later
 * changes.
 */
#include "foundation/widgets/uInfoLabel.h"

#include "foundation/widgets/uAccessible.h"

#include <QAccessibleWidget>
#include <QTextDocument>

namespace {

// Read-only text: no caret, no selection; the whole text at offset 0.
class TInfoLabelAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit TInfoLabelAccessible(TInfoLabel *ALabel) : QAccessibleWidget(ALabel, QAccessible::StaticText) {}

    void *interface_cast(QAccessible::InterfaceType AType) override
    {
        // The text interface is a second base class at its own address. The cast must happen
        // before the pointer becomes void, or the caller would use the wrong base.
        if (AType == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(AType);
    }

    QString text(QAccessible::Text AText) const override
    {
        const QString shown = Label()->PlainText();
        const QString name = widget()->accessibleName();
        switch (AText) {
        case QAccessible::Name:
            return name.isEmpty() ? shown : name;
        case QAccessible::Value:
            return shown;
        // Once an accessible name replaces the text as Name, the text moves here. A label named
        // "Progress" showing "40%" reports "40%" as its description, unless it has a description
        // of its own.
        case QAccessible::Description: {
            const QString own = widget()->accessibleDescription();
            return !own.isEmpty() ? own : name.isEmpty() ? QString() : shown;
        }
        default:
            return QAccessibleWidget::text(AText);
        }
    }

    // QAccessibleTextInterface
    void selection(int, int *AStart, int *AEnd) const override { *AStart = *AEnd = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    // AEnd is exclusive: 2 to 5 returns three characters.
    QString text(int AStart, int AEnd) const override { return Label()->PlainText().mid(AStart, AEnd - AStart); }
    int characterCount() const override { return int(Label()->PlainText().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int AOffset, int *AStart, int *AEnd) const override
    {
        *AStart = *AEnd = AOffset;
        return {};
    }

private:
    const TInfoLabel *Label() const { return static_cast<const TInfoLabel *>(widget()); }
};

QAccessibleInterface *MakeInfoLabel(QObject *AObject)
{
    auto *label = qobject_cast<TInfoLabel *>(AObject);
    return label ? new TInfoLabelAccessible(label) : nullptr;
}

void RegisterOnce()
{
    // A static local is initialised once, so later labels skip the registration.
    static const bool registered = [] {
        RegisterAccessibleInterface("TInfoLabel", &MakeInfoLabel);
        return true;
    }();
    Q_UNUSED(registered);
}

} // namespace

TInfoLabel::TInfoLabel(QWidget *AParent) : QLabel(AParent) { RegisterOnce(); }

TInfoLabel::TInfoLabel(const QString &AText, QWidget *AParent) : QLabel(AText, AParent) { RegisterOnce(); }

// QLabel::setText is not virtual, so a call through a QLabel pointer changes the text without an
// announcement.
void TInfoLabel::setText(const QString &AText)
{
    if (AText == text())
        return;
    // Read before the base call, which replaces the text it is derived from.
    const QString before = PlainText();
    QLabel::setText(AText);
    AnnounceTextChange(this, before, PlainText());
}

QString TInfoLabel::PlainText() const
{
    const QString shown = text();
    // For automatic format this applies Qt's own rich text test: "<b>3</b> files" goes through the
    // document and becomes "3 files", while ordinary text returns unchanged.
    if (textFormat() == Qt::PlainText || (textFormat() == Qt::AutoText && !Qt::mightBeRichText(shown)))
        return shown;
    QTextDocument document;
    document.setHtml(shown);
    return document.toPlainText();
}
