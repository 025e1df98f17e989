#pragma once

#include <QStringView>

#include <cstdint>

// How the history viewer reads a stored failed-attempts text (HistoryListing).
namespace HistoryRanking {

// The stored failed-attempts text as a 32-bit whole number: an optional sign and decimal
// digits, nothing else. Throws ConversionError for any other text, the empty one included.
std::int32_t toInteger(QStringView text);

} // namespace HistoryRanking
