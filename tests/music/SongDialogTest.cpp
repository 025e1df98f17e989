/*
 * Works the song dialog with simulated mouse and key events and checks the commands that reach a
 * recording player, along with the song state. Each test calls createDialog(), which lists the
 * songs and starts a random one, and then showAndRun(), which queues an action and blocks in
 * exec() until that action has closed the dialog. What is true only while the dialog is open has
 * to be noted inside the action and compared afterwards. The same dialog object may be shown
 * several times in one test, as the main window does.
 */
#include "RecordingPlayer.h"

#include "music/CommandPlayer.h"
#include "music/SongDialog.h"
#include "music/SongLibrary.h"
#include "platform/RandomSource.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A fixed seed makes the random first song the same in every run. The tests still work out their
// rows from CurrentSong, so they do not depend on which song it is.
constexpr std::uint64_t Seed = 7;
// In alphabetical order, and compared as it stands with the rows shown.
const QStringList SongNames { u"Alpha"_s, u"Beta"_s, u"Gamma"_s };

// The commands that start a song whose path holds no quote or backslash.
QStringList startCommands(const QString &path)
{
    // The old song gives up the alias midi before the new one is opened under it.
    return { u"stop midi"_s, u"close midi"_s,
        u"open \""_s + path + u"\" type mpegvideo alias midi"_s, u"play midi repeat"_s };
}

// While the dialog runs modally, does something to it and then lets it end on its own.
void whileModal(const std::function<void(QDialog *)> &action)
{
    // A timer of zero fires once an event loop runs, which is inside exec(), so this has to be
    // called before it. The action is copied because this function has returned by then.
    QTimer::singleShot(0, [action] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        action(dialog);
    });
}

} // namespace

class SongDialogTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void creationShowsTheListedSongsAndPlaysNothing();
    void layoutMatchesTheClassicForm();
    void selectSongNamesTheSongPlaying();
    void selectSongWithAnEmptyListLeavesTheLabelBlank();
    void eachShowingStartsWithoutSelectionAndFocusOnTheList();
    void playStartsTheSelectedSongAndCloses();
    void playWithoutSelectionOnlyCloses();
    void doubleClickPlaysTheRow();
    void doubleClickOfTheOtherButtonsPlaysNothing_data();
    void doubleClickOfTheOtherButtonsPlaysNothing();
    // Qt Test finds a test's data by its name, so this second test borrows the rows of the first.
    void otherButtonsSelectNoRow_data() { doubleClickOfTheOtherButtonsPlaysNothing_data(); }
    void otherButtonsSelectNoRow();
    void enterOnTheListActsAsPlay();
    void escapeDoesNotClose();
    void cancelChangesNothing();
    void longNamesWrapInsideTheLabel();
    void aSongThePlayerRefusesIsExplainedOnceTheDialogHasClosed();

private:
    void writeSongs(const QStringList &names);
    // As start-up makes it: the songs listed, the dialog made, a random song started.
    void createDialog(const QStringList &names);
    // Relies on SongsFolder ending in a slash, as init() sets it.
    QString pathOf(const QString &row) const { return m_state.SongsFolder + row + u".mid"_s; }
    // As the main window's Select Song... does it.
    void showAndRun(const std::function<void(QDialog *)> &action);

    // The dialog is declared after the library, and the library after the state, random source and
    // player it is given, so destruction runs from the user to the used.
    std::unique_ptr<QTemporaryDir> m_dir;
    SongState m_state;
    std::unique_ptr<RandomSource> m_random;
    // Lives as long as the test object rather than one test, which is why init() empties its
    // commands.
    RecordingPlayer m_player;
    std::unique_ptr<SongLibrary> m_library;
    std::unique_ptr<SongDialog> m_dialog;
};

// Runs before each test. Replacing the temporary folder deletes the one of the test before, with
// its songs.
void SongDialogTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_state = SongState { m_dir->path() + u'/', 0, false };
    m_random = std::make_unique<RandomSource>([] { return Seed; });
    m_player.commands.clear();
}

// The dialog was made from the library, so it goes first. Both are gone before init() replaces the
// random source the library was given.
void SongDialogTest::cleanup()
{
    m_dialog.reset();
    m_library.reset();
}

