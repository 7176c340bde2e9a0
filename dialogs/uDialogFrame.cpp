/*
 * Provides the frame shared by the borderless dialogs: a border, a caption with title and close
 * button, and a body that the derived dialog fills. A dialog is expected to create its controls in
 * the body first, then call SetDialogStyle, and finally open through ExecCentred or ShowCentred,
 * which size and centre it beforehand. Escape and the close button both go through reject() to the
 * virtual done(), where a derived class can decide what closing means. The free functions supply
 * dialogs with an owner window, shortened titles, count texts and the current scanner.
 */
#include "dialogs/uDialogFrame.h"

#include "engine/uScanEngine.h"
#include "foundation/Common.AppMessages.h"
#include "foundation/uAppSettings.h"
#include "foundation/uControlUtils.h"
#include "foundation/uTranslationSupport.h"
#include "foundation/widgets/uAccessible.h"
#include "foundation/widgets/uControlUtils.h"

#include <QApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace {

constexpr int CaptionHeight = 32;
constexpr int CaptionMarginLeft = 12;
constexpr int CaptionMarginRight = 4;
constexpr int CloseButtonSize = 26;
constexpr int CaptionSpacing = 6;

// The frame draws the window's edge: a borderless window on a desktop of
// the same colour would otherwise have none.
const char *const SharedLight = R"(
#rcFrame { background: palette(window); border: 1px solid #A9A9A9; }
#rcCaption { background: #E4E4E4; border: none; border-bottom: 1px solid #C8C8C8; }
#lbCaption { color: #202020; font-weight: bold; }
#imgCapClose { background: transparent; border: none; border-radius: 3px; }
#imgCapClose:hover { background: #D0D0D0; }
)";

const char *const SharedDark = R"(
#rcFrame { background: #222222; border: 1px solid #4A4A4A; }
#rcCaption { background: #111111; border: none; }
#lbCaption { color: #FFFFFF; font-weight: bold; }
#imgCapClose { background: transparent; border: none; border-radius: 3px; }
#imgCapClose:hover { background: #3A3A3A; }
)";

// Draws in logical units onto a pixmap of physical size. With ASize 16 and ARatio 2 the pixmap has
// 32 by 32 pixels, m is 4, and the strokes run between 4 and 12 on both axes, sharp on a
// high-density screen.
QPixmap DrawnCross(const QColor &AColor, int ASize, qreal ARatio)
{
    QPixmap pixmap(QSize(ASize, ASize) * ARatio);
    pixmap.setDevicePixelRatio(ARatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(AColor, 1.8, Qt::SolidLine, Qt::RoundCap));
    const qreal m = ASize * 0.25;
    painter.drawLine(QPointF(m, m), QPointF(ASize - m, ASize - m));
    painter.drawLine(QPointF(ASize - m, m), QPointF(m, ASize - m));
    return pixmap;
}

} // namespace

QIcon CaptionCloseIcon(bool ADark)
{
    const QString name = ADark ? QStringLiteral("Close_Wh") : QStringLiteral("Close_Dk");
    // The picture from the resources is preferred; if it is absent or does not load, the drawn
    // cross takes over, so the button is not left without an icon.
    if (!ResourcePathOf(name).isEmpty()) {
        QPixmap picture;
        if (TBitmapHelper::LoadFromResource(picture, name))
            return QIcon(picture);
    }
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    return QIcon(DrawnCross(ADark ? QColor(0xFF, 0xFF, 0xFF) : QColor(0x30, 0x30, 0x30), 16, ratio));
}

// Answers the first visible main window, or null when there is none, as before the main window is
// shown. Callers must handle null.
QWidget *DialogOwnerWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow *>(w) && w->isVisible())
            return w;
    return nullptr;
}

// ATemplate needs a %1 for the name. Only the name is shortened, in the middle, so the fixed words
// and both ends of the name stay readable. If AWidth is 200 and the template without a name takes
// 80, the name gets 120.
QString TitleWithName(const QString &ATemplate, const QString &AName, const QFontMetrics &AMetrics, int AWidth)
{
    const QString whole = ATemplate.arg(AName);
    if (AMetrics.horizontalAdvance(whole) <= AWidth)
        return whole;
    const int room = AWidth - AMetrics.horizontalAdvance(ATemplate.arg(QString()));
    // elidedText measures once and cuts; it cannot loop on a name that does
    // not fit at all, it answers the ellipsis alone or nothing.
    return ATemplate.arg(AMetrics.elidedText(AName, Qt::ElideMiddle, std::max(0, room)));
}

