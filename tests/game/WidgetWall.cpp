// Compiled by the widget_wall test with what a game file gets, and must not compile: the game
// reaches the screen only through GameDisplay.
#include <QWidget>
