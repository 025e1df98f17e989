#pragma once

// Qt reports a display it cannot open with a fatal message, which aborts the program with
// advice to reinstall it. While the application object is made, Qt's messages are held back: a
// fatal one becomes one plain line and exit status 1, and the rest are passed on once the
// display is open.
namespace StartupMessages {

// Before the application object is made.
void hold();
// Once it is made.
void passOn();

} // namespace StartupMessages
