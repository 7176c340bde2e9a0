/*
 * Builds one fixed colour table for each theme, light and dark, and derives from it the
 * application palette, a style sheet for each widget role and the colours a Fusion-based style
 * draws with. TAppTheme::Apply installs that style once, sets the palette and then emits
 * ThemeChanged; a widget that got a role through SetThemeRole listens to the signal and swaps its
 * sheet. The sheets are templates whose {Name} marks are filled from the colour table, and they
 * are cached by theme and role. The style judges light or dark by the palette of the surface it
 * draws on, not by the applied theme. A new role needs its rules in RoleTemplate, the same name in
 * ThemeRoleName and a place within RoleCount.
 */
#include "foundation/widgets/uAppTheme.h"

#include "foundation/uAppSettings.h"
#include "foundation/widgets/uControlUtils.h"
#include "foundation/widgets/uFlatScrollBar.h"

#include <QApplication>
#include <QHash>
#include <QPainter>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolTip>
#include <QWidget>

namespace {

// How much of a disabled icon shows through.
constexpr qreal DisabledIconOpacity = 0.35;

// fromRgb ignores the alpha byte, so the six-digit values below, whose top byte is 0, come out
// opaque instead of fully transparent.
QColor Rgb(QRgb AValue) { return QColor::fromRgb(AValue); }

// Both branches set the same fields. A colour added to one must be added to the other too, or that
// theme keeps whatever TThemeColors starts with. The result is built once for each theme by
// TAppTheme::Colors and is not changed afterwards.
TThemeColors MakeColors(bool ADark)
{
    TThemeColors c;
    c.Dark = ADark;

    // Shared by both themes.
    c.StepButtonStroke = Rgb(0x18568F);
    c.TileBorderChecked = Rgb(0x00DF00);
    c.TileBorderUnchecked = Rgb(0xC0C0C0);
    c.ClearCircle = Rgb(0xE70000);
    // The one translucent colour of the table, written as QColor because Rgb would drop the alpha:
    // 0.35 * 255 = 89.25, rounded to 89.
    c.SelectorVeil = QColor(0, 0, 0, qRound(0.35 * 255));
    c.SectorStroke = Rgb(0x00FF00);
    c.DialogBorder = Rgb(0x1B4EB8);
    c.DialogTopBar = {{0.0, Rgb(0x3271CC)}, {0.475, Rgb(0x205DC2)}, {1.0, Rgb(0x1B4EB8)}};
    c.MessageLink = Rgb(0x276BE7);
    c.MessageBorder = Rgb(0x1B4EB8);
    c.StatsTotal = Rgb(0x3F83F6);
    // Texts on the coloured fills (START, the statistics, the similarity
    // badges): the fills are light enough that only a dark text reads at
    // 4.5:1 on all of them, in both themes.
    c.StartText = Rgb(0x000000);
    c.StatsText = Rgb(0x000000);
    c.BadgeText = Rgb(0x000000);

    // Texts drawn in a colour of their own are darker on the light theme and
    // lighter on the dark one than the pure colours they stand for, so that
    // each reads at 4.5:1 on its background.
    if (ADark) {
        c.Link = Rgb(0x0B90FD);
        c.ResolvedText = Rgb(0xFF6B6B);
        c.DropHintText = Rgb(0x8AB7E0);
        c.SummaryCount = Rgb(0x5C95F8);
        c.ErrorText = Rgb(0xFF6B6B);
        c.Window = Rgb(0x222222);
        c.WindowText = Rgb(0xDADADA);
        // Lists and edits a step lighter than the window, so Fusion's boxes
        // and check marks stand out from the dark fill around them.
        c.Base = Rgb(0x2A2C31);
        c.AlternateBase = Rgb(0x303238);
        c.Text = Rgb(0xE0E0E0);
        c.Button = Rgb(0x33363C);
        c.ButtonText = Rgb(0xE6E6E6);
        c.Highlight = Rgb(0x2F6FD6);
        c.HighlightedText = Rgb(0xFFFFFF);
        c.Border = Rgb(0x44474E);
        c.DisabledText = Rgb(0x74767B);
        // Outlined to read against every dark surface a box sits on (window,
        // dialog panels, the folder list area), filled a step above them.
        c.IndicatorOutline = Rgb(0x7A7A7A);
        c.IndicatorOutlineDisabled = Rgb(0x505050);
        c.IndicatorFill = Rgb(0x3A3D44);

        c.MenuBarFill = Rgb(0x292C32);
        c.MenuText = Rgb(0xC6C6C6);
        c.MenuHoverText = Rgb(0xFFFFFF);
        c.MenuFill = Rgb(0x2B2E34);
        c.ToolbarButton = Rgb(0x292C32);
        c.ToolbarHover = Rgb(0x000000);
        c.StatusPanel = Rgb(0x292C32);
        c.StatusText = Rgb(0xC6C6C6);
        c.StartGradient = {{0.0, Rgb(0x00A010)}, {1.0, Rgb(0x00C723)}};
        c.StatsDuplicates = Rgb(0xFE9900);

        c.GridText = Rgb(0xC0C0C0);
        c.MasterText = Rgb(0x90EE90);
        c.Badge = Rgb(0xFE9900);
        c.TileText = Rgb(0xFFFFFF);
        c.PreviewCaption = Rgb(0xC0C0C0);

        c.ListAreaFill = Rgb(0x2A2C31);
        c.ListAreaStroke = Rgb(0x3E5873);
        c.FrameLabel = Rgb(0xCCCCCC);
        c.FolderItemText = Rgb(0xABABAB);
        c.OrText = Rgb(0xFFFFFF);

        c.ProgressFileName = Rgb(0xCCCCCC);
        c.SummaryText = Rgb(0xCCCCCC);
        c.SummaryEmphasis = Rgb(0xFFFFFF);

        c.DialogFill = Rgb(0x222222);
        c.DialogCaption = Rgb(0x111111);
        c.DialogCaptionText = Rgb(0xE6E6E6);
        c.DialogText = Rgb(0xDFDFDF);
        c.CloseGlow = Rgb(0xFFFFFF);
        c.HintText = Rgb(0x6495ED);
        c.WarningText = Rgb(0xFF6B6B);
        c.SupportLink = Rgb(0x87CEFA);
        c.AboutText = Rgb(0x9A9A96);
        c.ListButtonHover = Rgb(0x1A1A1A);
        c.MutedLabel = Rgb(0xC0C0C0);
        c.MessageText = Rgb(0xEEEEEE);
    } else {
        c.Link = Rgb(0x0A6CC2);
        c.ResolvedText = Rgb(0xCC0000);
        c.DropHintText = Rgb(0x2F6DB5);
        c.SummaryCount = Rgb(0x2563D0);
        c.ErrorText = Rgb(0xC00000);
        c.Window = Rgb(0xF2F2F2);
        c.WindowText = Rgb(0x1E1E1E);
        c.Base = Rgb(0xFFFFFF);
        c.AlternateBase = Rgb(0xF4F7FB);
        c.Text = Rgb(0x1E1E1E);
        c.Button = Rgb(0xE8E8E8);
        c.ButtonText = Rgb(0x1E1E1E);
        c.Highlight = Rgb(0x2F6FD6);
        c.HighlightedText = Rgb(0xFFFFFF);
        c.Border = Rgb(0xC8C8C8);
        c.DisabledText = Rgb(0x9A9A9A);
        // Fusion's own outline of an unchecked box (the window a shade
        // darker) reads at under 2:1 on the white lists; this one at 3:1 or
        // more on every light surface a box sits on.
        c.IndicatorOutline = Rgb(0x858585);
        c.IndicatorOutlineDisabled = Rgb(0xC4C4C4);
        c.IndicatorFill = Rgb(0xFFFFFF);

        c.MenuBarFill = Rgb(0xDEDEDE);
        c.MenuText = Rgb(0x3B3B3B);
        c.MenuHoverText = Rgb(0x000000);
        c.MenuFill = Rgb(0xFFFFFF);
        c.ToolbarButton = Rgb(0xDEDEDE);
        c.ToolbarHover = Rgb(0xBCBCBC);
        c.StatusPanel = Rgb(0x333333);
        c.StatusText = Rgb(0xE6E6E6);
        // Only the normal look of the button uses all five stops. StyleValues makes the hover and
        // pressed looks from the first and last stop alone, so the three in the middle have no
        // effect there.
        c.StartGradient = {{0.0, Rgb(0x2DDE33)},
                           {0.25, Rgb(0x43DA46)},
                           {0.5, Rgb(0x2AE12E)},
                           {0.75, Rgb(0x23E529)},
                           {1.0, Rgb(0x24E72B)}};
        c.StatsDuplicates = Rgb(0x00AD44);

        c.GridText = Rgb(0x000000);
        c.MasterText = Rgb(0x008000);
        c.Badge = Rgb(0x00AD44);
        c.TileText = Rgb(0x000000);
        c.PreviewCaption = Rgb(0x3B3B3B);

        c.ListAreaFill = Rgb(0xFFFFFF);
        c.ListAreaStroke = Rgb(0xD7ECFF);
        c.FrameLabel = Rgb(0x575757);
        c.FolderItemText = Rgb(0x000000);
        c.OrText = Rgb(0x6B6B6B);

        c.ProgressFileName = Rgb(0x4E4E4E);
        c.SummaryText = Rgb(0x575757);
        c.SummaryEmphasis = Rgb(0x000000);

        // Copies the window colour, so it has to stay after the assignment of c.Window above; both
        // remain 0xF2F2F2.
        c.DialogFill = c.Window;
        c.DialogCaption = Rgb(0xD3D3D3);
        c.DialogCaptionText = Rgb(0x303030);
        c.DialogText = Rgb(0x303030);
        c.CloseGlow = Rgb(0x000000);
        c.HintText = Rgb(0x3559C7);
        c.WarningText = Rgb(0x800000);
        c.SupportLink = Rgb(0x3559C7);
        c.AboutText = Rgb(0x575757);
        c.ListButtonHover = Rgb(0xE0E0E0);
        c.MutedLabel = Rgb(0x6B6B6B);
        c.MessageText = Rgb(0x505050);
    }
    return c;
}

// An opaque colour becomes "#rrggbb". That form cannot carry an alpha, so any other colour is
// written as rgba() with the alpha on the 0 to 255 scale: white at alpha 40 gives
// "rgba(255,255,255,40)".
QString Css(const QColor &AColor)
{
    return AColor.alpha() == 255 ? AColor.name(QColor::HexRgb)
                                 : QStringLiteral("rgba(%1,%2,%3,%4)")
                                       .arg(AColor.red())
                                       .arg(AColor.green())
                                       .arg(AColor.blue())
                                       .arg(AColor.alpha());
}

// A vertical gradient from top (0) to bottom (1). Each stop brings its own leading comma, so the
// list can be appended directly after "y2:1". The dark StartGradient becomes
// "qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #00a010, stop:1 #00c723)".
QString CssGradient(const QGradientStops &AStops)
{
    QString stops;
    for (const auto &stop : AStops)
        stops += QStringLiteral(", stop:%1 %2").arg(stop.first).arg(Css(stop.second));
    return QStringLiteral("qlineargradient(x1:0, y1:0, x2:0, y2:1%1)").arg(stops);
}

// The look of each role; {Name} stands for a colour of TThemeColors. A
// role's rules name its property, so they reach only widgets of that role
// and leave their children to the palette.
const char *RoleTemplate(TThemeRole ARole)
{
    // The blocks keep a space after their opening brace, so only a {Name} mark is ever taken for a
    // placeholder. Among rules of equal weight the later one wins, which is why :pressed stands
    // after :hover: a button held down under the mouse is in both states and must show the pressed
    // look.
    switch (ARole) {
    case TThemeRole::None:
        return "";
    case TThemeRole::MenuBar:
        // The menus it opens are its children and take the Menu rules too
        // (BuildRoleStyleSheet adds them).
        return R"(
QMenuBar[qfRole="menuBar"] { background: {MenuBarFill}; color: {MenuText}; }
QMenuBar[qfRole="menuBar"]::item { background: transparent; color: {MenuText}; padding: 4px 10px; }
QMenuBar[qfRole="menuBar"]::item:selected, QMenuBar[qfRole="menuBar"]::item:pressed {
  background: {ToolbarHover}; color: {MenuHoverText}; }
QMenuBar[qfRole="menuBar"]::item:disabled { color: {DisabledText}; })";
    // These selectors go by class and not by the role property, so the same text also reaches
    // menus without a role when it is appended to the sheet of a menu bar.
    case TThemeRole::Menu:
        return R"(
QMenu { background: {MenuFill}; color: {MenuText}; border: 1px solid {Border}; padding: 4px 0; }
QMenu::item { padding: 5px 24px 5px 24px; background: transparent; }
QMenu::item:selected { background: {Highlight}; color: {HighlightedText}; }
QMenu::item:disabled { color: {DisabledText}; }
QMenu::separator { height: 1px; background: {Border}; margin: 4px 8px; })";
    case TThemeRole::Toolbar:
        return R"(*[qfRole="toolbar"] { background: {ToolbarButton}; })";
    case TThemeRole::ToolbarButton:
        return R"(
*[qfRole="toolbarButton"] { background: {ToolbarButton}; color: {MenuText}; border: none; border-radius: 3px;
  padding: 4px 8px; }
*[qfRole="toolbarButton"]:hover, *[qfRole="toolbarButton"]:focus { background: {ToolbarHover};
  color: {MenuHoverText}; }
*[qfRole="toolbarButton"]:pressed, *[qfRole="toolbarButton"]:checked { background: {Highlight};
  color: {HighlightedText}; }
*[qfRole="toolbarButton"]:disabled { color: {DisabledText}; })";
    case TThemeRole::StatusPanel:
        return R"(*[qfRole="statusPanel"] { background: {StatusPanel}; color: {StatusText}; })";
    case TThemeRole::StartButton:
        return R"(
