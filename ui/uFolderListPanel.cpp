/*
 * Shows a list of folders inside a rounded area that, while the list is empty, displays a hint
 * instead and can be pressed as a whole. AddFolders fills the list; user actions leave as signals,
 * so asking for a folder, dropping some or clearing changes no row here, and only removal edits
 * the model directly. UpdateListVisibility has to follow a change of the row count, because it
 * switches between list and hint. Mouse, key and drag events arrive through event filters on the
 * child widgets, and the free functions at the end translate and judge drops.
 */
#include "ui/uFolderListPanel.h"

#include "engine/uScanEngine.h"
#include "foundation/Common.PlatformUtils.h"
#include "foundation/widgets/uAppTheme.h"
#include "ui/uRoundedArea.h"
#include "ui/uSetupIcons.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QToolTip>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The three sizes belong together: a 16 px button with 4 px above and below fills the 24 px row
// exactly.
constexpr int ItemHeight = 24;
constexpr int RemoveSide = 16;
constexpr int ItemPadding = 4;

// Link wins over copy when both are offered. A source that offers only a move gets IgnoreAction,
// which TakeDragEvent turns into a refusal.
Qt::DropAction LinkOrCopy(Qt::DropActions APossible)
{
    // Never a move: a file manager that believes its folders were moved
    // would delete them.
    if (APossible & Qt::LinkAction)
        return Qt::LinkAction;
    if (APossible & Qt::CopyAction)
        return Qt::CopyAction;
    return Qt::IgnoreAction;
}

QString EscapedLines(const QString &AText)
{
    // Escaping comes first; the other way round, the line-break tags inserted for newlines would
    // be escaped too and show as text.
    return AText.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
}

} // namespace

// Paints a folder item: its path, and on a selected item the remove button
// left of it. The path starts at the same x whether or not the button shows.
class TFolderItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // A copy of the theme's colours, replaced by the panel's SetDarkTheme. Assigning it repaints
    // nothing, so the viewport must be updated afterwards.
    TSetupColors Colors = TSetupColors::For(false);

    // Painting, the click test and the tooltip share this rectangle, so the visible button and its
    // active spot cannot drift apart. An item at (0, 0), 24 high, gives a 16 px square at (4, 4).
    static QRect RemoveRect(const QRect &AItem)
    {
        return QRect(AItem.left() + ItemPadding, AItem.top() + (AItem.height() - RemoveSide) / 2, RemoveSide,
                     RemoveSide);
    }

    // As wide as the button: items take the list's width and long paths
    // are shortened in the middle, never scrolled sideways.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return QSize(RemoveSide + 2 * ItemPadding, ItemHeight);
    }

    void paint(QPainter *APainter, const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const override
    {
        const bool selected = AOption.state & QStyle::State_Selected;
        // The view paints its items with one painter, so pen, brush, font and antialiasing must
        // not leak into the next item.
        APainter->save();
        if (selected) {
            APainter->setRenderHint(QPainter::Antialiasing);
            APainter->setPen(Qt::NoPen);
            APainter->setBrush(Colors.Selection);
            // Drawn 1 px inside the item on each side, so neighbouring selected rows keep a 2 px
            // gap.
            APainter->drawRoundedRect(QRectF(AOption.rect).adjusted(1, 1, -1, -1), 4, 4);
            const QRect button = RemoveRect(AOption.rect);
            APainter->drawPixmap(button, SetupIcons::Remove(RemoveSide, APainter->device()->devicePixelRatioF()));
        }
        // Text starts 24 px from the item's left edge, selected or not. In a 300 px wide item, 272
        // px remain for the path before it is shortened.
        const QRect text = AOption.rect.adjusted(RemoveSide + 2 * ItemPadding, 0, -ItemPadding, 0);
        APainter->setPen(Colors.Text);
        APainter->setFont(AOption.font);
        const QString path = AIndex.data(Qt::DisplayRole).toString();
        APainter->drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                           AOption.fontMetrics.elidedText(path, Qt::ElideMiddle, text.width()));
        APainter->restore();
    }
};

