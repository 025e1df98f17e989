#pragma once

#include <QString>

// The texts of the status line and of the result dialog's two labels.
namespace StatusTexts {

inline constexpr int PairsPanel = 0;
inline constexpr int FailedAttemptsPanel = 1;
inline constexpr int ElapsedTimePanel = 2;

QString pairsFound(int pairsFound);
QString failedAttempts(int failedAttempts);
QString elapsedTime(const QString &elapsedText);

// Minutes with at least two digits, a colon, seconds with two: 00:01, 09:59, 100:00.
QString clockText(int minutes, int seconds);

} // namespace StatusTexts
