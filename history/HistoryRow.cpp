#include "HistoryRow.h"

#include <algorithm>
#include <new>
#include <vector>

#include <sys/mman.h>

namespace {
constexpr QChar RankSuffix = u'.';
// The size of the system's large pages, below which asking for them is pointless.
constexpr size_t LargePage = size_t(2) << 20;

HistoryRow::Batch *fillingBatch = nullptr;

// A row's size rounded up so that the next row is aligned too.
size_t roundedSize(size_t size)
{
    constexpr size_t Alignment = alignof(std::max_align_t);
    return (size + Alignment - 1) & ~(Alignment - 1);
}

// Every batch that may still hold rows, so that deleting a row finds where it came from.
std::vector<const HistoryRow::Batch *> &liveBatches()
{
    static std::vector<const HistoryRow::Batch *> batches;
    return batches;
}
} // namespace

HistoryRow::Batch::Batch(size_t rows)
    : m_size(rows * roundedSize(sizeof(HistoryRow)))
{
    if (m_size == 0)
        return;
    void *memory
        = ::mmap(nullptr, m_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
        m_size = 0;
        return;
    }
    // Only a hint: without large pages the piece is made of small ones.
    if (m_size >= LargePage)
        ::madvise(memory, m_size, MADV_HUGEPAGE);
    m_memory = static_cast<std::byte *>(memory);
    liveBatches().push_back(this);
}

HistoryRow::Batch::~Batch()
{
    if (!m_memory)
        return;
    std::vector<const Batch *> &batches = liveBatches();
    batches.erase(std::find(batches.begin(), batches.end(), this));
    ::munmap(m_memory, m_size);
}

void *HistoryRow::Batch::take(size_t size)
{
    const size_t rounded = roundedSize(size);
    if (!m_memory || m_size - m_used < rounded)
        return nullptr;
    void *memory = m_memory + m_used;
    m_used += rounded;
    return memory;
}

bool HistoryRow::Batch::holds(const void *memory) const
{
    const auto *byte = static_cast<const std::byte *>(memory);
    return m_memory && byte >= m_memory && byte < m_memory + m_size;
}

HistoryRow::Filling::Filling(Batch &batch)
{
    fillingBatch = &batch;
}

HistoryRow::Filling::~Filling()
{
    fillingBatch = nullptr;
}

void *HistoryRow::operator new(size_t size)
{
    if (fillingBatch) {
        if (void *memory = fillingBatch->take(size))
            return memory;
    }
    return ::operator new(size);
}

void HistoryRow::operator delete(void *memory) noexcept
{
    for (const Batch *batch : liveBatches()) {
        if (batch->holds(memory))
            return;
    }
    ::operator delete(memory);
}

HistoryRow::HistoryRow(QStringView name, QStringView failedAttempts, QStringView time)
    : QTreeWidgetItem(UserType)
    , m_name(name)
    , m_failedAttempts(failedAttempts)
    , m_time(time)
{ }

QVariant HistoryRow::data(int column, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QTreeWidgetItem::data(column, role);
    switch (column) {
    case ColumnRank:
        return m_rank == NoRank ? QString() : QString::number(m_rank) + RankSuffix;
    case ColumnName:
        return m_name.toString();
    case ColumnFailedAttempts:
        return m_failedAttempts.toString();
    case ColumnTime:
        return m_time.toString();
    default:
        return QTreeWidgetItem::data(column, role);
    }
}
