/*
 * Builds a small modal box in code and runs it until it is closed, with the same result whichever
 * way that happens. The constructor creates every widget, so the version line can be filled
 * afterwards, and refilled, before the box is shown. Clicking the product name opens the stored
 * page address. The copy button puts plain text on the clipboard and shows a floating callout,
 * which a single-shot timer hides again.
 */
#include "dialogs/About.h"

#include "foundation/Common.AppRuntime.h"
#include "foundation/uAppRuntime.h"
#include "foundation/uPlatformUtils.h"
#include "foundation/uProductInfo.h"
#include "foundation/uTranslationSupport.h"
#include "foundation/widgets/uAppTheme.h"
#include "foundation/widgets/uControlUtils.h"

#include <QClipboard>
#include <QDate>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int DialogWidth = 440;
constexpr int DialogHeight = 450;
constexpr int ClipTimeMs = 2000;
// The width is the dialog's 440 less the two 20-pixel side margins of the column.
const QSize PictureSize(400, 225);

// The deployment's wording of the copyright holder.
const char CopyrightHolder[] = "The Quillfen developers";
// The link's target is only a marker: the click handler ignores it and opens FProductPage, so the
// page address never has to be escaped into the HTML.
const char ProductLink[] = "product";

// The selectors match the object names given in FormCreate; a widget renamed there loses its
// styling without any error.
QString Style(bool ADark)
{
    const TThemeColors &c = TAppTheme::Colors(ADark);
    QString sheet = QStringLiteral(
                        "#txtVersion, #txtCopyright { color: %1; }\n"
                        "#lCopyToClipboard { color: %2; border: none; background: transparent; padding: 2px; "
                        "text-decoration: underline; }\n"
                        "#cplClip { background: %3; color: %4; border: 1px solid %5; border-radius: 6px; "
                        "padding: 6px; }\n")
                        .arg(c.AboutText.name(), c.Link.name(), c.Base.name(), c.Text.name(),
                             c.Border.name());
    if (!ADark)
        sheet += QStringLiteral("#rcCaption { background: %1; }\n").arg(c.DialogCaption.name());
    return sheet;
}

} // namespace

// The fade is declared after the dialog, so it lasts through the modal loop and ends just before
// the dialog is destroyed.
int TfmAbout::ShowForm()
{
    TfmAbout dialog;
    const TFadeScope fade;
    dialog.FillAboutInfo(GetProductPageUrl());
    return dialog.ExecCentred();
}

TfmAbout::TfmAbout(QWidget *AParent)
    : TCaptionDialog(QStringLiteral("fmAbout"), QSize(DialogWidth, DialogHeight), AParent)
{
    FormCreate();
}

void TfmAbout::FormCreate()
{
    SetCaption(Translate("About"));
    QWidget *body = Body();
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(10);

    imgMain = new QLabel(body);
    imgMain->setObjectName(QStringLiteral("imgMain"));
    imgMain->setAlignment(Qt::AlignCenter);
    QPixmap picture;
    TBitmapHelper::LoadFromResource(picture, IsDark() ? QStringLiteral("AboutDark") : QStringLiteral("AboutLight"),
                                    PictureSize);
    imgMain->setPixmap(picture);
    // The stretch of 1 gives the picture all spare height, which keeps the texts and buttons
    // together at the foot.
    column->addWidget(imgMain, 1);

    txtVersion = new QLabel(body);
    txtVersion->setObjectName(QStringLiteral("txtVersion"));
    txtVersion->setAlignment(Qt::AlignCenter);
    txtVersion->setWordWrap(true);
    connect(txtVersion, &QLabel::linkActivated, this, &TfmAbout::lblQuillfenClick);
    column->addWidget(txtVersion);

    txtCopyright = new QLabel(CopyrightNotice(QDate::currentDate().year()), body);
    txtCopyright->setObjectName(QStringLiteral("txtCopyright"));
    txtCopyright->setTextFormat(Qt::PlainText);
    txtCopyright->setAlignment(Qt::AlignCenter);
    column->addWidget(txtCopyright);

    lCopyToClipboard = new QPushButton(Translate("Copy product information to the clipboard"), body);
    lCopyToClipboard->setObjectName(QStringLiteral("lCopyToClipboard"));
    lCopyToClipboard->setAccessibleName(lCopyToClipboard->text());
    lCopyToClipboard->setFlat(true);
    // A push button in a dialog is auto-default, so Enter would copy while this one has the focus;
    // switched off, Enter goes to OK.
    lCopyToClipboard->setAutoDefault(false);
    lCopyToClipboard->setCursor(Qt::PointingHandCursor);
    column->addWidget(lCopyToClipboard, 0, Qt::AlignHCenter);

    btnOK = new QPushButton(Translate("OK"), body);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setAccessibleName(btnOK->text());
    btnOK->setMinimumWidth(90);
    btnOK->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addStretch(1);
    column->addSpacing(6);
    column->addLayout(buttons);

    // The callout floats over the box, outside the layout.
    cplClip = new QLabel(Translate("The product information has been successfully copied to the clipboard."), body);
    // Being in no layout, the callout has no useful size or position until PlaceCallout has run.
    cplClip->setObjectName(QStringLiteral("cplClip"));
    cplClip->setTextFormat(Qt::PlainText);
    cplClip->setWordWrap(true);
    cplClip->setAlignment(Qt::AlignCenter);
    cplClip->hide();

    ClipTimer.setSingleShot(true);
    ClipTimer.setInterval(ClipTimeMs);
    connect(&ClipTimer, &QTimer::timeout, cplClip, &QWidget::hide);
    connect(lCopyToClipboard, &QPushButton::clicked, this, &TfmAbout::lCopyToClipboardClick);
    connect(btnOK, &QPushButton::clicked, this, [this] { done(mrOk); });

    SetDialogStyle(Style(false), Style(true));
}