*[qfRole="startButton"] { background: {StartGradient}; color: {StartText}; border: 1px solid {StartBorder};
  border-radius: 6px; padding: 8px 20px; font-weight: bold; }
*[qfRole="startButton"]:hover { background: {StartHover}; }
*[qfRole="startButton"]:focus { border: 3px solid {Text}; }
*[qfRole="startButton"]:pressed { background: {StartPressed}; }
*[qfRole="startButton"]:disabled { background: {Button}; color: {DisabledText}; border-color: {Border}; })";
    case TThemeRole::StepButton:
        return R"(
*[qfRole="stepButton"] { background: {Button}; color: {ButtonText}; border: 2px solid {StepButtonStroke};
  border-radius: 6px; padding: 6px 16px; font-weight: bold; }
*[qfRole="stepButton"]:hover { background: {ToolbarHover}; color: {MenuHoverText}; }
*[qfRole="stepButton"]:focus { border: 3px solid {Text}; }
*[qfRole="stepButton"]:disabled { color: {DisabledText}; })";
    case TThemeRole::StatsTotal:
        return R"(*[qfRole="statsTotal"] { background: {StatsTotal}; color: {StatsText}; border-radius: 4px;
  padding: 4px 8px; })";
    case TThemeRole::StatsDuplicates:
        return R"(*[qfRole="statsDuplicates"] { background: {StatsDuplicates}; color: {StatsText};
  border-radius: 4px; padding: 4px 8px; })";
    // The QLabel rule names no property on purpose: a sheet applies to the children of its widget
    // as well, so the labels inside the caption take its text colour without a role of their own.
    case TThemeRole::DialogCaption:
        return R"(
