/*
 * Asks how the checked files are to be deleted and turns the reply into a TConfirmDeleteResult.
 * ConfirmDelete is the entry: a choice remembered in the settings answers straight away, otherwise
 * the dialog is built, titled and run, and its modal result goes to Answer. The two radio buttons
 * hold the state in between: rbModeChange unlocks Yes once one is checked, and Answer reads them
 * to decide. The current scanner's supported operations determine, while the dialog is built,
 * which options are enabled. A choice stored by Answer makes the next ConfirmDelete skip the
 * dialog.
 */
#include "dialogs/Delete.h"

#include "engine/uScanner.h"
#include "foundation/Common.PlatformUtils.h"
#include "foundation/uAppSettings.h"
#include "foundation/uTranslationSupport.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

constexpr int DialogWidth = 478;
constexpr int DialogHeight = 400;
// The strokes in OptionPicture are laid out for a 40 by 40 square and do not scale with this
// value.
constexpr int IconSize = 40;

// The # selectors go by object name, so they must match the names set in FormCreate and
// CreateOption. Disabling an option's panel disables its children too, which brings the :disabled
// rules of the labels into play.
const char *const LightStyle = R"(
#ltRecycle, #ltDelete { border: 1px solid #C8C8C8; border-radius: 4px; background: palette(base); }
#ltRecycle:disabled, #ltDelete:disabled { background: transparent; }
#rbRecycle, #rbDelete { font-weight: bold; }
#lbIfSet, #lbSlower, #lbFaster { color: #505050; }
#lbIfSet:disabled, #lbSlower:disabled, #lbFaster:disabled { color: #A0A0A0; }
#lbConfirm { font-weight: bold; }
)";

const char *const DarkStyle = R"(
#ltRecycle, #ltDelete { border: 1px solid #444444; border-radius: 4px; background: #2B2B2B; }
#ltRecycle:disabled, #ltDelete:disabled { background: transparent; }
#rbRecycle, #rbDelete { color: #FFFFFF; font-weight: bold; }
#rbRecycle:disabled, #rbDelete:disabled { color: #7A7A7A; }
#lbIfSet { color: #DFDFDF; }
#lbSlower, #lbFaster { color: #BDBDBD; }
#lbIfSet:disabled, #lbSlower:disabled, #lbFaster:disabled { color: #6A6A6A; }
#lbConfirm { color: #FFFFFF; font-weight: bold; }
#txtRemember { color: #FFFFFF; }
)";

