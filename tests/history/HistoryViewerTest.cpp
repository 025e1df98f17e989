/*
 * Drives the viewer window of a game's history over a file in a temporary folder, and checks what
 * it lists, what the file holds afterwards and what it reports. A typical test stores bytes, shows
 * the viewer (showing is what loads the file), acts by key, click or menu item, then compares the
 * row texts and the raw bytes. Fresh fixtures are built before a test and taken down after it, and
 * the viewer's questions are answered by a callback that also records them. A separate observer
 * follows the list model by its signals alone, to check that they tell of the ranks a deletion
 * changes.
 */
#include "history/HistoryViewer.h"

#include "DialogTestSupport.h"
#include "FileSizeLimit.h"
#include "HelperProcess.h"
#include "SocketFile.h"
#include "TempFolder.h"

#include <QAccessible>
#include <QAction>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The UTF-8 byte order mark. A delete is expected to write it even where the stored input had
// none, as in deletingEitherTwinErasesTheLaterSection.
const QByteArray Bom = QByteArrayLiteral("\xEF\xBB\xBF");

// Has to stay wider than the 178 pixels of the name column, or cutCellShowsItsWholeText would wait
// for a tip on a name that fits. The accented letter takes two bytes in the file, hence the toUtf8
// in storeRanked.
const QString LongName = QStringLiteral("Maximiliano Fernández de la Cruz y Ortega");

// Three results stored in the order 30, 5, 12 failed attempts; Bob has no time.
const QByteArray ThreeEntries = Bom
    + "[Ann]\r\nTiempo=04:00\r\nIntentos=30\r\n\r\n"
      "[Bob]\r\nIntentos=5\r\n\r\n"
      "[Cid]\r\nTiempo=02:10\r\nIntentos=12\r\n\r\n";

// Watches a model as a view or a screen reader does: it keeps the texts of the rank column as
// the model's signals tell it, and what each signal said.
class ModelObserver
{
public:
    // The lambdas keep a pointer to this observer. Its QObject member makes the class impossible
    // to copy, so that pointer cannot end up meaning another observer.
    explicit ModelObserver(const QAbstractItemModel *model)
        : m_model(model)
    {
        // The starting ranks are read before any signal comes, as the removals that follow are
        // applied to this list by position.
        reread();
        QObject::connect(model, &QAbstractItemModel::modelReset, &m_context, [this] {
            m_events.append(u"reset"_s);
            reread();
        });
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, &m_context,
            [this](const QModelIndex &, int first, int last) {
                // The model has already dropped the rows when this signal comes, so the kept list
                // is cut by the positions alone and the other texts are not read again. Removing
                // row 2 of five leaves "1.", "2.", "4.", "5." here until a change signal corrects
                // them.
                m_events.append(u"rows %1-%2 removed"_s.arg(first).arg(last));
                m_ranks.remove(first, last - first + 1);
            });
        QObject::connect(model, &QAbstractItemModel::dataChanged, &m_context,
            [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                m_events.append(u"rows %1-%2, columns %3-%4 changed"_s.arg(topLeft.row())
                                    .arg(bottomRight.row())
                                    .arg(topLeft.column())
                                    .arg(bottomRight.column()));
                // A change that starts right of column 0 leaves the ranks as they were.
                if (topLeft.column() > 0)
                    return;
                // The second bound keeps a range that goes past the kept rows from writing outside
                // the list.
                for (int row = topLeft.row(); row <= bottomRight.row() && row < m_ranks.size();
                     ++row)
                    m_ranks[row] = rankAt(row);
            });
    }

    // The ranks as the signals told them.
    QStringList ranks() const { return m_ranks; }
    // The ranks the model holds now.
    QStringList modelRanks() const
    {
        // Asks the model afresh, so a difference from ranks() means that a change was made without
        // a signal for it.
        QStringList ranks;
        for (int row = 0; row < m_model->rowCount(); ++row)
            ranks.append(rankAt(row));
        return ranks;
    }
    QStringList events() const { return m_events; }
    void clearEvents() { m_events.clear(); }

private:
    QString rankAt(int row) const { return m_model->index(row, 0).data().toString(); }
    void reread() { m_ranks = modelRanks(); }

    // Not owned: the model has to outlive the calls made here.
    const QAbstractItemModel *m_model;
    // Receiver of the connections. They end when it is destroyed with the observer, so no later
    // signal reaches a lambda whose observer is gone.
    QObject m_context;
    QStringList m_ranks;
    QStringList m_events;
};

} // namespace