*[qfRole="dialogCaption"] { background: {DialogCaption}; color: {DialogCaptionText}; }
QLabel { color: {DialogCaptionText}; background: transparent; })";
    case TThemeRole::CloseButton:
        return R"(
*[qfRole="closeButton"] { background: transparent; border: none; padding: 2px; }
*[qfRole="closeButton"]:hover { background: {CloseHover}; border-radius: 3px; })";
    case TThemeRole::ListArea:
        return R"(*[qfRole="listArea"] { background: {ListAreaFill}; border: 3px solid {ListAreaStroke};
  border-radius: 20px; })";
    case TThemeRole::DropHint:
        return R"(*[qfRole="dropHint"] { color: {DropHintText}; background: transparent; })";
    case TThemeRole::FrameLabel:
        return R"(*[qfRole="frameLabel"] { color: {FrameLabel}; })";
    case TThemeRole::HintText:
        return R"(*[qfRole="hintText"] { color: {HintText}; })";
    case TThemeRole::WarningText:
        return R"(*[qfRole="warningText"] { color: {WarningText}; })";
    case TThemeRole::LinkText:
        return R"(*[qfRole="linkText"] { color: {Link}; background: transparent; border: none;
  text-decoration: underline; })";
    }
    return "";
}

// Holds only while LinkText is the last role. It sizes the cache in ThemeRoleStyleSheet, and a
// role placed after LinkText would be turned away there and get an empty sheet.
constexpr int RoleCount = int(TThemeRole::LinkText) + 1;

