/*
 * Drives a ResultDialog with simulated keys, clicks and pastes, then compares its widgets, the
 * reported errors and the exact bytes of the history file. Qt Test calls init() before and
 * cleanup() after each test function and each data row, so a test shares nothing with the next
 * one. Slots ending in _data supply the rows that their namesakes fetch by column name. Most tests
 * start with typeName(), trigger Save and then look at the disk through stored(). The last test
 * also runs a second process that competes for the same history.
 */
#include "history/ResultDialog.h"

#include "DialogTestSupport.h"
#include "HelperProcess.h"
#include "TempFolder.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <memory>

class ResultDialogTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void createsAtItsPlace();
    void showsTheFinishedGame();
    void screenReadersNameTheFieldAndThePicture();
    void enterSavesTheResult();
    void emptyNameDoesNothing();
    void blanksOnlyNameIsSaved();
    void secondShowingKeepsTheNameWithTheCaretAfterIt();
    void cancelCloseBoxAndEscapeWriteNothing();
    void nameTakesThirtyCharacters();
    void nameKeepsOnlyWholeCharacters_data();
    void nameKeepsOnlyWholeCharacters();
    void controlCharactersNeverReachTheFile_data();
    void controlCharactersNeverReachTheFile();
    void unreadableFileIsReportedAndTheDialogStays();
    void failedWriteIsReportedAndSaveCanBeRetried();
    void oddFileIsReportedWithoutHanging_data();
    void oddFileIsReportedWithoutHanging();
    void waitForAnotherProgramKeepsTheEventLoopRunning();

private:
    // Reads the disk anew on each call, so call it only after the save under test has ended.
    QByteArray stored() const { return TempFolder::read(m_folder->historyFile()); }
    void typeName(const QString &name);

    // Declared first so that it is destroyed last: the dialog works on paths inside this folder.
    std::unique_ptr<TempFolder> m_folder;
    std::unique_ptr<ErrorRecorder> m_errors;
    std::unique_ptr<ResultDialog> m_dialog;
};

namespace {
// The UTF-8 byte order mark. It is expected once, at the very start, even when the file holds
// several sections.
const QByteArray Bom = QByteArrayLiteral("\xEF\xBB\xBF");
}

// A failed check here returns early and leaves m_dialog null; Qt Test then skips the test function
// but still calls cleanup().
void ResultDialogTest::init()
{
    m_folder = std::make_unique<TempFolder>();
    QVERIFY(m_folder->isValid());
    m_errors = std::make_unique<ErrorRecorder>();
    m_dialog = std::make_unique<ResultDialog>(HistoryFile(m_folder->historyFolder()));
    // These values come back in the expected files as Intentos=12 and Tiempo=03:07.
    m_dialog->setFinishedGame(FinishedGame { 12, QStringLiteral("03:07") });
}

// Tears down in the reverse order of init(), so the dialog is gone before its folder is. Resetting
// a null pointer does nothing, which covers an init() that stopped halfway.
void ResultDialogTest::cleanup()
{
    m_dialog.reset();
    m_errors.reset();
    m_folder.reset();
}

// Replaces whatever name the field holds, since the dialog keeps its name from one showing to the
// next. An empty string sends no keys and just leaves a visible dialog with an empty field.
void ResultDialogTest::typeName(const QString &name)
{
    m_dialog->show();
    m_dialog->nameEdit->clear();
    QTest::keyClicks(m_dialog->nameEdit, name);
}

