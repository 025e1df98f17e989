#pragma once

class QWidget;

// Both history dialogs open in the middle of the screen at every showing, wherever their
// owner stands.
namespace ScreenCentre {

void centre(QWidget *window);

} // namespace ScreenCentre
