#pragma once

// The pixel rules every card picture follows: the size, the clipped corners of the faces, and
// the outline and dot pattern of the card back. Shared by the painters and the self-check so
// both read the same rules.
class CardShape
{
public:
    static constexpr int logicalSize = 79;

    static int pixelSize(int scale) { return logicalSize * scale; }

    // A face's corner is clipped by a small diagonal: three pixels at 1x, six at 2x.
    static bool isCornerCut(int x, int y, int scale);

    // The card back shows the board through a one-pixel outline and a dot every fourth pixel.
    static bool isBackHole(int x, int y, int scale);
};