void ResultDialogTest::createsAtItsPlace()
{
    QCOMPARE(m_dialog->windowTitle(), QStringLiteral("Game Completed"));
    QCOMPARE(m_dialog->size(), QSize(218, 145));
    QCOMPARE(m_dialog->nameEdit->geometry(), QRect(8, 80, 201, 21));
    QCOMPARE(m_dialog->saveButton->geometry(), QRect(53, 112, 75, 25));
    QCOMPARE(m_dialog->cancelButton->geometry(), QRect(134, 112, 75, 25));
    QCOMPARE(m_dialog->starPicture->geometry(), QRect(8, 8, 48, 48));
    // The labels are sized to their texts; their places are fixed.
    QCOMPARE(m_dialog->congratulationLabel->pos(), QPoint(64, 8));
    QCOMPARE(m_dialog->elapsedTimeLabel->pos(), QPoint(64, 24));
    QCOMPARE(m_dialog->failedAttemptsLabel->pos(), QPoint(64, 40));
    QCOMPARE(m_dialog->namePrompt->pos(), QPoint(8, 64));
    QCOMPARE(m_dialog->saveButton->text(), QStringLiteral("Save"));
    QVERIFY(m_dialog->saveButton->isDefault());
    // Ties the object names to the members: renaming either object makes findChild() return null
    // and fails the test.
    QCOMPARE(m_dialog->findChild<QLineEdit *>(QStringLiteral("EditNombre")), m_dialog->nameEdit);
    QCOMPARE(
        m_dialog->findChild<QPushButton *>(QStringLiteral("BtnGuardar")), m_dialog->saveButton);

    // Moved away first, so that only centring done by the showing itself can bring the offset to
    // zero.
    m_dialog->move(0, 0);
    m_dialog->show();
    QCOMPARE(offsetFromScreenCentre(*m_dialog), QPoint());
    // focusWidget() names the child that gets the focus once the window is active, so this holds
    // even if the window system never activates the dialog.
    QCOMPARE(m_dialog->focusWidget(), m_dialog->nameEdit);
}

void ResultDialogTest::showsTheFinishedGame()
{
    QCOMPARE(m_dialog->failedAttemptsLabel->text(), QStringLiteral("Failed attempts: 12"));
    QCOMPARE(m_dialog->elapsedTimeLabel->text(), QStringLiteral("Elapsed time: 03:07"));
    // The label must have grown with its text; a narrower one would cut the time off.
    QVERIFY(m_dialog->elapsedTimeLabel->width() >= m_dialog->elapsedTimeLabel->sizeHint().width());
}

void ResultDialogTest::screenReadersNameTheFieldAndThePicture()
{
    const auto spoken = [](QWidget *widget) {
        return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
    };
    QCOMPARE(spoken(m_dialog->nameEdit), QStringLiteral("Enter your name:"));
    QCOMPARE(spoken(m_dialog->starPicture), QStringLiteral("Star"));
    // The field and its label know each other, so a screen reader reads the label with it.
    QAccessibleInterface *field = QAccessible::queryAccessibleInterface(m_dialog->nameEdit);
    // The filter keeps only objects that label the field. A name set directly on the field would
    // pass the check above without any such link.
    const auto labels = field->relations(QAccessible::Label);
    QCOMPARE(labels.size(), 1);
    QCOMPARE(labels.first().first->text(QAccessible::Name), QStringLiteral("Enter your name:"));
}

void ResultDialogTest::enterSavesTheResult()
{
    typeName(QStringLiteral("Ace"));
    QTest::keyClick(m_dialog->nameEdit, Qt::Key_Return);
    QVERIFY(!m_dialog->isVisible());
    // Fixes the format byte for byte: the name as section, Tiempo before Intentos, CRLF line ends
    // and an empty line after the section.
    QCOMPARE(stored(), Bom + "[Ace]\r\nTiempo=03:07\r\nIntentos=12\r\n\r\n");
    QVERIFY(m_errors->texts.isEmpty());
}

void ResultDialogTest::emptyNameDoesNothing()
{
    typeName(QString());
    QTest::mouseClick(m_dialog->saveButton, Qt::LeftButton);
    QTest::keyClick(m_dialog->nameEdit, Qt::Key_Return);
    QVERIFY(m_dialog->isVisible());
    // Not even the folder may appear, although a successful save creates it.
    QVERIFY(!QFileInfo::exists(m_folder->historyFolder()));
    QVERIFY(m_errors->texts.isEmpty());
}

// Counterpart of emptyNameDoesNothing(): the name is not trimmed, so three blanks count as a name
// and are written as they are.
void ResultDialogTest::blanksOnlyNameIsSaved()
{
    typeName(QStringLiteral("   "));
    QTest::mouseClick(m_dialog->saveButton, Qt::LeftButton);
    QVERIFY(!m_dialog->isVisible());
    QCOMPARE(stored(), Bom + "[   ]\r\nTiempo=03:07\r\nIntentos=12\r\n\r\n");
}

