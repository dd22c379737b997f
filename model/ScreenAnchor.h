// Anchors on the viewer's screen (panorama list, logo, embedded objects),
// stored by the model as plain ints and written to the project file unchanged.
// 0 means none. The position picker's enumeration uses the same numbers.
#pragma once

namespace ScreenAnchor
{
constexpr int None = 0;
constexpr int RightTop = 1;
constexpr int Top = 2;
constexpr int LeftTop = 3;
constexpr int RightBottom = 4;
constexpr int Bottom = 5;
constexpr int LeftBottom = 6;
constexpr int Right = 7;
constexpr int Center = 8;
constexpr int Left = 9;
} // namespace ScreenAnchor