QLabel *NewNote(QWidget *AParent, const char *AName, const QString &AText)
{
    auto *label = new QLabel(AText, AParent);
    label->setObjectName(QString::fromLatin1(AName));
    label->setWordWrap(true);
    // Keeps characters in a translation that look like markup from being read as rich text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A waste bin; the permanent option adds a cross over it. An option the
// scanner does not offer is drawn faded, as its texts are.
QPixmap OptionPicture(bool APermanent, bool AEnabled, bool ADark, qreal ARatio)
{
    const QColor ink = AEnabled ? (ADark ? QColor(0xFF, 0xFF, 0xFF) : QColor(0x30, 0x30, 0x30))
                                   : (ADark ? QColor(0x6A, 0x6A, 0x6A) : QColor(0xA0, 0xA0, 0xA0));
    // The pixmap is sized in device pixels while the drawing uses logical ones: at ratio 2 it is
    // 80 by 80, yet the coordinates below still run from 0 to 40.
    QPixmap pixmap(QSize(IconSize, IconSize) * ARatio);
    pixmap.setDevicePixelRatio(ARatio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ink, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // Lid and handle.
    p.drawLine(QPointF(8, 10), QPointF(32, 10));
    p.drawLine(QPointF(16, 10), QPointF(17, 6));
    p.drawLine(QPointF(17, 6), QPointF(23, 6));
    p.drawLine(QPointF(23, 6), QPointF(24, 10));
    // Body with ribs.
    QPainterPath body;
    body.moveTo(10.5, 13);
    body.lineTo(12.5, 34);
    body.lineTo(27.5, 34);
    body.lineTo(29.5, 13);
    p.drawPath(body);
    // The Trash option ends here with three ribs; the permanent one gets the cross in their place.
    if (!APermanent) {
        for (const qreal x : {16.0, 20.0, 24.0})
            p.drawLine(QPointF(x, 17), QPointF(x, 30));
        return pixmap;
    }
    // The cross is red only while the option is available; otherwise it keeps the faded ink of the
    // bin.
    p.setPen(QPen(AEnabled ? QColor(0xE0, 0x3C, 0x31) : ink, 2.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(15, 18), QPointF(25, 29));
    p.drawLine(QPointF(25, 18), QPointF(15, 29));
    return pixmap;
}

} // namespace

TConfirmDeleteResult TfmDeleteSelected::ConfirmDelete(int ASelCount, const QString &AFileName)
{
    // dcAsk leaves the switch and goes on to the dialog; the other two choices return without
    // creating a window.
    switch (AppSettings().DeleteChoice()) {
    case dcTrash:
        return cdrRecycle;
    case dcDelete:
        return cdrDelete;
    case dcAsk:
        break;
    }
    TfmDeleteSelected dialog;
    // Must follow construction, because it replaces the general caption that FormCreate sets.
    dialog.SetTitleFor(ASelCount, AFileName);
    const TFadeScope fade;
    return dialog.Answer(dialog.ExecCentred());
}

TfmDeleteSelected::TfmDeleteSelected(QWidget *AParent)
    : TCaptionDialog(QStringLiteral("fmDeleteSelected"), QSize(DialogWidth, DialogHeight), AParent)
{
    FormCreate();
}

// The notes are created first, on the body, and CreateOption then moves them into their panels. It
// also creates the pictures and radio buttons, so these can be named, grouped and connected only
// after it returns. The pictures are drawn near the end because they depend on which panels the
// scanner leaves enabled.
void TfmDeleteSelected::FormCreate()
{
    SetCaption(Translate("Delete selected"));
    setWindowTitle(Translate("Delete Selected"));
    QWidget *body = Body();
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 14, 16, 12);
    column->setSpacing(10);

    lbIfSet = NewNote(body, "lbIfSet", Translate("(files on another drive go to that drive's own Trash)"));
    lbSlower = NewNote(body, "lbSlower", Translate("Slower option, the files can be restored from the Trash."));
    ltRecycle = CreateOption("ltRecycle", imgRecycle, rbRecycle,
                             Translate(AdaptRecycleBinText(QStringLiteral("Move to the Recycle Bin"))),
                             {lbIfSet, lbSlower});
    rbRecycle->setObjectName(QStringLiteral("rbRecycle"));
    imgRecycle->setObjectName(QStringLiteral("imgRecycle"));
    column->addWidget(ltRecycle);

    lbFaster =
        NewNote(body, "lbFaster",
                Translate("Faster option, deletes files without placing them into the Trash. This operation cannot "
                          "be undone."));
    ltDelete = CreateOption("ltDelete", imgDelete, rbDelete, Translate("Delete permanently"), {lbFaster});
    rbDelete->setObjectName(QStringLiteral("rbDelete"));
    imgDelete->setObjectName(QStringLiteral("imgDelete"));
    column->addWidget(ltDelete);

    // Radio buttons exclude one another by themselves only under the same parent. These two sit in
    // different panels, so the group is what unchecks one when the other is checked.
    FModes = new QButtonGroup(this);
    FModes->addButton(rbRecycle);
    FModes->addButton(rbDelete);
    connect(rbRecycle, &QRadioButton::toggled, this, &TfmDeleteSelected::rbModeChange);
    connect(rbDelete, &QRadioButton::toggled, this, &TfmDeleteSelected::rbModeChange);

    lbConfirm = NewNote(body, "lbConfirm", Translate("Are you sure you want to proceed?"));
    column->addSpacing(6);
    column->addWidget(lbConfirm);
    column->addStretch(1);

    txtRemember = new QCheckBox(Translate("Remember my choice for current scan results and don't ask again"), body);
    txtRemember->setObjectName(QStringLiteral("txtRemember"));
    txtRemember->setAccessibleName(txtRemember->text());
    txtRemember->setChecked(false);

    btnYes = new QPushButton(Translate("Yes"), body);
    btnYes->setObjectName(QStringLiteral("btnYes"));
    btnYes->setAccessibleName(btnYes->text());
    btnNo = new QPushButton(Translate("No"), body);
    btnNo->setObjectName(QStringLiteral("btnNo"));
    btnNo->setAccessibleName(btnNo->text());
    for (QPushButton *b : {btnYes, btnNo})
        b->setMinimumWidth(90);
    // Enter answers "No" unless the user has moved the focus onto "Yes": a
    // deletion is never confirmed by a stray key.
    btnNo->setDefault(true);
    // Neither option is checked at the start, so Yes stays locked until rbModeChange finds one
    // that is.
    btnYes->setEnabled(false);
    // The code given to done is what Answer receives from ExecCentred; only mrYes counts as
    // consent.
    connect(btnYes, &QPushButton::clicked, this, [this] { done(mrYes); });
    connect(btnNo, &QPushButton::clicked, this, [this] { done(mrCancel); });

    column->addWidget(txtRemember);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnYes);
    buttons->addWidget(btnNo);
    column->addLayout(buttons);

    // Without a current scanner the set is empty: both options are disabled, Yes stays locked and
    // the dialog can only be cancelled.
    const IScannerPtr scanner = CurrentScannerOrNull();
    const TSupportedOperations operations = scanner ? scanner->GetSupportedOperations() : TSupportedOperations{};
    ltRecycle->setEnabled(operations.Contains(opTrash));
    ltDelete->setEnabled(operations.Contains(opDelete));

    imgRecycle->setPixmap(OptionPicture(false, ltRecycle->isEnabled(), IsDark(), devicePixelRatio()));
    imgDelete->setPixmap(OptionPicture(true, ltDelete->isEnabled(), IsDark(), devicePixelRatio()));
    SetDialogStyle(QString::fromLatin1(LightStyle), QString::fromLatin1(DarkStyle));
    (ltRecycle->isEnabled() ? rbRecycle : rbDelete)->setFocus();
}

