#pragma once

#include "platform/CaseBlindText.h"

#include <QHash>
#include <QStringView>

// Sections found by name as the lookup rules find them: names compared with letter case ignored
// (CaseBlindText), and of several sections of one name, the last in file order.
//
// The index views the names, so their text must outlive it or its next clear().
class SectionIndex
{
public:
    void reserve(qsizetype sections) { m_positions.reserve(sections); }
    void clear() { m_positions.clear(); }

    // Adds the section at position, after all added before it: it hides any earlier section
    // of its name.
    void add(QStringView name, qsizetype position);
    // The position of the last section named name, or -1.
    qsizetype find(QStringView name) const;

    // The same lookup without an index, over count sections in file order whose names
    // nameAt(position) gives: for a few lookups, which an index would not pay for.
    template<typename NameAt>
    static qsizetype scan(qsizetype count, NameAt nameAt, QStringView name)
    {
        // From the end, so the first match is the last section.
        for (qsizetype position = count - 1; position >= 0; --position) {
            if (CaseBlindText::equal(nameAt(position), name))
                return position;
        }
        return -1;
    }

private:
    QHash<CaseBlindKey, qsizetype> m_positions;
};
