#pragma once

#include "platform/MemIniFile.h"

#include <QString>

#include <algorithm>
#include <cstdint>

// The results the crash helper saves one after another: result i goes under one of a few
// names, so both new sections and updates in place are written.
namespace SaveSequence {

inline constexpr int NameCount = 20;
inline constexpr int SecondsPerMinute = 60;

inline QString nameOf(std::int32_t i)
{
    return QStringLiteral("Player %1").arg(i % NameCount);
}

inline QString timeOf(std::int32_t i)
{
    return QStringLiteral("%1:%2")
        .arg(i / SecondsPerMinute, 2, 10, QLatin1Char('0'))
        .arg(i % SecondsPerMinute, 2, 10, QLatin1Char('0'));
}

// The number of the last result in a copy, or -1 for none.
inline std::int32_t lastResult(const MemIniFile &copy)
{
    std::int32_t last = -1;
    for (const QString &name : copy.readSections())
        last = std::max(last, copy.readString(name, QStringLiteral("Intentos"), QString()).toInt());
    return last;
}

// The exact file after results 0 to last have been saved.
inline QByteArray fileAfter(std::int32_t last)
{
    MemIniFile copy = MemIniFile::fromBytes(QByteArray());
    for (std::int32_t k = 0; k <= std::min(last, NameCount - 1); ++k) {
        const std::int32_t i = k + (last - k) / NameCount * NameCount;
        copy.writeString(nameOf(i), QStringLiteral("Tiempo"), timeOf(i));
        copy.writeString(nameOf(i), QStringLiteral("Intentos"), QString::number(i));
    }
    return copy.toBytes();
}

} // namespace SaveSequence
