// The Logging tab: how much is logged, where, and for how long.
#include "dialogs/AppSettingsForm.h"

#include "foundation/uAppSettings.h"
#include "foundation/uTranslationSupport.h"
#include "foundation/widgets/uAppTheme.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

using namespace SettingsWidgets;

namespace {

int DefaultLoggingMaxDays()
{
    for (const TSettingsProperty &p : AppSettings().Properties())
        if (p.Name == QLatin1String("LoggingMaxDays"))
            return p.Default.toInt();
    return 0;
}

} // namespace

TSettingsLoggingPage::TSettingsLoggingPage(QWidget *AParent) : TSettingsPage(AParent)
{
    setObjectName(QStringLiteral("tsLogging"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 10);
    column->setSpacing(8);

    auto *lbLogLevel = Label("lbLogLevel", QStringLiteral("Logging level:"), this);
    // The positions are the log levels, from none to all.
    trkLogLevel = TrackBar("trkLogLevel", 0, 3, this);
    lbLogLevel->setBuddy(trkLogLevel);
    column->addWidget(lbLogLevel);
    // Six equal columns put the middle labels' centres under the ticks at
    // one and two thirds; the end labels keep to the bar's ends.
    auto *levels = new QGridLayout;
    levels->setContentsMargins(0, 0, 0, 0);
    levels->setHorizontalSpacing(0);
    levels->addWidget(trkLogLevel, 0, 0, 1, 6);
    const char *names[] = {"lbLogNone", "lbLogErrors", "lbLogWarnings", "lbLogAll"};
    const char *texts[] = {"Disable logging", "Error messages only", "Warnings + Error messages", "All messages"};
    const int columns[][2] = {{0, 1}, {1, 2}, {3, 2}, {5, 1}};
    const Qt::Alignment aligns[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignHCenter, Qt::AlignRight};
    for (int i = 0; i < 4; ++i) {
        lbLogLevels[i] = Label(names[i], QString::fromLatin1(texts[i]), this);
        levels->addWidget(lbLogLevels[i], 1, columns[i][0], 1, columns[i][1], aligns[i]);
    }
    for (int c = 0; c < 6; ++c)
        levels->setColumnStretch(c, 1);
    column->addLayout(levels);
    column->addSpacing(10);

    auto *logDir = Named(new QGroupBox(QStringLiteral(" Log directory "), this), "grpLogDirectory");
    auto *dirRow = new QHBoxLayout(logDir);
    edLogDir = Named(new QLineEdit(logDir), "edLogDir");
    sbLogDir = SmallButton(QStringLiteral("sbLogDir"), QStringLiteral("\u2026"), logDir);
    btnOpenLogs = Named(new QPushButton(QStringLiteral("Open Logs"), logDir), "btnOpenLogs");
    dirRow->addWidget(edLogDir, 1);
    dirRow->addWidget(sbLogDir);
    dirRow->addSpacing(8);
    dirRow->addWidget(btnOpenLogs);
    column->addWidget(logDir);

    auto *autoDelete = new QHBoxLayout;
    autoDelete->setSpacing(0);
    chkAutoDelete = CheckBox("chkAutoDelete", "Automatically delete log files older than", this);
    DaysSpin = Named(new QSpinBox(this), "DaysSpin");
    DaysSpin->setRange(0, 365);
    DaysSpin->setMinimumWidth(70);
    lbDays = Label("lbDays", QStringLiteral("days"), this);
    autoDelete->addWidget(chkAutoDelete);
    autoDelete->addWidget(DaysSpin);
    autoDelete->addSpacing(10);
    autoDelete->addWidget(lbDays);
    autoDelete->addStretch(1);
    column->addLayout(autoDelete);
    column->addStretch(1);

    connect(sbLogDir, &QToolButton::clicked, this, &TSettingsLoggingPage::sbLogDirClick);
    connect(btnOpenLogs, &QPushButton::clicked, this, &TSettingsLoggingPage::btnOpenLogsClick);
    connect(chkAutoDelete, &QCheckBox::toggled, this, &TSettingsLoggingPage::chkAutoDeleteChange);
}

// The box stands for "more than 0 days"; the days themselves are bound.
void TSettingsLoggingPage::ValuesLoaded()
{
    const QScopedValueRollback loading(FLoading, true);
    chkAutoDelete->setChecked(DaysSpin->value() > 0);
    chkAutoDeleteChange(chkAutoDelete->isChecked());
}

// The auto-delete box is as wide as its text and 34 more (the indicator and
// its gap), so "days" follows the spin box.
void TSettingsLoggingPage::Retranslate()
{
    const int width = QFontMetrics(chkAutoDelete->font()).horizontalAdvance(chkAutoDelete->text()) + 34;
    chkAutoDelete->setFixedWidth(std::max(width, chkAutoDelete->minimumSizeHint().width()));
}

void TSettingsLoggingPage::NameControls()
{
    NameInWords({{trkLogLevel, "Logging level:"}, {edLogDir, "Log directory"}, {sbLogDir, "Log directory"},
                 {DaysSpin, "days"}});
}

void TSettingsLoggingPage::ApplyTheme(bool ADark)
{
    TSettingsPage::ApplyTheme(ADark);
    SetThemeRole(lbLogLevels[1], TThemeRole::WarningText);
    SetTextColor(lbLogLevels[0], TAppTheme::Colors(ADark).MutedLabel);
}

void TSettingsLoggingPage::sbLogDirClick()
{
    QString folder;
    const QString caption = QStringLiteral(" ") + Translate(QStringLiteral("Log directory")) + QStringLiteral(" ");
    if (!SettingsFormServices().SelectFolder(caption, TypedPath(edLogDir), folder) || folder.isEmpty())
        return;
    if (!QFileInfo(folder).isDir())
        QDir().mkpath(folder);
    edLogDir->setText(folder);
}

void TSettingsLoggingPage::btnOpenLogsClick()
{
    SettingsFormServices().ShowFolder(TypedPath(edLogDir));
}

void TSettingsLoggingPage::chkAutoDeleteChange(bool AChecked)
{
    if (!AChecked)
        DaysSpin->setValue(0);
    // A ticked box with 0 days would store "never delete" and show up
    // unticked next time; ticking it offers the default age instead.
    else if (!FLoading && DaysSpin->value() == 0)
        DaysSpin->setValue(DefaultLoggingMaxDays());
    DaysSpin->setEnabled(AChecked);
}