// Builds the parts first, then applies the light theme and the empty state. ANames supplies the
// object names of the widgets, and ALayout decides whether the hint's picture stands beside or
// above its text.
TFolderListPanel::TFolderListPanel(const TFolderListNames &ANames, THintLayout ALayout, QWidget *AParent)
    : QWidget(AParent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 10, 10, 10);
    outer->setSpacing(6);

    FArea = new TRoundedArea(this);
    FArea->setObjectName(ANames.Panel);
    outer->addWidget(FArea, 1);
    connect(FArea, &TRoundedArea::pressed, this, &TFolderListPanel::selectRequested);

    auto *inner = new QVBoxLayout(FArea);
    inner->setContentsMargins(13, 13, 13, 13);
    inner->setSpacing(6);

    FAddRow = new QWidget(FArea);
    FAddRow->setObjectName(ANames.AddRow);
    auto *addLayout = new QHBoxLayout(FAddRow);
    addLayout->setContentsMargins(0, 0, 0, 0);
    FAddButton = new QPushButton(FAddRow);
    FAddButton->setObjectName(ANames.AddButton);
    FAddButton->setFlat(true);
    FAddButton->setCursor(Qt::PointingHandCursor);
    FAddButton->setIcon(SetupIcons::Add(HintColor));
    FAddButton->setIconSize(QSize(17, 17));
    addLayout->addWidget(FAddButton);
    addLayout->addStretch(1);
    inner->addWidget(FAddRow);
    // Queued: the folder choice is a modal dialog, and a press from a screen
    // reader must return first.
    connect(FAddButton, &QPushButton::clicked, this, &TFolderListPanel::selectRequested, Qt::QueuedConnection);

    FModel = new QStringListModel(this);
    FList = new QListView(FArea);
    FList->setObjectName(ANames.List);
    // The model must be set before selectionModel() is connected below, because setModel gives the
    // view a new selection model.
    FList->setModel(FModel);
    FList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FList->setFrameShape(QFrame::NoFrame);
    // Holds because the delegate's sizeHint is the same for every row; a delegate with varying
    // heights would need this turned off.
    FList->setUniformItemSizes(true);
    FList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Neither the list nor its viewport fills its background, so the rounded area behind stays
    // visible between the rows.
    FList->setAutoFillBackground(false);
    FList->viewport()->setAutoFillBackground(false);
    FList->setTextElideMode(Qt::ElideMiddle);
    FDelegate = new TFolderItemDelegate(FList);
    FList->setItemDelegate(FDelegate);
    inner->addWidget(FList, 1);
    // The remove button shows on selected items only.
    connect(FList->selectionModel(), &QItemSelectionModel::selectionChanged, FList->viewport(),
            qOverload<>(&QWidget::update));

    FHint = new QWidget(FArea);
    FHint->setObjectName(ANames.Hint);
    // Both branches are cast to the base class because the conditional operator finds no common
    // type for two different derived pointers.
    QBoxLayout *hintLayout = ALayout == THintLayout::Beside ? static_cast<QBoxLayout *>(new QHBoxLayout(FHint))
                                                            : static_cast<QBoxLayout *>(new QVBoxLayout(FHint));
    hintLayout->setContentsMargins(10, 10, 20, 10);
    hintLayout->setSpacing(16);
    FHintImage = new QLabel(FHint);
    FHintImage->setObjectName(ANames.HintImage);
    FHintImage->setAlignment(Qt::AlignCenter);
    FHintText = new QLabel(FHint);
    FHintText->setObjectName(ANames.HintText);
    FHintText->setWordWrap(true);
    FHintText->setTextFormat(Qt::RichText);
    FHintText->setAlignment(ALayout == THintLayout::Beside ? (Qt::AlignLeft | Qt::AlignVCenter)
                                                           : (Qt::AlignHCenter | Qt::AlignTop));
    FHintText->setTextInteractionFlags(Qt::NoTextInteraction);
    // Above the picture and below the text, equal stretches keep the pair away from the area's
    // edges; the row layout needs none.
    if (ALayout == THintLayout::Above)
        hintLayout->addStretch(1);
    hintLayout->addWidget(FHintImage, 0, Qt::AlignCenter);
    hintLayout->addWidget(FHintText, 1);
    if (ALayout == THintLayout::Above)
        hintLayout->addStretch(1);
    inner->addWidget(FHint, 1);

    // An empty name means a panel without a clear button, so later uses of FClearButton have to
    // test the pointer first.
    if (!ANames.ClearButton.isEmpty()) {
        FClearButton = new QPushButton(this);
        FClearButton->setObjectName(ANames.ClearButton);
        FClearButton->setFlat(true);
        FClearButton->setCursor(Qt::PointingHandCursor);
        FClearButton->setIcon(SetupIcons::Clear());
        FClearButton->setIconSize(QSize(20, 20));
        outer->addWidget(FClearButton, 0, Qt::AlignHCenter);
        connect(FClearButton, &QPushButton::clicked, this, &TFolderListPanel::clearRequested);
    }

    // Single shot: one press on empty list space asks for a folder once, after the delay, unless a
    // press on an item stops the timer.
    FSelectTimer.setSingleShot(true);
    FSelectTimer.setInterval(SelectDelayMs);
    connect(&FSelectTimer, &QTimer::timeout, this, &TFolderListPanel::selectRequested);

    SetDarkTheme(false);
    UpdateListVisibility();
    // Filters last: they read the parts made above.
    FArea->installEventFilter(this);
    FList->viewport()->installEventFilter(this);
    FList->installEventFilter(this);
}

