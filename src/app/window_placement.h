#pragma once

// Where the main window was: its size and place (of its client area, on the screen) and
// whether it was maximised, kept in the [Window] section of FontSettings.Ini.

#include <QRect>
#include <QString>

#include <optional>

class QWidget;

namespace quill {

struct WindowPlacement {
    QRect geometry; // as the window was before it was maximised
    bool maximized = false;
    friend bool operator==(const WindowPlacement&, const WindowPlacement&) = default;
};

// The placement stored in the file; nothing when it holds none, or none that lies on a
// screen there is now.
std::optional<WindowPlacement> ReadWindowPlacement(const QString& path);
// Writes Left, Top, Width, Height and Maximized; fails with "Unable to write to %s".
void WriteWindowPlacement(const QString& path, const WindowPlacement& placement);

// The placement of a shown window.
WindowPlacement PlacementOf(const QWidget& window);
// Gives the window the placement.
void Place(QWidget& window, const WindowPlacement& placement);

} // namespace quill
