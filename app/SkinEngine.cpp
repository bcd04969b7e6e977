/*
 * Turns a skin number, counted from 1, into one row of hue, accent saturation and tone, derives
 * eight colours from it in HSL, and builds both a QPalette and a style sheet from those colours.
 * Attach applies the Fusion style, then the palette, then the sheet, to the whole application. A
 * number outside the table gives an empty name, palette and sheet, and Attach refuses it before
 * changing anything.
 */
#include "app/SkinEngine.h"

#include <QStyle>
#include <QStyleFactory>
#include <array>

namespace tunelark {
namespace {

// Chooses which of three lightness sets ColoursOf uses; Dark turns them round, with light text on
// dark surfaces.
enum class Tone { Light, Soft, Dark };

struct SkinRow {
    const char* name;
    // Degrees on the colour wheel, as QColor::fromHsl takes it; every colour of the row except the
    // fixed white ones keeps this hue.
    int hue;
    int saturation;  // 0..255, of the accent
    Tone tone;
};

// Eleven hues, each light, soft and dark.
constexpr std::array<SkinRow, kSkinCount> kSkins{{
    {"晴空", 210, 150, Tone::Light},   {"晴空·柔", 210, 110, Tone::Soft},
    {"晴空·夜", 210, 140, Tone::Dark}, {"湖蓝", 190, 160, Tone::Light},
    {"湖蓝·柔", 190, 110, Tone::Soft}, {"湖蓝·夜", 190, 140, Tone::Dark},
    {"青瓷", 170, 120, Tone::Light},   {"青瓷·柔", 170, 90, Tone::Soft},
    {"青瓷·夜", 170, 110, Tone::Dark}, {"竹青", 140, 110, Tone::Light},
    {"竹青·柔", 140, 80, Tone::Soft},  {"竹青·夜", 140, 100, Tone::Dark},
    {"海湾", 200, 120, Tone::Light},   {"海湾·柔", 200, 90, Tone::Soft},
    {"海湾·夜", 200, 110, Tone::Dark}, {"琥珀", 35, 170, Tone::Light},
    {"琥珀·柔", 35, 120, Tone::Soft},  {"琥珀·夜", 35, 150, Tone::Dark},
    {"珊瑚", 10, 150, Tone::Light},    {"珊瑚·柔", 10, 110, Tone::Soft},
    {"珊瑚·夜", 10, 130, Tone::Dark},  {"玫瑰", 340, 130, Tone::Light},
    {"玫瑰·柔", 340, 95, Tone::Soft},  {"玫瑰·夜", 340, 120, Tone::Dark},
    {"紫藤", 275, 110, Tone::Light},   {"紫藤·柔", 275, 80, Tone::Soft},
    {"紫藤·夜", 275, 100, Tone::Dark}, {"石墨", 220, 25, Tone::Light},
    {"石墨·柔", 220, 20, Tone::Soft},  {"石墨·夜", 220, 25, Tone::Dark},
    {"暮山", 250, 90, Tone::Light},    {"暮山·柔", 250, 70, Tone::Soft},
    {"暮山·夜", 250, 80, Tone::Dark},
}};

// The colours one row gives.
struct Colours {
    QColor window, panel, base, text, border, accent, accentHover, accentText;
};

// The surfaces get a fraction of the accent's saturation and the accent gets all of it, with
// integer division. For the first row (hue 210, saturation 150, Light): window is saturation 150/4
// = 37 at lightness 246; panel 50 at 238; accent 150 at 105, and its hover 150 at 125, a shade
// lighter. Text stays nearly grey, at saturation 40.
Colours ColoursOf(const SkinRow& row) {
    const int h = row.hue;
    const int s = row.saturation;
    const auto hsl = [h](int sat, int light) { return QColor::fromHsl(h, sat, light); };
    switch (row.tone) {
        case Tone::Light:
            return {hsl(s / 4, 246), hsl(s / 3, 238), QColor(Qt::white), hsl(40, 40),
                    hsl(s / 3, 200), hsl(s, 105),     hsl(s, 125),       QColor(Qt::white)};
        case Tone::Soft:
            return {hsl(s / 3, 232), hsl(s / 3, 222), hsl(s / 5, 248), hsl(40, 45),
                    hsl(s / 3, 185), hsl(s, 95),      hsl(s, 115),     QColor(Qt::white)};
        case Tone::Dark:
            // Dark goes on to the return after the switch, so every path returns a value.
            break;
    }
    // Dark surfaces sit at lightness 30 to 52 and the text at 228; the hover is still lighter than
    // the accent.
    return {hsl(s / 5, 42), hsl(s / 5, 52), hsl(s / 5, 30), hsl(20, 228),
            hsl(s / 4, 80), hsl(s, 130),    hsl(s, 150),    QColor(Qt::white)};
}

// No bounds check: callers test Known first, since number 0 would give index -1 cast to size_t.
const SkinRow& Row(int number) {
    return kSkins[static_cast<size_t>(number - 1)];
}

bool Known(int number) {
    return number >= 1 && number <= kSkinCount;
}

}  // namespace

bool SkinEngine::Attach(QApplication& application, int number) const {
    if (!Known(number)) return false;
    QStyle* base = QStyleFactory::create(QStringLiteral("Fusion"));
    if (!base) return false;
    // The palette comes after the style because switching styles sets the application palette
    // back; the sheet comes last so that its rules win where they overlap.
    QApplication::setStyle(base);
    QApplication::setPalette(Palette(number));
    application.setStyleSheet(StyleSheet(number));
    return true;
}

QString SkinEngine::Name(int number) {
    return Known(number) ? QString::fromUtf8(Row(number).name) : QString();
}

QPalette SkinEngine::Palette(int number) {
    if (!Known(number)) return {};
    const Colours c = ColoursOf(Row(number));
    // Roles left out keep the defaults of a fresh QPalette; placeholder text borrows the border
    // colour.
    const std::pair<QPalette::ColorRole, QColor> roles[] = {
        {QPalette::Window, c.window},
        {QPalette::WindowText, c.text},
        {QPalette::Base, c.base},
        {QPalette::AlternateBase, c.panel},
        {QPalette::Text, c.text},
        {QPalette::Button, c.panel},
        {QPalette::ButtonText, c.text},
        {QPalette::Highlight, c.accent},
        {QPalette::HighlightedText, c.accentText},
        {QPalette::ToolTipBase, c.base},
        {QPalette::ToolTipText, c.text},
        {QPalette::PlaceholderText, c.border},
    };
    QPalette palette;
    for (const auto& [role, colour] : roles) palette.setColor(role, colour);
    return palette;
}

// Placeholders %1 to %8 take the colours in the order Colours declares them, each as #rrggbb from
// QColor::name; %6, for example, is the accent. In a type selector the namespace's :: is written
// as --.
QString SkinEngine::StyleSheet(int number) {
    if (!Known(number)) return {};
    const Colours c = ColoursOf(Row(number));
    return QStringLiteral(
               "QGroupBox { background: %2; border: 1px solid %5; border-radius: 4px; }"
               "QGroupBox::title { subcontrol-origin: padding; left: 8px; top: 1px; color: %6; }"
               // The window's buttons, on its pages, have their places; a dialog's (its own
               // window, whatever its parent) keep the style's sizes.
               "tunelark--TabControl QPushButton { background: %6; color: %8; border: none;"
               " border-radius: 4px; }"
               "tunelark--TabControl QPushButton:hover { background: %7; }"
               "tunelark--TabControl QPushButton:pressed { background: %5; }"
               "tunelark--TabControl QPushButton:focus { border: 2px solid %4; }"
               "QLineEdit { background: %3; color: %4; border: 1px solid %5;"
               " border-radius: 3px; padding: 0 3px; }"
               "QLineEdit:focus { border-color: %6; }"
               "QComboBox { background: %3; color: %4; border: 1px solid %5;"
               " border-radius: 3px; padding: 0 0 0 4px; }"
               "QComboBox:focus { border-color: %6; }"
               "QComboBox::drop-down { width: 12px; }"
               "QComboBox QAbstractItemView { background: %3; color: %4;"
               " selection-background-color: %6; selection-color: %8; }"
               "QTreeView { background: %3; color: %4; border: 1px solid %5;"
               " selection-background-color: %6; selection-color: %8; }"
               "QTreeView:focus { border-color: %6; }"
               "QHeaderView::section { background: %2; color: %4; border: none;"
               " border-right: 1px solid %5; border-bottom: 1px solid %5; padding: 1px 4px; }"
               "QTabBar::tab { background: %2; color: %4; border: 1px solid %5;"
               " border-bottom: none; border-top-left-radius: 4px; border-top-right-radius: 4px;"
               " padding: 0 14px; height: 20px; margin-right: 2px; }"
               "QTabBar::tab:selected { background: %6; color: %8; }"
               "QTabBar::tab:!selected:hover { background: %1; }"
               "QTabBar::tab:selected:focus { border: 2px solid %4; border-bottom: none; }"
               // A link on the about page that has the keyboard focus.
               "tunelark--ClickLabel:focus { border: 1px dotted %4; }"
               "QMenu { background: %3; color: %4; border: 1px solid %5; }"
               "QMenu::item { padding: 4px 22px; }"
               "QMenu::item:selected { background: %6; color: %8; }")
        .arg(c.window.name(), c.panel.name(), c.base.name(), c.text.name(), c.border.name(),
             c.accent.name(), c.accentHover.name(), c.accentText.name());
}

}  // namespace tunelark