// Appends the folders as given, without looking for duplicates, and emits no signal. An empty
// batch leaves rows and selection alone.
void TFolderListPanel::AddFolders(const QStringList &AFolders)
{
    if (!AFolders.isEmpty()) {
        // One reset for the whole batch: a refill of a thousand folders is
        // one model change, not a thousand.
        FModel->setStringList(FModel->stringList() + AFolders);
        // Taken after setStringList, whose model reset invalidates earlier indexes and drops the
        // selection. The last added folder ends up current and the only one selected.
        const QModelIndex last = FModel->index(FModel->rowCount() - 1);
        FList->selectionModel()->clearSelection();
        FList->selectionModel()->setCurrentIndex(last, QItemSelectionModel::ClearAndSelect);
    }
    UpdateListVisibility();
    // Scrolling waits until the list has been made visible, since the first batch arrives while it
    // is still hidden.
    if (!AFolders.isEmpty())
        FList->scrollTo(FList->currentIndex());
}

// Emits no foldersRemoved, unlike RemoveSelected; the caller already knows that the list is now
// empty.
void TFolderListPanel::ClearFolders()
{
    FModel->setStringList({});
    UpdateListVisibility();
}

QStringList TFolderListPanel::Folders() const { return FModel->stringList(); }

void TFolderListPanel::RemoveSelected()
{
    const QItemSelectionModel *selection = FList->selectionModel();
    QStringList removed;
    // Runs from the bottom up, so removing a row does not shift those still to be checked. The
    // reported paths follow that order: with A and C selected out of A, B, C, the signal carries
    // C, A.
    for (int row = FModel->rowCount() - 1; row >= 0; --row) {
        const QModelIndex index = FModel->index(row);
        if (!selection->isSelected(index))
            continue;
        removed << index.data().toString();
        FModel->removeRow(row);
    }
    // Emitted once for all rows and after they are gone, so a receiver calling Folders() sees the
    // shortened list.
    if (!removed.isEmpty())
        Q_EMIT foldersRemoved(removed);
    // The row count is read again here, after the receivers ran. Selecting the last row lets
    // repeated Delete presses empty the list from the end.
    if (FModel->rowCount() > 0)
        FList->selectionModel()->setCurrentIndex(FModel->index(FModel->rowCount() - 1),
                                                 QItemSelectionModel::ClearAndSelect);
    UpdateListVisibility();
}

void TFolderListPanel::UpdateListVisibility()
{
    const bool listed = FModel->rowCount() > 0;
    // The keyboard stays in the panel: from the area that asked for the
    // folder to the list that shows it.
    const bool areaFocused = FArea->hasFocus();
    // The focus was read before this point because hiding widgets or changing the area's pressable
    // state can move it.
    FAddRow->setVisible(listed);
    FList->setVisible(listed);
    FHint->setVisible(!listed);
    FArea->SetPressable(!listed);
    FArea->setAccessibleName(listed ? FListName : FAddName);
    if (listed && areaFocused)
        FList->setFocus(Qt::OtherFocusReason);
}