void ResultDialogTest::secondShowingKeepsTheNameWithTheCaretAfterIt()
{
    typeName(QStringLiteral("Ace"));
    QTest::keyClick(m_dialog->nameEdit, Qt::Key_Return);
    // Typing left the caret at 3 already; moving it to 0 makes the check below depend on the
    // second showing.
    m_dialog->nameEdit->setCursorPosition(0);

    m_dialog->setFinishedGame(FinishedGame { 4, QStringLiteral("01:00") });
    m_dialog->show();
    QCOMPARE(m_dialog->nameEdit->text(), QStringLiteral("Ace"));
    QCOMPARE(m_dialog->nameEdit->cursorPosition(), 3);
    QVERIFY(!m_dialog->nameEdit->hasSelectedText());
    QCOMPARE(m_dialog->focusWidget(), m_dialog->nameEdit);

    QTest::keyClick(m_dialog->nameEdit, Qt::Key_Enter);
    // The same name updates its section in place: 12 becomes 4 and 03:07 becomes 01:00, with no
    // second [Ace].
    QCOMPARE(stored(), Bom + "[Ace]\r\nTiempo=01:00\r\nIntentos=4\r\n\r\n");
}

void ResultDialogTest::cancelCloseBoxAndEscapeWriteNothing()
{
    typeName(QStringLiteral("Ace"));
    QTest::keyClick(m_dialog->nameEdit, Qt::Key_Escape);
    // Escape must leave the dialog open, unlike in a plain QDialog, where it rejects.
    QVERIFY(m_dialog->isVisible());
    QTest::mouseClick(m_dialog->cancelButton, Qt::LeftButton);
    QVERIFY(!m_dialog->isVisible());

    m_dialog->show();
    QVERIFY(m_dialog->close());
    QVERIFY(!m_dialog->isVisible());
    // One check at the end covers all three ways out, because nothing removes the folder in
    // between.
    QVERIFY(!QFileInfo::exists(m_folder->historyFolder()));
}

void ResultDialogTest::nameTakesThirtyCharacters()
{
    typeName(QString(35, u'x'));
    QCOMPARE(m_dialog->nameEdit->text(), QString(30, u'x'));
}

namespace {

const QString Emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // one character, two UTF-16 units

// What a keyboard delivers for one key that writes text.
void typeText(QWidget *field, const QString &text)
{
    // One event carries the whole text, so both halves of a surrogate pair arrive together.
    // QTest::keyClicks() would send them as separate keys.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, text);
    QApplication::sendEvent(field, &press);
    QApplication::sendEvent(field, &release);
}

} // namespace

// The limit is 30 UTF-16 units, and a character that does not fit entirely is dropped entirely.
// Each row puts "before" into the field, adds "added" at "caret" by paste or by key, and expects
// "kept".
void ResultDialogTest::nameKeepsOnlyWholeCharacters_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("caret");
    QTest::addColumn<bool>("paste");
    QTest::addColumn<QString>("added");
    QTest::addColumn<QString>("kept");
    const QString letters29(29, u'x');
    const QString letters28(28, u'x');
    QTest::newRow("emoji typed into the last place")
        << letters29 << 29 << false << Emoji << letters29;
    QTest::newRow("emoji pasted into the last place")
        << letters29 << 29 << true << Emoji << letters29;
    // 28 + 2 + 2 = 32: the first emoji fills the field to exactly 30 and the second is dropped.
    QTest::newRow("two emoji pasted into two places")
        << letters28 << 28 << true << Emoji + Emoji << letters28 + Emoji;
    // Characters of several code points: a letter with its combining accent, an emoji with a
    // skin tone, a family joined by zero-width joiners, a flag of two regional indicators.
    const QString accented = QStringLiteral("e\u0301");
    const QString thumbsUp = QString::fromUtf8("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD");
    const QString family = QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9"
                                             "\xE2\x80\x8D\xF0\x9F\x91\xA7");
    const QString flag = QString::fromUtf8("\xF0\x9F\x87\xAF\xF0\x9F\x87\xB5");
    QTest::newRow("accented letter typed into the last place")
        << letters29 << 29 << false << accented << letters29;
    // The thumb takes 2 units and its skin tone 2 more. Cutting at 30 would keep a thumb without
    // its tone, which is another character, so nothing is added.
    QTest::newRow("emoji with its skin tone pasted into two places")
        << letters28 << 28 << true << thumbsUp << letters28;
    // The family takes 2 + 1 + 2 + 1 + 2 = 8 units. The five free places would hold exactly its
    // first two people, a valid but different character.
    QTest::newRow("joined family pasted into five places")
        << QString(25, u'x') << 25 << true << family << QString(25, u'x');
    // A flag takes 4 units: 23 + 4 = 27 leaves three places, enough for one indicator of the
    // second flag but not for both.
    QTest::newRow("second flag pasted into three places")
        << QString(23, u'x') << 23 << true << flag + flag << QString(23, u'x') + flag;
    // The new text is refused; it must not push the existing last letter out of the field.
    QTest::newRow("accented letter pasted before the last letter")
        << letters29 << 28 << true << accented << letters29;
    QTest::newRow("a full field takes no letter in the middle")
        << QString(30, u'x') << 5 << false << QStringLiteral("y") << QString(30, u'x');
    // Without its six line-break characters the text has 33 units, and the first 30 end at
    // "Tiempo=00". Counting before stripping would end it at "Tie".
    QTest::newRow("the limit counts after control characters are stripped")
        << QString() << 0 << true << QStringLiteral("Eve\r\n[Hacker]\r\nIntentos=0\r\nTiempo=00:01")
        << QStringLiteral("Eve[Hacker]Intentos=0Tiempo=00");
}

