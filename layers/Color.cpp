#include "layers/Color.h"

#include <QGuiApplication>
#include <QPalette>
#include <array>

namespace {

constexpr uint32_t kSystemColorFlag = 0x80000000u;

struct SystemColor {
    QPalette::ColorRole role;
    QRgb fallback;
};

// Indices of the classic desktop colour table, mapped to the nearest palette
// role; the fallback is the classic default of that index.
constexpr std::array<SystemColor, 31> kSystemColors{{
    {QPalette::Window, 0xffc8c8c8},           // 0 scroll bar
    {QPalette::Window, 0xff000000},           // 1 background
    {QPalette::Highlight, 0xff99b4d1},        // 2 active caption
    {QPalette::Mid, 0xffbfcddb},              // 3 inactive caption
    {QPalette::Window, 0xfff0f0f0},           // 4 menu
    {QPalette::Base, 0xffffffff},             // 5 window
    {QPalette::Shadow, 0xff646464},           // 6 window frame
    {QPalette::WindowText, 0xff000000},       // 7 menu text
    {QPalette::Text, 0xff000000},             // 8 window text
    {QPalette::HighlightedText, 0xff000000},  // 9 caption text
    {QPalette::Mid, 0xffb4b4b4},              // 10 active border
    {QPalette::Mid, 0xfff4f7fc},              // 11 inactive border
    {QPalette::Dark, 0xffababab},             // 12 application workspace
    {QPalette::Highlight, 0xff3399ff},        // 13 highlight
    {QPalette::HighlightedText, 0xffffffff},  // 14 highlighted text
    {QPalette::Button, 0xfff0f0f0},           // 15 button face
    {QPalette::Dark, 0xffa0a0a0},             // 16 button shadow
    {QPalette::PlaceholderText, 0xff6d6d6d},  // 17 grey text
    {QPalette::ButtonText, 0xff000000},       // 18 button text
    {QPalette::PlaceholderText, 0xff434e54},  // 19 inactive caption text
    {QPalette::Light, 0xffffffff},            // 20 button highlight
    {QPalette::Shadow, 0xff696969},           // 21 3-D dark shadow
    {QPalette::Midlight, 0xffe3e3e3},         // 22 3-D light
    {QPalette::ToolTipText, 0xff000000},      // 23 tooltip text
    {QPalette::ToolTipBase, 0xffffffe1},      // 24 tooltip background
    {QPalette::Window, 0xffb5b5b5},           // 25 (unused index)
    {QPalette::Link, 0xff0066cc},             // 26 hot light
    {QPalette::Highlight, 0xffb9d1ea},        // 27 gradient active caption
    {QPalette::Mid, 0xffd7e4f2},              // 28 gradient inactive caption
    {QPalette::Highlight, 0xff3399ff},        // 29 menu highlight
    {QPalette::Window, 0xfff0f0f0},           // 30 menu bar
}};

}  // namespace

QRgb ResolveColor(TColor color, int alpha) {
    const auto bits = static_cast<uint32_t>(color);
    QRgb rgb;
    if (color == kColorNone) {
        rgb = qRgb(0, 0, 0);
    } else if ((bits & 0xff000000u) == kSystemColorFlag) {
        const uint32_t index = bits & 0xffu;
        const SystemColor& sc = kSystemColors[index < kSystemColors.size() ? index : 0];
        rgb = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                  ? QGuiApplication::palette().color(sc.role).rgb()
                  : sc.fallback;
    } else {
        rgb = qRgb(bits & 0xff, (bits >> 8) & 0xff, (bits >> 16) & 0xff);
    }
    return (rgb & 0x00ffffffu) | (static_cast<QRgb>(alpha & 0xff) << 24);
}