void TFolderListPanel::SetAccessibleTexts(const QString &AListName, const QString &AAddName)
{
    FListName = AListName;
    FAddName = AAddName;
    FList->setAccessibleName(AListName);
    // The area carries one of the two names depending on whether folders are listed, so new texts
    // have to be applied again.
    UpdateListVisibility();
}

QRect TFolderListPanel::RemoveButtonRect(const QModelIndex &AIndex) const
{
    // In viewport coordinates, the same as the mouse and tooltip positions it is compared with.
    return TFolderItemDelegate::RemoveRect(FList->visualRect(AIndex));
}

void TFolderListPanel::SetHintText(const QString &AHtml)
{
    FHintText->setText(AHtml);
    // The hint tells what the area is for; read as the area's description.
    QTextDocument plain;
    // Converting through a document strips the tags, which a screen reader would otherwise be
    // given as text.
    plain.setHtml(AHtml);
    FArea->setAccessibleDescription(plain.toPlainText());
}

void TFolderListPanel::SetHintPicture(const QPixmap &APicture)
{
    FHintImage->setPixmap(APicture);
    // A hidden label takes no room in the layout, so without a picture the text gets the whole
    // hint.
    FHintImage->setVisible(!APicture.isNull());
}

void TFolderListPanel::SetAddText(const QString &AText)
{
    FAddButton->setText(AText);
    FAddButton->setAccessibleName(AText);
}

void TFolderListPanel::SetClearText(const QString &AText)
{
    if (!FClearButton)
        return;
    FClearButton->setText(AText);
    FClearButton->setAccessibleName(AText);
}

void TFolderListPanel::SetRemoveHint(const QString &AText) { FRemoveHint = AText; }

void TFolderListPanel::SetDarkTheme(bool ADark)
{
    FDark = ADark;
    const TSetupColors colors = TSetupColors::For(ADark);
    FArea->SetDarkTheme(ADark);
    FDelegate->Colors = colors;
    QPalette listPalette = FList->palette();
    // The list's background stays transparent in both themes; only its text colour follows the
    // theme.
    listPalette.setColor(QPalette::Base, Qt::transparent);
    listPalette.setColor(QPalette::Text, colors.Text);
    FList->setPalette(listPalette);
    FAddButton->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-size: 15px; border: none; "
                                             "text-align: left; padding: 0 4px; background: transparent; }")
                                  .arg(colors.DimText.name()));
    if (FClearButton)
        FClearButton->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-size: 14px; border: none; "
                                                   "padding: 2px 8px; background: transparent; }")
                                        .arg(ADark ? QStringLiteral("#C6C6C6") : QStringLiteral("#575757")));
    FArea->update();
    FList->viewport()->update();
}

void TFolderListPanel::SetTakesDrops(bool ATakesDrops)
{
    // The flag is checked again for each drag event in AreaEvent, in addition to the widget's own
    // drop setting.
    FTakesDrops = ATakesDrops;
    FArea->setAcceptDrops(ATakesDrops);
}

bool TFolderListPanel::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched == FList->viewport())
        return ListViewportEvent(AEvent);
    // Key events go to the list, which holds the focus, while mouse events go to its viewport;
    // hence the separate filters on both.
    if (AWatched == FList && AEvent->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(AEvent)->key() == Qt::Key_Delete) {
        RemoveSelected();
        return true;
    }
    if (AWatched == FArea)
        return AreaEvent(AEvent);
    return QWidget::eventFilter(AWatched, AEvent);
}

bool TFolderListPanel::ListViewportEvent(QEvent *AEvent)
{
    switch (AEvent->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(AEvent);
        const QPoint pos = mouse->position().toPoint();
        const QModelIndex index = FList->indexAt(pos);
        if (!index.isValid()) {
            // Consumed: the view would pass it on to the area, which asks at
            // once.
            if (mouse->button() == Qt::LeftButton)
                FSelectTimer.start();
            // Swallowed for every button, so a click on empty space also leaves the current
            // selection as it is.
            return true;
        }
        // An item was hit after all, so a folder choice still pending from a press on empty space
        // is dropped.
        FSelectTimer.stop();
        // The selection is tested before the view handles this press: the first click on an
        // unselected row only selects it, and a second one at the button's place removes. All
        // selected rows go, not just the one clicked.
        if (mouse->button() == Qt::LeftButton && FList->selectionModel()->isSelected(index) &&
            RemoveButtonRect(index).contains(pos)) {
            RemoveSelected();
            return true;
        }
        return false;
    }
    case QEvent::ToolTip: {
        auto *help = static_cast<QHelpEvent *>(AEvent);
        const QModelIndex index = FList->indexAt(help->pos());
        if (index.isValid() && FList->selectionModel()->isSelected(index) &&
            RemoveButtonRect(index).contains(help->pos()))
            QToolTip::showText(help->globalPos(), FRemoveHint, FList->viewport());
        else
            QToolTip::hideText();
        // Consumed in both cases, so the view shows no tooltip of its own.
        return true;
    }
    default:
        return false;
    }
}

