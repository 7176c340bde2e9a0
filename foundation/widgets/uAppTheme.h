#pragma once
// The application's light and dark theme: the Fusion style with a palette
// per theme, applied to the whole application, a style sheet per role for
// the looks a palette cannot give, and the named colours that views paint
// with. Main thread only.
//
// A widget takes its theme colours in one of three ways:
//  - palette roles (window, text, base, button, highlight, link ...), which
//    every standard widget follows by itself;
//  - a role (SetThemeRole) for the recurring looks: menu bar, toolbar,
//    status panel, START button, statistics boxes, dialog caption bar, the
//    folder list area, hint, warning and link texts. The role becomes the
//    widget's own style sheet and follows every theme switch by itself.
//  - ThemeColors() for what a delegate or a paint event draws itself.
// TAppTheme::Instance() announces a switch (ThemeChanged), after which views
// repaint and reload their pictures ("Search_w" / "Search_b" and so on).
//
// There is deliberately no application-wide style sheet: Qt ignores
// setFont() on a widget once an application style sheet rule has matched it,
// and the windows size many texts with setFont(). A widget with a role keeps
// its fonts; its own style sheet belongs to the role, so set fonts with
// setFont() rather than with a style sheet of its own.

#include <QColor>
#include <QGradientStops>
#include <QObject>
#include <QPalette>
#include <QStyle>
#include <QString>

class QPainter;
class QStyleOptionButton;
class QWidget;

// The named colours of one theme. Values marked (fixed) are the same in
// both themes.
struct TThemeColors {
    bool Dark = false;

    // Window, lists and general text (also in the palette).
    QColor Window;          // window and dialog fill (dark #222222)
    QColor WindowText;
    QColor Base;            // lists, tables, edits
    QColor AlternateBase;
    QColor Text;
    QColor Button;
    QColor ButtonText;
    QColor Highlight;       // selection
    QColor HighlightedText;
    QColor Border;          // frames and separators
    // Check boxes, radio buttons, slider grooves and handles on the dark
    // theme: their outline and the fill of an empty box. The light theme
    // leaves them to Fusion (invalid colours).
    QColor IndicatorOutline;
    QColor IndicatorOutlineDisabled;
    QColor IndicatorFill;
    QColor Link;            // #0B90FD / #0A6CC2: links and hovered file names
    QColor DisabledText;

    // Menu bar, menus and the toolbars of the main window.
    QColor MenuBarFill;     // #292C32 / #DEDEDE
    QColor MenuText;        // #C6C6C6 / #3B3B3B
    QColor MenuHoverText;   // #FFFFFF / #000000
    QColor MenuFill;        // popup menus
    QColor ToolbarButton;   // #292C32 / #DEDEDE
    QColor ToolbarHover;    // #000000 / #BCBCBC
    QColor StatusPanel;     // #292C32 / #333333
    QColor StatusText;
    QColor StepButtonStroke;  // #18568F (fixed): GO BACK, pause, stop

    // START button: inner gradient from top to bottom, and its text.
    QGradientStops StartGradient;  // #00A010..#00C723 / #2DDE33..#24E72B
    QColor StartText;

    // Statistics of the results step.
    QColor StatsTotal;
    QColor StatsDuplicates;  // #FE9900 / #00AD44
    QColor StatsText;        // #000000 (fixed): reads on both fills

    // Grid, tree and thumbnail texts.
    QColor GridText;         // #C0C0C0 / #000000
    QColor MasterText;       // #90EE90 / #008000
    QColor ResolvedText;     // #FF6B6B / #CC0000, drawn struck out
    QColor Badge;            // similarity badge: #FE9900 / #00AD44
    QColor BadgeText;        // #000000 (fixed)
    QColor TileText;         // #FFFFFF / #000000
    QColor TileBorderChecked;    // #00DF00 (fixed)
    QColor TileBorderUnchecked;  // #C0C0C0 (fixed)
    QColor PreviewCaption;

    // Setup frames.
    QColor ListAreaFill;     // the rounded folder list area
    QColor ListAreaStroke;   // #D7ECFF on light, 3 px, radius 20
    QColor DropHintText;     // #8AB7E0 / #2F6DB5
    QColor FrameLabel;       // #575757 / #CCCCCC
    QColor FolderItemText;   // #ABABAB / #000000
    QColor OrText;           // #FFFFFF / #6B6B6B: the "OR" of the drop hint
    QColor ClearCircle;      // #E70000 (fixed)

    // Progress and summary frames.
    QColor ProgressFileName;  // #CCCCCC / #4E4E4E
    QColor SummaryCount;      // #5C95F8 / #2563D0
    QColor SummaryText;       // #CCCCCC / #575757
    QColor SummaryEmphasis;   // #FFFFFF / #000000

    // Fragment selector.
    QColor SelectorVeil;     // black at 0.35 (fixed)
    QColor SectorStroke;     // #00FF00 (fixed)

