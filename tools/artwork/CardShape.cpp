/*
 * Decides from a pixel's position and the scale alone whether a card picture is cut away there.
 */
#include "CardShape.h"

#include <algorithm>

namespace {
constexpr int cornerCutAtScaleOne = 2;
constexpr int cornerCutAtScaleTwo = 3;
constexpr int dotPitch = 4;
constexpr int dotOffset = 3;
} // namespace

bool CardShape::isCornerCut(int x, int y, int scale)
{
    const int last = pixelSize(scale) - 1;
    const int dx = std::min(x, last - x);
    const int dy = std::min(y, last - y);
    const int cut = scale == 1 ? cornerCutAtScaleOne : cornerCutAtScaleTwo;
    // Distances count from the nearest corner, so at 1x a sum below 2 selects (0, 0), (1, 0) and
    // (0, 1).
    return dx + dy < cut;
}

bool CardShape::isBackHole(int x, int y, int scale)
{
    // Whole-number division makes 2x dots 2 x 2 pixels: columns 6 and 7 both become 3.
    const int lx = x / scale;
    const int ly = y / scale;
    const int last = logicalSize - 1;
    const bool onOutline = lx == 0 || ly == 0 || lx == last || ly == last;
    const bool onDot = lx % dotPitch == dotOffset && ly % dotPitch == dotOffset;
    return onOutline || onDot;
}