// Qt Test runs the private slots as tests, with init before and cleanup after each run. A slot
// ending in _data supplies the rows for the test of the same name, and init and cleanup run again
// for each of those rows.
class HistoryViewerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void createsItsLayout();
    void listsFewestFailedAttemptsFirst();
    void showsTheSameRowsAtEveryShowing();
    void ordersTheWholeRangeOfNumbers();
    void withoutAFileListsNothing();
    void fileThatCannotBeOpenedIsReportedAndTheViewerOpensEmpty();
    void sameNameInAnotherCaseShowsTheLaterValuesTwice();
    void textThatIsNoNumberLeavesRowsUnnumbered_data();
    void textThatIsNoNumberLeavesRowsUnnumbered();
    void deleteKeyAsksOnceAndErasesOnYes();
    void deleteKeyAnsweredNoChangesNothing();
    void deletionLeavesNoRowSelected();
    void deleteKeyIgnoredWithoutSelection_data();
    void deleteKeyIgnoredWithoutSelection();
    void deletingTheOnlyRowLeavesTheMarkAlone();
    void deleteItemAsksOnceItHasAnswered();
    void deletingEitherTwinErasesTheLaterSection();
    void failedWriteOnDeleteIsReportedAndTheListStaysAsTheFileIs();
    void menuItemEnabledOnlyWithASelection_data();
    void menuItemEnabledOnlyWithASelection();
    void resetAnsweredNoChangesNothing();
    void resetAnsweredYesDeletesTheFile();
    void resetAfterTheFileWentChangesNothing();
    void escapeStaysAndEnterCloses();
    void questionIsAYesNoBoxOwnedByTheViewer();
    void oddFileIsReportedWithoutHanging_data();
    void oddFileIsReportedWithoutHanging();
    void closingLetsGoOfTheListedCopy();
    void focusRunsFromTheListAtEveryShowing();
    void deleteWaitsForAnotherProgramsChange();
    void noRowLooksChosenUntilThePlayerPicksOne();
    void threeDigitRanksFitTheirColumn();
    void cutCellShowsItsWholeText_data();
    void cutCellShowsItsWholeText();
    void listIsNamedForAssistiveTechnology();
    void deleteTellsObserversOfTheListEveryRankThatChanged_data();
    void deleteTellsObserversOfTheListEveryRankThatChanged();

private:
    void store(const QByteArray &bytes);
    // The raw bytes, so comparisons also cover the mark, the line ends and the blank line after a
    // section.
    QByteArray stored() const { return TempFolder::read(m_folder->historyFile()); }
    QStringList rowTexts() const;
    void selectRow(int index);
    void answerQuestions(bool yes);
    void storeRanked(int entries);
    QRect shownCell(int row, int column) const;

    // Declared in the order they are built. Members are destroyed in reverse, so here too the
    // viewer goes before the recorder and the folder it works with.
    std::unique_ptr<TempFolder> m_folder;
    std::unique_ptr<ErrorRecorder> m_errors;
    std::unique_ptr<HistoryViewer> m_viewer;
    // The question texts in the order asked, which lets a test check both the wording and that a
    // question came just once.
    QStringList m_questions;
    // Questions asked with another owner than the viewer, which could open behind it.
    QStringList m_strayQuestions;
};

// The viewer is built while the history file does not exist yet; a test stores its file afterwards
// and then shows the viewer.
void HistoryViewerTest::init()
{
    m_folder = std::make_unique<TempFolder>();
    QVERIFY(m_folder->isValid());
    m_errors = std::make_unique<ErrorRecorder>();
    m_viewer = std::make_unique<HistoryViewer>(HistoryFile(m_folder->historyFolder()));
    m_questions.clear();
    m_strayQuestions.clear();
    // Yes is the standing answer, so a test about refusal has to call answerQuestions(false)
    // itself. Without an asker the viewer would open a modal box and the test would stand still.
    answerQuestions(true);
}

void HistoryViewerTest::cleanup()
{
    // The viewer goes first, while the recorder and the folder are still there. The check for
    // stray questions comes last because a failing QVERIFY2 returns at once and would skip the
    // resets.
    m_viewer.reset();
    m_errors.reset();
    m_folder.reset();
    QVERIFY2(m_strayQuestions.isEmpty(),
        qPrintable(u"not owned by the viewer: "_s + m_strayQuestions.join(u", "_s)));
}

// A QVERIFY that fails in a helper marks the test as failed but returns from the helper alone, so
// the calling test still runs on. The same holds for selectRow.
void HistoryViewerTest::store(const QByteArray &bytes)
{
    QVERIFY(QDir().mkpath(m_folder->historyFolder()));
    TempFolder::write(m_folder->historyFile(), bytes);
}

// Every row as "rank|name|failed attempts|time".
QStringList HistoryViewerTest::rowTexts() const
{
    // Reads the display texts through the model, so cells that are scrolled away or cut count in
    // full. A missing value leaves its place empty: Bob without a time gives "1.|Bob|5|".
    const QAbstractItemModel *model = m_viewer->resultList->model();
    QStringList rows;
    for (int row = 0; row < model->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < model->columnCount(); ++column)
            cells.append(model->index(row, column).data().toString());
        rows.append(cells.join(u'|'));
    }
    return rows;
}

// Chooses a row by a real click on its rank cell, as the player would. The index is the place in
// the list, not in the file: with ThreeEntries, row 0 is Bob, the second section stored. The row
// has to be in sight, since nothing is scrolled here.
void HistoryViewerTest::selectRow(int index)
{
    QTreeView *list = m_viewer->resultList;
    const QModelIndex row = list->model()->index(index, 0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(row).center());
    QVERIFY(list->selectionModel()->isRowSelected(index));
}

// Entries "Player 0", "Player 1"... with as many failed attempts as their number, so that each
// is ranked one above it; the first has a name too long for its column.
void HistoryViewerTest::storeRanked(int entries)
{
    QByteArray bytes = Bom + "[" + LongName.toUtf8() + "]\r\nIntentos=0\r\n";
    // Starts at 1 because the long name has taken 0. storeRanked(5) therefore writes the numbers 0
    // to 4, listed with the ranks "1." to "5.".
    for (int entry = 1; entry < entries; ++entry)
        bytes += "[Player " + QByteArray::number(entry)
            + "]\r\nIntentos=" + QByteArray::number(entry) + "\r\n";
    store(bytes);
}

