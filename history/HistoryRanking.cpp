#include "HistoryRanking.h"

#include "platform/PlatformErrors.h"

#include <limits>

namespace HistoryRanking {

std::int32_t toInteger(QStringView text)
{
    qsizetype position = 0;
    bool negative = false;
    if (!text.isEmpty() && (text[0] == u'+' || text[0] == u'-')) {
        negative = text[0] == u'-';
        ++position;
    }
    if (position == text.size())
        throw ConversionError(text.toString());
    // Accumulated as a negative number so that the lowest value fits as well.
    constexpr std::int64_t lowest = std::numeric_limits<std::int32_t>::min();
    std::int64_t value = 0;
    for (; position < text.size(); ++position) {
        const char16_t unit = text[position].unicode();
        if (unit < u'0' || unit > u'9')
            throw ConversionError(text.toString());
        value = value * 10 - (unit - u'0');
        if (value < lowest)
            throw ConversionError(text.toString());
    }
    if (!negative && -value > std::numeric_limits<std::int32_t>::max())
        throw ConversionError(text.toString());
    return std::int32_t(negative ? value : -value);
}

} // namespace HistoryRanking
