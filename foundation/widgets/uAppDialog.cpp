/*
 * Shows the program's frameless message dialog and returns the 1-based position of the chosen
 * button, or mrAppDialogClosed. The constructor builds the widgets and picks the theme, Prepare
 * fills in one message, and the show event translates the texts, measures them, fixes the size and
 * places the window, so Prepare must come before exec. The static functions run this sequence and
 * wrap it in a pair of fade messages on the bus. Hooks in one shared environment supply the main
 * window, theme and log file; without a main window a system message box is used.
 */
#include "foundation/widgets/uAppDialog.h"

#include "foundation/Common.AppMessages.h"
#include "foundation/uPlatformUtils.h"
#include "foundation/uTranslationSupport.h"
#include "foundation/widgets/uAccessible.h"
#include "foundation/widgets/uControlUtils.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {

// Fixed parts of the layout. The body's vertical margins and spacings add up
// to the 40 pixels that the height rule reserves around the texts.
constexpr int CaptionBarHeight = 30;
constexpr int ButtonBarHeight = 52;
constexpr int IconSize = 48;
// The 40 is made of top 14 and bottom 10, one BodySpacing of 8 between header and text, and
// another 8 above the check box. A change here must also be made in FormShow.
constexpr int BodyMarginLeft = 20, BodyMarginTop = 14, BodyMarginRight = 20, BodyMarginBottom = 10;
constexpr int BodySpacing = 8;
constexpr int IconToMessage = 16;
constexpr int MinDialogWidth = 485;