QString TfmAbout::CopyrightNotice(int AYear)
{
    // The name goes in last, so a percent sign in it is not taken for a placeholder. A plain %1
    // also keeps the year free of thousands separators.
    return QStringLiteral("\u00A9 %1 %2").arg(AYear).arg(QString::fromUtf8(CopyrightHolder));
}

// Returns mrOk instead of the usual rejected result, so callers of ShowForm see no difference
// between cancelling and OK.
void TfmAbout::reject() { done(mrOk); }

void TfmAbout::FillAboutInfo(const QString &AProductPage)
{
    FProductPage = AProductPage;
    SetCaption(Translate("About"));
    const QString product = QString::fromUtf16(AppProductName);
    const QString rest = QStringLiteral(" | ") + Translate("Version") + QStringLiteral(": ") + GetAppVersion() +
                         QStringLiteral(" (") + QLocale().toString(GetReleaseDate(), QLocale::ShortFormat) +
                         QLatin1Char(')');
    // Screen readers get the plain wording in both cases, without the markup that the linked form
    // puts into the label's text.
    txtVersion->setAccessibleName(product + rest);
    // Only a configured product page makes the name a link (and only the
    // name shows the hand).
    if (FProductPage.isEmpty()) {
        // Both branches set format, interaction and text, so a second call can switch between
        // plain and linked without leftovers from the first.
        txtVersion->setTextFormat(Qt::PlainText);
        txtVersion->setTextInteractionFlags(Qt::NoTextInteraction);
        txtVersion->setText(product + rest);
        return;
    }
    // Rich text would give the link its own colour, so it is set to that of the surrounding text
    // and only the underline marks the name.
    const QColor link = TAppTheme::Colors(IsDark()).AboutText;
    txtVersion->setTextFormat(Qt::RichText);
    txtVersion->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // The four texts are put in by a single arg call, so a "%1" inside one is left alone. Name and
    // version are escaped because they become part of the HTML.
    txtVersion->setText(QStringLiteral("<a href=\"%1\" style=\"color: %2; text-decoration: underline;\">%3</a>%4")
                            .arg(QLatin1String(ProductLink), link.name(), product.toHtmlEscaped(),
                                 rest.toHtmlEscaped()));
}

QString TfmAbout::ProductInformation()
{
    // The labels stay untranslated, so the copied text reads the same in every interface language.
    return QStringLiteral("Product: ") + QString::fromUtf16(AppProductName) + QLatin1Char('\n') +
           QStringLiteral("Build: ") + GetAppVersion() + QLatin1Char('\n') + GetOSVersionText() + QLatin1Char('\n');
}

void TfmAbout::lblQuillfenClick() { OpenURL(FProductPage); }

void TfmAbout::lCopyToClipboardClick()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    clipboard->setText(ProductInformation());
    // Placing comes before showing, so the callout does not appear in its old spot and then jump.
    PlaceCallout();
    cplClip->show();
    cplClip->raise();
    // Starting a running timer restarts it: a second click after 1500 ms keeps the callout up
    // until 3500 ms after the first.
    ClipTimer.start();
}

void TfmAbout::PlaceCallout()
{
    // Half as wide as its text on one line, so it wraps onto two.
    const int width = cplClip->fontMetrics().horizontalAdvance(cplClip->text()) / 2 + 20 + 12;
    // Text 500 pixels wide gives 250 + 32 = 282; a longer translation stops at 420 in a body of
    // 440. The width must be fixed before adjustSize, which works out the wrapped height from it.
    cplClip->setFixedWidth(std::min(width, Body()->width() - 20));
    cplClip->adjustSize();
    // Over the foot of the picture, so that it hides none of the texts.
    const int x = (Body()->width() - cplClip->width()) / 2;
    // Both labels are children of the body, so their coordinates compare directly. With the
    // version line at 300 and a callout 50 high, y is 244; a callout too tall for the space starts
    // at 0 instead of being cut off above.
    const int y = std::max(0, txtVersion->geometry().top() - cplClip->height() - 6);
    cplClip->move(x, y);
}
