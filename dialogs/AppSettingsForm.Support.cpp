// The Support tab: packs the settings file and the logs into a zip archive
// in the Documents folder on a pool thread, and names where to send it.
#include "dialogs/AppSettingsForm.h"

#include "foundation/Common.MainThread.h"
#include "foundation/Common.PlatformUtils.h"
#include "foundation/uPlatformUtils.h"
#include "foundation/uTranslationSupport.h"
#include "foundation/widgets/uAppDialog.h"
#include "foundation/widgets/uAppTheme.h"

#include <QApplication>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// The first occurrence of APart in the (escaped) text becomes a link.
void Linkify(QString &AHtml, const QString &APart, const QString &AHref, const QColor &AColor, bool AUnderline)
{
    // An empty part has to stop here: indexOf() finds an empty string at position 0, so an anchor
    // with no text would be put in front of the whole paragraph.
    if (APart.isEmpty())
        return;
    // AHtml was escaped as a whole, so the part must be escaped the same way to be found: "a&b"
    // stands in the text as "a&amp;b".
    const QString escaped = APart.toHtmlEscaped();
    const qsizetype at = AHtml.indexOf(escaped);
    if (at < 0)
        return;
    // All four values go into one arg() call, which fills the places in a single pass. With
    // chained calls, a "%2" inside an address would be taken for a place of its own.
    const QString anchor = QStringLiteral("<a href=\"%1\" style=\"color:%2; text-decoration:%3;\">%4</a>")
                               .arg(AHref.toHtmlEscaped(), AColor.name(),
                                    AUnderline ? QStringLiteral("underline") : QStringLiteral("none"), escaped);
    AHtml.replace(at, escaped.size(), anchor);
}

// The file the settings object works with comes first; the general settings file name is used only
// when that object has none.
QString SettingsFileOfSupport()
{
    const QString name = AppSettings().FileName();
    return name.isEmpty() ? TSettingsBase::GetSettingsFileName() : name;
}

} // namespace

using namespace SettingsWidgets;

