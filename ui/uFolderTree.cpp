/*
 * Shows a frameless modal dialog around a lazily filled tree and hands back the path of the
 * selected node. The static entry point builds the dialog, sets the prompt, loads the roots and
 * then runs it. Selection changes and model resets copy the node's path into one member and the
 * read-only field, and that member is what the caller gets after OK. With no system frame, the
 * dialog paints its own border, draws its own caption and moves itself from there. The theme is
 * read once during construction, before the icons, style sheet and painting that depend on it.
 */
#include "ui/uFolderTree.h"

#include "foundation/uAppSettings.h"
#include "foundation/uTranslationSupport.h"
#include "foundation/widgets/uAccessible.h"
#include "foundation/widgets/uControlUtils.h"
#include "ui/uSetupIcons.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSizeGrip>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// The same blue as the lower end of the top strip's gradient in ApplyTheme, so strip and border
// join without a visible edge.
const QColor BorderColor(0x1B, 0x4E, 0xB8);

// Prefers the picture stored in the resources under AName and falls back to the given icon when
// loading fails. The fallback is an ordinary argument, so callers draw it even when the resource
// exists.
QIcon NamedOr(const QString &AName, const QIcon &AFallback)
{
    QPixmap picture;
    return TBitmapHelper::LoadFromResource(picture, AName) ? QIcon(picture) : AFallback;
}

QIcon CloseIcon(const QColor &AColor)
{
    // The bitmap is 48 by 48 pixels with a ratio of 2, so it counts as 24 by 24 and stays sharp on
    // dense screens. The painter works in the logical size: the cross runs from 7 to 17, centred
    // on 12.
    QPixmap pixmap(QSize(24, 24) * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(AColor, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(7, 7), QPointF(17, 17));
    p.drawLine(QPointF(17, 7), QPointF(7, 17));
    return QIcon(pixmap);
}

} // namespace

QString TfmFolderTree::SelectFolder(const QString &APrompt, const TGetRoots &AGetRoots,
                                    const THasChildren &AHasChildren, const TGetChildren &AGetChildren,
                                    const TGetImageIdx &AGetImageIdx, TTreeImageSet AImageSet)
{
    // The dialog lives on the stack and takes its model and callbacks with it on return; only the
    // path text is copied out.
    TfmFolderTree dialog({AGetRoots, AHasChildren, AGetChildren, AGetImageIdx}, AImageSet,
                         QApplication::activeWindow());
    dialog.SetPrompt(Translate(APrompt));
    dialog.LoadRoots();
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.SelectedFolderPath();
}

