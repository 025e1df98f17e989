#pragma once

#include <QMouseEvent>

#include <utility>

// A click as the classic controls count one: a left press, then a left release. The press
// grabs the pointer, so the release comes to the same control, also off it: each control says
// itself where a release must land. The second press of a double click starts no click of its
// own, so a double click clicks once.
class LeftClick
{
public:
    void press(const QMouseEvent &event)
    {
        if (event.button() == Qt::LeftButton)
            m_pressed = true;
    }

    // For a left release, whether a left press came before it, which it ends; false for the
    // other buttons, whose releases end nothing.
    bool releaseEndsPress(const QMouseEvent &event)
    {
        return event.button() == Qt::LeftButton && std::exchange(m_pressed, false);
    }

    void doubleClick() { m_pressed = false; }

private:
    bool m_pressed = false;
};