// Builds one option: the picture on the left, the titled radio button on the right and the notes
// beneath it. AImage and ARadio refer to the caller's pointers and receive the new widgets. The
// event filter goes on the picture and the notes, so that eventFilter can treat a click there as a
// choice; the radio button handles its own clicks.
QFrame *TfmDeleteSelected::CreateOption(const char *AName, QLabel *&AImage, QRadioButton *&ARadio,
                                        const QString &ATitle, const QList<QLabel *> &ANotes)
{
    auto *panel = new QFrame(Body());
    panel->setObjectName(QString::fromLatin1(AName));
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(12, 10, 12, 10);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(4);
    AImage = new QLabel(panel);
    AImage->setFixedSize(IconSize, IconSize);
    AImage->setCursor(Qt::PointingHandCursor);
    AImage->installEventFilter(this);
    ARadio = new QRadioButton(ATitle, panel);
    ARadio->setAccessibleName(ATitle);
    // The picture spans the title row and one row for each note: two notes give three rows, one
    // note gives two.
    grid->addWidget(AImage, 0, 0, 1 + int(ANotes.size()), 1, Qt::AlignTop);
    grid->addWidget(ARadio, 0, 1);
    int row = 1;
    for (QLabel *note : ANotes) {
        // As a child of the panel, the note is disabled along with it and is found by isAncestorOf
        // in eventFilter.
        note->setParent(panel);
        note->installEventFilter(this);
        grid->addWidget(note, row++, 1);
    }
    grid->setColumnStretch(1, 1);
    return panel;
}

bool TfmDeleteSelected::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    // A click on an option's picture or notes chooses it, as on its title.
    if (AEvent->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(AEvent)->button() == Qt::LeftButton) {
        auto *widget = qobject_cast<QWidget *>(AWatched);
        // The labels of an option the scanner does not offer are disabled with their panel, and a
        // click on them must not check its radio button. Where setChecked does change the button,
        // its toggled signal unlocks Yes through rbModeChange.
        if (widget && widget->isEnabled()) {
            if (ltRecycle->isAncestorOf(widget))
                rbRecycle->setChecked(true);
            else if (ltDelete->isAncestorOf(widget))
                rbDelete->setChecked(true);
        }
    }
    // The click is only observed here; the base class decides whether the event goes on to the
    // widget.
    return TCaptionDialog::eventFilter(AWatched, AEvent);
}

// Looks at both buttons instead of the sender, since toggled also comes from the button being
// switched off.
void TfmDeleteSelected::rbModeChange() { btnYes->setEnabled(rbRecycle->isChecked() || rbDelete->isChecked()); }

void TfmDeleteSelected::SetTitleFor(int ASelCount, const QString &AFileName)
{
    // The name is used for a single file only. A count of 1 with an empty name gets the counted
    // title, and so does a count of 3 with a name.
    if (ASelCount == 1 && !AFileName.isEmpty()) {
        SetCaption(TitleWithName(Translate("Delete") + QStringLiteral(" %1"), AFileName, CaptionMetrics(),
                                 CaptionTextWidth()));
        return;
    }
    SetCaption(Translate("Delete selected") + QStringLiteral(" (") + FileCountText(ASelCount) + QLatin1Char(')'));
}

// Const for the dialog, yet it writes to the shared settings when the choice is to be remembered.
// With the Trash option and the box checked, it stores dcTrash and returns cdrRecycle.
TConfirmDeleteResult TfmDeleteSelected::Answer(int AModalResult) const
{
    // No, closing the window and any other code end here, before the remember box is read.
    if (AModalResult != mrYes)
        return cdrCancel;
    const bool remember = txtRemember->isChecked();
    if (rbRecycle->isChecked()) {
        if (remember)
            AppSettings().SetDeleteChoice(dcTrash);
        return cdrRecycle;
    }
    if (rbDelete->isChecked()) {
        if (remember)
            AppSettings().SetDeleteChoice(dcDelete);
        return cdrDelete;
    }
    // Reached when mrYes arrives with neither option checked. The locked Yes button rules that out
    // in the window, but this method is public and can be called directly.
    return cdrCancel;
}