// Four letters are enough: the recording player decodes nothing, and the library only needs files
// to list.
void SongDialogTest::writeSongs(const QStringList &names)
{
    for (const QString &name : names) {
        QFile file(pathOf(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("MThd");
    }
}

// The order matters: a dialog made before loadSongList() has run stays empty. The random song
// leaves its own commands in the recorder, so tests that compare commands clear them after this
// call.
void SongDialogTest::createDialog(const QStringList &names)
{
    writeSongs(names);
    m_library = std::make_unique<SongLibrary>(m_state, *m_random, m_player);
    m_library->loadSongList();
    m_dialog = std::make_unique<SongDialog>(*m_library);
    m_library->playRandomSong();
}

void SongDialogTest::showAndRun(const std::function<void(QDialog *)> &action)
{
    // Queued first, because exec() returns only after the action has closed the dialog.
    whileModal(action);
    // With an empty list there is no text, and the label keeps what it had.
    if (const std::optional<QString> text = m_library->nowPlayingText())
        m_dialog->setNowPlaying(*text);
    m_dialog->exec();
}

void SongDialogTest::creationShowsTheListedSongsAndPlaysNothing()
{
    writeSongs(SongNames);
    m_library = std::make_unique<SongLibrary>(m_state, *m_random, m_player);
    // Songs not yet listed are not listed by the dialog either.
    m_dialog = std::make_unique<SongDialog>(*m_library);
    QCOMPARE(m_dialog->songList->count(), 0);
    QVERIFY(m_library->rows().isEmpty());

    m_library->loadSongList();
    // Made anew, since the dialog takes over the rows that exist when it is constructed.
    m_dialog = std::make_unique<SongDialog>(*m_library);
    QCOMPARE(m_dialog->windowTitle(), QStringLiteral("Select Song"));
    QStringList shown;
    for (int row = 0; row < m_dialog->songList->count(); ++row)
        shown << m_dialog->songList->item(row)->text();
    QCOMPARE(shown, SongNames);
    QVERIFY(!m_dialog->isVisible());
    QVERIFY(m_player.commands.isEmpty());
    QVERIFY(!m_state.IsPlaying);
    QCOMPARE(m_dialog->nowPlayingLabel->text(), QString());
}

void SongDialogTest::layoutMatchesTheClassicForm()
{
    createDialog(SongNames);
    QCOMPARE(m_dialog->size(), QSize(273, 217));
    QCOMPARE(m_dialog->songList->geometry(), QRect(8, 25, 257, 121));
    QCOMPARE(m_dialog->nowPlayingLabel->geometry(), QRect(8, 151, 257, 25));
    QCOMPARE(m_dialog->playButton->geometry(), QRect(109, 183, 75, 25));
    QCOMPARE(m_dialog->playButton->text(), QStringLiteral("Play"));
    QVERIFY(m_dialog->playButton->isDefault());
    auto *cancel = m_dialog->findChild<QPushButton *>(QStringLiteral("Button2"));
    QVERIFY(cancel);
    QCOMPARE(cancel->geometry(), QRect(190, 183, 75, 25));
    QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
    QList<QWidget *> focusOrder;
    // Notes the focused widget before each press of Tab, so three rounds give the list, Play and
    // Cancel in that order.
    showAndRun([&](QDialog *dialog) {
        for (int i = 0; i < 3; ++i) {
            focusOrder.append(dialog->focusWidget());
            QTest::keyClick(dialog->focusWidget(), Qt::Key_Tab);
        }
        dialog->reject();
    });
    QCOMPARE(focusOrder, (QList<QWidget *> { m_dialog->songList, m_dialog->playButton, cancel }));
    auto *label1 = m_dialog->findChild<QLabel *>(QStringLiteral("Label1"));
    QVERIFY(label1);
    QCOMPARE(label1->text(), QStringLiteral("Song list:"));
    QCOMPARE(label1->geometry().topLeft(), QPoint(8, 8));
    QVERIFY2(label1->width() >= label1->sizeHint().width(), "the caption shows whole");
    // A screen reader names the list, and reads its caption with it.
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(m_dialog->songList);
    // The accessible name goes without the colon that the visible caption has.
    QCOMPARE(list->text(QAccessible::Name), QStringLiteral("Song list"));
    QCOMPARE(label1->buddy(), m_dialog->songList);
}

void SongDialogTest::selectSongNamesTheSongPlaying()
{
    createDialog(SongNames);
    // CurrentSong is also the row in the list, so the row's text is the name the label should
    // show.
    const QString current = m_dialog->songList->item(m_state.CurrentSong)->text();
    QString shown;
    showAndRun([&](QDialog *dialog) {
        shown = m_dialog->nowPlayingLabel->text();
        // Shown centred on the screen.
        const QPoint offset
            = dialog->frameGeometry().center() - dialog->screen()->availableGeometry().center();
        // Halves are rounded when the centre of a rectangle is taken, so the two may differ by a
        // pixel in each direction.
        QVERIFY(offset.manhattanLength() <= 2);
        dialog->reject();
    });
    QCOMPARE(shown, u"Now playing: "_s + current);

    // The label is set again at each showing, so the stop becomes visible at the next one.
    m_library->stopSong();
    showAndRun([&](QDialog *dialog) {
        shown = m_dialog->nowPlayingLabel->text();
        dialog->reject();
    });
    QCOMPARE(shown, QStringLiteral("Now playing: (none)"));
}

void SongDialogTest::selectSongWithAnEmptyListLeavesTheLabelBlank()
{
    // With nothing to choose from, the random start sends no command either.
    createDialog({});
    QVERIFY(m_player.commands.isEmpty());
    showAndRun([&](QDialog *) {
        QCOMPARE(m_dialog->nowPlayingLabel->text(), QString());
        QCOMPARE(m_dialog->songList->count(), 0);
        m_dialog->playButton->click();
    });
    QVERIFY(!m_dialog->isVisible());
    QVERIFY(m_player.commands.isEmpty());
    QVERIFY(!m_state.IsPlaying);
}

void SongDialogTest::eachShowingStartsWithoutSelectionAndFocusOnTheList()
{
    createDialog(SongNames);
    // Leaves a selection behind when it closes, which the second showing of the same dialog must
    // not bring back.
    showAndRun([&](QDialog *dialog) {
        m_dialog->songList->item(1)->setSelected(true);
        dialog->reject();
    });
    showAndRun([&](QDialog *dialog) {
        QVERIFY(m_dialog->songList->selectedItems().isEmpty());
        QCOMPARE(dialog->focusWidget(), m_dialog->songList);
        dialog->reject();
    });
}

void SongDialogTest::playStartsTheSelectedSongAndCloses()
{
    createDialog(SongNames);
    // Stopped first, so that IsPlaying can only be true at the end if Play started the song.
    m_library->stopSong();
    m_player.commands.clear();
    // A row other than the current one, wrapping at the end: from 2 it goes to 0. Choosing the
    // current row would not show whether CurrentSong was updated.
    const int row = (m_state.CurrentSong + 1) % 3;
    showAndRun([&](QDialog *) {
        QListWidget *list = m_dialog->songList;
        // The rows are drawn in the list's viewport, and visualItemRect() gives coordinates in it,
        // so clicks are sent there and not to the list itself.
        QTest::mouseClick(
            list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
        QTest::mouseClick(m_dialog->playButton, Qt::LeftButton);
    });
    QVERIFY(!m_dialog->isVisible());
    QCOMPARE(m_state.CurrentSong, row);
    QVERIFY(m_state.IsPlaying);
    QCOMPARE(m_player.commands, startCommands(pathOf(m_dialog->songList->item(row)->text())));
}

void SongDialogTest::playWithoutSelectionOnlyCloses()
{
    createDialog(SongNames);
    // A copy taken while the random song plays; Play without a selection has to leave that song
    // going.
    const SongState before = m_state;
    m_player.commands.clear();
    showAndRun([&](QDialog *) { QTest::mouseClick(m_dialog->playButton, Qt::LeftButton); });
    QVERIFY(!m_dialog->isVisible());
    QCOMPARE(m_state.CurrentSong, before.CurrentSong);
    QCOMPARE(m_state.IsPlaying, before.IsPlaying);
    QVERIFY(m_player.commands.isEmpty());
}

void SongDialogTest::doubleClickPlaysTheRow()
{
    createDialog(SongNames);
    m_player.commands.clear();
    const int row = (m_state.CurrentSong + 2) % 3;
    showAndRun([&](QDialog *) {
        QListWidget *list = m_dialog->songList;
        const QPoint centre = list->visualItemRect(list->item(row)).center();
        // A real double click begins with a plain click, which selects the row.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, centre);
    });
    QVERIFY(!m_dialog->isVisible());
    QCOMPARE(m_state.CurrentSong, row);
    // Exactly one set of four commands, so the song must not be started a second time when the
    // dialog closes.
    QCOMPARE(m_player.commands, startCommands(pathOf(m_dialog->songList->item(row)->text())));
}

void SongDialogTest::doubleClickOfTheOtherButtonsPlaysNothing_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::newRow("right") << Qt::RightButton;
    QTest::newRow("middle") << Qt::MiddleButton;
}

void SongDialogTest::doubleClickOfTheOtherButtonsPlaysNothing()
{
    QFETCH(Qt::MouseButton, button);
    createDialog(SongNames);
    const SongState before = m_state;
    m_player.commands.clear();
    bool stillOpen = false;
    showAndRun([&](QDialog *dialog) {
        QListWidget *list = m_dialog->songList;
        const QPoint centre = list->visualItemRect(list->item(1)).center();
        // Selects a row first, so that there would be a song to start if the other button's double
        // click were taken for Play.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseDClick(list->viewport(), button, {}, centre);
        // Noted before reject(), as the dialog is hidden in any case once exec() has returned.
        stillOpen = dialog->isVisible();
        dialog->reject();
    });
    QVERIFY(stillOpen);
    QCOMPARE(m_state.CurrentSong, before.CurrentSong);
    QVERIFY(m_player.commands.isEmpty());
}

void SongDialogTest::otherButtonsSelectNoRow()
{
    QFETCH(Qt::MouseButton, button);
    createDialog(SongNames);
    m_library->stopSong();
    // The current, chosen and other rows are three different ones: with song 1 current, they are
    // 1, 2 and 0. The commands therefore tell which click counted.
    const int chosen = (m_state.CurrentSong + 1) % 3;
    const int other = (m_state.CurrentSong + 2) % 3;
    // The first round shows that the other button selects nothing, the second that it does not
    // take the selection away from the row chosen with the left one.
    for (const bool leftFirst : { false, true }) {
        m_player.commands.clear();
        showAndRun([&](QDialog *) {
            QListWidget *list = m_dialog->songList;
            const auto centre
                = [list](int row) { return list->visualItemRect(list->item(row)).center(); };
            if (leftFirst)
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre(chosen));
            QTest::mouseClick(list->viewport(), button, {}, centre(other));
            QTest::mouseClick(m_dialog->playButton, Qt::LeftButton);
        });
        // Play starts the row the left button chose, or nothing when it chose none.
        const QStringList expected = leftFirst
            ? startCommands(pathOf(m_dialog->songList->item(chosen)->text()))
            : QStringList();
        QCOMPARE(m_player.commands, expected);
    }
}

void SongDialogTest::enterOnTheListActsAsPlay()
{
    createDialog(SongNames);
    m_player.commands.clear();
    const int row = (m_state.CurrentSong + 1) % 3;
    showAndRun([&](QDialog *) {
        QListWidget *list = m_dialog->songList;
        list->setFocus();
        // Only selects the row, without a click, so that Return is the one input that can start
        // the song.
        list->item(row)->setSelected(true);
        QTest::keyClick(list, Qt::Key_Return);
    });
    QVERIFY(!m_dialog->isVisible());
    QCOMPARE(m_state.CurrentSong, row);
    // Stop, close, open and play, once each.
    QCOMPARE(m_player.commands.size(), 4);
}

void SongDialogTest::escapeDoesNotClose()
{
    createDialog(SongNames);
    bool stillOpen = false;
    showAndRun([&](QDialog *dialog) {
        // Sent to the list and to the dialog itself, since either could be the one that handles
        // the key.
        QTest::keyClick(m_dialog->songList, Qt::Key_Escape);
        QTest::keyClick(dialog, Qt::Key_Escape);
        stillOpen = dialog->isVisible();
        dialog->reject();
    });
    QVERIFY(stillOpen);
}

void SongDialogTest::cancelChangesNothing()
{
    createDialog(SongNames);
    const SongState before = m_state;
    m_player.commands.clear();
    showAndRun([&](QDialog *) {
        QListWidget *list = m_dialog->songList;
        const int row = (before.CurrentSong + 1) % 3;
        QTest::mouseClick(
            list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
        // Button2 is the Cancel button. A row is selected at this point, so cancelling has a
        // choice to discard.
        QTest::mouseClick(
            m_dialog->findChild<QPushButton *>(QStringLiteral("Button2")), Qt::LeftButton);
    });
    QVERIFY(!m_dialog->isVisible());
    // A second showing, ended by closing the window. The checks below cover both ways out.
    showAndRun([&](QDialog *dialog) { dialog->close(); }); // the close box
    QVERIFY(!m_dialog->isVisible());
    QCOMPARE(m_state.CurrentSong, before.CurrentSong);
    QCOMPARE(m_state.IsPlaying, before.IsPlaying);
    QVERIFY(m_player.commands.isEmpty());
}

void SongDialogTest::longNamesWrapInsideTheLabel()
{
    const QString longName
        = QStringLiteral("A very long song name that cannot fit on one line of the label");
    createDialog({ longName });
    showAndRun([&](QDialog *dialog) {
        QLabel *label = m_dialog->nowPlayingLabel;
        QCOMPARE(label->text(), u"Now playing: "_s + longName);
        QVERIFY(label->wordWrap());
        // The text needs more than one line at the label's width, so it does wrap.
        QVERIFY(label->heightForWidth(label->width()) > label->fontMetrics().height());
        // The label keeps its fixed size and does not grow with the text, which would push into
        // the buttons.
        QCOMPARE(label->size(), QSize(257, 25));
        dialog->reject();
    });
}

// The player who picks a song that cannot play is told the file and why, in a calm box over
// the window the dialog came from, once the dialog has closed; the song is not named as
// playing.
void SongDialogTest::aSongThePlayerRefusesIsExplainedOnceTheDialogHasClosed()
{
    createDialog(SongNames);
    // A song is playing before the refusal, so the check at the end that none is playing means
    // something.
    QVERIFY(m_state.IsPlaying);
    // Set only after createDialog(), so that the random song could still start. From here on the
    // player refuses with this error.
    m_player.failWith = PlayerError::EmptyFile;
    const int row = 1;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool dialogShown = true;
    showAndRun([&](QDialog *) {
        // Queued before the click on Play, because the box holds up whatever opened it. It runs at
        // a later turn of the event loop, when the box is expected to be the active modal widget.
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            // Noted while the box is up, which is the moment at which the dialog has to be gone
            // already.
            dialogShown = m_dialog->isVisible();
            box->accept();
        });
        QListWidget *list = m_dialog->songList;
        QTest::mouseClick(
            list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
        QTest::mouseClick(m_dialog->playButton, Qt::LeftButton);
    });
    // Keeps the event loop running until the box has been read, as it may appear only after exec()
    // has returned. The timer writes to locals of this function, so they have to stay alive until
    // then.
    QTRY_COMPARE(title, u"Cannot Play Song"_s);
    QCOMPARE(text,
        u"The song \u201c"_s + m_dialog->songList->item(row)->text()
            + u".mid\u201d cannot be played: the file is empty."_s);
    QCOMPARE(icon, QMessageBox::Information);
    QVERIFY(!dialogShown);
    QVERIFY(!m_state.IsPlaying);
    // Text and not an empty optional, since the list has songs; only an empty list leaves nothing
    // to say.
    QCOMPARE(m_library->nowPlayingText(), std::optional<QString>(u"Now playing: (none)"_s));
}

QTEST_MAIN(SongDialogTest)
#include "SongDialogTest.moc"