// The keys are the names the templates put in braces. A name used in a template but absent here
// would stay in the sheet as literal text. StartPressed swaps the two ends of the gradient besides
// darkening them, so the light and dark sides change places while the button is held.
// StartGradient needs at least one stop, since its first and last are read here.
QHash<QString, QString> StyleValues(const TThemeColors &c)
{
    // The glow itself is opaque in both themes. Alpha 40 of 255, about 16 %, turns it into a thin
    // veil that lightens a dark caption and darkens a light one.
    QColor closeHover = c.CloseGlow;
    closeHover.setAlpha(40);
    return {
        {QStringLiteral("MenuBarFill"), Css(c.MenuBarFill)},
        {QStringLiteral("MenuText"), Css(c.MenuText)},
        {QStringLiteral("MenuHoverText"), Css(c.MenuHoverText)},
        {QStringLiteral("MenuFill"), Css(c.MenuFill)},
        {QStringLiteral("ToolbarButton"), Css(c.ToolbarButton)},
        {QStringLiteral("ToolbarHover"), Css(c.ToolbarHover)},
        {QStringLiteral("StatusPanel"), Css(c.StatusPanel)},
        {QStringLiteral("StatusText"), Css(c.StatusText)},
        {QStringLiteral("StartGradient"), CssGradient(c.StartGradient)},
        {QStringLiteral("StartHover"), CssGradient({{0.0, c.StartGradient.first().second.lighter(110)},
                                                    {1.0, c.StartGradient.last().second.lighter(110)}})},
        {QStringLiteral("StartPressed"), CssGradient({{0.0, c.StartGradient.last().second.darker(115)},
                                                      {1.0, c.StartGradient.first().second.darker(115)}})},
        {QStringLiteral("StartBorder"), Css(c.StartGradient.first().second.darker(125))},
        {QStringLiteral("StartText"), Css(c.StartText)},
        {QStringLiteral("StepButtonStroke"), Css(c.StepButtonStroke)},
        {QStringLiteral("StatsTotal"), Css(c.StatsTotal)},
        {QStringLiteral("StatsDuplicates"), Css(c.StatsDuplicates)},
        {QStringLiteral("StatsText"), Css(c.StatsText)},
        {QStringLiteral("DialogCaption"), Css(c.DialogCaption)},
        {QStringLiteral("DialogCaptionText"), Css(c.DialogCaptionText)},
        {QStringLiteral("CloseHover"), Css(closeHover)},
        {QStringLiteral("ListAreaFill"), Css(c.ListAreaFill)},
        {QStringLiteral("ListAreaStroke"), Css(c.ListAreaStroke)},
        {QStringLiteral("DropHintText"), Css(c.DropHintText)},
        {QStringLiteral("FrameLabel"), Css(c.FrameLabel)},
        {QStringLiteral("HintText"), Css(c.HintText)},
        {QStringLiteral("WarningText"), Css(c.WarningText)},
        {QStringLiteral("Link"), Css(c.Link)},
        {QStringLiteral("Text"), Css(c.Text)},
        {QStringLiteral("Button"), Css(c.Button)},
        {QStringLiteral("ButtonText"), Css(c.ButtonText)},
        {QStringLiteral("Border"), Css(c.Border)},
        {QStringLiteral("Highlight"), Css(c.Highlight)},
        {QStringLiteral("HighlightedText"), Css(c.HighlightedText)},
        {QStringLiteral("DisabledText"), Css(c.DisabledText)},
    };
}