// The selectors use the object names given in FormCreate and the properties "dialogButton" and
// "shownPressed" set in AddButton; renaming one of those silently drops its rule.
const char *const LightStyle = R"(
TAppDialog { background: #FFFFFF; }
#rectHeader { border: none;
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #3F82EE, stop:1 #1B4EB8); }
#btnClose { color: #FFFFFF; background: transparent; border: none; font-weight: bold; padding: 0 10px; }
#rectBody { background: #FFFFFF; border: none; }
#txtHeader { color: #505050; font-weight: bold; }
#txtBody, #chkCheckBox { color: #505050; }
#rectButtons { background: #F2F2F2; border: none; border-top: 1px solid #DADADA; }
#txtViewLog { color: #276BE7; background: transparent; border: none; text-decoration: underline; }
QPushButton[dialogButton="true"] { background: #FFFFFF; color: #303030; border: 1px solid #B5B5B5;
  border-radius: 3px; padding: 4px 8px; min-height: 20px; }
QPushButton[dialogButton="true"]:hover { background: #EEF3FC; }
QPushButton[dialogButton="true"]:focus { border-color: #1B4EB8; }
QPushButton[dialogButton="true"]:pressed, QPushButton[shownPressed="true"] { background: #D3E0F7;
  border-color: #1B4EB8; }
#rcBorder { background: transparent; border: 1px solid #1B4EB8; }
)";

// Holds the same selectors as LightStyle, because ApplyTheme replaces the whole sheet: a rule
// added to one alone is absent in the other theme.
const char *const DarkStyle = R"(
TAppDialog { background: #222122; }
#rectHeader { border: 1px solid #8B898B;
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #3F82EE, stop:1 #1B4EB8); }
#btnClose { color: #FFFFFF; background: transparent; border: none; font-weight: bold; padding: 0 10px; }
#rectBody { background: #222122; border: 1px solid #8B898B; }
#txtHeader { color: #EEEEEE; font-weight: bold; }
#txtBody, #chkCheckBox { color: #EEEEEE; }
#rectButtons { background: #222122; border: 1px solid #8B898B; }
#txtViewLog { color: #276BE7; background: transparent; border: none; text-decoration: underline; }
QPushButton[dialogButton="true"] { background: #3A393A; color: #EEEEEE; border: 1px solid #8B898B;
  border-radius: 3px; padding: 4px 8px; min-height: 20px; }
QPushButton[dialogButton="true"]:hover { background: #4A494A; }
QPushButton[dialogButton="true"]:focus { border-color: #6F9BEF; }
QPushButton[dialogButton="true"]:pressed, QPushButton[shownPressed="true"] { background: #2E4C8C;
  border-color: #6F9BEF; }
#rcBorder { background: transparent; border: 1px solid #1B4EB8; }
)";

QWidget *FirstMainWindow()
{
    // Hidden main windows count as well, since visibility is not asked.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow *>(w))
            return w;
    return nullptr;
}

QWidget *MainForm()
{
    // An installed hook has the last word: when it answers null there is no main window, and the
    // search is not tried.
    const auto &hook = AppDialogEnvironment().MainForm;
    return hook ? hook() : FirstMainWindow();
}

// The icon resources are looked up without regard to case. Where the
// executable carries none, the style's own message-box icons stand in.
QPixmap KindIcon(TMsgDlgType ADlgType, const QStyle *AStyle)
{
    QString name;
    QStyle::StandardPixmap fallback;
    switch (ADlgType) {
    case mtWarning: name = QStringLiteral("Warning"); fallback = QStyle::SP_MessageBoxWarning; break;
    case mtError: name = QStringLiteral("Error"); fallback = QStyle::SP_MessageBoxCritical; break;
    case mtInformation:
    case mtCustom: name = QStringLiteral("Info"); fallback = QStyle::SP_MessageBoxInformation; break;
    case mtConfirmation: name = QStringLiteral("Confirm"); fallback = QStyle::SP_MessageBoxQuestion; break;
    // Any other type gets an empty picture; the icon column keeps its fixed width, so the text
    // does not move.
    default: return {};
    }
    QPixmap pixmap;
    // The path is asked first, so a missing resource goes straight to the style's icon without a
    // load being tried.
    if (!ResourcePathOf(name).isEmpty() &&
        TBitmapHelper::LoadFromResource(pixmap, name, QSize(IconSize, IconSize)))
        return pixmap;
    return AStyle->standardIcon(fallback).pixmap(IconSize, IconSize);
}

void Repolish(QWidget *AWidget)
{
    // Qt does not apply style sheet rules again when a dynamic property changes. Without this
    // round a button would keep its old look after "shownPressed" is set or cleared.
    AWidget->style()->unpolish(AWidget);
    AWidget->style()->polish(AWidget);
    AWidget->update();
}

// The role a button caption stands for: Yes or No, written in English (any
// letter case) or as the current language shows them, since callers pass
// their captions translated.
QMessageBox::StandardButton CaptionRole(const QString &ACaption)
{
    // Both forms are compared because the caption may arrive in either: with German loaded, "yes"
    // and "Ja" both stand for Yes, provided the language file maps "Yes" to "Ja".
    const auto is = [&ACaption](const QString &AKey) {
        return ACaption.compare(AKey, Qt::CaseInsensitive) == 0
            || ACaption.compare(Translate(AKey), Qt::CaseInsensitive) == 0;
    };
    if (is(QStringLiteral("Yes")))
        return QMessageBox::Yes;
    if (is(QStringLiteral("No")))
        return QMessageBox::No;
    return QMessageBox::NoButton;
}

// The system message box used before the main window exists: only Yes and
// No are offered, whatever else the caller listed, each with its caption.
int ShowStandardMessageBox(const QString &AText, const QStringList &AButtons, int ADefBtn)
{
    QMessageBox box(QMessageBox::Question, QApplication::applicationName(), Translate(AText));
    box.setTextFormat(Qt::PlainText);
    QList<QAbstractButton *> added;
    // Positions in the caller's list, counted from 1, with 0 for a role that is not listed. For
    // "Cancel", "Yes", "No" the box shows two buttons, yet Yes returns 2 and No returns 3.
    int yesPos = 0, noPos = 0;
    for (int i = 0; i < AButtons.size(); ++i) {
        const QMessageBox::StandardButton role = CaptionRole(AButtons[i]);
        if (role == QMessageBox::NoButton)
            continue;
        QAbstractButton *button = box.addButton(role);
        button->setText(Translate(AButtons[i]));
        button->setAccessibleName(button->text());
        added << button;
        int &position = role == QMessageBox::Yes ? yesPos : noPos;
        // The first caption of a role sets the position; a later one with the same role does not
        // move it.
        if (!position)
            position = i + 1;
    }
    if (ADefBtn >= 1 && ADefBtn <= added.size())
        box.setDefaultButton(qobject_cast<QPushButton *>(added[ADefBtn - 1]));
    box.exec();
    const auto answer = box.standardButton(box.clickedButton());
    if (answer == QMessageBox::Yes)
        return yesPos;
    if (answer == QMessageBox::No)
        return noPos;
    // Reached by any other answer, such as the OK button that Qt adds when no caption was Yes or
    // No.
    return 0;
}

} // namespace

TAppDialogEnvironment &AppDialogEnvironment()
{
    // Shared by all dialogs. The theme hook is read while a dialog is constructed, so it must be
    // set before; the log hook is read at the click. Each may be unset, and its reader checks for
    // that.
    static TAppDialogEnvironment environment;
    return environment;
}

TAppDialog::TAppDialog(QWidget *AParent) : QDialog(AParent)
{
    // Comes before the widgets are made, so that the makers are registered by the time an
    // interface is first asked for.
    InstallAccessibleInterfaces();
    FormCreate();
}

void TAppDialog::FormCreate()
{
    setObjectName(QStringLiteral("AppDialog"));
    // Without a system frame there is no caption or close button, so the header row below supplies
    // both.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setWindowTitle(QApplication::applicationName());
    // A provisional size; FormShow replaces it with one measured from the texts.
    resize(483, 256);
    // Lets the dialog itself hold the focus when no button is the default.
    setFocusPolicy(Qt::StrongFocus);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    rectHeader = new QFrame(this);
    rectHeader->setObjectName(QStringLiteral("rectHeader"));
    rectHeader->setFixedHeight(CaptionBarHeight);
    auto *headerRow = new QHBoxLayout(rectHeader);
    headerRow->setContentsMargins(8, 0, 0, 0);
    imgPopupHeader = new QLabel(rectHeader);
    imgPopupHeader->setObjectName(QStringLiteral("imgPopupHeader"));
    imgPopupHeader->setPixmap(QApplication::windowIcon().pixmap(18, 18));
    btnClose = new QPushButton(QStringLiteral("X"), rectHeader);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setAccessibleName(Translate(QStringLiteral("Close")));
    btnClose->setCursor(Qt::PointingHandCursor);
    // Neither a click nor the Tab key may take the focus from the answer buttons, and Enter must
    // not land here, hence no focus and no auto-default.
    btnClose->setFocusPolicy(Qt::NoFocus);
    btnClose->setAutoDefault(false);
    btnClose->setFixedHeight(CaptionBarHeight);
    // Starts switched off; eventFilter turns it on while the mouse is over the button. The button
    // owns the effect once it is set.
    auto *glow = new QGraphicsDropShadowEffect(btnClose);
    glow->setColor(Qt::white);
    glow->setOffset(0, 0);
    glow->setBlurRadius(12);
    glow->setEnabled(false);
    btnClose->setGraphicsEffect(glow);
    btnClose->installEventFilter(this);
    headerRow->addWidget(imgPopupHeader);
    headerRow->addStretch(1);
    headerRow->addWidget(btnClose);
    connect(btnClose, &QPushButton::clicked, this, &TAppDialog::btnCloseClick);

    rectBody = new QFrame(this);
    rectBody->setObjectName(QStringLiteral("rectBody"));
    auto *bodyColumn = new QVBoxLayout(rectBody);
    bodyColumn->setContentsMargins(BodyMarginLeft, BodyMarginTop, BodyMarginRight, BodyMarginBottom);
    bodyColumn->setSpacing(BodySpacing);
    auto *bodyRow = new QHBoxLayout;
    bodyRow->setSpacing(IconToMessage);
    ltIcon = new QWidget(rectBody);
    ltIcon->setObjectName(QStringLiteral("ltIcon"));
    ltIcon->setFixedWidth(IconSize);
    auto *iconColumn = new QVBoxLayout(ltIcon);
    iconColumn->setContentsMargins(0, 0, 0, 0);
    imgSign = new QLabel(ltIcon);
    imgSign->setObjectName(QStringLiteral("imgSign"));
    imgSign->setFixedSize(IconSize, IconSize);
    iconColumn->addWidget(imgSign);
    iconColumn->addStretch(1);
    ltMessage = new QWidget(rectBody);
    ltMessage->setObjectName(QStringLiteral("ltMessage"));
    auto *messageColumn = new QVBoxLayout(ltMessage);
    messageColumn->setContentsMargins(0, 0, 0, 0);
    messageColumn->setSpacing(BodySpacing);
    txtHeader = new QLabel(ltMessage);
    txtHeader->setObjectName(QStringLiteral("txtHeader"));
    txtBody = new QLabel(ltMessage);
    txtBody->setObjectName(QStringLiteral("txtBody"));
    for (QLabel *text : {txtHeader, txtBody}) {
        // Messages quote file names; nothing in them is markup.
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        messageColumn->addWidget(text);
    }
    messageColumn->addStretch(1);
    bodyRow->addWidget(ltIcon);
    bodyRow->addWidget(ltMessage, 1);
    bodyColumn->addLayout(bodyRow, 1);
    ltCheckbox = new QWidget(rectBody);
    ltCheckbox->setObjectName(QStringLiteral("ltCheckbox"));
    auto *checkRow = new QHBoxLayout(ltCheckbox);
    checkRow->setContentsMargins(0, 0, 0, 0);
    chkCheckBox = new QCheckBox(ltCheckbox);
    chkCheckBox->setObjectName(QStringLiteral("chkCheckBox"));
    checkRow->addWidget(chkCheckBox);
    checkRow->addStretch(1);
    bodyColumn->addWidget(ltCheckbox);

    rectButtons = new QFrame(this);
    rectButtons->setObjectName(QStringLiteral("rectButtons"));
    rectButtons->setFixedHeight(ButtonBarHeight);
    auto *buttonRow = new QHBoxLayout(rectButtons);
    buttonRow->setContentsMargins(16, 0, 12, 0);
    txtViewLog = new QPushButton(rectButtons);
    txtViewLog->setObjectName(QStringLiteral("txtViewLog"));
    txtViewLog->setCursor(Qt::PointingHandCursor);
    txtViewLog->setFocusPolicy(Qt::NoFocus);
    txtViewLog->setAutoDefault(false);
    txtViewLog->setFlat(true);
    // Hidden explicitly, so that ButtonRowWidth leaves it out until Prepare asks for it.
    txtViewLog->hide();
    connect(txtViewLog, &QPushButton::clicked, this, &TAppDialog::txtViewLogClick);
    ltButtons = new QHBoxLayout;
    ltButtons->setSpacing(10);
    buttonRow->addWidget(txtViewLog);
    buttonRow->addStretch(1);
    buttonRow->addLayout(ltButtons);

    root->addWidget(rectHeader);
    root->addWidget(rectBody, 1);
    root->addWidget(rectButtons);

    // Drawn over everything, so it must not take clicks.
    rcBorder = new QFrame(this);
    rcBorder->setObjectName(QStringLiteral("rcBorder"));
    rcBorder->setAttribute(Qt::WA_TransparentForMouseEvents);
    rcBorder->raise();

    // Without a hook the light theme is used.
    const auto &dark = AppDialogEnvironment().UseDarkTheme;
    ApplyTheme(dark && dark());
}

void TAppDialog::ApplyTheme(bool ADark)
{
    setStyleSheet(QString::fromLatin1(ADark ? DarkStyle : LightStyle));
}

void TAppDialog::LoadIcon(TMsgDlgType ADlgType)
{
    imgSign->setPixmap(KindIcon(ADlgType, style()));
}

void TAppDialog::Prepare(TMsgDlgType ADlgType, const QString &AHeader, const QString &AText,
                         const QStringList &AButtons, int ADefBtn, const QString &ACheckText,
                         TAppDialogCheckState ACheckState, bool AViewLog)
{
    // Meant to run once for each dialog: buttons are added to those already there, not replaced.
    LoadIcon(ADlgType);
    ltCheckbox->setVisible(ACheckState != dcsHidden);
    chkCheckBox->setChecked(ACheckState == dcsChecked);
    chkCheckBox->setText(Translate(ACheckText));
    txtViewLog->setVisible(AViewLog);
    txtViewLog->setText(Translate(QStringLiteral("View log")));
    // Kept untranslated, unlike the captions; FormShow translates both when the dialog is shown.
    FHeader = AHeader;
    FBody = AText;
    // Inserting each at the front keeps the list order left to right.
    for (int i = AButtons.size(); i >= 1; --i)
        AddButton(AButtons[i - 1], i, ADefBtn);
}

void TAppDialog::AddButton(const QString &ACaption, int APosition, int ADefBtn)
{
    auto *button = new QPushButton(Translate(ACaption), rectButtons);
    button->setProperty("dialogButton", true);
    button->setAutoDefault(false);
    // Measured in the check box's font, with 20 pixels for padding and border and a floor of 80: a
    // caption of 50 pixels gives 80, one of 90 gives 110.
    const int captionWidth = QFontMetrics(chkCheckBox->font()).horizontalAdvance(button->text());
    button->setFixedWidth(std::max(80, captionWidth + 20));
    button->setCursor(Qt::PointingHandCursor);
    button->installEventFilter(this);
    // The position becomes the result of exec: for "Yes", "No" a click on "No" returns 2.
    connect(button, &QPushButton::clicked, this, [this, APosition] { done(APosition); });
    // The layout and FButtons both grow at the front, so they stay in the same order.
    ltButtons->insertWidget(0, button);
    FButtons.prepend(button);
    // A value outside the list, such as 0, matches no button: there is then no default, and the
    // dialog itself takes the focus in FormShow.
    if (APosition == ADefBtn) {
        FDefBtn = button;
        button->setDefault(true);
        button->setProperty("shownPressed", true);
        Repolish(button);
        button->setFocus();
    }
}

TAppDialogCheckState TAppDialog::CheckState() const
{
    // isHidden tells only whether the box itself was hidden. isVisible would not do, because it is
    // false for every child once the dialog has closed, which is when ShowDialogEx asks.
    if (ltCheckbox->isHidden())
        return dcsHidden;
    return chkCheckBox->isChecked() ? dcsChecked : dcsUnchecked;
}

bool TAppDialog::IsDefaultShownPressed() const
{
    return FDefBtn && FDefBtn->property("shownPressed").toBool();
}

void TAppDialog::showEvent(QShowEvent *AEvent)
{
    // Spontaneous show events come from the window system, for instance when a minimised window
    // returns; the dialog must not be measured and moved again then.
    if (!AEvent->spontaneous())
        FormShow();
    KeepEnterForTheDefaultButton(this);
    QDialog::showEvent(AEvent);
}

void TAppDialog::FormShow()
{
    // The style sheet must be applied before anything is measured, since it makes the header bold
    // and so changes its height.
    ensurePolished();
    txtHeader->setText(Translate(FHeader));
    txtHeader->setVisible(!FHeader.isEmpty());
    txtBody->setText(Translate(FBody));

    const bool withCheck = !ltCheckbox->isHidden();
    // The widest need wins: a check box of 480 pixels needs 530, which beats the minimum of 485
    // and a button row of 300.
    const int width = std::max({MinDialogWidth, chkCheckBox->sizeHint().width() + 50, ButtonRowWidth()});
    // What the margins, the icon and its gap leave for the labels: 485 - 20 - 20 - 48 - 16 = 381.
    // The labels wrap, so their height can be known only for this width.
    const int textWidth = width - BodyMarginLeft - BodyMarginRight - IconSize - IconToMessage;
    const int headerHeight = FHeader.isEmpty() ? 0 : txtHeader->heightForWidth(textWidth);
    const int checkHeight = withCheck ? chkCheckBox->sizeHint().height() : 0;
    const int byTexts =
        CaptionBarHeight + ButtonBarHeight + headerHeight + txtBody->heightForWidth(textWidth) + checkHeight + 40;
    // Keeps the icon whole beside short texts. With no header, no check box and a text 16 pixels
    // high, the texts need 30 + 52 + 16 + 40 = 138, the icon 30 + 52 + 48 + 40 = 170, and 170 is
    // taken.
    const int byIcon = CaptionBarHeight + ButtonBarHeight + IconSize + checkHeight + 40;
    setFixedSize(width, std::max(byTexts, byIcon));
    // Centring uses the dialog's width and height, so the size must be fixed first.
    PlaceDialog();

    if (FDefBtn)
        FDefBtn->setFocus();
    else
        setFocus();
}

int TAppDialog::ButtonRowWidth() const
{
    // Long or translated captions must never be clipped or pushed over the
    // log link, so the row's needs take part in the width.
    const QMargins margins = rectButtons->layout()->contentsMargins();
    // Two buttons of 80 need 16 + 12 + 160 + 10 = 198 pixels; a log link 60 wide adds 60 + 20 and
    // makes it 278.
    int needed = margins.left() + margins.right();
    for (const QPushButton *button : FButtons)
        needed += button->width();
    // Gaps lie between buttons only; the floor at 0 keeps a dialog without buttons from getting a
    // negative gap.
    needed += ltButtons->spacing() * std::max(0, int(FButtons.size()) - 1);
    if (!txtViewLog->isHidden())
        needed += txtViewLog->sizeHint().width() + 20;
    return needed;
}

void TAppDialog::PlaceDialog()
{
    // Centred over the main window with its frame: for a frame at (100, 100) of 1000 x 700, a
    // dialog of 485 x 170 goes to (357, 365).
    if (QWidget *main = MainForm(); main && main != this) {
        const QRect frame = main->frameGeometry();
        move(frame.left() + (frame.width() - width()) / 2, frame.top() + (frame.height() - height()) / 2);
        return;
    }
    // Without a main window the primary screen's free area is used, which leaves out task bars;
    // without a screen the dialog stays where it is.
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    move(area.left() + qRound((area.width() - width()) / 2.0), area.top() + qRound((area.height() - height()) / 2.0));
}

void TAppDialog::resizeEvent(QResizeEvent *AEvent)
{
    QDialog::resizeEvent(AEvent);
    // The border is in no layout, so it has to follow the dialog's size by hand, and it is raised
    // again to stay above the other frames.
    rcBorder->setGeometry(rect());
    rcBorder->raise();
}

void TAppDialog::keyPressEvent(QKeyEvent *AEvent)
{
    FormKeyDown(AEvent);
}

void TAppDialog::FormKeyDown(QKeyEvent *AEvent)
{
    // Other keys go to QDialog, which lets Enter press the default button.
    if (AEvent->key() == Qt::Key_Escape) {
        done(mrAppDialogClosed);
        return;
    }
    QDialog::keyPressEvent(AEvent);
}

void TAppDialog::reject()
{
    // QDialog calls this when the window is closed by the system. Its own version would end with
    // QDialog::Rejected, which is 0, and not with the result that the close button and Escape
    // give.
    done(mrAppDialogClosed);
}

// Watches the close button for its glow and the answer buttons for a mouse press. The cast pointer
// is only compared with the list, never used, so other objects may pass through. Events go on to
// their widgets, because nothing is swallowed here.
bool TAppDialog::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched == btnClose && (AEvent->type() == QEvent::Enter || AEvent->type() == QEvent::Leave))
        btnClose->graphicsEffect()->setEnabled(AEvent->type() == QEvent::Enter);
    else if (AEvent->type() == QEvent::MouseButtonPress && FButtons.contains(static_cast<QPushButton *>(AWatched)))
        ButtonMouseDown();
    return QDialog::eventFilter(AWatched, AEvent);
}

void TAppDialog::ButtonMouseDown()
{
    // The default button is drawn pressed until the mouse goes down on any answer button; from
    // then on only the button under the mouse looks pressed. The look does not come back while the
    // dialog is open.
    if (FDefBtn && FDefBtn->property("shownPressed").toBool()) {
        FDefBtn->setProperty("shownPressed", false);
        Repolish(FDefBtn);
    }
}

void TAppDialog::btnCloseClick()
{
    done(mrAppDialogClosed);
}

void TAppDialog::txtViewLogClick()
{
    // Asked at the click, so the link follows a log that rolled over to a
    // new day's file while the dialog was open.
    const auto &logFile = AppDialogEnvironment().LogFileName;
    OpenDocument(logFile ? logFile() : QString());
}

int TAppDialog::ShowDialogEx(TMsgDlgType ADlgType, const QString &AHeader, const QString &AText,
                             const QStringList &AButtons, int ADefBtn, const QString &ACheckText,
                             TAppDialogCheckState &ACheckState, bool AViewLog)
{
    // Has no parent, so this pointer alone owns the dialog and deletes it on every way out.
    auto dialog = std::make_unique<TAppDialog>();
    dialog->Prepare(ADlgType, AHeader, AText, AButtons, ADefBtn, ACheckText, ACheckState, AViewLog);

    auto &bus = TMessageManager::DefaultManager();
    bus.SendMessage(TFadeRequestMessage(true));
    // The release must follow the request even when showing fails.
    struct TFadeRelease {
        // Declared after the dialog and therefore destroyed before it: the fade is lifted when
        // exec has returned, while the dialog object still exists.
        TMessageManager &Bus;
        ~TFadeRelease() { Bus.SendMessage(TFadeRequestMessage(false)); }
    } release{bus};

    const int result = dialog->exec();
    // ACheckState goes both ways: it sets the box before the dialog and receives the user's choice
    // here, also when the dialog was closed without an answer. A hidden box stays dcsHidden.
    ACheckState = dialog->CheckState();
    return result;
}

int TAppDialog::ShowMsgDialog(TMsgDlgType ADlgType, const QString &AText, const QStringList &AButtons, int ADefBtn,
                              bool AViewLog)
{
    // The system box takes neither the dialog type nor the log link, so both are dropped on this
    // path, and no fade messages are sent.
    if (!MainForm())
        return ShowStandardMessageBox(AText, AButtons, ADefBtn);
    // ShowDialogEx writes the state back through a reference, so a variable is needed even though
    // the result is not used.
    TAppDialogCheckState hidden = dcsHidden;
    return ShowDialogEx(ADlgType, QString(), AText, AButtons, ADefBtn, QString(), hidden, AViewLog);
}
