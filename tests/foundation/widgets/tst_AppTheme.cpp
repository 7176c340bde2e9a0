// The light and dark theme: which one is in use, what applying it changes,
// that its colours read, that the style sheet gives each role its colours,
// and the display font.
#include "foundation/uAppFonts.h"
#include "foundation/uAppSettings.h"
#include "foundation/widgets/uAppTheme.h"
#include "support/Contrast.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QRadioButton>
#include <QSlider>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QToolButton>
#include <QToolTip>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// Drives the application's one shared theme object through both themes, then compares the colour
// tables, the palettes, the generated style sheets and grabbed pixels with what is expected. Qt
// Test calls the slots in the order they are declared and feeds each from the rows of its _data
// twin. The applied theme and the application palette outlive a test, so a test whose outcome
// depends on them calls Apply itself. The font tests at the end also share the log capture and the
// fonts already added. Pixel checks of styled fills go through this tolerant comparison, while
// values from the tables are compared exactly.
bool Near(const QColor &A, const QColor &B, int ATolerance = 6)
{
    // The tolerance holds for each channel on its own, and alpha is ignored. With 6, #222222 and
    // #282828 are near, since each channel differs by 6. #292222 is not, as red alone differs by
    // 7.
    return std::abs(A.red() - B.red()) <= ATolerance && std::abs(A.green() - B.green()) <= ATolerance &&
           std::abs(A.blue() - B.blue()) <= ATolerance;
}

} // namespace