// Fills in the template of one role. The two value tables are made on the first call and kept,
// which fits colours that do not change while the process runs. ThemeRoleStyleSheet caches the
// result, so the replacing below runs once for each role and theme.
QString BuildRoleStyleSheet(TThemeRole ARole, bool ADark)
{
    static const QHash<QString, QString> light = StyleValues(TAppTheme::Colors(false));
    static const QHash<QString, QString> dark = StyleValues(TAppTheme::Colors(true));
    const QHash<QString, QString> &values = ADark ? dark : light;
    QString sheet = QString::fromLatin1(RoleTemplate(ARole)).trimmed();
    if (ARole == TThemeRole::MenuBar)
        sheet += u'\n' + QString::fromLatin1(RoleTemplate(TThemeRole::Menu)).trimmed();
    // The braces are part of the text searched for, so {Text} does not hit the end of {MenuText}.
    // The order of the hash does not matter, because no inserted value contains a brace that a
    // later round could match.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        sheet.replace(u'{' + it.key() + u'}', it.value());
    return sheet;
}

// The role's name, which the style sheets match.
const char *const RoleProperty = "qfRole";
// The role as a number, set once the widget follows theme switches.
const char *const RoleIdProperty = "qfRoleId";

// Fusion outlines an indicator with the window colour darkened (a check
// box by 140 and lightened again by 110, a radio button by 150, a slider's
// groove and handle by 140). The window colour that makes it draw AOutline:
enum class TOutlineOf { CheckBox, RadioButton, Slider };

// Undoes Fusion's darkening in advance, as lighter and darker multiply and divide the brightness.
// With the dark theme's outline 0x7A7A7A (122) a check box needs 122 * 1.4 / 1.1, about 155;
// Fusion then computes 155 / 1.4 * 1.1 and is back at about 122. The outline has to be dark enough
// not to reach white when it is lightened, as brightness is capped there.
QColor WindowForOutline(const QColor &AOutline, TOutlineOf AOf)
{
    switch (AOf) {
    case TOutlineOf::CheckBox:
        return AOutline.lighter(140).darker(110);
    case TOutlineOf::RadioButton:
        return AOutline.lighter(150);
    case TOutlineOf::Slider:
        return AOutline.lighter(140);
    }
    return AOutline;
}

// Lightness runs from 0 to 255. The dark window 0x222222 gives 34 and the light one 0xF2F2F2 gives
// 242, so both are far from the limit of 128. The palette passed in decides, so a dark panel in
// the light theme counts as dark if its palette says so.
bool IsDarkSurface(const QPalette &APalette) { return APalette.window().color().lightness() < 128; }

// A palette IndicatorPalette or SliderPalette made already: its window is
// one that makes Fusion draw a theme's outline.
bool IsOutlined(const QPalette &APalette, TOutlineOf AOf)
{
    // Reads the Active group explicitly. OutlinedPalette stores another colour for Disabled, so
    // the current group of a disabled widget's palette would not match the enabled outline
    // compared here.
    const QColor window = APalette.color(QPalette::Active, QPalette::Window);
    // Exact comparison works because the same calculation on the same table colour gives the same
    // result again. Both themes are tried, since the palette no longer tells which one it was made
    // for.
    return window == WindowForOutline(TAppTheme::Colors(true).IndicatorOutline, AOf) ||
           window == WindowForOutline(TAppTheme::Colors(false).IndicatorOutline, AOf);
}

// Returns a copy of the palette whose window colour makes Fusion draw the wanted outline, or the
// palette as it came if nothing is to change. The IsOutlined test keeps a second pass harmless: a
// dark check box palette has a window of about 155 after the first pass, would now count as a
// light surface and would get the light theme's outline and white fill.
QPalette OutlinedPalette(const QPalette &APalette, TOutlineOf AOf, bool AFill)
{
    const bool dark = IsDarkSurface(APalette);
    // On a light surface only boxes and radio buttons get the theme's
    // outline; a slider keeps Fusion's groove.
    if ((!dark && AOf == TOutlineOf::Slider) || IsOutlined(APalette, AOf))
        return APalette;
    // Taken by the surface and not by the applied theme, so a box on a dark panel gets the dark
    // theme's outline even while the light theme is in use.
    const TThemeColors &c = TAppTheme::Colors(dark);
    QPalette p = APalette;
    // Without a group setColor fills all groups, so the Disabled colour has to be set after this
    // line; in the other order it would be overwritten.
    p.setColor(QPalette::Window, WindowForOutline(c.IndicatorOutline, AOf));
    p.setColor(QPalette::Disabled, QPalette::Window, WindowForOutline(c.IndicatorOutlineDisabled, AOf));
    if (AFill)
        p.setColor(QPalette::Base, c.IndicatorFill);
    return p;
}

