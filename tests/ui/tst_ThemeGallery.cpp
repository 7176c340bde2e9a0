// Screenshots for the eye: every picture on each theme's backgrounds, and a
// sample window with the controls and roles of the theme, light and dark.
// The checks here are only that everything drew; the pictures are looked at.
#include "foundation/uAppFonts.h"
#include "foundation/widgets/uAppDialog.h"
#include "foundation/widgets/uAppTheme.h"
#include "foundation/widgets/uControlUtils.h"
#include "support/Screenshot.h"
#include "support/TestSupport.h"
#include "support/ThemePictures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSlider>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Reads the first word of each line, skipping blank lines and those that start with #. The names
// come back in file order, which is also the order of the cells on the sheet. A list that can't be
// opened gives no names.
QStringList ListedPictures()
{
    QFile file(qftest::SourceDir() + QStringLiteral("/resources/pictures/pictures.txt"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList names;
    while (!file.atEnd()) {
        // Trimming drops the line end and any leading blanks. Without it an indented line would
        // start with a separator, and section 0 would be empty instead of the name.
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (!line.isEmpty() && !line.startsWith(u'#'))
            names << line.section(QRegularExpression(QStringLiteral("\\s+")), 0, 0);
    }
    return names;
}

// The pictures a theme uses, at their own size (at most 96 px) with their
// names, on the window colour of the theme; the other theme's variants are
// left out.
QWidget *PictureSheet(bool ADark)
{
    // The pairs are ordered dark, light. For the dark sheet the light names are gathered here, and
    // the other way round; a name that is in no pair is dropped from neither sheet.
    QStringList otherTheme;
    for (const auto &[dark, light] : qftest::ThemePicturePairs())
        otherTheme << QString::fromLatin1(ADark ? light : dark);
    // The sheet has no parent, so the caller owns it; the cells belong to it through the grid and
    // go with it.
    auto *sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("PictureSheet"));
    sheet->setAutoFillBackground(true);
    auto *grid = new QGridLayout(sheet);
    grid->setSpacing(6);
    QStringList names = ListedPictures();
    names.removeIf([&](const QString &AName) { return otherTheme.contains(AName); });
    constexpr int Columns = 8;
    for (int i = 0; i < names.size(); ++i) {
        auto *cell = new QWidget;
        auto *column = new QVBoxLayout(cell);
        column->setContentsMargins(2, 2, 2, 2);
        auto *picture = new QLabel;
        QPixmap pixmap;
        TBitmapHelper::LoadFromResource(pixmap, names[i], QSize(96, 96));
        picture->setPixmap(pixmap);
        picture->setAlignment(Qt::AlignCenter);
        // A little more than the 96 px asked for above, so that a smaller picture, or one that did
        // not load, still takes a full cell and the names line up.
        picture->setMinimumSize(100, 100);
        auto *name = new QLabel(names[i]);
        name->setAlignment(Qt::AlignCenter);
        column->addWidget(picture);
        column->addWidget(name);
        // Fills row by row: with 8 columns, picture 10 lands in row 1, column 2.
        grid->addWidget(cell, i / Columns, i % Columns);
    }
    return sheet;
}

// Builds the window without a parent, so the caller must delete it. Apply the theme before calling
// this, because the first pictures are chosen by the theme in force. Some object names matter
// beyond styling: loadPictures finds the buttons by them, and switchingRestylesAnOpenWindow finds
// the toolbar through btnSettings.
QMainWindow *SampleWindow()
{
    auto *window = new QMainWindow;
    window->setObjectName(QStringLiteral("fmMain"));
    window->setWindowTitle(QStringLiteral("Quillfen"));
    QMenuBar *bar = window->menuBar();
    SetThemeRole(bar, TThemeRole::MenuBar);
    // Each menu starts with one action; gallery() later adds more to the first one, File, before
    // it takes the picture of an open menu.
    for (const char *title : {"File", "View", "Select", "Export", "Clear", "Help"})
        bar->addMenu(QString::fromLatin1(title))->addAction(QStringLiteral("Start scan"));

    auto *central = new QWidget;
    auto *page = new QVBoxLayout(central);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    auto *toolbar = new QWidget;
    SetThemeRole(toolbar, TThemeRole::Toolbar);
    auto *tools = new QHBoxLayout(toolbar);
    auto *settings = new QToolButton;
    settings->setText(QStringLiteral("Settings"));
    settings->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    settings->setObjectName(QStringLiteral("btnSettings"));
    SetThemeRole(settings, TThemeRole::ToolbarButton);
    tools->addWidget(settings);
    tools->addStretch(1);
    // loadPictures below looks up these buttons by "btn" plus the name and uses the result without
    // a null check. Keep the two lists alike: a name found only in the later one would crash
    // there.
    for (const char *name : {"Undo", "Trash", "Link", "Move", "Search"}) {
        auto *button = new QToolButton;
        button->setObjectName(QStringLiteral("btn") + QString::fromLatin1(name));
        button->setIconSize(QSize(24, 24));
        button->setText(QString::fromLatin1(name));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        SetThemeRole(button, TThemeRole::ToolbarButton);
        tools->addWidget(button);
    }
    page->addWidget(toolbar);

    auto *tabs = new QTabWidget;
    auto *step1 = new QWidget;
    auto *setup = new QGridLayout(step1);
    auto *listArea = new QFrame;
    SetThemeRole(listArea, TThemeRole::ListArea);
    auto *hintRow = new QHBoxLayout(listArea);
    auto *folder = new QLabel;
    folder->setObjectName(QStringLiteral("imgAddFolder"));
    auto *hint = new QLabel(QStringLiteral("Drag and Drop folder(s) here to scan"));
    SetThemeRole(hint, TThemeRole::DropHint);
    // font() gives read access only, so a copy is enlarged and set back; family and weight stay as
    // they were.
    QFont hintFont = hint->font();
    hintFont.setPointSize(18);
    hint->setFont(hintFont);
    hintRow->addWidget(folder);
    hintRow->addWidget(hint, 1);
    listArea->setMinimumHeight(140);
    setup->addWidget(listArea, 0, 0, 1, 3);
    auto *minSize = new QCheckBox(QStringLiteral("Minimum File Size"));
    minSize->setChecked(true);
    setup->addWidget(minSize, 1, 0);
    auto *unit = new QComboBox;
    unit->addItems({QStringLiteral("B"), QStringLiteral("KB"), QStringLiteral("MB"), QStringLiteral("GB")});
    setup->addWidget(unit, 1, 1);
    auto *types = new QLineEdit(QStringLiteral("jpg; png; heic"));
    setup->addWidget(types, 1, 2);
    auto *threshold = new QSlider(Qt::Horizontal);
    threshold->setRange(20, 100);
    // With the range 20 to 100 the handle stands at 55 of 80 steps, about two thirds along, so
    // both the filled and the empty part of the groove can be seen.
    threshold->setValue(75);
    setup->addWidget(threshold, 2, 0, 1, 2);
    auto *disabled = new QRadioButton(QStringLiteral("Disabled option"));
    disabled->setEnabled(false);
    setup->addWidget(disabled, 2, 2);
    auto *start = new QPushButton(QStringLiteral("START SCAN"));
    start->setMinimumWidth(330);
    SetThemeRole(start, TThemeRole::StartButton);
    setup->addWidget(start, 3, 0, 1, 3, Qt::AlignHCenter);
    auto *back = new QPushButton(QStringLiteral("GO BACK"));
    SetThemeRole(back, TThemeRole::StepButton);
    setup->addWidget(back, 4, 0);
    auto *progress = new QProgressBar;
    // The bar keeps its default range of 0 to 100, so this shows as 62%.
    progress->setValue(62);
    setup->addWidget(progress, 4, 1, 1, 2);
    tabs->addTab(step1, QStringLiteral("Step 1"));

    auto *step3 = new QWidget;
    auto *results = new QVBoxLayout(step3);
    auto *stats = new QHBoxLayout;
    auto *total = new QLabel(QStringLiteral("Files: 12,480"));
    SetThemeRole(total, TThemeRole::StatsTotal);
    auto *dups = new QLabel(QStringLiteral("Duplicates: 312"));
    SetThemeRole(dups, TThemeRole::StatsDuplicates);
    stats->addWidget(total);
    stats->addWidget(dups);
    stats->addStretch(1);
    results->addLayout(stats);
    auto *table = new QTableView;
    // The table is made the model's parent because setModel() does not take ownership; this way
    // the model is deleted with the view.
    auto *model = new QStandardItemModel(8, 3, table);
    model->setHorizontalHeaderLabels({QStringLiteral("Original"), QStringLiteral("Duplicate"), QStringLiteral("Similarity")});
    for (int row = 0; row < 8; ++row) {
        model->setItem(row, 0, new QStandardItem(QStringLiteral("IMG_%1.jpg").arg(4100 + row)));
        model->setItem(row, 1, new QStandardItem(QStringLiteral("IMG_%1 (copy).jpg").arg(4100 + row)));
        // Falls by 3 a row, from 100% in row 0 to 79% in row 7. The second percent sign has no
        // digit after it, so arg() leaves it as text.
        model->setItem(row, 2, new QStandardItem(QStringLiteral("%1%").arg(100 - row * 3)));
    }
    table->setModel(model);
    table->setAlternatingRowColors(true);
    table->horizontalHeader()->setStretchLastSection(true);
    // Must come after setModel(), as there is nothing to select before. It puts the selection
    // colour on the row of IMG_4102.jpg, among the alternating row colours.
    table->selectRow(2);
    results->addWidget(table);
    tabs->addTab(step3, QStringLiteral("Step 3"));
    // The stretch of 1 gives the tabs all spare height, while the toolbar and the status panel
    // keep their own.
    page->addWidget(tabs, 1);

    auto *status = new QWidget;
    SetThemeRole(status, TThemeRole::StatusPanel);
    auto *statusRow = new QHBoxLayout(status);
    auto *timer = new QLabel(QStringLiteral("00:00:00"));
    auto *text = new QLabel(QStringLiteral("Ready"));
    SetThemeRole(timer, TThemeRole::StatusPanel);
    SetThemeRole(text, TThemeRole::StatusPanel);
    statusRow->addWidget(timer);
    statusRow->addWidget(text, 1);
    page->addWidget(status);

    window->setCentralWidget(central);
    window->resize(900, 620);

    // What a window's ApplyTheme does with its pictures.
    auto loadPictures = [window, settings, folder](bool ADark) {
        // Toolbar pictures end in _w on the dark theme and in _b on the light one, so Undo becomes
        // Undo_w or Undo_b.
        const QString suffix = ADark ? QStringLiteral("_w") : QStringLiteral("_b");
        settings->setIcon(TBitmapHelper::LoadIcon(QStringLiteral("Settings") + suffix));
        for (const char *name : {"Undo", "Trash", "Link", "Move", "Search"})
            window->findChild<QToolButton *>(QStringLiteral("btn") + QString::fromLatin1(name))
                ->setIcon(TBitmapHelper::LoadIcon(QString::fromLatin1(name) + suffix));
        QPixmap picture;
        // AddFolder goes the other way, _b on dark and _w on light, so the suffix above can't be
        // reused for it.
        TBitmapHelper::LoadFromResource(picture, ADark ? QStringLiteral("AddFolder_b") : QStringLiteral("AddFolder_w"));
        folder->setPixmap(picture);
    };
    // The signal connected below tells only of later changes, so the first set of pictures is
    // loaded by hand.
    loadPictures(TAppTheme::Instance().AppliedDark());
    // The window is the context object, so the connection ends when it is destroyed. The theme
    // object outlives each sample window, and without this a later switch would call the lambda
    // with dangling pointers.
    QObject::connect(&TAppTheme::Instance(), &TAppTheme::ThemeChanged, window, loadPictures);
    return window;
}

// A dialog of the kind the result dialogs are: own caption bar with the
// close picture, texts, a hint, a warning, a link and two buttons.
QDialog *SampleDialog()
{
    // Has no parent, so the caller owns it. Unlike the window, it does not follow ThemeChanged:
    // the close picture is chosen once, while building, so the theme has to be applied first.
    auto *dialog = new QDialog;
    dialog->setObjectName(QStringLiteral("fmMoveTo"));
    dialog->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    auto *column = new QVBoxLayout(dialog);
    // No margin at the sides and top, so that the caption bar reaches the edges of the frameless
    // dialog; the body layout brings its own 16 px instead.
    column->setContentsMargins(0, 0, 0, 12);
    auto *caption = new QWidget;
    caption->setFixedHeight(36);
    SetThemeRole(caption, TThemeRole::DialogCaption);
    auto *captionRow = new QHBoxLayout(caption);
    auto *title = new QLabel(QStringLiteral("Move to folder ..."));
    SetThemeRole(title, TThemeRole::DialogCaption);
    auto *close = new QToolButton;
    SetThemeRole(close, TThemeRole::CloseButton);
    close->setIcon(TBitmapHelper::LoadIcon(TAppTheme::Instance().AppliedDark() ? QStringLiteral("Close_Wh")
                                                                               : QStringLiteral("Close_Dk")));
    close->setIconSize(QSize(20, 20));
    captionRow->addWidget(title, 1);
    captionRow->addWidget(close);
    column->addWidget(caption);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(16, 8, 16, 0);
    body->addWidget(new QLabel(QStringLiteral("Please select destination folder:")));
    body->addWidget(new QLineEdit(QStringLiteral("/home/ann/Pictures/Duplicates")));
    auto *keep = new QCheckBox(QStringLiteral("Keep folder structure"));
    keep->setChecked(true);
    body->addWidget(keep);
    auto *hint = new QLabel(QStringLiteral("Use symbol \"*\" for any string"));
    SetThemeRole(hint, TThemeRole::HintText);
    body->addWidget(hint);
    auto *warning = new QLabel(QStringLiteral("WARNING: Do NOT modify this list"));
    SetThemeRole(warning, TThemeRole::WarningText);
    body->addWidget(warning);
    auto *link = new QPushButton(QStringLiteral("View log"));
    SetThemeRole(link, TThemeRole::LinkText);
    body->addWidget(link, 0, Qt::AlignLeft);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(new QPushButton(QStringLiteral("Cancel")));
    auto *ok = new QPushButton(QStringLiteral("Continue"));
    ok->setDefault(true);
    buttons->addWidget(ok);
    body->addLayout(buttons);
    column->addLayout(body);
    dialog->resize(480, 290);
    return dialog;
}

} // namespace