    // Dialogs.
    QColor DialogFill;        // #222222 / window
    QColor DialogCaption;     // #111111 / #D3D3D3
    QColor DialogCaptionText;
    QColor DialogText;        // #DFDFDF / #303030: secondary texts of dialogs
    QColor CloseGlow;         // #FFFFFF / #000000
    QColor HintText;          // #6495ED / #3559C7
    QColor WarningText;       // #FF6B6B / maroon #800000
    QColor ErrorText;         // #FF6B6B / #C00000
    QColor SupportLink;       // #87CEFA / #3559C7
    QColor AboutText;         // #9A9A96 / #575757
    QColor ListButtonHover;   // #1A1A1A / #E0E0E0
    QColor MutedLabel;        // #C0C0C0 / #6B6B6B: "Disable logging"
    QColor DialogBorder;      // #1B4EB8 (fixed): folder tree dialog border
    QGradientStops DialogTopBar;  // #3271CC, #205DC2 at 0.475, #1B4EB8 (top to bottom, fixed)

    // The message dialog (its own look).
    QColor MessageText;       // #505050 / #EEEEEE
    QColor MessageLink;       // #276BE7 (fixed)
    QColor MessageBorder;     // #1B4EB8 (fixed)
};

// The looks the application style sheet gives a widget that carries the
// role (see SetThemeRole).
enum class TThemeRole {
    None,
    MenuBar,           // the main window's menu bar and the menus it opens
    Menu,              // a popup menu of its own (scan mode, link kind)
    Toolbar,           // a bar of toolbar buttons: toolbar fill
    ToolbarButton,     // flat button with the hover fill
    StatusPanel,       // status line at the bottom
    StartButton,       // the green START button
    StepButton,        // GO BACK / GO FIX THEM and the round step-2 buttons
    StatsTotal,        // statistics box of all files
    StatsDuplicates,   // statistics box of the duplicates
    DialogCaption,     // a dialog's own caption bar
    CloseButton,       // the flat close picture button of a caption bar
    ListArea,          // the rounded folder list area of a setup frame
    DropHint,          // the big drop hint text
    FrameLabel,        // secondary label of a frame
    HintText,          // a hint under an edit
    WarningText,       // a warning text
    LinkText,          // a clickable text
};

// Gives the widget the look of the role in the current theme, now and after
// every switch: the role's name goes into the widget's "qfRole" property and
// its style sheet (which replaces any style sheet of the widget's own).
// TThemeRole::None takes the look away again.
void SetThemeRole(QWidget *AWidget, TThemeRole ARole);
// The property value of a role ("toolbar", "startButton" ...).
QString ThemeRoleName(TThemeRole ARole);
// The style sheet a role gives in one theme.
QString ThemeRoleStyleSheet(TThemeRole ARole, bool ADark);

// The palette Fusion is to draw a check box, radio button or slider with
// on a surface of APalette. Fusion outlines them a shade darker than the
// window colour and fills them with the base colour, which leaves an
// unchecked box all but invisible on a dark window and faint (under 2:1) on
// a light list; the window and base colours are swapped for ones that make
// Fusion draw the IndicatorOutline and IndicatorFill of the surface's theme.
// A slider on a light palette comes back unchanged, and so does a palette
// already swapped.
QPalette IndicatorPalette(const QPalette &APalette, QStyle::PrimitiveElement AElement);
// Draws a check box indicator for a view's cell or tile. One that cannot be
// changed (State_Enabled not in ABox.state) is faded like a disabled
// picture: the style would draw it like every other box, since the view's
// palette is the enabled one.
void DrawCheckIndicator(const QStyleOptionButton &ABox, QPainter *APainter, const QWidget *AWidget);
QPalette SliderPalette(const QPalette &APalette);

class TAppTheme : public QObject {
    Q_OBJECT
public:
    static TAppTheme &Instance();

    // Whether the dark theme is in use: UseDarkTheme of the application
    // settings (the system's appearance when the setting is "OS").
    static bool IsDark();
    // The colours and the palette of one theme.
    static const TThemeColors &Colors(bool ADark);
    static QPalette Palette(bool ADark);

    // Makes the theme of IsDark() (or the given one) the application's:
    // Fusion, palette, tool tips and the looks of the roles. Nothing
    // happens when that theme is already applied. Emits ThemeChanged after a
    // switch.
    void Apply();
    void Apply(bool ADark);
    // Whether a theme was applied, and which.
    bool IsApplied() const { return FApplied; }
    bool AppliedDark() const { return FDark; }

Q_SIGNALS:
    void ThemeChanged(bool ADark);

private:
    TAppTheme() = default;
    bool FApplied = false;
    bool FDark = false;
};

// The colours of the applied theme (before any is applied: of IsDark()).
const TThemeColors &ThemeColors();

// Installs the application's own icon as every window's icon and names the
// desktop entry the running program belongs to (AppDesktopId).
void InstallApplicationIcon();
// The freedesktop id of the application: its .desktop file, icon and
// AppStream component share it.
inline constexpr char AppDesktopId[] = "org.quillfen.Quillfen";