// The cell of the list at row and column, scrolled into sight, in the list's viewport.
QRect HistoryViewerTest::shownCell(int row, int column) const
{
    QTreeView *list = m_viewer->resultList;
    const QModelIndex cell = list->model()->index(row, column);
    // Scrolling has to come first: visualRect depends on the scroll position, and a rectangle
    // taken before would lie outside the viewport for a row such as 999.
    list->scrollTo(cell);
    return list->visualRect(cell);
}

// Puts its asker in place of the one set before, on the viewer that exists now. A test that builds
// another viewer gets it without an asker.
void HistoryViewerTest::answerQuestions(bool yes)
{
    m_viewer->setAsker([this, yes](QWidget *owner, const QString &text) {
        // The viewer is looked up when the question comes. A wrong owner is only noted here, and
        // cleanup turns it into a failure.
        if (owner != m_viewer.get())
            m_strayQuestions.append(text);
        m_questions.append(text);
        return yes;
    });
}

void HistoryViewerTest::createsItsLayout()
{
    QCOMPARE(m_viewer->windowTitle(), QStringLiteral("Game History"));
    QCOMPARE(m_viewer->size(), QSize(389, 178));
    QCOMPARE(m_viewer->resultList->geometry(), QRect(8, 8, 373, 130));
    QCOMPARE(m_viewer->resetButton->geometry(), QRect(225, 145, 75, 25));
    QCOMPARE(m_viewer->closeButton->geometry(), QRect(306, 145, 75, 25));
    QVERIFY(m_viewer->closeButton->isDefault());
    const QAbstractItemModel *model = m_viewer->resultList->model();
    const QStringList headers { u"#"_s, u"Name"_s, u"Failed attempts"_s, u"Time"_s };
    // Together 351 pixels, 22 less than the width of the list.
    const QList<int> widths { 30, 178, 88, 55 };
    for (int column = 0; column < headers.size(); ++column) {
        QCOMPARE(model->headerData(column, Qt::Horizontal).toString(), headers[column]);
        QCOMPARE(m_viewer->resultList->columnWidth(column), widths[column]);
    }
    QCOMPARE(m_viewer->deleteResultAction->text(), QStringLiteral("Delete Selected Item"));
    QCOMPARE(m_viewer->resultList->objectName(), u"LstHistorial"_s);
    QCOMPARE(m_viewer->resetButton->objectName(), u"BtnBorrarHistorial"_s);

    // Moved to the corner first, so that the zero offset below shows the centring done by show and
    // not a lucky starting place.
    m_viewer->move(0, 0);
    m_viewer->show();
    QCOMPARE(offsetFromScreenCentre(*m_viewer), QPoint());
}

void HistoryViewerTest::listsFewestFailedAttemptsFirst()
{
    store(ThreeEntries);
    m_viewer->show();
    // The numbers are chosen so that ordering them as text would fail: "12" and "30" sort before
    // "5", while as numbers 5 comes first.
    QCOMPARE(
        rowTexts(), QStringList({ u"1.|Bob|5|"_s, u"2.|Cid|12|02:10"_s, u"3.|Ann|30|04:00"_s }));
    QVERIFY(m_viewer->resetButton->isEnabled());
    QVERIFY(m_errors->texts.isEmpty());
}

void HistoryViewerTest::ordersTheWholeRangeOfNumbers()
{
    // Holds both ends of the 32-bit range, where a comparison by subtraction would overflow. "+3"
    // and "3" are equal as numbers, so C and E keep the order of the file, and the cell shows the
    // text as stored, plus sign included.
    store("[A]\r\nIntentos=2147483647\r\n[B]\r\nIntentos=-2147483648\r\n[C]\r\nIntentos=+3\r\n"
          "[D]\r\nIntentos=-5\r\n[E]\r\nIntentos=3\r\n[F]\r\nIntentos=0\r\n");
    m_viewer->show();
    QCOMPARE(rowTexts(),
        QStringList({ u"1.|B|-2147483648|"_s, u"2.|D|-5|"_s, u"3.|F|0|"_s, u"4.|C|+3|"_s,
            u"5.|E|3|"_s, u"6.|A|2147483647|"_s }));
}

void HistoryViewerTest::showsTheSameRowsAtEveryShowing()
{
    store(ThreeEntries);
    m_viewer->show();
    const QStringList first = rowTexts();
    // Closing empties the list and showing fills it again, so rows must neither double nor change
    // their order.
    m_viewer->close();
    m_viewer->show();
    QCOMPARE(rowTexts(), first);
}

void HistoryViewerTest::withoutAFileListsNothing()
{
    // A first showing with rows comes before the file is removed, so rows left over from it would
    // be noticed. A missing file counts as an empty history and is not reported.
    store(ThreeEntries);
    m_viewer->show();
    m_viewer->close();
    QVERIFY(QFile::remove(m_folder->historyFile()));
    m_viewer->show();
    QCOMPARE(rowTexts(), QStringList());
    QVERIFY(!m_viewer->resetButton->isEnabled());
    QVERIFY(m_errors->texts.isEmpty());
}

