#pragma once

class QWidget;

// The windows' places and sizes as the program's first release laid them out, in twips (1440 to
// the inch, 15 to a pixel at 96 dpi); Qt scales the pixels by the screen's DPI. The windows'
// build functions give their measures here, and nothing else converts them.
namespace FormLayout {

constexpr int pixels(int twips)
{
    return (twips + 7) / 15;
}

// Left, top, width and height.
void place(QWidget &widget, int left, int top, int width, int height);
// The window's client area, fixed.
void fixSize(QWidget &window, int width, int height);

} // namespace FormLayout
