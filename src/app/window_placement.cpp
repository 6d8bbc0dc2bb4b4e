/*
 * Saves and restores where the main window sits, as Left, Top, Width, Height and Maximized in the
 * INI file's "Window" section. ReadWindowPlacement returns a placement only when all four
 * coordinates are present and the title strip lies on a current screen. PlacementOf captures a
 * shown window and Place applies a placement.
 */
#include "app/window_placement.h"

#include "platform/inifile.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace quill {

namespace {

const QString kSection = QStringLiteral("Window");

// A window is found again where at least this much of its title is on a screen.
constexpr int kVisibleWidth = 100;
constexpr int kVisibleHeight = 30;

// Only the top strip, kVisibleHeight pixels high, is tested. Some screen must show at least 100
// pixels of it, or its whole width for a narrower window. A 400-wide window with 80 pixels on a
// screen fails; with 120 pixels it passes.
bool OnAScreen(const QRect& geometry)
{
    const QRect title(geometry.topLeft(), QSize(geometry.width(), kVisibleHeight));
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect shown = title.intersected(screen->availableGeometry());
        if (shown.width() >= std::min(kVisibleWidth, geometry.width()) && shown.height() > 0)
            return true;
    }
    return false;
}

} // namespace

std::optional<WindowPlacement> ReadWindowPlacement(const QString& path)
{
    const IniFile ini(path);
    // The sentinel marks a missing Left or Top, since zero and negative coordinates are real
    // places on a desktop of several screens.
    constexpr int kNone = -32768;
    const int left = ini.ReadInteger(kSection, QStringLiteral("Left"), kNone);
    const int top = ini.ReadInteger(kSection, QStringLiteral("Top"), kNone);
    const int width = ini.ReadInteger(kSection, QStringLiteral("Width"), 0);
    const int height = ini.ReadInteger(kSection, QStringLiteral("Height"), 0);
    if (left == kNone || top == kNone || width <= 0 || height <= 0)
        return std::nullopt;
    WindowPlacement placement{QRect(left, top, width, height),
                              ini.ReadInteger(kSection, QStringLiteral("Maximized"), 0) != 0};
    if (!OnAScreen(placement.geometry))
        return std::nullopt;
    return placement;
}

void WriteWindowPlacement(const QString& path, const WindowPlacement& placement)
{
    IniFile ini(path);
    ini.WriteInteger(kSection, QStringLiteral("Left"), placement.geometry.left());
    ini.WriteInteger(kSection, QStringLiteral("Top"), placement.geometry.top());
    ini.WriteInteger(kSection, QStringLiteral("Width"), placement.geometry.width());
    ini.WriteInteger(kSection, QStringLiteral("Height"), placement.geometry.height());
    ini.WriteInteger(kSection, QStringLiteral("Maximized"), placement.maximized ? 1 : 0);
}

WindowPlacement PlacementOf(const QWidget& window)
{
    const bool maximized = window.isMaximized();
    // For a maximized window the normal geometry is kept, so restoring it gives the size to return
    // to when it is unmaximized.
    return {maximized ? window.normalGeometry() : window.geometry(), maximized};
}

void Place(QWidget& window, const WindowPlacement& placement)
{
    // The size is grown to the window's minimum. Stored 200x100 with a minimum of 300x80 gives
    // 300x100.
    window.setGeometry(QRect(placement.geometry.topLeft(), placement.geometry.size().expandedTo(window.minimumSize())));
    if (placement.maximized)
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
}

} // namespace quill
