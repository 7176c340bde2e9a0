// The small widgets the settings window's tabs share.
#include "dialogs/AppSettingsForm.Pages.h"

#include "foundation/Common.PlatformUtils.h"
#include "foundation/uTranslationSupport.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>

// Blanks around the path are cut before the home folder is expanded. The edit itself keeps the
// text as typed.
QString TypedPath(const QLineEdit *AEdit) { return ExpandHomeFolder(AEdit->text().trimmed()); }

namespace SettingsWidgets {

QCheckBox *CheckBox(const char *AName, const char *AText, QWidget *AParent)
{
    // The parent owns the new box, as with the other helpers here. The text is set as given,
    // without translation.
    return Named(new QCheckBox(QString::fromUtf8(AText), AParent), AName);
}

QLabel *Label(const char *AName, const QString &AText, QWidget *AParent)
{
    return Named(new QLabel(AText, AParent), AName);
}

QSlider *TrackBar(const char *AName, int AMin, int AMax, QWidget *AParent)
{
    auto *slider = Named(new QSlider(Qt::Horizontal, AParent), AName);
    slider->setRange(AMin, AMax);
    slider->setSingleStep(1);
    // A click beside the handle moves one step too; Qt's default of 10 would leap across a short
    // scale.
    slider->setPageStep(1);
    slider->setTickPosition(QSlider::TicksBelow);
    slider->setTickInterval(1);
    return slider;
}

QSlider *TrackBar(const char *AName, const TTrackScale &AScale, QWidget *AParent)
{
    return TrackBar(AName, AScale.First, AScale.Last, AParent);
}

QPushButton *LinkButton(const char *AName, const char *AText, QWidget *AParent)
{
    auto *button = Named(new QPushButton(QString::fromUtf8(AText), AParent), AName);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    // A dynamic property that a style sheet can select by, to tell these buttons from ordinary
    // ones.
    button->setProperty("link", true);
    QFont font = button->font();
    font.setUnderline(true);
    button->setFont(font);
    return button;
}

QToolButton *SmallButton(const QString &AName, const QString &AText, QWidget *AParent)
{
    auto *button = new QToolButton(AParent);
    button->setObjectName(AName);
    button->setText(AText);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedSize(26, 24);
    return button;
}

void NameInWords(std::initializer_list<std::pair<QWidget *, const char *>> ANames)
{
    // The words are translated at the time of the call, so a change of language needs another
    // call.
    for (const auto &[widget, name] : ANames)
        widget->setAccessibleName(Translate(QString::fromLatin1(name)));
}

void SetTextColor(QWidget *AWidget, const QColor &AColor)
{
    // This replaces the widget's whole style sheet, so any other rule set on it before is lost.
    AWidget->setStyleSheet(QStringLiteral("color: %1;").arg(AColor.name()));
}

} // namespace SettingsWidgets