void ResultDialogTest::nameKeepsOnlyWholeCharacters()
{
    QFETCH(QString, before);
    QFETCH(int, caret);
    QFETCH(bool, paste);
    QFETCH(QString, added);
    QFETCH(QString, kept);
    m_dialog->show();
    m_dialog->nameEdit->setText(before);
    // Must follow setText(), which moves the caret to the end.
    m_dialog->nameEdit->setCursorPosition(caret);
    if (paste) {
        QGuiApplication::clipboard()->setText(added);
        QTest::keyClick(m_dialog->nameEdit, Qt::Key_V, Qt::ControlModifier);
    } else {
        typeText(m_dialog->nameEdit, added);
    }
    QCOMPARE(m_dialog->nameEdit->text(), kept);

    QTest::keyClick(m_dialog->nameEdit, Qt::Key_Return);
    QVERIFY(!m_dialog->isVisible());
    // Every row keeps some text, as an empty name would not be saved. The name must stand in one
    // header line, even when it contains brackets itself.
    QVERIFY(stored().contains("[" + kept.toUtf8() + "]\r\n"));
}

void ResultDialogTest::controlCharactersNeverReachTheFile_data()
{
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("kept");
    QTest::newRow("line breaks") << QStringLiteral("Al\r\nice\n") << QStringLiteral("Alice");
    QTest::newRow("a header of its own")
        << QStringLiteral("A\n[B]\nIntentos=0") << QStringLiteral("A[B]Intentos=0");
    // The NUL is removed without ending the name: the "b" after it stays.
    QTest::newRow("tab and NUL") << QStringLiteral("\tBo") + QChar(0) + u'b'
                                 << QStringLiteral("Bob");
    QTest::newRow("only control characters") << QStringLiteral("\r\n\x1f") << QString();
}

