#pragma once

#include "history/HistoryFile.h"

#include <cstdint>
#include <exception>
#include <vector>

// What the history viewer lists, without any widget: every stored result of the file, fewest
// failed attempts first and in file order among equals, numbered from 1. A file that cannot be
// read lists nothing; a failed-attempts text that is no whole number leaves the rows in file
// order and unnumbered. Either failure is kept, to be reported once the rows are shown.
//
// The rows are views of texts that the listing owns: a view stays valid while the listing
// lives, moved or not, and dies with it. Whoever shows the rows keeps the listing as long as
// they are shown; takeRows() lets the row table go as soon as the rows have been copied, while
// the texts stay.
class HistoryListing
{
public:
    // A missing value is a null view.
    using Row = HistoryFile::Listing::Row;

    // Lists nothing.
    HistoryListing() = default;
    // Reads the history's file, which may be missing. Never throws: failures are kept.
    explicit HistoryListing(const HistoryFile &history);

    HistoryListing(HistoryListing &&) noexcept = default;
    HistoryListing &operator=(HistoryListing &&) noexcept = default;
    HistoryListing(const HistoryListing &) = delete;
    HistoryListing &operator=(const HistoryListing &) = delete;

    // The rows in listed order.
    const std::vector<Row> &rows() const { return m_rows; }
    // Hands the rows out; the listing keeps the texts they view, and lists no rows after it.
    std::vector<Row> takeRows() { return std::move(m_rows); }

    // Whether the rows are numbered 1, 2, 3... in listed order: they are unless ordering failed.
    bool isNumbered() const { return !m_orderFailure; }
    // Why the file could not be read, or null.
    std::exception_ptr loadFailure() const { return m_loadFailure; }
    // Why the rows could not be ordered (a ConversionError), or null.
    std::exception_ptr orderFailure() const { return m_orderFailure; }

    // -1, 0 or 1 as the first row's failed attempts are fewer, as many or more: the order of
    // the list. Each row's text is converted once, before anything is ordered, so a text that
    // is no number stops the ordering before it starts.
    static int LstHistorialCompare(std::int32_t failedAttempts1, std::int32_t failedAttempts2);

private:
    static std::vector<Row> ordered(const std::vector<Row> &rows);

    std::vector<QString> m_texts;
    std::vector<Row> m_rows;
    std::exception_ptr m_loadFailure;
    std::exception_ptr m_orderFailure;
};