// Turns both failures, an unavailable scan mode and an exception while fetching the scanner, into
// null, so callers need one test and no handler.
IScannerPtr CurrentScannerOrNull()
{
    TScanEngine &engine = ScanEngine();
    if (!engine.IsAvailableScanMode(engine.ScanMode()))
        return nullptr;
    try {
        return engine.CurrentScannerPtr();
    } catch (const std::exception &) {
        return nullptr; // the engine has logged why
    }
}

QString FileCountText(int ACount)
{
    // The text is translated with its placeholder still in place, since the lookup key must not
    // contain the number. A count of 1 picks the singular; 0 gives "0 files".
    return Translate(ACount == 1 ? QStringLiteral("%d file") : QStringLiteral("%d files"))
        .replace(QLatin1String("%d"), QString::number(ACount));
}

// The constructor asks for dimming and the destructor withdraws it, so the two requests stay
// paired even when the scope is left early or by an exception.
TFadeScope::TFadeScope() { TMessageManager::DefaultManager().SendMessage(TFadeRequestMessage(true)); }

TFadeScope::~TFadeScope() { TMessageManager::DefaultManager().SendMessage(TFadeRequestMessage(false)); }

TCaptionDialog::TCaptionDialog(const QString &AObjectName, const QSize &AClientSize, QWidget *AParent)
    : QDialog(AParent ? AParent : DialogOwnerWindow())
{
    InstallAccessibleInterfaces();
    setObjectName(AObjectName);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setModal(true);
    // Read before the close icon and the style sheet are chosen, as both depend on it.
    FDark = AppSettings().UseDarkTheme();

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("rcFrame"));
    outer->addWidget(frame);
    auto *column = new QVBoxLayout(frame);
    // One pixel on each side keeps the caption and body from covering the border that the style
    // sheet draws on rcFrame.
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);

    rcCaption = new QFrame(frame);
    rcCaption->setObjectName(QStringLiteral("rcCaption"));
    rcCaption->setFixedHeight(CaptionHeight);
    // The caption is a plain frame without handlers of its own, so its mouse events are caught
    // here to drag the window.
    rcCaption->installEventFilter(this);
    auto *captionRow = new QHBoxLayout(rcCaption);
    captionRow->setContentsMargins(CaptionMarginLeft, 0, CaptionMarginRight, 0);
    captionRow->setSpacing(CaptionSpacing);
    lbCaption = new QLabel(rcCaption);
    lbCaption->setObjectName(QStringLiteral("lbCaption"));
    lbCaption->setTextFormat(Qt::PlainText);
    // A long title must not widen the window; the dialogs shorten it.
    lbCaption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    imgCapClose = new QToolButton(rcCaption);
    imgCapClose->setObjectName(QStringLiteral("imgCapClose"));
    imgCapClose->setAccessibleName(Translate(QStringLiteral("Close")));
    imgCapClose->setToolTip(Translate(QStringLiteral("Close")));
    imgCapClose->setFixedSize(CloseButtonSize, CloseButtonSize);
    imgCapClose->setIcon(CaptionCloseIcon(FDark));
    imgCapClose->setIconSize(QSize(16, 16));
    imgCapClose->setCursor(Qt::PointingHandCursor);
    imgCapClose->setFocusPolicy(Qt::NoFocus);
    connect(imgCapClose, &QToolButton::clicked, this, &TCaptionDialog::imgCapCloseClick);
    captionRow->addWidget(lbCaption, 1);
    captionRow->addWidget(imgCapClose);
    column->addWidget(rcCaption);

    FBody = new QWidget(frame);
    FBody->setObjectName(QStringLiteral("rcBody"));
    column->addWidget(FBody, 1);

    // Kept apart from the actual size, so each opening starts from the design size again and not
    // from an earlier enlarged one.
    FDesignSize = AClientSize;
    resize(AClientSize);
}

void TCaptionDialog::SetDialogStyle(const QString &ALight, const QString &ADark)
{
    // Set once, after the controls exist: a sheet replaced before the first
    // show keeps serving its old rules to children added in between.
    setStyleSheet(QString::fromLatin1(FDark ? SharedDark : SharedLight) + (FDark ? ADark : ALight));
}