void HistoryViewerTest::fileThatCannotBeOpenedIsReportedAndTheViewerOpensEmpty()
{
    QVERIFY(QDir().mkpath(m_folder->historyFolder()));
    // A socket at the file's path exists but cannot be opened as a file. Unlike a missing file
    // this has to be reported, with the system's reason at the end of the message.
    const SocketFile socket(m_folder->historyFile());
    QVERIFY(socket.isBound());
    m_viewer->show();
    QVERIFY(m_viewer->isVisible());
    QCOMPARE(rowTexts(), QStringList());
    QVERIFY(!m_viewer->resetButton->isEnabled());
    QCOMPARE(m_errors->texts,
        QStringList { QStringLiteral("Cannot open file \"%1\". No such device or address")
                          .arg(m_folder->historyFile()) });
}

void HistoryViewerTest::sameNameInAnotherCaseShowsTheLaterValuesTwice()
{
    // Both headers give a row, with the blanks around the second name dropped, but the values are
    // looked up by a name without regard to case and the later section wins. Both rows thus show 3
    // and 02:00, and the 9 and 01:00 appear nowhere.
    store("[Ace]\r\nTiempo=01:00\r\nIntentos=9\r\n[ ACE ]\r\nTiempo=02:00\r\nIntentos=3\r\n");
    m_viewer->show();
    QCOMPARE(rowTexts(), QStringList({ u"1.|Ace|3|02:00"_s, u"2.|ACE|3|02:00"_s }));
}

void HistoryViewerTest::textThatIsNoNumberLeavesRowsUnnumbered_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("error");
    QTest::newRow("letters") << QByteArray("[Ann]\r\nIntentos=5\r\n[Bob]\r\nIntentos=abc\r\n")
                             << QStringLiteral("'abc' is not a valid integer value");
    // A section without the key reads as empty text, which is no number either, so the message
    // quotes nothing between its marks.
    QTest::newRow("missing key") << QByteArray("[Ann]\r\nIntentos=5\r\n[Bob]\r\nTiempo=01:00\r\n")
                                 << QStringLiteral("'' is not a valid integer value");
    // One more than 2147483647, the largest 32-bit integer.
    QTest::newRow("out of range") << QByteArray(
        "[Ann]\r\nIntentos=5\r\n[Bob]\r\nIntentos=2147483648\r\n")
                                  << QStringLiteral("'2147483648' is not a valid integer value");
}

void HistoryViewerTest::textThatIsNoNumberLeavesRowsUnnumbered()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, error);
    store(file);
    m_viewer->show();
    QVERIFY(m_viewer->isVisible());
    // One report for the whole list, not one for each row.
    QCOMPARE(m_errors->texts, QStringList { error });
    QCOMPARE(rowTexts().size(), 2);
    // An empty rank makes the text start with the separator. One bad number takes the ranks from
    // both rows, including Ann's, whose 5 is valid.
    for (const QString &row : rowTexts())
        QVERIFY2(row.startsWith(u'|'), qPrintable(row));
    QVERIFY(m_viewer->resetButton->isEnabled());
}

void HistoryViewerTest::deleteKeyAsksOnceAndErasesOnYes()
{
    store(ThreeEntries);
    m_viewer->show();
    selectRow(1);
    // Shift is held down to check that the key counts with a modifier too.
    QTest::keyClick(m_viewer->resultList, Qt::Key_Delete, Qt::ShiftModifier);
    QCOMPARE(m_questions, QStringList { u"Are you sure you want to delete the selected item?"_s });
    // Ann moves up from rank 3 to 2 once Cid is gone. The file keeps its own order, Ann before
    // Bob, whatever order the list shows.
    QCOMPARE(rowTexts(), QStringList({ u"1.|Bob|5|"_s, u"2.|Ann|30|04:00"_s }));
    QCOMPARE(
        stored(), Bom + "[Ann]\r\nTiempo=04:00\r\nIntentos=30\r\n\r\n[Bob]\r\nIntentos=5\r\n\r\n");
    QVERIFY(m_viewer->resetButton->isEnabled());
}

void HistoryViewerTest::deletionLeavesNoRowSelected()
{
    store(ThreeEntries);
    m_viewer->show();
    selectRow(0);
    // If the selection passed on to the next row, a second press would erase a result the player
    // never chose.
    QTest::keyClick(m_viewer->resultList, Qt::Key_Delete);
    QCOMPARE(rowTexts().size(), 2);
    QVERIFY(!m_viewer->resultList->selectionModel()->hasSelection());
    // A second Delete finds nothing chosen: it asks nothing and deletes nothing.
    QTest::keyClick(m_viewer->resultList, Qt::Key_Delete);
    QCOMPARE(m_questions.size(), 1);
    QCOMPARE(rowTexts().size(), 2);
    // Called directly to bring the menu item's state up to date without opening the menu.
    m_viewer->prepareResultMenu();
    QVERIFY(!m_viewer->deleteResultAction->isEnabled());
}

void HistoryViewerTest::deleteKeyAnsweredNoChangesNothing()
{
    store(ThreeEntries);
    answerQuestions(false);
    m_viewer->show();
    selectRow(0);
    QTest::keyClick(m_viewer->resultList, Qt::Key_Delete);
    QCOMPARE(m_questions.size(), 1);
    QCOMPARE(rowTexts().size(), 3);
    QCOMPARE(stored(), ThreeEntries);
}

