/*
 * Turns an exception that escapes a body into a message for one process-wide presenter or, while
 * that is empty, for a modal message box.
 */
#include "ApplicationErrorBox.h"

#include <QApplication>
#include <QMessageBox>

#include <exception>

namespace ApplicationErrorBox {
namespace {

    Presenter &presenter()
    {
        // Built on first use and empty until setPresenter() fills it.
        static Presenter instance;
        return instance;
    }

} // namespace

void setPresenter(Presenter replacement)
{
    presenter() = std::move(replacement);
}

void show(const QString &text)
{
    if (presenter()) {
        presenter()(text);
        return;
    }
    QMessageBox::critical(QApplication::activeWindow(), QString::fromLatin1(Title), text);
}

bool run(const std::function<void()> &body)
{
    try {
        body();
        return true;
    } catch (const std::exception &error) {
        // PlatformError stores its message as UTF-8, so non-ASCII file names survive this
        // decoding.
        show(QString::fromUtf8(error.what()));
    } catch (...) {
        show(QStringLiteral("An unexpected error occurred."));
    }
    return false;
}

} // namespace ApplicationErrorBox
