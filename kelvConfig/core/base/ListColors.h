// Colour indices of the program's report lists. Core code picks a cell's
// colour by index; the colour list control (widgets/colorlistctrl.h) turns
// the index into a colour. The first six follow the system palette, the
// others are fixed; any other index paints dark green.
#pragma once

namespace ListColor {
enum Index : int {
    DEF_BACKGROUND = 0,
    DEF_TEXT,
    DEF_SELBACKGROUND,
    DEF_SELTEXT,
    DEF_DESELBACKGROUND,
    DEF_DESELTEXT,
    BLACK,
    BLUE,
    GREEN,
    CYAN,
    RED,
    MANGENTA,
    YELLOW,
    WHITE,
    DARKBLUE,
    DARKGREEN,
    BLUEGREEN,
    BROWN,
    PURPUR,
    OLIV,
    DARKGRAY,
    LIGHTGRAY,
    LIGHTBLUE,
    DARKWHITE,
    MIDDLEGRAY,
};
} // namespace ListColor