// Builds the controls with the support label still empty. Its text comes from UpdateSupportText(),
// which both Retranslate() and ApplyTheme() call.
TSettingsSupportPage::TSettingsSupportPage(QWidget *AParent) : TSettingsPage(AParent)
{
    setObjectName(QStringLiteral("tsSupport"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 10);
    column->setSpacing(12);
    lbSupport = Label("lbSupport", QString(), this);
    lbSupport->setWordWrap(true);
    lbSupport->setTextFormat(Qt::RichText);
    lbSupport->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // The label must not open links by itself: only with this off does it emit linkActivated,
    // which leads to lbSupportLinkActivated() and OpenURL().
    lbSupport->setOpenExternalLinks(false);
    column->addWidget(lbSupport);
    auto *row = new QHBoxLayout;
    btnPrepareData = Named(new QPushButton(QStringLiteral("Prepare data"), this), "btnPrepareData");
    btnPrepareData->setMinimumWidth(140);
    AniIndicator = Named(new QProgressBar(this), "AniIndicator");
    // Equal limits of 0 turn the bar into a busy indicator. No progress is reported from the pool
    // thread, so it is merely shown and hidden.
    AniIndicator->setRange(0, 0);
    AniIndicator->setTextVisible(false);
    AniIndicator->setFixedWidth(160);
    AniIndicator->hide();
    row->addWidget(btnPrepareData);
    row->addSpacing(10);
    row->addWidget(AniIndicator);
    row->addStretch(1);
    column->addLayout(row);
    txtFileName = Label("txtFileName", QString(), this);
    txtFileName->setWordWrap(true);
    // The label shows a file path, and plain text keeps a "&" or "<" in it from being read as
    // markup.
    txtFileName->setTextFormat(Qt::PlainText);
    txtFileName->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(txtFileName);
    column->addStretch(1);

    connect(btnPrepareData, &QPushButton::clicked, this, &TSettingsSupportPage::btnPrepareDataClick);
    connect(lbSupport, &QLabel::linkActivated, this, &TSettingsSupportPage::lbSupportLinkActivated);
}

void TSettingsSupportPage::Retranslate() { UpdateSupportText(); }

// The support text is named by its words, not its markup.
void TSettingsSupportPage::NameControls()
{
    // The bar has no text of its own, so it takes the words of the button that starts it.
    NameInWords({{AniIndicator, "Prepare data"}});
    lbSupport->setAccessibleName(FSupportPlainText);
}

void TSettingsSupportPage::ApplyTheme(bool ADark)
{
    TSettingsPage::ApplyTheme(ADark);
    SetTextColor(txtFileName, TAppTheme::Colors(ADark).SupportLink);
    // The link colour is written into the HTML itself, so a new theme needs the whole text built
    // again.
    UpdateSupportText();
}

// The order of the steps matters: the text is put together plain, then escaped, then given its
// links and line breaks. Escaping any later would turn the tags into visible text.
void TSettingsSupportPage::UpdateSupportText()
{
    const TSupportContacts &contacts = SupportContacts();
    QString text = Translate(QStringLiteral("Please click the button below to prepare the information our support "
                                            "team needs to resolve your issue.")) +
                   QStringLiteral("\n") +
                   Translate(QStringLiteral("Only application logs and settings will be collected.")) +
                   QStringLiteral("\n\n");
    // The longer sentence names both the address and the host, so one without the other falls back
    // to the short one.
    const bool configured = !contacts.MailAddress.isEmpty() && !contacts.TransferHost.isEmpty();
    if (configured)
        text += Translate(QStringLiteral("A Zip archive will be created in your Documents folder. If it is too large "
                                         "to send via our ticket system please send it to ")) +
                contacts.MailAddress + Translate(QStringLiteral(" using ")) + contacts.TransferHost +
                Translate(QStringLiteral(" and reference your ticket number from here."));
    else
        text += Translate(QStringLiteral("A Zip archive will be created in your Documents folder."));

    const QColor link = TAppTheme::Colors(IsDark()).SupportLink;
    QString html = text.toHtmlEscaped();
    if (configured) {
        Linkify(html, contacts.MailAddress, QStringLiteral("mailto:") + contacts.MailAddress, link, false);
        Linkify(html, contacts.TransferHost, QStringLiteral("https://") + contacts.TransferHost, link, true);
    }
    // Escaping leaves "\n" alone, but HTML shows it as a blank, so the breaks are put in after the
    // escaping.
    html.replace(QStringLiteral("\n"), QStringLiteral("<br>"));
    lbSupport->setText(html);
    // NameControls() sets the accessible name again from this copy, free of tags.
    FSupportPlainText = text;
    lbSupport->setAccessibleName(text);
}

void TSettingsSupportPage::lbSupportLinkActivated(const QString &AHref)
{
    OpenURL(AHref);
}

void TSettingsSupportPage::btnPrepareDataClick()
{
    // One archive at a time for this page. The flag is cleared in SupportDataDone(), whether the
    // run succeeded or not.
    if (FPreparing)
        return;
    FPreparing = true;
    AniIndicator->show();
    btnPrepareData->setEnabled(false);
    txtFileName->clear();

    // The request is filled here, before the task starts, and the task takes its own copy, so it
    // does not depend on this page staying alive.
    const TSettingsFormServices &services = SettingsFormServices();
    TSupportArchiveRequest request;
    request.TargetFolder = services.DocumentsFolder();
    request.Date = services.Today();
    request.SettingsFile = SettingsFileOfSupport();
    request.LogFolder = AppLog().LogPath();
    // The log's own path is preferred; the folder from the settings stands in while the log has
    // none.
    if (request.LogFolder.isEmpty())
        request.LogFolder = AppSettings().LogDirectory();
    if (const QString prefix = AppLog().LogFileNamePrefix(); !prefix.isEmpty())
        request.LogFileNamePrefix = prefix;

    // The watcher belongs to the application, not to the window: the archive
    // is revealed even when the window was closed meanwhile, and the
    // window's own connection simply goes away with it. The result is handed
    // over in ThreadSanitizer's sight (the future's own hand-over is not).
    auto result = std::make_shared<TSupportArchiveResult>();
    auto *watcher = new QFutureWatcher<void>(qApp);
    connect(watcher, &QFutureWatcherBase::finished, qApp, [watcher, result] {
        TakeOverFromThread(result.get());
        if (result->Ok)
            SettingsFormServices().RevealFile(result->ArchivePath);
        // The watcher is still sending its signal here and the page's handler may be yet to run,
        // so the deletion waits for the event loop.
        watcher->deleteLater();
    });
    connect(watcher, &QFutureWatcherBase::finished, this, [this, result] {
        TakeOverFromThread(result.get());
        SupportDataDone(*result);
    });
    // The future is set only after both handlers are connected, so a task that ends at once cannot
    // finish unheard.
    watcher->setFuture(RunOnThreadPool([request, result] {
        *result = PrepareSupportData(request);
        // This must follow the last write to the result; each handler makes the matching
        // TakeOverFromThread() call before it reads.
        HandOverToThread(result.get());
    }));
}

// Runs in the page's thread after the task. The button and the indicator are put back first, so
// the page is ready again before the signal goes out and the error dialog appears.
void TSettingsSupportPage::SupportDataDone(const TSupportArchiveResult &AResult)
{
    FPreparing = false;
    AniIndicator->hide();
    btnPrepareData->setEnabled(true);
    const TThemeColors &colors = TAppTheme::Colors(IsDark());
    // The translated text marks the path with "%s", which QString::arg() does not know, hence the
    // replace().
    if (AResult.Ok)
        txtFileName->setText(Translate(QStringLiteral("%s created successfully"))
                                 .replace(QStringLiteral("%s"), ToDisplayPath(AResult.ArchivePath)));
    else
        txtFileName->setText(Translate(QStringLiteral("The support archive could not be created.")));
    txtFileName->setStyleSheet(
        QStringLiteral("color: %1;").arg((AResult.Ok ? colors.SupportLink : colors.ErrorText).name()));
    // Sent for success and failure alike, and before the error dialog.
    Q_EMIT supportDataPrepared(AResult);
    if (!AResult.Ok)
        TAppDialog::ShowMsgDialog(mtError,
                                  Translate(QStringLiteral("The support archive could not be created.")) +
                                      QStringLiteral("\n") + AResult.Error,
                                  {QStringLiteral("OK")}, 1, true);
}