// Fusion, drawing check boxes and radio buttons with the palette of
// IndicatorPalette, sliders on dark surfaces with that of SliderPalette and
// scroll bars flat (see
// uFlatScrollBar.h); everything else as Fusion does.
class TAppStyle : public QProxyStyle {
public:
    // The proxy takes ownership of the Fusion style created here. Whatever the overrides below do
    // not handle themselves goes on to it.
    TAppStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    void drawPrimitive(PrimitiveElement AElement, const QStyleOption *AOption, QPainter *APainter,
                       const QWidget *AWidget) const override
    {
        if (AOption && (AElement == PE_IndicatorCheckBox || AElement == PE_IndicatorRadioButton)) {
            // Fusion draws a check box only from a button option.
            if (const auto *button = qstyleoption_cast<const QStyleOptionButton *>(AOption)) {
                // The option belongs to the caller and is const, so the palette is changed in a
                // copy. Copying the full button option keeps its type, which Fusion asks for
                // before it draws a check box.
                QStyleOptionButton copy = *button;
                copy.palette = IndicatorPalette(button->palette, AElement);
                QProxyStyle::drawPrimitive(AElement, &copy, APainter, AWidget);
                return;
            }
            // A radio button can also come with a plain option. The copy then holds just the
            // common part, such as state, rectangle and palette. A check box without a button
            // option goes to Fusion unchanged.
            if (AElement == PE_IndicatorRadioButton) {
                QStyleOption copy = *AOption;
                copy.palette = IndicatorPalette(AOption->palette, AElement);
                QProxyStyle::drawPrimitive(AElement, &copy, APainter, AWidget);
                return;
            }
        }
        QProxyStyle::drawPrimitive(AElement, AOption, APainter, AWidget);
    }

    void drawComplexControl(ComplexControl AControl, const QStyleOptionComplex *AOption, QPainter *APainter,
                            const QWidget *AWidget) const override
    {
        // No null test is needed here, as qstyleoption_cast answers nullptr for a null option or
        // one of another type, and drawing then falls through to Fusion. The slider branch below
        // does need its test, because it reads the palette before casting.
        if (AControl == CC_ScrollBar) {
            if (const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(AOption)) {
                DrawFlatScrollBar(*this, *bar, *APainter, AWidget);
                return;
            }
        }
        // SliderPalette would hand back a light palette unchanged anyway; asking first saves
        // copying the option.
        if (AControl == CC_Slider && AOption && IsDarkSurface(AOption->palette)) {
            if (const auto *slider = qstyleoption_cast<const QStyleOptionSlider *>(AOption)) {
                QStyleOptionSlider copy = *slider;
                copy.palette = SliderPalette(slider->palette);
                QProxyStyle::drawComplexControl(AControl, &copy, APainter, AWidget);
                return;
            }
        }
        QProxyStyle::drawComplexControl(AControl, AOption, APainter, AWidget);
    }

    // Alt pressed and released alone takes the keyboard to the menu bar (as
    // on other desktops), so every menu is reached without the mouse.
    int styleHint(StyleHint AHint, const QStyleOption *AOption, const QWidget *AWidget,
                  QStyleHintReturn *AReturn) const override
    {
        if (AHint == SH_MenuBar_AltKeyNavigation)
            return 1;
        return QProxyStyle::styleHint(AHint, AOption, AWidget, AReturn);
    }

    // Fusion greys a disabled icon, which leaves a white picture on a dark
    // surface as white as an enabled one. Faded, it reads as disabled on
    // either surface.
    QPixmap generatedIconPixmap(QIcon::Mode AMode, const QPixmap &APixmap, const QStyleOption *AOption) const override
    {
        // Active, normal and selected icons stay as Fusion makes them. A null pixmap goes there
        // too, since a painter cannot open on one.
        if (AMode != QIcon::Disabled || APixmap.isNull())
            return QProxyStyle::generatedIconPixmap(AMode, APixmap, AOption);
        // size() counts device pixels while the painter draws in logical ones, so the copy needs
        // the same ratio before painting begins. A 32 x 32 pixmap at ratio 2 covers 16 x 16
        // logical units; on a copy left at ratio 1 it would fill just a quarter of the area.
        QPixmap faded(APixmap.size());
        faded.setDevicePixelRatio(APixmap.devicePixelRatio());
        // A new pixmap has undefined content. It must start out transparent, or the faded picture
        // would be blended with whatever was there.
        faded.fill(Qt::transparent);
        QPainter painter(&faded);
        painter.setOpacity(DisabledIconOpacity);
        painter.drawPixmap(0, 0, APixmap);
        return faded;
    }
};

} // namespace