// The text goes to three places: the visible label, its accessible name, and the window title,
// which the window manager can show although the frame is hidden.
void TCaptionDialog::SetCaption(const QString &AText)
{
    lbCaption->setText(AText);
    lbCaption->setAccessibleName(AText);
    setWindowTitle(AText);
}

QFontMetrics TCaptionDialog::CaptionMetrics()
{
    // The title's font comes from the style sheet, which reaches the label
    // only when it is polished: measured before that, a bold title would be
    // measured in the plain font and cut off when shown.
    ensurePolished();
    lbCaption->ensurePolished();
    return lbCaption->fontMetrics();
}

// Subtracts the two border pixels, the margins, the spacing and the close button. A dialog 514
// wide leaves 514 - 2 - 12 - 4 - 6 - 26 = 464 for the title.
int TCaptionDialog::CaptionTextWidth() const
{
    // Known before the first layout pass, so titles can be set at creation.
    return width() - 2 - CaptionMarginLeft - CaptionMarginRight - CaptionSpacing - CloseButtonSize;
}

void TCaptionDialog::PlaceOverMainForm()
{
    // Polishing applies the style sheet's fonts, without which minimumSizeHint would be measured
    // with the wrong ones.
    ensurePolished();
    // The design size, or more when the fonts need more room.
    resize(FDesignSize.expandedTo(minimumSizeHint()));
    CentreOverMainForm();
}

int TCaptionDialog::ExecCentred()
{
    PlaceOverMainForm();
    return exec();
}

// Returns at once, unlike ExecCentred; the dialog is still modal through setModal in the
// constructor.
void TCaptionDialog::ShowCentred()
{
    PlaceOverMainForm();
    show();
}

void TCaptionDialog::CentreOverMainForm()
{
    // The dialog itself is excluded, as centring it over its own frame would mean nothing. A main
    // window at 100 with width 1000 puts a dialog of 514 at 100 + 486 / 2 = 343.
    if (const QWidget *main = DialogOwnerWindow(); main && main != this) {
        const QRect frame = main->frameGeometry();
        move(frame.left() + (frame.width() - width()) / 2, frame.top() + (frame.height() - height()) / 2);
        return;
    }
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.left() + (area.width() - width()) / 2, area.top() + (area.height() - height()) / 2);
    }
}

// Replaces Qt's own rejected code by mrCancel, so an override of done() can tell a dismissal from
// a button's answer.
void TCaptionDialog::reject() { done(mrCancel); }

QPushButton *NewDialogButton(QWidget *AParent, const char *AName, const QString &AText)
{
    auto *button = new QPushButton(AText, AParent);
    button->setObjectName(QString::fromLatin1(AName));
    button->setAccessibleName(AText);
    button->setMinimumWidth(90);
    return button;
}

void TCaptionDialog::imgCapCloseClick() { reject(); }

void TCaptionDialog::showEvent(QShowEvent *AEvent)
{
    // Done at show time, when the derived class has created its buttons, which do not exist yet in
    // this constructor.
    KeepEnterForTheDefaultButton(this);
    QDialog::showEvent(AEvent);
}

// Moves the window by hand while the left button is held on the caption. Handled events return
// true and stop here; all others go on to QDialog.
bool TCaptionDialog::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched != rcCaption)
        return QDialog::eventFilter(AWatched, AEvent);
    switch (AEvent->type()) {
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(AEvent);
        if (e->button() == Qt::LeftButton && !FMouseDown) {
            FMouseDown = true;
            // Stores where inside the window it was grabbed. With the window at (200, 100) and a
            // press at (250, 110) the offset is (50, 10), so moving the mouse to (300, 150) places
            // the window at (250, 140) and the grabbed point stays under the pointer.
            FMouseStart = e->globalPosition().toPoint() - frameGeometry().topLeft();
            return true;
        }
        break;
    }
    case QEvent::MouseMove:
        // Without a press on the caption first, movement is not a drag and is passed on.
        if (FMouseDown) {
            move(static_cast<QMouseEvent *>(AEvent)->globalPosition().toPoint() - FMouseStart);
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (FMouseDown) {
            FMouseDown = false;
            return true;
        }
        break;
    default:
        break;
    }
    return QDialog::eventFilter(AWatched, AEvent);
}
