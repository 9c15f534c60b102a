// The frame a window manager puts around a window, as it states it itself.
#pragma once

#include <array>
#include <optional>

class QWidget;

// Left, top, right and bottom of the frame around a shown top-level window, from the window
// manager's own statement (_NET_FRAME_EXTENTS). Qt works its frame margins out from the window
// tree instead, and just after the window manager has taken the window they can be stale or split
// wrongly between the sides (0, 0, 2, 25 for a frame of 1, 20, 1, 4), which places the window off
// by its title bar. None where there is no such statement: no X11, or no window manager.
std::optional<std::array<int, 4>> WindowManagerFrame(const QWidget* window);