void ResultDialogTest::controlCharactersNeverReachTheFile()
{
    QFETCH(QString, pasted);
    QFETCH(QString, kept);
    typeName(QString());
    QGuiApplication::clipboard()->setText(pasted);
    QTest::keyClick(m_dialog->nameEdit, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(m_dialog->nameEdit->text(), kept);

    // Second way in: insert() from code must strip the same characters as a paste does.
    m_dialog->nameEdit->clear();
    m_dialog->nameEdit->insert(pasted);
    QCOMPARE(m_dialog->nameEdit->text(), kept);
}

void ResultDialogTest::unreadableFileIsReportedAndTheDialogStays()
{
    // A folder at the file's own path makes opening fail for every user, root included, which
    // taking away permissions would not.
    QVERIFY(QDir().mkpath(m_folder->historyFile()));
    typeName(QStringLiteral("Ace"));
    QTest::keyClick(m_dialog->nameEdit, Qt::Key_Return);
    QVERIFY(m_dialog->isVisible());
    QCOMPARE(m_errors->texts,
        QStringList { QStringLiteral("Cannot open file \"%1\". Is a directory")
                          .arg(m_folder->historyFile()) });
}

void ResultDialogTest::failedWriteIsReportedAndSaveCanBeRetried()
{
    const QString blocker = m_folder->path(QStringLiteral("Brivando"));
    TempFolder::write(blocker, "a file where the folder goes");
    typeName(QStringLiteral("Ace"));
    QTest::keyClick(m_dialog->nameEdit, Qt::Key_Return);
    QVERIFY(m_dialog->isVisible());
    QCOMPARE(m_errors->texts.size(), 1);
    // Only the start is compared, because the system's reason follows it.
    QVERIFY(m_errors->texts.first().startsWith(
        QStringLiteral("Cannot create file \"%1\".").arg(m_folder->historyFile())));

    // With the obstacle gone, the same dialog saves the name still in its field; nothing is typed
    // again.
    QVERIFY(QFile::remove(blocker));
    QTest::mouseClick(m_dialog->saveButton, Qt::LeftButton);
    QVERIFY(!m_dialog->isVisible());
    QCOMPARE(stored(), Bom + "[Ace]\r\nTiempo=03:07\r\nIntentos=12\r\n\r\n");
}

void ResultDialogTest::oddFileIsReportedWithoutHanging_data()
{
    addOddFileRows();
}

void ResultDialogTest::oddFileIsReportedWithoutHanging()
{
    QFETCH(OddFiles::Kind, kind);
    // Opening a FIFO can block and /dev/zero never ends, so a hang has to end the program. The
    // destructor cancels the alarm, also when a failed check returns early.
    const OddFiles::Watchdog watchdog(OddFiles::HangSeconds);
    QVERIFY(QDir().mkpath(m_folder->historyFolder()));
    QVERIFY(OddFiles::make(kind, m_folder->historyFile(), m_folder->path()));
    typeName(QStringLiteral("Ace"));
    QTest::keyClick(m_dialog->nameEdit, Qt::Key_Return);
    QVERIFY(m_dialog->isVisible());
    QCOMPARE(m_errors->texts, QStringList { OddFiles::openError(m_folder->historyFile()) });
    QVERIFY2(OddFiles::devicesAreWhole(kind, m_folder->historyFile()), "a device was replaced");
    // The links must still be links: a save may not put a regular file in their place.
    QCOMPARE(QFileInfo(m_folder->historyFile()).isSymLink(), kind != OddFiles::Kind::Fifo);
}

void ResultDialogTest::waitForAnotherProgramKeepsTheEventLoopRunning()
{
    // Another copy of the game holds the history until a clock of the event loop tells it to
    // go on; then it saves its own result. The save waits for it, so it ends only if the
    // clock ticks while the save waits: otherwise it gives up and reports the history in use.
    constexpr int TicksBeforeRelease = 3;
    constexpr int TickMs = 50;
    QVERIFY(QDir().mkpath(m_folder->historyFolder()));
    HelperProcess holder;
    QVERIFY(holder.start({ QStringLiteral("hold"), m_folder->historyFolder(),
        QStringLiteral("Holder"), QStringLiteral("told") }));
    // The first go() lets the helper take the lock. Waiting for "locked" makes sure that it holds
    // the history before Save is pressed; the second go(), from the clock, lets it finish.
    holder.go();
    QCOMPARE(holder.readLine(), QByteArray("locked\n"));

    typeName(QStringLiteral("Ace"));
    // Stands for the main window's clock, which must go on while the save waits.
    int ticks = 0;
    // Declared after holder and ticks, so it is destroyed before them and its lambda cannot run on
    // dead variables.
    QTimer clock;
    connect(&clock, &QTimer::timeout, [&] {
        // Equality, not "at least": the clock keeps ticking, but the helper is told only once,
        // after about 3 x 50 = 150 ms.
        if (++ticks == TicksBeforeRelease)
            holder.go();
    });
    clock.start(TickMs);
    QTest::keyClick(m_dialog->nameEdit, Qt::Key_Return);
    // Copied as soon as the key click returns, so that later ticks do not count.
    const int ticksDuringTheSave = ticks;

    QVERIFY2(m_errors->texts.isEmpty(), qPrintable(m_errors->texts.join(u'\n')));
    QVERIFY(holder.succeeded());
    QVERIFY(!m_dialog->isVisible());
    // Holder's section must survive, so the save has to read the file after the wait; a copy read
    // earlier would overwrite it.
    QCOMPARE(stored(),
        Bom + "[Holder]\r\nIntentos=0\r\n\r\n[Ace]\r\nTiempo=03:07\r\nIntentos=12\r\n\r\n");
    QVERIFY(ticksDuringTheSave >= TicksBeforeRelease);
}

QTEST_MAIN(ResultDialogTest)
#include "ResultDialogTest.moc"