void HistoryViewerTest::deleteKeyIgnoredWithoutSelection_data()
{
    QTest::addColumn<bool>("select");
    QTest::addColumn<int>("key");
    // The first row has the right key but no selection; the other two have a selection but the
    // wrong key. Either lack has to be enough to keep the viewer from asking.
    QTest::newRow("Delete, nothing selected") << false << int(Qt::Key_Delete);
    QTest::newRow("Backspace, a row selected") << true << int(Qt::Key_Backspace);
    QTest::newRow("D, a row selected") << true << int(Qt::Key_D);
}

void HistoryViewerTest::deleteKeyIgnoredWithoutSelection()
{
    QFETCH(bool, select);
    QFETCH(int, key);
    store(ThreeEntries);
    m_viewer->show();
    if (select)
        selectRow(0);
    QTest::keyClick(m_viewer->resultList, Qt::Key(key));
    QVERIFY(m_questions.isEmpty());
    QCOMPARE(rowTexts().size(), 3);
    QCOMPARE(stored(), ThreeEntries);
}

void HistoryViewerTest::deletingTheOnlyRowLeavesTheMarkAlone()
{
    store("[Ace]\r\nTiempo=01:00\r\nIntentos=9\r\n");
    m_viewer->show();
    selectRow(0);
    m_viewer->deleteResultAction->trigger();
    // The item's command runs after trigger has returned, so the result has to be awaited through
    // the event loop. The Delete key needs no such wait in the other tests.
    QTRY_COMPARE(rowTexts(), QStringList());
    QVERIFY(!m_viewer->resetButton->isEnabled());
    // The file stays behind with nothing but its mark; removing the file itself is left to the
    // reset button.
    QCOMPARE(stored(), Bom);

    // A file holding just the mark has to load as an empty history without an error.
    m_viewer->close();
    m_viewer->show();
    QCOMPARE(rowTexts(), QStringList());
    QVERIFY(m_errors->texts.isEmpty());
}

// The popup menu's item runs its command once whatever chose it (a screen reader's call to
// the item) has had its answer: the question it asks would otherwise keep the caller waiting.
void HistoryViewerTest::deleteItemAsksOnceItHasAnswered()
{
    store(ThreeEntries);
    m_viewer->show();
    selectRow(0);
    bool triggering = true;
    QList<bool> askedWhileTriggering;
    // Replaces the asker from init and notes for each question whether trigger was still running.
    // It refers to locals of this test, so no question may come after the test returns.
    m_viewer->setAsker([&](QWidget *, const QString &) {
        askedWhileTriggering << triggering;
        return false;
    });
    m_viewer->deleteResultAction->trigger();
    triggering = false;
    // Exactly one entry, and that one false: asked once, after trigger was done.
    QTRY_COMPARE(askedWhileTriggering, QList<bool> { false });
    QCOMPARE(stored(), ThreeEntries);
}

void HistoryViewerTest::deletingEitherTwinErasesTheLaterSection()
{
    // Both twins show the 3 of the later section, as lookups ignore case.
    store("[Ace]\r\nIntentos=9\r\n[ace]\r\nIntentos=3\r\n[Bob]\r\nIntentos=4\r\n");
    m_viewer->show();
    QCOMPARE(rowTexts(), QStringList({ u"1.|Ace|3|"_s, u"2.|ace|3|"_s, u"3.|Bob|4|"_s }));
    selectRow(0);
    QTest::keyClick(m_viewer->resultList, Qt::Key_Delete);
    // The list drops the row that was chosen, and the file loses the later section. The list is
    // not read again after a delete, so the row left over still shows 3 while the section left in
    // the file holds 9.
    QCOMPARE(rowTexts(), QStringList({ u"1.|ace|3|"_s, u"2.|Bob|4|"_s }));
    QCOMPARE(stored(), Bom + "[Ace]\r\nIntentos=9\r\n\r\n[Bob]\r\nIntentos=4\r\n\r\n");
}

void HistoryViewerTest::failedWriteOnDeleteIsReportedAndTheListStaysAsTheFileIs()
{
    const QStringList listed { u"1.|Bob|5|"_s, u"2.|Cid|12|02:10"_s, u"3.|Ann|30|04:00"_s };
    store(ThreeEntries);
    m_viewer->show();
    selectRow(0);
    {
        // Applies to this block alone, so that the delete further down can write again.
        const FileSizeLimit limit(1);
        QTest::keyClick(m_viewer->resultList, Qt::Key_Delete);
    }
    QCOMPARE(m_errors->texts.size(), 1);
    // Just the start is compared, since the system's own reason follows it.
    QVERIFY(m_errors->texts.first().startsWith(
        QStringLiteral("Cannot create file \"%1\".").arg(m_folder->historyFile())));
    QCOMPARE(stored(), ThreeEntries);
    QCOMPARE(rowTexts(), listed);
    QVERIFY(m_viewer->resetButton->isEnabled());

    // The row the player chose is still there to delete, once the file can be written.
    QVERIFY(m_viewer->resultList->selectionModel()->isRowSelected(0));
    QTest::keyClick(m_viewer->resultList, Qt::Key_Delete);
    // Still the one report from before: the second delete adds none.
    QCOMPARE(m_errors->texts.size(), 1);
    QCOMPARE(rowTexts(), QStringList({ u"1.|Cid|12|02:10"_s, u"2.|Ann|30|04:00"_s }));
    QCOMPARE(stored(),
        Bom
            + "[Ann]\r\nTiempo=04:00\r\nIntentos=30\r\n\r\n"
              "[Cid]\r\nTiempo=02:10\r\nIntentos=12\r\n\r\n");
}