// One object runs all the slots, so FLog keeps its state from one test to the next.
class TAppThemeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this slot once, before the first test, so the capture is already started when
    // the font tests set their marks.
    void initTestCase() { FLog.Start(qftest::HomeDir() + QStringLiteral("/logs")); }

    void isDarkFollowsTheSetting_data()
    {
        QTest::addColumn<TAppThemeMode>("mode");
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << TAppThemeMode::Light << false;
        QTest::newRow("dark") << TAppThemeMode::Dark << true;
        // The test session has no settings portal: the system is not dark.
        QTest::newRow("system") << TAppThemeMode::OS << false;
    }
    // IsDark is asked before Apply, so it has to answer from the setting just stored. AppliedDark,
    // ThemeColors and the application palette are asked afterwards, and all of them must agree
    // with it.
    void isDarkFollowsTheSetting()
    {
        QFETCH(TAppThemeMode, mode);
        QFETCH(bool, dark);
        // The mode stays stored after the row ends. Later tests are not affected, because they
        // pass the theme to Apply instead of leaving it to the setting.
        AppSettings().SetAppTheme(mode);
        QCOMPARE(TAppTheme::IsDark(), dark);
        TAppTheme::Instance().Apply();
        QCOMPARE(TAppTheme::Instance().AppliedDark(), dark);
        QCOMPARE(ThemeColors().Dark, dark);
        QCOMPARE(QApplication::palette().color(QPalette::Window), TAppTheme::Colors(dark).Window);
    }

    void applyingSwitchesThePaletteOnce()
    {
        TAppTheme &theme = TAppTheme::Instance();
        // Brings the theme to a known state before the spy exists, so a change made by this call
        // is not counted.
        theme.Apply(false);
        QSignalSpy changed(&theme, &TAppTheme::ThemeChanged);
        // Applying the theme already in use must not emit the signal, or listeners would restyle
        // for nothing.
        theme.Apply(false);
        QCOMPARE(changed.count(), 0);

        theme.Apply(true);
        QCOMPARE(changed.count(), 1);
        // The signal's first argument tells whether the new theme is dark.
        QCOMPARE(changed.at(0).at(0).toBool(), true);
        QCOMPARE(QApplication::palette().color(QPalette::Window), QColor(0x222222));
        // Qt keeps the tooltip palette apart from the application's own, so it needs a check of
        // its own.
        QCOMPARE(QToolTip::palette().color(QPalette::ToolTipBase), TAppTheme::Colors(true).MenuFill);
        // No application style sheet: it would make Qt ignore setFont().
        QVERIFY(qApp->styleSheet().isEmpty());

        // The way back counts as a change as well, which brings the total to 2.
        theme.Apply(false);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(QApplication::palette().color(QPalette::Window), TAppTheme::Colors(false).Window);
    }

    void roleStyleSheetsNameOnlyKnownColours_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<TThemeRole>("role");
        // Walks the enum by number, so the roles from MenuBar to LinkText must stay contiguous. A
        // role declared after LinkText gets no rows until this upper bound is moved.
        for (bool dark : {false, true})
            for (int role = int(TThemeRole::MenuBar); role <= int(TThemeRole::LinkText); ++role)
                QTest::addRow("%s %s", dark ? "dark" : "light", qPrintable(ThemeRoleName(TThemeRole(role))))
                    << dark << TThemeRole(role);
    }
    void roleStyleSheetsNameOnlyKnownColours()
    {
        QFETCH(bool, dark);
        QFETCH(TThemeRole, role);
        const QString sheet = ThemeRoleStyleSheet(role, dark);
        QVERIFY(!ThemeRoleName(role).isEmpty());
        // Menu is the one role whose sheet may lack the role's name. For the others the name has
        // to appear in the text.
        QVERIFY(sheet.contains(ThemeRoleName(role)) || role == TThemeRole::Menu);
        // A placeholder left in makes Qt drop the whole rule silently.
        const auto left = QRegularExpression(QStringLiteral("\\{[A-Z][A-Za-z]*\\}")).match(sheet);
        // The pattern wants a capital letter right after the brace and nothing but letters up to
        // the closing one. "{MenuFill}" is therefore caught as a leftover, while a rule body such
        // as "{ color: #222222; }" is not.
        QVERIFY2(!left.hasMatch(), qPrintable(left.captured()));
        // With no placeholders left, the remaining braces enclose rule bodies, and a missing one
        // would spoil the parsing of the sheet.
        QCOMPARE(sheet.count(u'{'), sheet.count(u'}'));
        QVERIFY(ThemeRoleStyleSheet(TThemeRole::None, dark).isEmpty());
    }

    // Pairs of text and background that must stay readable (WCAG AA for
    // body text: 4.5).
    void textsReadOnTheirBackgrounds_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("pair");
        for (bool dark : {false, true}) {
            // Each entry is a text colour and its background, joined by a slash. Both names must
            // also be keys of the table in the test below, so a new pair may need new entries
            // there.
            for (const char *pair : {"Text/Base", "WindowText/Window", "ButtonText/Button",
                                     "HighlightedText/Highlight", "MenuText/MenuBarFill", "MenuText/MenuFill",
                                     "StatusText/StatusPanel", "GridText/Base", "DialogText/DialogFill",
                                     "DialogCaptionText/DialogCaption", "FolderItemText/ListAreaFill",
                                     "SummaryText/Window", "ProgressFileName/Window", "AboutText/DialogFill",
                                     "MessageText/DialogFill",
                                     // texts on the window's coloured fills
                                     "StatsText/StatsTotal", "StatsText/StatsDuplicates", "BadgeText/Badge",
                                     "StartText/StartTop", "StartText/StartBottom", "MenuHoverText/ToolbarHover",
                                     // texts in colours of their own
                                     "ResolvedText/Base", "ResolvedText/AlternateBase", "MasterText/Base",
                                     "Link/Window", "Link/DialogFill", "DropHintText/ListAreaFill",
                                     "OrText/ListAreaFill", "SummaryCount/Window", "SummaryEmphasis/Window",
                                     "PreviewCaption/Window", "FrameLabel/Window", "HintText/DialogFill",
                                     "WarningText/DialogFill", "ErrorText/DialogFill", "SupportLink/DialogFill",
                                     "MutedLabel/DialogFill", "TileText/Base"})
                QTest::addRow("%s %s", dark ? "dark" : "light", pair) << dark << QString::fromLatin1(pair);
        }
    }
    // Looks both names of the pair up in the theme's colour table and measures the contrast
    // between them. Nothing is painted, so the theme in use does not matter here.
    void textsReadOnTheirBackgrounds()
    {
        QFETCH(bool, dark);
        QFETCH(QString, pair);
        const TThemeColors &c = TAppTheme::Colors(dark);
        // C++ cannot reach a struct field by its name as text, so this table links the names used
        // in the rows to the fields. StartTop and StartBottom are not fields but the first and
        // last colours of the start button's gradient.
        const QHash<QString, QColor> named{
            {"Text", c.Text},
            {"Base", c.Base},
            {"WindowText", c.WindowText},
            {"Window", c.Window},
            {"ButtonText", c.ButtonText},
            {"Button", c.Button},
            {"HighlightedText", c.HighlightedText},
            {"Highlight", c.Highlight},
            {"MenuText", c.MenuText},
            {"MenuBarFill", c.MenuBarFill},
            {"MenuFill", c.MenuFill},
            {"StatusText", c.StatusText},
            {"StatusPanel", c.StatusPanel},
            {"GridText", c.GridText},
            {"DialogText", c.DialogText},
            {"DialogFill", c.DialogFill},
            {"DialogCaptionText", c.DialogCaptionText},
            {"DialogCaption", c.DialogCaption},
            {"FolderItemText", c.FolderItemText},
            {"ListAreaFill", c.ListAreaFill},
            {"SummaryText", c.SummaryText},
            {"ProgressFileName", c.ProgressFileName},
            {"AboutText", c.AboutText},
            {"MessageText", c.MessageText},
            {"StatsText", c.StatsText},
            {"StatsTotal", c.StatsTotal},
            {"StatsDuplicates", c.StatsDuplicates},
            {"BadgeText", c.BadgeText},
            {"Badge", c.Badge},
            {"StartText", c.StartText},
            {"StartTop", c.StartGradient.first().second},
            {"StartBottom", c.StartGradient.last().second},
            {"MenuHoverText", c.MenuHoverText},
            {"ToolbarHover", c.ToolbarHover},
            {"ResolvedText", c.ResolvedText},
            {"AlternateBase", c.AlternateBase},
            {"MasterText", c.MasterText},
            {"Link", c.Link},
            {"DropHintText", c.DropHintText},
            {"OrText", c.OrText},
            {"SummaryCount", c.SummaryCount},
            {"SummaryEmphasis", c.SummaryEmphasis},
            {"PreviewCaption", c.PreviewCaption},
            {"FrameLabel", c.FrameLabel},
            {"HintText", c.HintText},
            {"WarningText", c.WarningText},
            {"ErrorText", c.ErrorText},
            {"SupportLink", c.SupportLink},
            {"MutedLabel", c.MutedLabel},
            {"TileText", c.TileText},
        };
        const QStringList names = pair.split(u'/');
        // Indexing a const QHash with an unknown key yields an invalid QColor instead of failing.
        // Without this check a misspelt name would be measured as if it were a colour.
        QVERIFY(named.contains(names[0]) && named.contains(names[1]));
        const double ratio = qftest::Contrast(named[names[0]], named[names[1]]);
        // The ratio runs from 1 for equal colours to 21 for black on white. By the WCAG formula
        // #767676 on white gives about 4.54 and passes, while #777777 gives about 4.48 and fails.
        QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("contrast %1").arg(ratio)));
    }

    // The colours the windows are required to paint with.
    void requiredColoursPerTheme_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("actual");
        QTest::addColumn<QColor>("expected");
        // The tables of both themes can be read side by side without applying either, so the rows
        // need no switch.
        const TThemeColors &d = TAppTheme::Colors(true);
        const TThemeColors &l = TAppTheme::Colors(false);
        QTest::newRow("dialog fill dark") << true << d.DialogFill << QColor(0x222222);
        QTest::newRow("dialog caption dark") << true << d.DialogCaption << QColor(0x111111);
        QTest::newRow("menu bar dark") << true << d.MenuBarFill << QColor(0x292C32);
        QTest::newRow("menu bar light") << false << l.MenuBarFill << QColor(0xDEDEDE);
        QTest::newRow("status panel light") << false << l.StatusPanel << QColor(0x333333);
        QTest::newRow("hover dark") << true << d.ToolbarHover << QColor(Qt::black);
        QTest::newRow("hover light") << false << l.ToolbarHover << QColor(0xBCBCBC);
        QTest::newRow("duplicates dark") << true << d.StatsDuplicates << QColor(0xFE9900);
        QTest::newRow("duplicates light") << false << l.StatsDuplicates << QColor(0x00AD44);
        QTest::newRow("grid text dark") << true << d.GridText << QColor(0xC0C0C0);
        QTest::newRow("grid text light") << false << l.GridText << QColor(Qt::black);
        QTest::newRow("start top dark") << true << d.StartGradient.first().second << QColor(0x00A010);
        QTest::newRow("start bottom light") << false << l.StartGradient.last().second << QColor(0x24E72B);
        // The links' blue, darker on the light theme to read at 4.5:1.
        QTest::newRow("link") << false << l.Link << QColor(0x0A6CC2);
        QTest::newRow("link dark") << true << d.Link << QColor(0x0B90FD);
        // Reads the colour back from the finished palette rather than from the table, so it also
        // covers the step that copies the link colour into the palette.
        QTest::newRow("link in the palette") << true << TAppTheme::Palette(true).color(QPalette::Link)
                                             << QColor(0x0B90FD);
    }
    void requiredColoursPerTheme()
    {
        QFETCH(QColor, actual);
        QFETCH(QColor, expected);
        // An exact comparison, unlike the pixel tests: a colour that is off by one in a single
        // channel fails. A QColor made from a plain RGB number is opaque, so the actual colour
        // must be opaque too.
        QCOMPARE(actual, expected);
    }

    // What a user sees of each role: the fill the style sheet gives it.
    void rolesPaintTheirThemeColours_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<TThemeRole>("role");
        QTest::addColumn<QColor>("fill");
        for (bool dark : {false, true}) {
            const TThemeColors &c = TAppTheme::Colors(dark);
            const char *theme = dark ? "dark" : "light";
            // The toolbar is filled with the ToolbarButton colour, so the bar and its buttons
            // share one background.
            QTest::addRow("%s toolbar", theme) << dark << TThemeRole::Toolbar << c.ToolbarButton;
            QTest::addRow("%s status panel", theme) << dark << TThemeRole::StatusPanel << c.StatusPanel;
            QTest::addRow("%s caption", theme) << dark << TThemeRole::DialogCaption << c.DialogCaption;
            QTest::addRow("%s duplicates", theme) << dark << TThemeRole::StatsDuplicates << c.StatsDuplicates;
            QTest::addRow("%s total", theme) << dark << TThemeRole::StatsTotal << c.StatsTotal;
            QTest::addRow("%s list area", theme) << dark << TThemeRole::ListArea << c.ListAreaFill;
        }
    }
    void rolesPaintTheirThemeColours()
    {
        QFETCH(bool, dark);
        QFETCH(TThemeRole, role);
        QFETCH(QColor, fill);
        // Made in the other theme: the role follows the switch.
        TAppTheme::Instance().Apply(!dark);
        // A bare frame has no text or children, so what it shows in the middle is the role's fill.
        QFrame frame;
        frame.resize(160, 80);
        SetThemeRole(&frame, role);
        TAppTheme::Instance().Apply(dark);
        // The role's name is kept on the widget as the dynamic property qfRole. It must survive
        // the theme switch.
        QCOMPARE(frame.property("qfRole").toString(), ThemeRoleName(role));
        // Grabbing renders the widget into a pixmap without showing it, so no window has to be
        // waited for.
        const QImage shot = frame.grab().toImage();
        // The centre is taken from the picture's size, not the frame's, because a grab grows with
        // the device pixel ratio. At ratio 2 the 160 by 80 frame gives 320 by 160 pixels, and the
        // centre is 160,80.
        const QColor centre = shot.pixelColor(shot.width() / 2, shot.height() / 2);
        QVERIFY2(Near(centre, fill), qPrintable(centre.name() + QStringLiteral(" != ") + fill.name()));
    }

    // A plain widget that paints its styled background and holds buttons of
    // a role of their own (the main window's toolbar), made in one theme,
    // shows the other after a switch.
    void toolbarWithStyledButtonsFollowsASwitch_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light to dark") << true;
        QTest::newRow("dark to light") << false;
    }
    void toolbarWithStyledButtonsFollowsASwitch()
    {
        QFETCH(bool, dark);
        // Starts in the opposite theme, so the widgets get their first look from the colours that
        // must be gone at the end.
        TAppTheme::Instance().Apply(!dark);
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *toolbar = new QWidget(&window);
        column->addWidget(toolbar);
        auto *row = new QHBoxLayout(toolbar);
        auto *button = new QToolButton(toolbar);
        button->setText("x");
        row->addWidget(button);
        // The stretch keeps the button at the left and leaves the rest of the row empty, which is
        // where the colour is sampled.
        row->addStretch(1);
        window.resize(300, 80);
        SetThemeRole(toolbar, TThemeRole::Toolbar);
        SetThemeRole(button, TThemeRole::ToolbarButton);
        // Tells Qt to paint this plain widget's background from its style sheet. It is set after
        // the role and before the switch.
        toolbar->setAttribute(Qt::WA_StyledBackground);
        // The switch comes while the window is still hidden, so widgets that have never been shown
        // must follow it as well.
        TAppTheme::Instance().Apply(dark);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The position is relative to the toolbar, not the window. At x 200 it is well right of
        // the one-letter button, so it hits the bar's own fill.
        const QColor after = toolbar->grab().toImage().pixelColor(200, 10);
        QVERIFY2(Near(after, TAppTheme::Colors(dark).ToolbarButton), qPrintable(after.name()));
    }

    // Unchecked boxes and radio buttons (and on the dark theme the empty
    // part of a slider's groove): their outline must stand out from every
    // surface they sit on (3:1, as for any graphic a user must see), on the
    // dark theme their fill from the window too.
    void indicatorsStandOutFromTheirSurface_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("surface");
        const TThemeColors &d = TAppTheme::Colors(true);
        QTest::newRow("dark window") << true << d.Window;
        QTest::newRow("dark dialog") << true << d.DialogFill;
        QTest::newRow("dark list area") << true << d.ListAreaFill;
        // This surface is given as a plain colour, so the row does not follow changes to the
        // theme's table.
        QTest::newRow("dark option panel") << true << QColor(0x2B2B2B);
        const TThemeColors &l = TAppTheme::Colors(false);
        QTest::newRow("light window") << false << l.Window;
        QTest::newRow("light list") << false << l.Base;
        QTest::newRow("light alternate row") << false << l.AlternateBase;
        QTest::newRow("light list area") << false << l.ListAreaFill;
        QTest::newRow("light dialog") << false << l.DialogFill;
    }
    // Checks the colours twice: first as numbers from the table, then as pixels the style really
    // draws on a panel of the given surface. The second part would notice a correct colour that
    // never reaches the painting.
    void indicatorsStandOutFromTheirSurface()
    {
        QFETCH(bool, dark);
        QFETCH(QColor, surface);
        const TThemeColors &c = TAppTheme::Colors(dark);
        QVERIFY(qftest::Contrast(c.IndicatorOutline, surface) >= 3.0);
        // The outline must also stand out from the inside of the box, or an unchecked box would
        // look like a solid block.
        QVERIFY(qftest::Contrast(c.IndicatorOutline, c.IndicatorFill) >= 2.0);
        if (dark) {
            QVERIFY(qftest::Contrast(c.IndicatorFill, surface) >= 1.25);
            QVERIFY(qftest::Contrast(c.IndicatorOutlineDisabled, surface) >= 1.5);
        }

        // What Fusion draws from the palettes the theme hands it.
        TAppTheme::Instance().Apply(dark);
        QPalette palette = QApplication::palette();
        // Replaces only the window colour, so the panel fills itself with the surface under test
        // while the other colours stay those of the theme.
        palette.setColor(QPalette::Window, surface);
        QWidget panel;
        panel.setPalette(palette);
        // Without this a child of another widget would leave its background to the parent. Here it
        // states that the panel's own window colour is the backdrop.
        panel.setAutoFillBackground(true);
        auto *column = new QVBoxLayout(&panel);
        auto *box = new QCheckBox(QStringLiteral("Remember"));
        auto *radio = new QRadioButton(QStringLiteral("Move to Trash"));
        auto *slider = new QSlider(Qt::Horizontal);
        slider->setRange(0, 100);
        // The lowest value puts the handle at the left end, so the right half of the groove is the
        // empty part.
        slider->setValue(0);
        // The casts give the list one element type. Three different widget pointers would not
        // deduce a common one.
        for (QWidget *w : {static_cast<QWidget *>(box), static_cast<QWidget *>(radio), static_cast<QWidget *>(slider)})
            column->addWidget(w);
        panel.resize(240, 120);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        for (QWidget *w : {static_cast<QWidget *>(box), static_cast<QWidget *>(radio), static_cast<QWidget *>(slider)}) {
            // The slider's groove is only held to the limit on the dark theme.
            if (w == slider && !dark)
                continue;
            // The box's square, the radio's circle, the groove right of the handle.
            const QImage shot = w->grab().toImage();
            // The slider is searched in its right half, the others in a square as wide as the
            // widget is high. In a picture of 200 by 20 that is x 100 to 199 for the slider and x
            // 0 to 19 for a box. The square keeps most of the label out, whose dark or light text
            // would pass the test by itself.
            const QRect area = w == slider ? QRect(shot.width() / 2, 0, shot.width() / 2, shot.height())
                                           : QRect(0, 0, shot.height(), shot.height());
            // 1 is the ratio of two equal colours, the lowest there is, so any visible pixel
            // raises it.
            double best = 1;
            // QRect's bottom and right are the last row and column inside the area, hence the
            // inclusive bounds.
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    best = std::max(best, qftest::Contrast(shot.pixelColor(x, y), surface));
            // One pixel that reaches the limit is enough. It lies a little below the 3.0 asked of
            // the plain colours, which leaves room for edges blended with the surface.
            QVERIFY2(best >= 2.8, qPrintable(w->metaObject()->className() + QStringLiteral(": %1").arg(best)));
        }
    }

    // A disabled tool button must look disabled on both surfaces: a white
    // picture on the dark theme stays white when it is only greyed.
    void disabledIconsFade_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light, black picture") << false;
        QTest::newRow("dark, white picture") << true;
    }
    void disabledIconsFade()
    {
        QFETCH(bool, dark);
        TAppTheme::Instance().Apply(dark);
        QPixmap picture(24, 24);
        picture.fill(dark ? Qt::white : Qt::black);
        // Only a normal picture is given, so the disabled one has to be generated from it when it
        // is asked for.
        const QIcon icon(picture);
        const QColor surface = QApplication::palette().color(QPalette::Window);
        // Draws the icon over the window colour and returns the middle pixel. The blending matters
        // because a faded picture may be translucent, and contrast can only be judged on the
        // colour that results.
        const auto shown = [&](QIcon::Mode AMode) {
            QImage on(24, 24, QImage::Format_ARGB32);
            on.fill(surface);
            QPainter painter(&on);
            painter.drawPixmap(0, 0, icon.pixmap(24, 24, AMode));
            // Ends the painting before the pixel is read from the image.
            painter.end();
            return on.pixelColor(12, 12);
        };
        const double enabled = qftest::Contrast(shown(QIcon::Normal), surface);
        const double disabled = qftest::Contrast(shown(QIcon::Disabled), surface);
        QVERIFY2(enabled >= 7.0, qPrintable(QString::number(enabled)));
        // Disabled must lose at least half of the contrast yet remain visible. If the enabled
        // picture scores 15, the disabled one may score from 1.3 to 7.5.
        QVERIFY2(disabled <= enabled / 2 && disabled >= 1.3, qPrintable(QString::number(disabled)));
    }

    void indicatorPalettesAreSwappedOnce()
    {
        TAppTheme::Instance().Apply(false);
        const QPalette light = QApplication::palette();
        // The light theme's slider needs no other colours, so its palette has to come back
        // unchanged.
        QCOMPARE(SliderPalette(light), light);
        // A palette swapped once stays as it is, also where its new window
        // colour would pass for the other theme's surface.
        for (bool dark : {false, true}) {
            // Both palettes are built as values, and the light theme stays applied through both
            // rounds.
            const QPalette palette = TAppTheme::Palette(dark);
            for (const auto element : {QStyle::PE_IndicatorCheckBox, QStyle::PE_IndicatorRadioButton}) {
                const QPalette once = IndicatorPalette(palette, element);
                QVERIFY(once != palette);
                // Feeding the result in again must change nothing, so a palette that passes
                // through twice does no harm.
                QCOMPARE(IndicatorPalette(once, element), once);
            }
        }
    }

    void startButtonShowsItsGradient()
    {
        for (bool dark : {false, true}) {
            TAppTheme::Instance().Apply(dark);
            QPushButton button(QStringLiteral("START SCAN"));
            button.resize(330, 60);
            SetThemeRole(&button, TThemeRole::StartButton);
            const QImage shot = button.grab().toImage();
            // Six pixels from the left edge keeps both samples clear of the centred caption. The
            // rows are five pixels from the top and from the end of the picture.
            const QColor top = shot.pixelColor(6, 5), bottom = shot.pixelColor(6, shot.height() - 5);
            // Loose bounds for a clear green. The dark theme's top colour #00A010 is 0, 160, 16
            // and fits: green is above 140, red and blue are below 80.
            QVERIFY2(top.green() > 140 && top.red() < 80 && top.blue() < 80, qPrintable(top.name()));
            QVERIFY2(top != bottom, "the fill has no gradient");
        }
    }

    // The reason roles are widget style sheets: fonts set by the windows
    // survive the role, showing and theme switches.
    void widgetsWithARoleKeepTheirFonts()
    {
        TAppTheme::Instance().Apply(false);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *hint = new QLabel(QStringLiteral("Drag and Drop folder(s) here to scan"));
        SetThemeRole(hint, TThemeRole::DropHint);
        layout->addWidget(hint);
        // Shown before the fonts are set, so the hint has already been polished with its role's
        // style sheet when it receives its font.
        window.show();
        QFont font = hint->font();
        font.setPointSize(27);
        hint->setFont(font);
        // A label without a role serves as the comparison: its font must survive the switch just
        // the same.
        auto *plain = new QLabel(QStringLiteral("plain"));
        layout->addWidget(plain);
        plain->setFont(font);
        // A role whose look sets a font property merges it with the widget's.
        auto *start = new QPushButton(QStringLiteral("START SCAN"));
        SetThemeRole(start, TThemeRole::StartButton);
        layout->addWidget(start);
        start->setFont(font);
        // The switch renews the look of the roles, and this is the moment at which a font set by
        // the window could be lost.
        TAppTheme::Instance().Apply(true);
        QCOMPARE(hint->font().pointSize(), 27);
        QCOMPARE(plain->font().pointSize(), 27);
        QCOMPARE(start->font().pointSize(), 27);
        // Nothing here makes the font bold, so the weight has to come from the role while the size
        // comes from the window.
        QVERIFY(start->font().bold());
        // Keeping the font must not stop the colour from following the theme.
        QCOMPARE(hint->palette().color(QPalette::WindowText), TAppTheme::Colors(true).DropHintText);
    }

    void clearingARoleRemovesItsLook()
    {
        TAppTheme::Instance().Apply(true);
        QFrame frame;
        frame.resize(60, 30);
        SetThemeRole(&frame, TThemeRole::StatsDuplicates);
        SetThemeRole(&frame, TThemeRole::None);
        // Reading a property that does not exist gives an invalid QVariant, so the name must be
        // removed, not just emptied.
        QVERIFY(!frame.property("qfRole").isValid());
        const QColor centre = frame.grab().toImage().pixelColor(30, 15);
        // With the role gone, the middle of the frame shows the window colour again and not the
        // duplicates fill.
        QVERIFY2(Near(centre, TAppTheme::Colors(true).Window), qPrintable(centre.name()));
    }

    void displayFontComesFromTheResources()
    {
        FLog.Mark();
        // Holds only while no earlier test has added the font, so a test that calls AddDisplayFont
        // belongs after this one.
        QVERIFY(!IsDisplayFontAdded());
        QVERIFY(AddDisplayFont());
        QVERIFY(IsDisplayFontAdded());
        // A second call must succeed too, so callers need not ask first whether the font is there.
        QVERIFY(AddDisplayFont());
        const QFont font(QString::fromLatin1(DisplayFontFamily), 30);
        // QFontInfo names the font that was really matched, whereas QFont would only repeat the
        // family it was asked for.
        QCOMPARE(QFontInfo(font).family(), QString::fromLatin1(DisplayFontFamily));
        QVERIFY2(FLog.Lines().isEmpty(), qPrintable(FLog.Lines().join(u'\n')));
    }

    void fontsThatCannotBeAddedAreLoggedAndLeftOut_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("family");
        QTest::newRow("missing") << ":/fonts/NoSuchFont.otf" << "Bebas Neue";
        QTest::newRow("no font") << ":/AppIcon.svg" << "Bebas Neue";
        // Here the resource is the display font itself and only the expected family is wrong, so
        // the refusal has to come from comparing the names.
        QTest::newRow("other family") << QString::fromLatin1(DisplayFontResource) << "Some Other Family";
    }
    void fontsThatCannotBeAddedAreLoggedAndLeftOut()
    {
        QFETCH(QString, path);
        QFETCH(QString, family);
        FLog.Mark();
        const int before = QFontDatabase::families().size();
        QVERIFY(!AddFontFromResource(path, family));
        // Each refusal is logged exactly once, and the message names the resource path.
        QCOMPARE(FLog.Count(QStringLiteral("[Error]: Failed to add font ") + path), 1);
        QCOMPARE(QFontDatabase::families().size(), before);
    }

    void applicationIconAndDesktopId()
    {
        InstallApplicationIcon();
        QVERIFY(!QApplication::windowIcon().isNull());
        // Desktops use this name to match the windows to the application's desktop entry, so it
        // must equal AppDesktopId.
        QCOMPARE(QGuiApplication::desktopFileName(), QString::fromLatin1(AppDesktopId));
    }

private:
    qftest::TLogCapture FLog;
};

QF_TEST_WIDGETS_MAIN(TAppThemeTest)
#include "tst_AppTheme.moc"