TfmFolderTree::TfmFolderTree(const TFolderTreeCallbacks &ACallbacks, TTreeImageSet AImageSet, QWidget *AParent)
    : QDialog(AParent), FCallbacks(ACallbacks)
{
    InstallAccessibleInterfaces();
    setObjectName(QStringLiteral("fmFolderTree"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setAccessibleName(QStringLiteral("Select Folder"));
    resize(640, 480);
    // Must be set before the images are chosen and before ApplyTheme runs. An open dialog keeps
    // this value if the setting changes.
    FDark = AppSettings().UseDarkTheme();

    auto *layout = new QVBoxLayout(this);
    // Leaves free the two pixels in which paintEvent draws the border; child widgets would
    // otherwise cover it.
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(0);

    auto *top = new QWidget(this);
    top->setObjectName(QStringLiteral("rcTop"));
    top->setFixedHeight(10);
    layout->addWidget(top);

    FCaption = new QWidget(this);
    FCaption->setObjectName(QStringLiteral("rcCaption"));
    FCaption->installEventFilter(this);
    auto *caption = new QHBoxLayout(FCaption);
    caption->setContentsMargins(10, 4, 6, 4);
    FCaptionText = new QLabel(Translate(QStringLiteral("Select Folder")), FCaption);
    FCaptionText->setObjectName(QStringLiteral("lbCaption"));
    caption->addWidget(FCaptionText, 1);
    FClose = new QToolButton(FCaption);
    FClose->setObjectName(QStringLiteral("imgCapClose"));
    FClose->setAccessibleName(Translate(QStringLiteral("Close")));
    FClose->setAutoRaise(true);
    FClose->setIconSize(QSize(24, 24));
    FClose->setCursor(Qt::PointingHandCursor);
    caption->addWidget(FClose);
    layout->addWidget(FCaption);
    connect(FClose, &QToolButton::clicked, this, &QDialog::reject);

    auto *body = new QVBoxLayout();
    body->setContentsMargins(7, 7, 7, 0);
    body->setSpacing(7);
    FPath = new QLineEdit(this);
    FPath->setObjectName(QStringLiteral("edPath"));
    FPath->setAccessibleName(Translate(QStringLiteral("Selected folder")));
    FPath->setReadOnly(true);
    body->addWidget(FPath);

    FModel = new TFolderTreeModel(FCallbacks, this);
    // The order of this list is fixed by DeviceImage (0) and FolderImage (1), which the nodes
    // store as indexes. With isNone no list is set and the rows show no picture.
    if (AImageSet == isMobile) {
        const QColor ink = FDark ? QColor(0xC6, 0xC6, 0xC6) : QColor(0x3B, 0x5B, 0x8C);
        FModel->SetImages({NamedOr(QStringLiteral("Device"), SetupIcons::Device(ink)),
                           NamedOr(QStringLiteral("Folder"), SetupIcons::Folder(QColor(0xF2, 0xC1, 0x4E)))});
    }
    FTree = new QTreeView(this);
    FTree->setObjectName(QStringLiteral("FolderTreeView"));
    FTree->setAccessibleName(Translate(QStringLiteral("Folders")));
    FTree->setHeaderHidden(true);
    // The view measures one row and uses its height for the others, so a model change that gives
    // rows different heights must drop this.
    FTree->setUniformRowHeights(true);
    FTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FTree->setSelectionMode(QAbstractItemView::SingleSelection);
    // Setting the model gives the view a new selection model, so the connection to
    // selectionModel() has to come after this line.
    FTree->setModel(FModel);
    body->addWidget(FTree, 1);
    // The selection, not the current item: a view that takes the focus makes
    // its first item current without the user choosing anything.
    connect(FTree->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TfmFolderTree::SelectionChanged);
    // A reset clears the selection without sending selectionChanged. Without this connection the
    // field and the result would go on naming a node that no longer exists.
    connect(FModel, &QAbstractItemModel::modelReset, this, &TfmFolderTree::SelectionChanged);

    auto *buttons = new QHBoxLayout();
    buttons->setObjectName(QStringLiteral("ltButtons"));
    buttons->addStretch(1);
    FOk = new QPushButton(Translate(QStringLiteral("OK")), this);
    FOk->setObjectName(QStringLiteral("btnOk"));
    FOk->setDefault(true);
    FCancel = new QPushButton(Translate(QStringLiteral("Cancel")), this);
    FCancel->setObjectName(QStringLiteral("btnCancel"));
    for (QPushButton *button : {FOk, FCancel}) {
        button->setAccessibleName(button->text());
        button->setMinimumSize(80, 28);
        buttons->addWidget(button);
    }
    body->addLayout(buttons);
    layout->addLayout(body, 1);
    KeepEnterForTheDefaultButton(this);
    connect(FOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *bottom = new QHBoxLayout();
    bottom->setObjectName(QStringLiteral("ltBottom"));
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->addStretch(1);
    // A frameless window has no system border to pull, so the grip offers resizing by mouse.
    auto *grip = new QSizeGrip(this);
    grip->setObjectName(QStringLiteral("SizeGrip"));
    bottom->addWidget(grip, 0, Qt::AlignBottom | Qt::AlignRight);
    layout->addLayout(bottom);

    // Needs the close button to exist, since it sets that button's icon.
    ApplyTheme();
    FTree->setFocus();
}

void TfmFolderTree::SetPrompt(const QString &APrompt)
{
    setWindowTitle(APrompt);
    // Without a system title bar the window title is not seen: the caption
    // shows the caller's question.
    FCaptionText->setText(APrompt.isEmpty() ? Translate(QStringLiteral("Select Folder")) : APrompt);
}

void TfmFolderTree::LoadRoots()
{
    // Without the callback the tree stays empty, and OK then returns an empty path.
    if (!FCallbacks.GetRoots)
        return;
    FModel->LoadRoots(FCallbacks.GetRoots());
    const int roots = FModel->rowCount();
    if (roots == 0)
        return;
    // With three roots this is row 2. The other roots stay collapsed and are not asked for their
    // children yet.
    const QModelIndex last = FModel->index(roots - 1, 0);
    // Loaded now: a view that is not laid out yet would only note the
    // expansion.
    FModel->fetchMore(last);
    // The fetch above has cleared the placeholder, so expanding does not call GetChildren a second
    // time.
    FTree->expand(last);
}

void TfmFolderTree::SelectionChanged()
{
    // The view allows a single selection and the model has one column, so the list holds at most
    // one index.
    const QModelIndexList selected = FTree->selectionModel()->selectedIndexes();
    FSelectedPath = selected.isEmpty() ? QString() : FModel->Path(selected.first());
    FPath->setText(FSelectedPath);
}

void TfmFolderTree::ApplyTheme()
{
    const QString caption = FDark ? QStringLiteral("#111111") : QStringLiteral("#E9E9E9");
    const QString text = FDark ? QStringLiteral("#E0E0E0") : QStringLiteral("#303030");
    // The gradient runs from y 1 to y 0, so its first stop is the bottom edge of the strip. The
    // rules find their widgets by object name; renaming one in the constructor silently loses its
    // style.
    setStyleSheet(QStringLiteral("#rcTop { background: qlineargradient(x1:0, y1:1, x2:0, y2:0, stop:0 #1B4EB8, "
                                 "stop:0.525 #205DC2, stop:1 #3271CC); }"
                                 "#rcCaption { background: %1; }"
                                 "#lbCaption { color: %2; font-size: 15px; }")
                      .arg(caption, text));
    FClose->setIcon(NamedOr(FDark ? QStringLiteral("Close_Wh") : QStringLiteral("Close_Dk"),
                            CloseIcon(FDark ? QColor(Qt::white) : QColor(0x40, 0x40, 0x40))));
    update();
}

void TfmFolderTree::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), FDark ? QColor(0x22, 0x22, 0x22) : palette().color(QPalette::Window));
    p.setPen(QPen(BorderColor, 2));
    p.setBrush(Qt::NoBrush);
    // A pen two pixels wide is centred on its line. Moving the rectangle in by one keeps the whole
    // stroke visible: at a width of 640 the left line at 1 covers 0 to 2 and the right line at 639
    // covers 638 to 640.
    p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
}

// Watches the caption for a left press and hands the drag to the window system; other events go on
// to the base class. The window handle is null until the native window exists, hence the check.
// Returning true ends the handling of the press here.
bool TfmFolderTree::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    // Without a system title bar the caption moves the window.
    if (AWatched == FCaption && AEvent->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent *>(AEvent)->button() == Qt::LeftButton && windowHandle()) {
        windowHandle()->startSystemMove();
        return true;
    }
    return QDialog::eventFilter(AWatched, AEvent);
}

#include "moc_uFolderTree.cpp"