void HistoryViewerTest::menuItemEnabledOnlyWithASelection_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("select");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("empty list") << QByteArray() << false << false;
    QTest::newRow("rows, none selected") << ThreeEntries << false << false;
    QTest::newRow("a row selected") << ThreeEntries << true << true;
}

void HistoryViewerTest::menuItemEnabledOnlyWithASelection()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, select);
    QFETCH(bool, enabled);
    store(file);
    m_viewer->show();
    // Set to the opposite of what is expected, so the check passes only if the menu request itself
    // puts the state right.
    m_viewer->deleteResultAction->setEnabled(!enabled);
    if (select)
        selectRow(2);
    QWidget *viewport = m_viewer->resultList->viewport();
    // Sent to the viewport, where a right click would arrive. The call returns with the menu still
    // open, which lets the test look at the item before closing the menu.
    QContextMenuEvent menuRequest(
        QContextMenuEvent::Mouse, QPoint(10, 10), viewport->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(viewport, &menuRequest);
    QVERIFY(m_viewer->resultMenu->isVisible());
    QCOMPARE(m_viewer->deleteResultAction->isEnabled(), enabled);
    m_viewer->resultMenu->close();
}

void HistoryViewerTest::resetAnsweredNoChangesNothing()
{
    store(ThreeEntries);
    answerQuestions(false);
    m_viewer->show();
    QTest::mouseClick(m_viewer->resetButton, Qt::LeftButton);
    QCOMPARE(m_questions,
        QStringList { u"Are you sure you want to completely delete the game history?"_s });
    QCOMPARE(rowTexts().size(), 3);
    QCOMPARE(stored(), ThreeEntries);
}

void HistoryViewerTest::resetAnsweredYesDeletesTheFile()
{
    store(ThreeEntries);
    m_viewer->show();
    QTest::mouseClick(m_viewer->resetButton, Qt::LeftButton);
    // The reset removes the file as a whole, while a delete of the last row leaves one behind. The
    // folder has to stay.
    QVERIFY(!QFileInfo::exists(m_folder->historyFile()));
    QVERIFY(QFileInfo(m_folder->historyFolder()).isDir());
    QCOMPARE(rowTexts(), QStringList());
    QVERIFY(!m_viewer->resetButton->isEnabled());
}

void HistoryViewerTest::resetAfterTheFileWentChangesNothing()
{
    store(ThreeEntries);
    m_viewer->show();
    // Taken away behind the viewer's back, after the rows were loaded. The reset is answered yes
    // but finds no file, so the rows and the button stay as they are and nothing is reported.
    QVERIFY(QFile::remove(m_folder->historyFile()));
    QTest::mouseClick(m_viewer->resetButton, Qt::LeftButton);
    QCOMPARE(rowTexts().size(), 3);
    QVERIFY(m_viewer->resetButton->isEnabled());
    QVERIFY(m_errors->texts.isEmpty());
}

void HistoryViewerTest::escapeStaysAndEnterCloses()
{
    store(ThreeEntries);
    m_viewer->show();
    // Both keys go to the list and not to a button, as they would when the player has just opened
    // the viewer.
    QTest::keyClick(m_viewer->resultList, Qt::Key_Escape);
    QVERIFY(m_viewer->isVisible());
    QTest::keyClick(m_viewer->resultList, Qt::Key_Return);
    QVERIFY(!m_viewer->isVisible());
    QCOMPARE(stored(), ThreeEntries);
}

void HistoryViewerTest::questionIsAYesNoBoxOwnedByTheViewer()
{
    store(ThreeEntries);
    // A viewer of its own, with the question box it asks when no test answers for it.
    m_viewer = std::make_unique<HistoryViewer>(HistoryFile(m_folder->historyFolder()));
    m_viewer->show();
    selectRow(0);
    bool answered = false;
    // The key press below does not return until the box is answered, so the checks are queued
    // beforehand and run inside the box's own event loop.
    QTimer::singleShot(0, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        QCOMPARE(box->parentWidget(), m_viewer.get());
        QCOMPARE(box->windowTitle(), QStringLiteral("Confirmation"));
        QCOMPARE(box->text(), QStringLiteral("Are you sure you want to delete the selected item?"));
        QCOMPARE(box->icon(), QMessageBox::Question);
        // Yes is the button that Enter would press, so the test has to click No to leave the row
        // in place.
        QCOMPARE(box->defaultButton(), box->button(QMessageBox::Yes));
        QVERIFY(box->button(QMessageBox::No));
        box->button(QMessageBox::No)->click();
        answered = true;
    });
    QTest::keyClick(m_viewer->resultList, Qt::Key_Delete);
    // Shows that the queued checks ran to their end; a box that did not open would leave this
    // false.
    QVERIFY(answered);
    QCOMPARE(rowTexts().size(), 3);
    QCOMPARE(stored(), ThreeEntries);
}

void HistoryViewerTest::oddFileIsReportedWithoutHanging_data()
{
    addOddFileRows();
}