// Every element other than the radio button is treated as a check box. Both also get the theme's
// fill as Base, which sliders do not.
QPalette IndicatorPalette(const QPalette &APalette, QStyle::PrimitiveElement AElement)
{
    return OutlinedPalette(APalette,
                           AElement == QStyle::PE_IndicatorRadioButton ? TOutlineOf::RadioButton : TOutlineOf::CheckBox,
                           true);
}

QPalette SliderPalette(const QPalette &APalette) { return OutlinedPalette(APalette, TOutlineOf::Slider, false); }

// Draws a check box for code that paints its own, through the widget's style or, without a widget,
// the application's, so the outline handling of TAppStyle applies here as well. A disabled box is
// faded like a disabled icon. The factor multiplies the painter's opacity instead of replacing it:
// a painter already at 0.5 draws the box at 0.175. save and restore keep the change from the
// caller.
void DrawCheckIndicator(const QStyleOptionButton &ABox, QPainter *APainter, const QWidget *AWidget)
{
    QStyle *style = AWidget ? AWidget->style() : QApplication::style();
    APainter->save();
    if (!(ABox.state & QStyle::State_Enabled))
        APainter->setOpacity(APainter->opacity() * DisabledIconOpacity);
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &ABox, APainter, AWidget);
    APainter->restore();
}

// These names must equal the qfRole values in the selectors of RoleTemplate, or the rules match
// nothing. The switch has no default, so compilers can warn about a role left out; the return
// after it covers numbers outside the enumeration.
QString ThemeRoleName(TThemeRole ARole)
{
    switch (ARole) {
    case TThemeRole::None: return {};
    case TThemeRole::MenuBar: return QStringLiteral("menuBar");
    case TThemeRole::Menu: return QStringLiteral("menu");
    case TThemeRole::Toolbar: return QStringLiteral("toolbar");
    case TThemeRole::ToolbarButton: return QStringLiteral("toolbarButton");
    case TThemeRole::StatusPanel: return QStringLiteral("statusPanel");
    case TThemeRole::StartButton: return QStringLiteral("startButton");
    case TThemeRole::StepButton: return QStringLiteral("stepButton");
    case TThemeRole::StatsTotal: return QStringLiteral("statsTotal");
    case TThemeRole::StatsDuplicates: return QStringLiteral("statsDuplicates");
    case TThemeRole::DialogCaption: return QStringLiteral("dialogCaption");
    case TThemeRole::CloseButton: return QStringLiteral("closeButton");
    case TThemeRole::ListArea: return QStringLiteral("listArea");
    case TThemeRole::DropHint: return QStringLiteral("dropHint");
    case TThemeRole::FrameLabel: return QStringLiteral("frameLabel");
    case TThemeRole::HintText: return QStringLiteral("hintText");
    case TThemeRole::WarningText: return QStringLiteral("warningText");
    case TThemeRole::LinkText: return QStringLiteral("linkText");
    }
    return {};
}

// Returns the finished sheet from a cache indexed by theme (0 light, 1 dark) and role, building it
// on first use. A number outside the range, possible when a role is cast from an int, gives an
// empty sheet instead of reading past the array. The entries are filled without a lock, so calls
// belong on the GUI thread.
QString ThemeRoleStyleSheet(TThemeRole ARole, bool ADark)
{
    static QString cache[2][RoleCount];
    const int role = int(ARole);
    if (role < 0 || role >= RoleCount)
        return {};
    QString &sheet = cache[ADark ? 1 : 0][role];
    if (sheet.isNull())
        sheet = BuildRoleStyleSheet(ARole, ADark);
    return sheet;
}

// Gives the widget a role or changes the one it has; a null widget is ignored. The name has to be
// set before the style sheet, because the selectors are matched against the property when the
// sheet takes effect. With None the name is removed, but the number and the connection stay, so a
// role given later still follows the theme.
void SetThemeRole(QWidget *AWidget, TThemeRole ARole)
{
    if (!AWidget)
        return;
    const QString name = ThemeRoleName(ARole);
    AWidget->setProperty(RoleProperty, name.isEmpty() ? QVariant() : QVariant(name));
    // Has to be read before the next line sets the number, since its presence tells that the
    // widget is connected already. The first call finds none and connects; a second call finds one
    // and does not, so a switch never restyles the widget twice.
    const bool follows = AWidget->property(RoleIdProperty).isValid();
    AWidget->setProperty(RoleIdProperty, int(ARole));
    AWidget->setStyleSheet(ThemeRoleStyleSheet(ARole, ThemeColors().Dark));
    if (!follows) {
        // The role is read at each switch, so a later SetThemeRole needs no
        // connection of its own; the widget as context ends it with the widget.
        QObject::connect(&TAppTheme::Instance(), &TAppTheme::ThemeChanged, AWidget, [AWidget](bool ADark) {
            // Read from the property and not captured, so the slot uses the role the widget has
            // now, not the one it had when it was connected.
            const auto role = TThemeRole(AWidget->property(RoleIdProperty).toInt());
            AWidget->setStyleSheet(ThemeRoleStyleSheet(role, ADark));
            // A plain widget that paints its styled background keeps the
            // colours of its first polish until it is polished again.
            AWidget->style()->unpolish(AWidget);
            AWidget->style()->polish(AWidget);
            AWidget->update();
        });
    }
}

