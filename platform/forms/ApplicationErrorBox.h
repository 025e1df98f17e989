#pragma once

#include <QString>

#include <functional>

class QWidget;

// The application's standard error box. Every event handler runs its body through run(): an
// exception that leaves the body is shown in a critical box titled "Brivando", and the
// program goes on with the next event. No exception may cross Qt's event loop.
namespace ApplicationErrorBox {

inline constexpr auto Title = "Brivando";

// Runs body; returns false when it threw (the error has been shown by then).
bool run(const std::function<void()> &body);

// Shows text in the error box, owned by the active window.
void show(const QString &text);

// Tests replace the box with a recorder so that no modal window blocks them. Pass an empty
// function to restore the box.
using Presenter = std::function<void(const QString &text)>;
void setPresenter(Presenter presenter);

} // namespace ApplicationErrorBox