void HistoryViewerTest::oddFileIsReportedWithoutHanging()
{
    QFETCH(OddFiles::Kind, kind);
    // Set up before the odd file is made and opened, so that a hang in either step falls within
    // its watch.
    const OddFiles::Watchdog watchdog(OddFiles::HangSeconds);
    QVERIFY(QDir().mkpath(m_folder->historyFolder()));
    QVERIFY(OddFiles::make(kind, m_folder->historyFile(), m_folder->path()));
    m_viewer->show();
    QVERIFY(m_viewer->isVisible());
    QCOMPARE(rowTexts(), QStringList());
    QVERIFY(!m_viewer->resetButton->isEnabled());
    QCOMPARE(m_errors->texts, QStringList { OddFiles::openError(m_folder->historyFile()) });
    // Looked at after the showing, since loading must leave a device as it was.
    QVERIFY2(OddFiles::devicesAreWhole(kind, m_folder->historyFile()), "a device was replaced");
}

void HistoryViewerTest::closingLetsGoOfTheListedCopy()
{
    // The rows view the loaded copy's text: no rows, no copy kept.
    store(ThreeEntries);
    m_viewer->show();
    QCOMPARE(rowTexts().size(), 3);
    // Closes by the button, where other tests call close(); the rows have to go this way as well.
    QTest::mouseClick(m_viewer->closeButton, Qt::LeftButton);
    QVERIFY(!m_viewer->isVisible());
    QCOMPARE(m_viewer->resultList->model()->rowCount(), 0);
    m_viewer->show();
    QCOMPARE(
        rowTexts(), QStringList({ u"1.|Bob|5|"_s, u"2.|Cid|12|02:10"_s, u"3.|Ann|30|04:00"_s }));
}

void HistoryViewerTest::focusRunsFromTheListAtEveryShowing()
{
    store(ThreeEntries);
    // Twice, since the focus must return to the list at a later showing and not just at the first.
    for (int showing = 0; showing < 2; ++showing) {
        m_viewer->show();
        m_viewer->activateWindow();
        // Without an active window there is no focus widget to compare.
        QVERIFY(QTest::qWaitForWindowActive(m_viewer.get()));
        QCOMPARE(QApplication::focusWidget(), m_viewer->resultList);
        m_viewer->close();
        // Carries out at once the deletions that closing may have put off with deleteLater, so
        // that the next showing starts after them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // A further showing for the Tab order: list, reset button, close button.
    m_viewer->show();
    m_viewer->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_viewer.get()));
    QTest::keyClick(m_viewer->resultList, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), m_viewer->resetButton);
    QTest::keyClick(m_viewer->resetButton, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), m_viewer->closeButton);
}

void HistoryViewerTest::deleteWaitsForAnotherProgramsChange()
{
    // Another program holds the history while it saves a result from its own copy; a delete
    // that did not wait would be undone by that program's write.
    constexpr int HoldMs = 500;
    store(ThreeEntries);
    m_viewer->show();
    HelperProcess holder;
    QVERIFY(holder.start({ QStringLiteral("hold"), m_folder->historyFolder(), QStringLiteral("Dee"),
        QString::number(HoldMs) }));
    holder.go();
    // Waits for the helper to say that it holds the lock. Without this the delete could run first
    // and the test would pass without any waiting.
    QCOMPARE(holder.readLine(), QByteArray("locked\n"));
    selectRow(0);
    QTest::keyClick(m_viewer->resultList, Qt::Key_Delete);
    QVERIFY2(holder.succeeded(), qPrintable(holder.errors()));
    // Dee is in the file but not in the list, which shows what was loaded at the showing less the
    // deleted row.
    QCOMPARE(rowTexts(), QStringList({ u"1.|Cid|12|02:10"_s, u"2.|Ann|30|04:00"_s }));
    // Both changes survive: Bob is gone and Dee, saved by the other program, is kept. This needs
    // the delete to work on the file as it is after the wait, not on the copy loaded earlier.
    QCOMPARE(stored(),
        Bom
            + "[Ann]\r\nTiempo=04:00\r\nIntentos=30\r\n\r\n"
              "[Cid]\r\nTiempo=02:10\r\nIntentos=12\r\n\r\n[Dee]\r\nIntentos=0\r\n\r\n");
    QVERIFY(m_errors->texts.isEmpty());
}

void HistoryViewerTest::noRowLooksChosenUntilThePlayerPicksOne()
{
    // The list gets the focus by the keyboard, when styles draw every focus cue.
    store(ThreeEntries);
    m_viewer->show();
    m_viewer->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_viewer.get()));
    QTreeView *list = m_viewer->resultList;
    // Takes the focus off the list for the first picture. Tab from this last button then goes
    // round to the list, which counts as focus by keyboard.
    m_viewer->closeButton->setFocus();
    const QImage unfocused = list->viewport()->grab().toImage();
    QTest::keyClick(m_viewer->closeButton, Qt::Key_Tab);
    QVERIFY(list->hasFocus());
    // Without a current row there is none to draw a focus frame around, so the two pictures have
    // to match pixel for pixel.
    QVERIFY(!list->currentIndex().isValid());
    QCOMPARE(list->viewport()->grab().toImage(), unfocused);

    selectRow(1);
    QCOMPARE(list->currentIndex().row(), 1);
    QTest::keyClick(list, Qt::Key_Delete);
    QCOMPARE(m_questions.size(), 1);
    // The deletion has to clear the current row as well as the selection, or a neighbour would
    // look chosen.
    QVERIFY(!list->currentIndex().isValid());
}