TAppTheme &TAppTheme::Instance()
{
    static TAppTheme *theme = new TAppTheme;  // lives until the process ends
    return *theme;
}

// What the settings ask for. It can differ from the theme on screen until Apply has run.
bool TAppTheme::IsDark() { return AppSettings().UseDarkTheme(); }

// Both tables are built on the first call and kept until the process ends, so the references stay
// valid and either theme can be asked for at any time, whichever is applied.
const TThemeColors &TAppTheme::Colors(bool ADark)
{
    static const TThemeColors light = MakeColors(false);
    static const TThemeColors dark = MakeColors(true);
    return ADark ? dark : light;
}

// Calls without a group fill Active, Inactive and Disabled alike. The Disabled entries therefore
// come last; moved up, they would be overwritten by the general ones.
QPalette TAppTheme::Palette(bool ADark)
{
    const TThemeColors &c = Colors(ADark);
    QPalette p;
    p.setColor(QPalette::Window, c.Window);
    p.setColor(QPalette::WindowText, c.WindowText);
    p.setColor(QPalette::Base, c.Base);
    p.setColor(QPalette::AlternateBase, c.AlternateBase);
    p.setColor(QPalette::Text, c.Text);
    p.setColor(QPalette::Button, c.Button);
    p.setColor(QPalette::ButtonText, c.ButtonText);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Highlight, c.Highlight);
    p.setColor(QPalette::HighlightedText, c.HighlightedText);
    p.setColor(QPalette::Link, c.Link);
    p.setColor(QPalette::LinkVisited, c.Link.darker(120));
    p.setColor(QPalette::ToolTipBase, c.MenuFill);
    p.setColor(QPalette::ToolTipText, c.Text);
    p.setColor(QPalette::PlaceholderText, c.DisabledText);
    // The bevel shades Fusion draws frames, handles and grooves with.
    p.setColor(QPalette::Light, c.Button.lighter(ADark ? 130 : 115));
    // The shades are steps from the button colour, and the dark theme needs wider ones because a
    // factor moves a small brightness by little. Dark: brightness 60 gives 78 for Light, 69 for
    // Midlight and 40 for Dark. Light: 232 gives 248 for Midlight, while 232 * 1.15 passes 255 and
    // ends at white.
    p.setColor(QPalette::Midlight, c.Button.lighter(ADark ? 115 : 107));
    p.setColor(QPalette::Mid, c.Border);
    p.setColor(QPalette::Dark, c.Button.darker(ADark ? 150 : 130));
    p.setColor(QPalette::Shadow, ADark ? QColor(0, 0, 0) : QColor(0x76, 0x76, 0x76));
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(QPalette::Disabled, role, c.DisabledText);
    }
    p.setColor(QPalette::Disabled, QPalette::Highlight, c.Border);
    p.setColor(QPalette::Disabled, QPalette::HighlightedText, c.DisabledText);
    return p;
}

// Follows the settings. Called again after the setting changed it switches the theme; called
// without a change it does nothing.
void TAppTheme::Apply() { Apply(IsDark()); }

// Switches the whole application to one theme. FApplied is tested along with FDark so that the
// first call goes through whatever FDark starts as. The style is installed before the palette,
// because changing the style can reset the application palette.
void TAppTheme::Apply(bool ADark)
{
    if (FApplied && FDark == ADark)
        return;
    if (!FApplied) {
        // One style for both themes: Fusion draws from the palette alone
        // (TAppStyle only mends its indicators on dark surfaces).
        QApplication::setStyle(new TAppStyle);
    }
    // Both fields are set before the palette and the signal go out, because widgets reacting to
    // them may ask ThemeColors, which reads these fields and would otherwise still answer with the
    // old theme.
    FApplied = true;
    FDark = ADark;
    const QPalette palette = Palette(ADark);
    QApplication::setPalette(palette);
    // Tool tips keep a palette of their own.
    QToolTip::setPalette(palette);
    // Comes last, so that a slot finds the new palette already in place when it restyles its
    // widget. Applying the same theme again does not get here.
    Q_EMIT ThemeChanged(ADark);
}

// The table of the theme on screen. After the first Apply a changed setting has no effect here
// until it is applied, so widgets do not mix colours of two themes; before it, the setting
// decides, so widgets built early get the right look.
const TThemeColors &ThemeColors()
{
    const TAppTheme &theme = TAppTheme::Instance();
    return TAppTheme::Colors(theme.IsApplied() ? theme.AppliedDark() : TAppTheme::IsDark());
}

void InstallApplicationIcon()
{
    // The desktop file name lets the desktop match the windows to the application's entry, which
    // on Wayland is also where their icon comes from.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(AppDesktopId));
    const QIcon icon = TBitmapHelper::LoadIcon(QStringLiteral("AppIcon"));
    // If the picture cannot be loaded, the window icon stays as it was instead of being replaced
    // with an empty one.
    if (!icon.isNull())
        QApplication::setWindowIcon(icon);
}
