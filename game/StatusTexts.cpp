/*
 * Builds the status line's texts from plain numbers, keeping no state of its own.
 */
#include "StatusTexts.h"

#include "GameState.h"

namespace StatusTexts {

QString pairsFound(int pairsFound)
{
    return QStringLiteral("Occurrences found: %1/%2    ").arg(pairsFound).arg(GameState::PairCount);
}

QString failedAttempts(int failedAttempts)
{
    return QStringLiteral("Failed attempts: %1").arg(failedAttempts);
}

QString elapsedTime(const QString &elapsedText)
{
    return QStringLiteral("Elapsed time: ") + elapsedText;
}

QString clockText(int minutes, int seconds)
{
    // Base 10 is spelled out only to reach the fill character after it; 1 and 5 give 01:05.
    return QStringLiteral("%1:%2")
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds, 2, 10, QLatin1Char('0'));
}

} // namespace StatusTexts
