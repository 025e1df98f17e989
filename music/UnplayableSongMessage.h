#pragma once

#include <QString>

class QWidget;

// Tells the player, calmly, that the song they asked for does not play and why
// (SongLibrary::Refusal): an information box over the window they asked from, which the caller
// does not wait for.
namespace UnplayableSongMessage {

inline const QString Title = QStringLiteral("Cannot Play Song");

void show(QWidget *parent, const QString &text);

} // namespace UnplayableSongMessage
