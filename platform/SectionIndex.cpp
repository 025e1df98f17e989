#include "SectionIndex.h"

void SectionIndex::add(QStringView name, qsizetype position)
{
    // A later section replaces the position an earlier one of its name left.
    m_positions.insert(CaseBlindKey { name }, position);
}

qsizetype SectionIndex::find(QStringView name) const
{
    return m_positions.value(CaseBlindKey { name }, -1);
}
