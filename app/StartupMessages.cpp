#include "StartupMessages.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

constexpr auto NoDisplayMessage
    = "Brivando needs a graphical desktop (X11 or Wayland) and could not open one.\n";

struct HeldMessage
{
    QtMsgType type;
    // The context's texts belong to whoever sent the message, so they are copied.
    QByteArray file;
    int line;
    QByteArray function;
    QByteArray category;
    QString text;
};

QtMessageHandler passOnHandler = nullptr;
std::mutex heldMutex;
QList<HeldMessage> heldMessages;

// Qt's message pattern treats a missing text unlike an empty one.
const char *textOrNull(const QByteArray &bytes)
{
    return bytes.isNull() ? nullptr : bytes.constData();
}

// The caller holds heldMutex.
void passOnHeldMessages()
{
    for (const HeldMessage &message : std::as_const(heldMessages)) {
        const QMessageLogContext context(textOrNull(message.file), message.line,
            textOrNull(message.function), textOrNull(message.category));
        passOnHandler(message.type, context, message.text);
    }
    heldMessages.clear();
}

void holdMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    const std::lock_guard lock(heldMutex);
    if (type == QtFatalMsg) {
        // Qt's own account of the failure stays at hand for whoever asks for it the usual way.
        if (qEnvironmentVariableIsSet("QT_DEBUG_PLUGINS")) {
            passOnHeldMessages();
        }
        std::fputs(NoDisplayMessage, stderr);
        std::_Exit(EXIT_FAILURE);
    }
    heldMessages.append(
        { type, context.file, context.line, context.function, context.category, text });
}

} // namespace

namespace StartupMessages {

void hold()
{
    passOnHandler = qInstallMessageHandler(holdMessage);
}

void passOn()
{
    qInstallMessageHandler(passOnHandler);
    const std::lock_guard lock(heldMutex);
    passOnHeldMessages();
}

} // namespace StartupMessages