bool TFolderListPanel::AreaEvent(QEvent *AEvent)
{
    switch (AEvent->type()) {
    case QEvent::MouseButtonPress:
        // Handled here even while folders are listed, so a press on the margin around the list
        // also asks for a folder. Returning true keeps the area's own press handling from running
        // as well.
        if (static_cast<QMouseEvent *>(AEvent)->button() == Qt::LeftButton) {
            Q_EMIT selectRequested();
            return true;
        }
        return false;
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        // The same test runs on entering, moving and dropping, so a scan mode that changes during
        // the drag is respected. Accepted folders are only announced; adding them is left to the
        // receiver.
        return TakeDragEvent(
            AEvent, [this](const TDragObject &AData) { return FTakesDrops && CurrentScannerAcceptsDrop(AData); },
            [this](const TDragObject &AData) { Q_EMIT foldersDropped(AData); });
    default:
        return false;
    }
}

TDragObject DragObjectOf(const QMimeData *AData)
{
    TDragObject result;
    if (!AData)
        return result;
    // Web addresses and other non-local URLs are skipped. Local ones are handed on
    // percent-encoded, a space as %20. Without usable URLs the result stays empty, which
    // CurrentScannerAcceptsDrop refuses.
    for (const QUrl &url : AData->urls())
        if (url.isLocalFile())
            result.Files << GetDroppedPaths(url.toString(QUrl::FullyEncoded));
    return result;
}

bool TakeDragEvent(QEvent *AEvent, const std::function<bool(const TDragObject &)> &AAccepts,
                   const std::function<void(const TDragObject &)> &ADropped)
{
    // The result tells whether this was a drag event at all, not whether the drop was accepted;
    // other events return false and go on to normal handling.
    const QEvent::Type type = AEvent->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return false;
    // One cast serves all three types because Qt derives the enter and move events from
    // QDropEvent.
    auto *drop = static_cast<QDropEvent *>(AEvent);
    const TDragObject data = DragObjectOf(drop->mimeData());
    const Qt::DropAction action = LinkOrCopy(drop->possibleActions());
    if (action == Qt::IgnoreAction || !AAccepts(data)) {
        drop->ignore();
        return true;
    }
    // Set explicitly instead of accepting the proposed action, which may be a move.
    drop->setDropAction(action);
    drop->accept();
    // Entering and moving only show whether a drop would work; the callback runs for the actual
    // drop alone.
    if (type == QEvent::Drop)
        ADropped(data);
    return true;
}

bool CurrentScannerAcceptsDrop(const TDragObject &AData)
{
    TScanEngine &engine = ScanEngine();
    // An unavailable scan mode is ruled out before the current scanner is requested.
    if (AData.Files.isEmpty() || !engine.IsAvailableScanMode(engine.ScanMode()))
        return false;
    IScanner &scanner = engine.CurrentScanner();
    return scanner.GetFeatures().Contains(sfDragDrop) && scanner.AcceptsDroppedFolders(AData);
}

QString HintHtml(const QString &AText, int APixelSize)
{
    // The text goes in with the last arg call, which replaces its two markers in one pass, so a
    // percent marker inside a translated text stays literal. The colour is fixed into the result:
    // after a theme change the hint has to be built and set again.
    return QStringLiteral("<div style=\"font-size:%1px; color:%2;\">%3</div>")
        .arg(APixelSize)
        .arg(ThemeColors().DropHintText.name(), EscapedLines(AText));
}

#include "moc_uFolderListPanel.cpp"
