#pragma once

#include <QTreeWidgetItem>

#include <cstddef>
#include <cstdint>

// One row of the history viewer. It answers the list's questions from its own four texts, so
// a large history costs no per-cell storage in the list.
//
// The texts are views of a HistoryListing's texts, which must outlive the row, so a large
// history costs no allocation per text; data() always hands out copies of their own, which may
// outlive the row.
class HistoryRow : public QTreeWidgetItem
{
public:
    enum Column
    {
        ColumnRank,
        ColumnName,
        ColumnFailedAttempts,
        ColumnTime,
        ColumnCount
    };

    HistoryRow(QStringView name, QStringView failedAttempts, QStringView time);

    // Sets the rank caption ("1.", "2.", ...) without a change signal; the list is repainted
    // once after all rows are numbered.
    void setRank(int position) { m_rank = position; }

    QVariant data(int column, int role) const override;

    // The memory of many rows in one piece. With a large history the viewer makes a million
    // rows, and the system hands out one large piece, in large pages where it can, far faster
    // than a million small ones. While a batch is being filled, new rows take their memory from
    // it; deleting such a row frees nothing, and the memory goes with the batch, which must
    // therefore outlive its rows. For the GUI thread only.
    class Batch
    {
    public:
        explicit Batch(size_t rows);
        ~Batch();
        Batch(const Batch &) = delete;
        Batch &operator=(const Batch &) = delete;

    private:
        friend class HistoryRow;
        void *take(size_t size);
        bool holds(const void *memory) const;

        std::byte *m_memory = nullptr;
        size_t m_size = 0;
        size_t m_used = 0;
    };
    // While it lives, new rows are made in the given batch; when that is full, as usual.
    class Filling
    {
    public:
        explicit Filling(Batch &batch);
        ~Filling();
        Filling(const Filling &) = delete;
        Filling &operator=(const Filling &) = delete;
    };

    static void *operator new(size_t size);
    static void operator delete(void *memory) noexcept;

private:
    static constexpr int NoRank = 0;

    QStringView m_name;
    QStringView m_failedAttempts;
    QStringView m_time;
    int m_rank = NoRank;
};