void HistoryViewerTest::threeDigitRanksFitTheirColumn()
{
    // Drawn whole, "100." looks the same in its column as in one twice as wide.
    constexpr int Row = 99;
    // Row 99 needs 100 entries, and its rank is 99 + 1, "100.".
    storeRanked(Row + 1);
    m_viewer->show();
    QTreeView *list = m_viewer->resultList;
    const QRect cell = shownCell(Row, 0);
    QCOMPARE(cell.width(), 30);
    QCOMPARE(list->model()->index(Row, 0).data().toString(), QStringLiteral("100."));
    const QImage inColumn = list->viewport()->grab(cell).toImage();
    list->setColumnWidth(0, 2 * cell.width());
    // The same rectangle is grabbed again after widening. A text shortened to fit 30 pixels would
    // be drawn longer now and the pictures would differ.
    QCOMPARE(list->viewport()->grab(cell).toImage(), inColumn);
}

void HistoryViewerTest::cutCellShowsItsWholeText_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("tip");
    // An empty tip stands for no tip at all. Row 999 has a rank too wide for 30 pixels, "1000.",
    // while "100." in row 99 still fits.
    QTest::newRow("a name that fits") << 1 << 1 << QString();
    QTest::newRow("a name that is cut") << 0 << 1 << LongName;
    QTest::newRow("a three-digit rank") << 99 << 0 << QString();
    QTest::newRow("a four-digit rank") << 999 << 0 << QStringLiteral("1000.");
    QTest::newRow("failed attempts") << 999 << 2 << QString();
}

void HistoryViewerTest::cutCellShowsItsWholeText()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, tip);
    // A tip still open from the row before would be taken for this row's, and hiding may take a
    // moment, hence the wait.
    QToolTip::hideText();
    QTRY_VERIFY(!QToolTip::isVisible());
    storeRanked(1000);
    m_viewer->show();
    QWidget *viewport = m_viewer->resultList->viewport();
    const QPoint at = shownCell(row, column).center();
    // Sends the request for a tip straight away instead of resting the mouse over the cell until
    // Qt asks.
    QHelpEvent request(QEvent::ToolTip, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &request);
    QCOMPARE(QToolTip::isVisible() ? QToolTip::text() : QString(), tip);
    QToolTip::hideText();
}

void HistoryViewerTest::listIsNamedForAssistiveTechnology()
{
    // Qt keeps the interface, so the test must not delete it.
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(m_viewer->resultList);
    QVERIFY(list);
    QCOMPARE(list->text(QAccessible::Name), QStringLiteral("Game History"));
}

void HistoryViewerTest::deleteTellsObserversOfTheListEveryRankThatChanged_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QStringList>("ranks");
    // Five rows become four. The removal is told first, and the change is given in the new row
    // numbers, from the deleted place to row 3: deleting row 2 renumbers rows 2 and 3.
    QTest::newRow("the first of five")
        << 0 << QStringList { u"rows 0-0 removed"_s, u"rows 0-3, columns 0-0 changed"_s }
        << QStringList { u"1."_s, u"2."_s, u"3."_s, u"4."_s };
    QTest::newRow("the middle one")
        << 2 << QStringList { u"rows 2-2 removed"_s, u"rows 2-3, columns 0-0 changed"_s }
        << QStringList { u"1."_s, u"2."_s, u"3."_s, u"4."_s };
    QTest::newRow("the one before the last")
        << 3 << QStringList { u"rows 3-3 removed"_s, u"rows 3-3, columns 0-0 changed"_s }
        << QStringList { u"1."_s, u"2."_s, u"3."_s, u"4."_s };
    // No rank below it changes: only the removal is told.
    QTest::newRow("the last") << 4 << QStringList { u"rows 4-4 removed"_s }
                              << QStringList { u"1."_s, u"2."_s, u"3."_s, u"4."_s };
}

void HistoryViewerTest::deleteTellsObserversOfTheListEveryRankThatChanged()
{
    // The texts and pixels of the list come right whatever the model tells; a screen reader
    // knows only what it is told.
    QFETCH(int, row);
    QFETCH(QStringList, events);
    QFETCH(QStringList, ranks);
    storeRanked(5);
    m_viewer->show();
    // Made after the showing, so that the signals of loading do not get into the recorded events.
    ModelObserver observer(m_viewer->resultList->model());
    QCOMPARE(observer.ranks(), QStringList({ u"1."_s, u"2."_s, u"3."_s, u"4."_s, u"5."_s }));
    selectRow(row);
    QTest::keyClick(m_viewer->resultList, Qt::Key_Delete);
    QCOMPARE(m_questions.size(), 1);
    QCOMPARE(observer.events(), events);
    // First the model itself, then what its signals alone would have taught a listener. If the
    // change signal were missing, deleting the first row would leave the observer with "2." to
    // "5." while the model holds "1." to "4.".
    QCOMPARE(observer.modelRanks(), ranks);
    QCOMPARE(observer.ranks(), ranks);
}

// Makes the QApplication that widgets need. The generated .moc is included after it because the
// class with Q_OBJECT is defined in this source and not in a header.
QTEST_MAIN(HistoryViewerTest)
#include "HistoryViewerTest.moc"