// Both tests change the one application-wide theme, so each applies the theme it needs before it
// builds a widget and relies on nothing left by the other.
class TThemeGalleryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A failure here makes Qt Test skip the tests, so the large number at the end of gallery() is
    // not drawn in a substitute font unnoticed.
    void initTestCase() { QVERIFY(AddDisplayFont()); }

    void gallery_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    // Runs once for each theme, with the theme's name at the end of every file name so that the
    // second run does not overwrite the first. An empty result from SaveWidgetShot counts as a
    // failure.
    void gallery()
    {
        QFETCH(bool, dark);
        TAppTheme::Instance().Apply(dark);
        const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");

        std::unique_ptr<QWidget> sheet(PictureSheet(dark));
        sheet->show();
        QVERIFY(!qftest::SaveWidgetShot(sheet.get(), QStringLiteral("theme-pictures-") + theme).isEmpty());

        std::unique_ptr<QMainWindow> window(SampleWindow());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QVERIFY(!qftest::SaveWidgetShot(window.get(), QStringLiteral("theme-window-step1-") + theme).isEmpty());
        // Index 1 is the tab titled Step 3, since the sample window has no Step 2.
        window->findChild<QTabWidget *>()->setCurrentIndex(1);
        QVERIFY(!qftest::SaveWidgetShot(window.get(), QStringLiteral("theme-window-step3-") + theme).isEmpty());

        QMenu *menu = window->menuBar()->actions().constFirst()->menu();
        menu->addAction(QStringLiteral("New scan"));
        menu->addSeparator();
        auto *checked = menu->addAction(QStringLiteral("as Table"));
        checked->setCheckable(true);
        checked->setChecked(true);
        menu->addAction(QStringLiteral("Exit"))->setEnabled(false);
        // popup() returns at once, where exec() would wait for a choice and block the test. The
        // entry is made active afterwards so that the shot shows the highlight together with the
        // check mark.
        menu->popup(window->mapToGlobal(QPoint(10, 30)));
        menu->setActiveAction(checked);
        QVERIFY(!qftest::SaveWidgetShot(menu, QStringLiteral("theme-menu-") + theme).isEmpty());
        menu->hide();

        std::unique_ptr<QDialog> dialog(SampleDialog());
        dialog->show();
        QVERIFY(!qftest::SaveWidgetShot(dialog.get(), QStringLiteral("theme-dialog-") + theme).isEmpty());

        // The message dialog with its kind pictures.
        AppDialogEnvironment().UseDarkTheme = [dark] { return dark; };
        for (const auto &[kind, name] : {std::pair{mtWarning, "warning"}, std::pair{mtConfirmation, "confirmation"},
                                         std::pair{mtError, "error"}, std::pair{mtInformation, "information"}}) {
            TAppDialog message;
            // Only the confirmation shows the check box, unticked; the other kinds pass the same
            // text for it but keep it hidden.
            TAppDialogCheckState check = kind == mtConfirmation ? dcsUnchecked : dcsHidden;
            message.Prepare(kind, QString(), QStringLiteral("Are you sure you want to close the application?"),
                            {QStringLiteral("Yes"), QStringLiteral("No")}, 2, QStringLiteral("Do not ask again"), check,
                            kind == mtError);
            message.show();
            QVERIFY(!qftest::SaveWidgetShot(&message, QStringLiteral("theme-message-%1-").arg(QString::fromLatin1(name)) + theme)
                         .isEmpty());
        }

        QLabel summary(QStringLiteral("312"));
        summary.setFont(QFont(QString::fromLatin1(DisplayFontFamily), 90));
        summary.setStyleSheet(QStringLiteral("color: %1").arg(ThemeColors().SummaryCount.name()));
        // No layout sizes this label, so it is fitted to its text, after the font and the style
        // sheet are set because both can affect the size.
        summary.adjustSize();
        QVERIFY(!qftest::SaveWidgetShot(&summary, QStringLiteral("theme-display-font-") + theme).isEmpty());
    }

    // An open window restyled by a switch, as the main window is when the
    // system appearance changes.
    void switchingRestylesAnOpenWindow()
    {
        // Starts from light whatever ran before; gallery() ends on its dark row.
        TAppTheme::Instance().Apply(false);
        std::unique_ptr<QMainWindow> window(SampleWindow());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // The toolbar has no object name. Its layout made it the parent of the Settings button, so
        // it is reached from there.
        QWidget *toolbar = window->findChild<QToolButton *>(QStringLiteral("btnSettings"))->parentWidget();
        // Samples half way across and 4 px from the top, at (450, 4) for a width of 900, where the
        // stretch between Settings and the right-hand buttons should leave bare toolbar. Adding
        // buttons or removing the stretch could put a button under this point.
        QCOMPARE(toolbar->grab().toImage().pixelColor(toolbar->width() / 2, 4), TAppTheme::Colors(false).ToolbarButton);
        TAppTheme::Instance().Apply(true);
        // Grabbed with no event loop in between, so the toolbar has to take its new colour within
        // Apply() or while being painted.
        QCOMPARE(toolbar->grab().toImage().pixelColor(toolbar->width() / 2, 4), TAppTheme::Colors(true).ToolbarButton);
        // The palette reaches the other widgets by posted events.
        auto *types = window->findChild<QLineEdit *>();
        // The window's only line edit, as the unit box is not editable. The retry runs the event
        // loop until the new colour arrives, which also lets the shot below show the finished
        // switch.
        QTRY_COMPARE(types->palette().color(QPalette::Base), TAppTheme::Colors(true).Base);
        QVERIFY(!qftest::SaveWidgetShot(window.get(), QStringLiteral("theme-window-switched-to-dark")).isEmpty());
    }
};

QF_TEST_WIDGETS_MAIN(TThemeGalleryTest)
#include "tst_ThemeGallery.moc"
