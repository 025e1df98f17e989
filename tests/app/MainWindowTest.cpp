/*
 * Drives a real MainWindow with simulated mouse, keyboard and screen reader input, and checks both
 * the game state behind it and what its widgets show. init() gives each test a new
 * ApplicationState and window dealt from fixed seeds; cleanup() takes them down and fails on
 * errors or on dialogs that were awaited and never came. Left clicks turn cards in m_app->game,
 * and a turned pair or miss stays as it is until a right release settles it. Tests that open a
 * modal box trigger the menu first and then queue their answer with answerNextModal().
 */
#include "app/MainWindow.h"
#include "app/AboutDialog.h"
#include "app/ApplicationState.h"
#include "app/CardImage.h"
#include "app/StatusLineFont.h"
#include "platform/forms/ApplicationErrorBox.h"

#include "BoardChecks.h"
#include "ModalWatch.h"
#include "RecordingPlayer.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// From one card's left or top edge to the next: a card of 79 pixels and a gap of 10.
constexpr int Pitch = 89;
// Left and top of card 0. The last card, tag 39 at row 4 and column 7, lies at x 17 + 7 * 89 = 640
// and y 17 + 4 * 89 = 373.
constexpr int FirstCard = 17;

// Answers the next modal box once it is up.
void answerNextModal(ModalWatch &modals, const std::function<void(QWidget *)> &answer)
{
    // Announced before the timer is set, so an answer whose box never opens is still outstanding
    // when cleanup() asks for the count.
    modals.expect();
    // The timer fires from whichever event loop runs next, the box's own included. The answer is
    // copied because this function returns before it is used; whatever the answer itself captures
    // by reference must live until then.
    QTimer::singleShot(0, modals.context(), [&modals, answer] {
        // QTRY_VERIFY returns from the lambda when it fails, so a guard reports the end on every
        // way out.
        const auto done = qScopeGuard([&modals] { modals.answered(); });
        QTRY_VERIFY(QApplication::activeModalWidget() != nullptr);
        answer(QApplication::activeModalWidget());
    });
}

} // namespace

// Takes the place of the browser: QDesktopServices calls the slot by the name given as a string,
// so open() must remain a slot of that name taking a QUrl.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl &url) { opened << url; }
};

// The player lives through all the tests; init() makes the other members anew or empties them, so
// no test sees the game of another.
class MainWindowTest : public QObject
{
    Q_OBJECT

private:
    RecordingPlayer m_player;
    std::unique_ptr<ApplicationState> m_app;
    std::unique_ptr<MainWindow> m_window;
    // Filled by the error presenter that init() installs; any text left here fails the test in
    // cleanup().
    QStringList m_errors;
    std::unique_ptr<ModalWatch> m_modals;

    int partnerOf(int tag) const { return BoardChecks::partnerOf(m_app->game, tag); }
    int missFor(int tag) const
    {
        // Finds the lowest tag with another face. It looks at the deal only, so the card may
        // already be turned or found, and repeated calls in one deal give the same card.
        for (int other = 0; other < GameState::CardCount; ++other)
            if (m_app->game.Board[other].Face != m_app->game.Board[tag].Face)
                return other;
        return -1;
    }
    // Renders the widget as it would be painted, so the tests compare what a player sees, pixel
    // for pixel.
    QImage cardImage(int tag) const { return m_window->card(tag)->grab().toImage(); }
    QList<int> faces() const
    {
        // Faces in tag order, so two deals can be compared as lists.
        QList<int> dealt;
        for (const CardSlot &card : m_app->game.Board)
            dealt << card.Face;
        return dealt;
    }
    QImage expectedFace(int tag) const { return BoardChecks::expectedFace(m_app->game, tag); }
    void rightReleaseAt(QWidget *widget, QPoint position)
    {
        // The position is in the widget's own coordinates, so a point on the board has to be
        // mapped before it is passed for a card.
        QTest::mousePress(widget, Qt::RightButton, {}, position);
        QTest::mouseRelease(widget, Qt::RightButton, {}, position);
    }
    QAction *action(const char *name) const
    {
        // Looks the action up by object name, not by caption; the name must exist in the window,
        // as an unknown one gives null.
        return m_window->findChild<QAction *>(QString::fromLatin1(name));
    }

private Q_SLOTS:
    void init()
    {
        m_modals = std::make_unique<ModalWatch>();
        m_errors.clear();
        // Installed before the state and the window are made, so errors raised while they are
        // built are recorded too.
        ApplicationErrorBox::setPresenter([this](const QString &text) { m_errors << text; });
        m_app = std::make_unique<ApplicationState>(m_player);
        // A seed that differs at every reading, as the clock's does, yet is the same in every run.
        m_app->random = RandomSource([seed = std::uint64_t { 7 }]() mutable { return seed++; });
        // Made only after the random source is replaced, so whatever the window deals comes from
        // the fixed seeds.
        m_window = std::make_unique<MainWindow>(*m_app);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup()
    {
        // The window was built on *m_app, so it has to go first.
        m_window.reset();
        m_app.reset();
        // The presenter holds a pointer to this object. It is removed before the checks, because a
        // failing check returns at once.
        ApplicationErrorBox::setPresenter({});
        QVERIFY(m_errors.isEmpty());
        // Read before the watch is destroyed, and checked only afterwards, so a failure here
        // leaves no watch behind.
        const int awaited = m_modals->awaitedCount();
        m_modals.reset();
        QVERIFY2(awaited == 0, "an answer waited for a dialog that never opened");
    }

    void cardsHaveTheirNamesTagsAndPlaces_data()
    {
        QTest::addColumn<int>("tag");
        QTest::addColumn<QString>("name");
        // The names do not follow the tags: tag 0 is Image2 and tag 6 is Image1. The row names
        // give the place, as 14 / 8 = 1 and 14 % 8 = 6 for row 1 col 6.
        QTest::newRow("first") << 0 << "Image2";
        QTest::newRow("row 0 col 6") << 6 << "Image1";
        QTest::newRow("row 0 col 7") << 7 << "Image36";
        QTest::newRow("row 1 col 6") << 14 << "Image32";
        QTest::newRow("row 3 col 0") << 24 << "Image20";
        QTest::newRow("last") << 39 << "Image40";
    }
    void cardsHaveTheirNamesTagsAndPlaces()
    {
        QFETCH(int, tag);
        QFETCH(QString, name);
        auto *card = m_window->board()->findChild<CardImage *>(name);
        QVERIFY(card);
        QCOMPARE(card->tag(), tag);
        QCOMPARE(card->geometry(),
            QRect(FirstCard + Pitch * (tag % 8), FirstCard + Pitch * (tag / 8), 79, 79));
    }

    void everyTagHasOneCard()
    {
        const auto cards = m_window->board()->findChildren<CardImage *>();
        QCOMPARE(cards.size(), 40);
        // Forty cards with forty different tags leave no room for a shared one; the count alone
        // would not show a duplicate.
        QSet<int> tags;
        for (auto *card : cards)
            tags << card->tag();
        QCOMPARE(tags.size(), 40);
    }

    void windowStartsLikeAFreshGame()
    {
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Brivando"));
        // The board gets what the status bar leaves of 488 pixels, so the two heights always add
        // up to the same sum.
        QCOMPARE(m_window->board()->size(), QSize(736, 488 - MainWindow::StatusBarHeight));
        QCOMPARE(m_window->statusBar()->height(), MainWindow::StatusBarHeight);
        // The four trailing spaces belong to the text; the panel is aligned right, and they keep
        // the words off its edge.
        QCOMPARE(m_window->statusPanel(0)->text(), QStringLiteral("Occurrences found: 0/20    "));
        QCOMPARE(m_window->statusPanel(1)->text(), QStringLiteral("Failed attempts: 0"));
        QCOMPARE(m_window->statusPanel(2)->text(), QStringLiteral("Elapsed time: 00:00"));
        QCOMPARE(m_window->clock()->interval(), 1000);
        QVERIFY(m_window->clock()->isActive());
        // Card 0 serves as the pattern: a back that differed from card to card would give the deal
        // away.
        const QImage back = cardImage(0);
        for (int tag = 1; tag < GameState::CardCount; ++tag)
            QCOMPARE(cardImage(tag), back);
        QVERIFY(m_app->songs.SongsFolder.endsWith(QStringLiteral("/Canciones/")));
    }

    void statusPanelsSitWhereTheyShould()
    {
        // The panels do not lie directly in the window's coordinates, so each corner is mapped to
        // the window first.
        const auto panelRect = [this](int i) {
            QLabel *panel = m_window->statusPanel(i);
            return QRect(panel->mapTo(m_window.get(), QPoint(0, 0)), panel->size());
        };
        QCOMPARE(panelRect(0).left(), 0);
        QCOMPARE(panelRect(0).width(), 440);
        QCOMPARE(panelRect(1).left(), 440);
        QCOMPARE(panelRect(1).width(), 130);
        QCOMPARE(panelRect(2).left(), 570);
        // right() is the last column inside the rectangle, hence width - 1. The panels leave no
        // gap: 440 + 130 = 570, and the third takes the rest.
        QCOMPARE(panelRect(2).right(), m_window->width() - 1);
        QVERIFY(m_window->statusPanel(0)->alignment() & Qt::AlignRight);
        QVERIFY(!m_window->statusBar()->isSizeGripEnabled());
    }

    // The line's font holds the texts of real games, at the desktop's own size wherever they
    // fit it; a longer text shrinks its own panel's text only, and nothing is ever cut.
    void statusLineShowsItsTextsWhole_data()
    {
        QTest::addColumn<int>("desktopPointSize");
        // Zero means that the desktop font is left as it is.
        QTest::newRow("desktop default") << 0;
        QTest::newRow("6 pt") << 6;
        QTest::newRow("14 pt") << 14;
        QTest::newRow("16 pt") << 16;
    }
    void statusLineShowsItsTextsWhole()
    {
        QFETCH(int, desktopPointSize);
        const QFont desktopDefault = QApplication::font();
        // A failing check returns early, so a guard restores the font; otherwise the later tests
        // would run under the wrong one.
        const auto restore = qScopeGuard([&] { QApplication::setFont(desktopDefault); });
        if (desktopPointSize > 0) {
            QFont desktop = desktopDefault;
            desktop.setPointSize(desktopPointSize);
            QApplication::setFont(desktop);
        }
        // A window made under the desktop's font, as at start-up.
        MainWindow window(*m_app);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // QFontInfo gives the size really used; QFont::pixelSize() is -1 for a font set in points.
        const auto pixelSize
            = [](const QWidget *widget) { return QFontInfo(widget->font()).pixelSize(); };
        // The size is read from the panels' parent, because a panel can shrink its own font while
        // the line keeps its size.
        const int line = pixelSize(window.statusPanel(0)->parentWidget());
        QVERIFY(line <= QFontInfo(QApplication::font()).pixelSize());
        if (desktopPointSize == 0) {
            // Qt's default font: the status line reads at the size of the menus above it.
            QCOMPARE(line, pixelSize(window.menuBar()));
        }
        // Each panel's text whole, and at the line's size unless the panel is named.
        const auto check = [&](const char *when, int shrunk = -1) {
            // A failing check returns from this lambda only, and the test goes on to its next
            // step.
            for (int panel = 0; panel < 3; ++panel) {
                const QLabel *label = window.statusPanel(panel);
                const QString what = QString::fromLatin1(when) + u": "_s + label->text();
                // The size hint is the room the text needs, so a hint larger than the label would
                // mean cut text.
                QVERIFY2(label->sizeHint().width() <= label->width(), qPrintable(what));
                QVERIFY2(label->sizeHint().height() <= label->height(), qPrintable(what));
                // At 6 pt the line is already at the smallest readable size, which holds them.
                if (panel == shrunk && desktopPointSize != 6)
                    QVERIFY2(pixelSize(label) < line, qPrintable(what));
                else if (panel != shrunk)
                    QCOMPARE(pixelSize(label), line);
            }
        };
        check("a new game");

        GameState &game = m_app->game;
        // Plays one whole miss from a chosen count. The right release adds one and refreshes the
        // panel, so 998 reads 999 afterwards and both cards are face down for the next call.
        const auto missAfter = [&](int failedAttempts) {
            game.FailedAttempts = failedAttempts;
            QTest::mouseClick(window.card(0), Qt::LeftButton);
            QTest::mouseClick(window.card(missFor(0)), Qt::LeftButton);
            rightReleaseAt(window.card(0), QPoint(5, 5));
        };
        // The clock ticks when the test says.
        window.clock()->stop();
        // Sets the time and then fires the timer's signal by name, which advances it one second:
        // 999:58 becomes 999:59, and 9999:59 carries over to 10000:00.
        const auto tickAt = [&](int minutes, int seconds) {
            game.Minutes = minutes;
            game.Seconds = seconds;
            QVERIFY(QMetaObject::invokeMethod(window.clock(), "timeout"));
        };
        missAfter(998);
        QCOMPARE(window.statusPanel(1)->text(), u"Failed attempts: 999"_s);
        tickAt(999, 58);
        QCOMPARE(window.statusPanel(2)->text(), u"Elapsed time: 999:59"_s);
        check("the longest texts of a real game");
        // The count is now 1000, one digit more than the line's font has to hold, so panel 1 must
        // shrink while the other two keep the line's size.
        missAfter(999);
        check("past them", 1);
        missAfter(99998);
        QCOMPARE(window.statusPanel(1)->text(), u"Failed attempts: 99999"_s);
        check("far past them", 1);
        tickAt(9999, 59);
        QCOMPARE(window.statusPanel(2)->text(), u"Elapsed time: 10000:00"_s);
        // Only the widths are checked here; which panels have shrunk by now is left open.
        for (int panel = 0; panel < 3; ++panel) {
            const QLabel *label = window.statusPanel(panel);
            QVERIFY2(label->sizeHint().width() <= label->width(), qPrintable(label->text()));
        }
        // A new game's texts fit the line's font again.
        window.findChild<QAction *>(u"Iniciarjuego1"_s)->trigger();
        check("the next game");
        // Starts one pair short, so a single pair finishes the game. The pair counts at its second
        // click, so the text reads 20/20 without a right release.
        game.PairsFound = GameState::PairCount - 1;
        QTest::mouseClick(window.card(0), Qt::LeftButton);
        QTest::mouseClick(window.card(partnerOf(0)), Qt::LeftButton);
        QCOMPARE(window.statusPanel(0)->text(), u"Occurrences found: 20/20    "_s);
        check("a finished game");

        // The bar's height is compared at the default font only; the board's size and the window's
        // width must hold at every font.
        if (desktopPointSize == 0)
            QCOMPARE(window.statusBar()->height(), MainWindow::StatusBarHeight);
        QCOMPARE(window.board()->size(), QSize(736, 488 - MainWindow::StatusBarHeight));
        // m_window was made in init() under the default font, so it gives the width to compare
        // with.
        QCOMPARE(window.width(), m_window->width());
    }

    void statusLineFontShrinksOnlyAsFarAsItMust()
    {
        QFont desktop = QApplication::font();
        desktop.setPixelSize(16);
        const QFontMetrics metrics(desktop);
        const QString text = u"Failed attempts: 99999"_s;
        const int width = metrics.horizontalAdvance(text);
        const int lots = 10 * width;
        // Room for exactly the text's width and height is enough: the limits are inclusive, and
        // the font stays at 16 pixels.
        QCOMPARE(
            StatusLineFont::fitting(desktop, { { text, width } }, metrics.height()).pixelSize(),
            16);
        // One pixel is missing in the width alone and then in the height alone. The other
        // direction gets plenty, so each limit has to cause the shrinking by itself.
        for (const auto &[room, height] :
            { std::pair { width - 1, lots }, std::pair { lots, metrics.height() - 1 } }) {
            const QFont fitted = StatusLineFont::fitting(desktop, { { text, room } }, height);
            QVERIFY(fitted.pixelSize() < 16);
            QVERIFY(QFontMetrics(fitted).horizontalAdvance(text) <= room);
            QVERIFY(QFontMetrics(fitted).height() <= height);
            // Only the size may change, not the typeface.
            QCOMPARE(fitted.family(), desktop.family());
        }
    }

    void menusReadAsDesigned()
    {
        // The menus are flattened into one list: a menu's caption stands bare, its items are
        // indented by two spaces and a separator reads as a dash. One comparison thus covers
        // captions, order and grouping.
        QStringList captions;
        for (QAction *menu : m_window->menuBar()->actions()) {
            captions << menu->text();
            for (QAction *item : menu->menu()->actions())
                captions << QStringLiteral("  ")
                        + (item->isSeparator() ? QStringLiteral("-") : item->text());
        }
        const QStringList expected {
            u"File"_s,
            u"  Start New Game"_s,
            u"  -"_s,
            u"  Exit"_s,
            u"Audio"_s,
            u"  Play/Restart Default Song"_s,
            u"  Play Random Song"_s,
            u"  Stop Song"_s,
            u"  -"_s,
            u"  Select Song..."_s,
            u"History"_s,
            u"  View Game History..."_s,
            u"Help"_s,
            u"  How To Play..."_s,
            u"  -"_s,
            u"  About Brivando..."_s,
        };
        QCOMPARE(captions, expected);
        // Separators are actions as well and pass through the same check.
        for (QAction *menu : m_window->menuBar()->actions())
            for (QAction *item : menu->menu()->actions())
                QVERIFY(item->shortcut().isEmpty() && !item->isCheckable() && item->isEnabled());
    }

    void clickTurnsACardAndShowsItsFace()
    {
        QTest::mouseClick(m_window->card(5), Qt::LeftButton);
        QVERIFY(m_app->game.Board[5].FaceUp);
        // The expected picture is built from the face in the deal, so this fails both for a wrong
        // picture and for one drawn wrongly over the board's green.
        QCOMPARE(cardImage(5), expectedFace(5));
    }

    void pressOnOneCardReleasedOnAnotherIsNoClick()
    {
        // A press with no position lands in the middle of the card. The release at x 89 + 5 = 94
        // in card 0's coordinates is 5 pixels inside card 1.
        QTest::mousePress(m_window->card(0), Qt::LeftButton);
        // The press grabbed the pointer, so the release comes to the same card, off its area.
        QTest::mouseRelease(m_window->card(0), Qt::LeftButton, {}, QPoint(Pitch + 5, 5));
        QVERIFY(!m_app->game.Board[0].FaceUp);
    }

    void doubleClickTurnsOnce()
    {
        // What the window system delivers for a double click: the second press comes with a
        // double-click event.
        const int tag = 3;
        CardImage *card = m_window->card(tag);
        // The spy counts the card's own signal, apart from what the game makes of it.
        QSignalSpy clicks(card, &CardImage::clicked);
        QTest::mouseClick(card, Qt::LeftButton);
        QTest::mousePress(card, Qt::LeftButton);
        QMouseEvent doubleClick(QEvent::MouseButtonDblClick, QPointF(10, 10),
            card->mapToGlobal(QPointF(10, 10)), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(card, &doubleClick);
        QTest::mouseRelease(card, Qt::LeftButton);
        // The game's count alone would not prove this, since the card already lies face up at the
        // second press; the signal must not come again either.
        QCOMPARE(clicks.size(), 1);
        QCOMPARE(m_app->game.TurnedCount, 1);
        QVERIFY(m_app->game.Board[tag].FaceUp);
    }

    void rightReleaseSettles_data()
    {
        QTest::addColumn<QPoint>("where");
        // The points are in board coordinates. Card 0 covers x 17 to 95 and card 1 starts at 106,
        // so x 17 + 79 + 4 = 100 falls into the gap between them.
        QTest::newRow("on a card") << QPoint(FirstCard + 20, FirstCard + 20);
        QTest::newRow("left margin") << QPoint(5, 200);
        QTest::newRow("gap between cards") << QPoint(FirstCard + 79 + 4, FirstCard + 30);
        QTest::newRow("bottom margin") << QPoint(300, 488 - MainWindow::StatusBarHeight - 3);
    }
    void rightReleaseSettles()
    {
        QFETCH(QPoint, where);
        QTest::mouseClick(m_window->card(0), Qt::LeftButton);
        QTest::mouseClick(m_window->card(missFor(0)), Qt::LeftButton);
        // childAt() gives null in a margin or a gap; the board itself then gets the release at the
        // unmapped point.
        QWidget *target = m_window->board()->childAt(where);
        rightReleaseAt(target ? target : m_window->board(),
            target ? target->mapFrom(m_window->board(), where) : where);
        QCOMPARE(m_app->game.FailedAttempts, 1);
        QCOMPARE(m_window->statusPanel(1)->text(), QStringLiteral("Failed attempts: 1"));
        // Card 20 was not turned and so shows a back; 21 stands in should 20 be the miss itself.
        QCOMPARE(cardImage(0), cardImage(20 == missFor(0) ? 21 : 20));
    }

    void releasesThatDoNotSettle()
    {
        // Two unlike cards are turned first, so a release that did settle would show in both
        // counts below.
        QTest::mouseClick(m_window->card(0), Qt::LeftButton);
        QTest::mouseClick(m_window->card(missFor(0)), Qt::LeftButton);
        rightReleaseAt(m_window->statusBar(), QPoint(100, 5));
        rightReleaseAt(m_window->statusPanel(2), QPoint(10, 5));
        rightReleaseAt(m_window->menuBar(), QPoint(300, 5));
        // The point (5, 5) lies in the margin before the first card, so the left button turns
        // nothing and only the button differs from a settling release.
        for (auto button : { Qt::LeftButton, Qt::MiddleButton }) {
            QTest::mousePress(m_window->board(), button, {}, QPoint(5, 5));
            QTest::mouseRelease(m_window->board(), button, {}, QPoint(5, 5));
        }
        // Both cards are still turned, and the failed attempt is not counted, since that happens
        // at settling and not at the second click.
        QCOMPARE(m_app->game.TurnedCount, 2);
        QCOMPARE(m_app->game.FailedAttempts, 0);
    }

    void cardsTellScreenReadersWhereTheyAreAndWhatTheyShow()
    {
        // Asks through the accessibility interface, the way a screen reader does, not through the
        // widget's properties.
        const auto spoken = [](QWidget *widget) {
            return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
        };
        const auto card = [this](int tag) { return m_window->card(tag); };
        QCOMPARE(spoken(m_window->board()), u"Board"_s);
        QCOMPARE(spoken(card(0)), u"row 1, column 1, face down"_s);
        // Rows and columns are spoken from 1 while tags count from 0: tag 11 gives 11 / 8 + 1 = 2
        // and 11 % 8 + 1 = 4.
        QCOMPARE(spoken(card(11)), u"row 2, column 4, face down"_s);
        QCOMPARE(spoken(card(39)), u"row 5, column 8, face down"_s);

        // The apple (the first face picture) as it turns, is paired and found.
        int apple = 0;
        // The search has no upper bound and relies on face 0 being in the deal.
        while (m_app->game.Board[apple].Face != 0)
            ++apple;
        const int partner = partnerOf(apple);
        const auto place
            = [](int tag) { return u"row %1, column %2, "_s.arg(tag / 8 + 1).arg(tag % 8 + 1); };
        QTest::mouseClick(card(apple), Qt::LeftButton);
        QCOMPARE(spoken(card(apple)), place(apple) + u"red apple"_s);
        QTest::mouseClick(card(partner), Qt::LeftButton);
        QCOMPARE(spoken(card(partner)), place(partner) + u"red apple"_s);
        rightReleaseAt(card(apple), QPoint(5, 5));
        // The word "found" is added at the right release; until then both cards of the pair name
        // only their picture.
        QCOMPARE(spoken(card(apple)), place(apple) + u"red apple, found"_s);
        QCOMPARE(spoken(card(partner)), place(partner) + u"red apple, found"_s);

        // A miss names both pictures, then turns face down again.
        const auto faceDownWhere = [this](auto &&condition) {
            // Gives the lowest tag that is not face up and meets the condition. There is no end
            // check, so such a card must exist.
            int tag = 0;
            while (m_app->game.Board[tag].FaceUp || !condition(tag))
                ++tag;
            return tag;
        };
        const int first = faceDownWhere([](int) { return true; });
        // Chosen before the first card is turned; asking for another face also keeps it from being
        // the first card itself.
        const int second = faceDownWhere(
            [&](int tag) { return m_app->game.Board[tag].Face != m_app->game.Board[first].Face; });
        QTest::mouseClick(card(first), Qt::LeftButton);
        QTest::mouseClick(card(second), Qt::LeftButton);
        QVERIFY(!spoken(card(second)).endsWith(u"face down"_s));
        rightReleaseAt(card(first), QPoint(5, 5));
        QCOMPARE(spoken(card(first)), place(first) + u"face down"_s);
        QCOMPARE(spoken(card(second)), place(second) + u"face down"_s);
    }

    // A button a screen reader offers to press, whose state follows the card.
    void cardsTellScreenReadersTheyCanBePressedAndHowTheyLie()
    {
        const auto accessible = [this](int tag) {
            return QAccessible::queryAccessibleInterface(m_window->card(tag));
        };
        // The state as a screen reader words it.
        const auto heard = [&](int tag) {
            const QAccessible::State state = accessible(tag)->state();
            // A card is checkable, and checked means that its face shows. Checked and disabled
            // together mean found; checked but enabled means turned and still waiting to be
            // settled.
            if (!state.checkable)
                return u"not a card"_s;
            if (state.disabled)
                return state.checked ? u"found"_s : u"unavailable"_s;
            return state.checked ? u"turned"_s : u"face down"_s;
        };
        for (int tag = 0; tag < GameState::CardCount; ++tag) {
            QCOMPARE(accessible(tag)->role(), QAccessible::Button);
            QCOMPARE(heard(tag), u"face down"_s);
        }
        const auto press = [&](int tag) {
            QAccessibleActionInterface *actions = accessible(tag)->actionInterface();
            QVERIFY(actions);
            // The order counts: the press comes first and Settle second.
            QCOMPARE(actions->actionNames(),
                QStringList({ QAccessibleActionInterface::pressAction(), u"Settle"_s }));
            // This only queues the press. Delivering the card's posted calls right below lets the
            // caller check the result at once, without running the event loop.
            actions->doAction(QAccessibleActionInterface::pressAction());
            // The press acts once the caller has its answer.
            QCoreApplication::sendPostedEvents(m_window->card(tag), QEvent::MetaCall);
        };

        // Pressed as a screen reader presses it, a card turns as a click turns it.
        const int partner = partnerOf(0);
        press(0);
        QCOMPARE(m_app->game.TurnedCount, 1);
        QCOMPARE(heard(0), u"turned"_s);
        // Turning one card must not change the state of the other with the same face.
        QCOMPARE(heard(partner), u"face down"_s);
        press(partner);
        QCOMPARE(heard(partner), u"turned"_s);
        rightReleaseAt(m_window->card(0), QPoint(5, 5));
        QCOMPARE(heard(0), u"found"_s);
        QCOMPARE(heard(partner), u"found"_s);

        // A miss turns back face down.
        int first = 0;
        while (m_app->game.Board[first].FaceUp)
            ++first;
        // Starts after the first card, as every lower tag is face up by the way the first was
        // found.
        int second = first + 1;
        while (m_app->game.Board[second].FaceUp
            || m_app->game.Board[second].Face == m_app->game.Board[first].Face)
            ++second;
        QTest::mouseClick(m_window->card(first), Qt::LeftButton);
        QTest::mouseClick(m_window->card(second), Qt::LeftButton);
        QCOMPARE(heard(first), u"turned"_s);
        QCOMPARE(heard(second), u"turned"_s);
        rightReleaseAt(m_window->card(first), QPoint(5, 5));
        QCOMPARE(heard(first), u"face down"_s);
        QCOMPARE(heard(second), u"face down"_s);
        // Settling a miss must leave an earlier pair found.
        QCOMPARE(heard(0), u"found"_s);
    }

    void pairShowsFoundMarkers()
    {
        const int partner = partnerOf(0);
        QTest::mouseClick(m_window->card(0), Qt::LeftButton);
        QTest::mouseClick(m_window->card(partner), Qt::LeftButton);
        // The count rises at the second click, before anything is settled; the right release below
        // only changes what the cards show.
        QCOMPARE(m_window->statusPanel(0)->text(), QStringLiteral("Occurrences found: 1/20    "));
        rightReleaseAt(m_window->card(partner), QPoint(10, 10));
        // The other card was not turned and shows a back. The marker must differ from that back
        // and from the card's face, and be the same on both cards of the pair.
        QVERIFY(cardImage(0) != cardImage(missFor(0)));
        QCOMPARE(cardImage(0), cardImage(partner));
        QVERIFY(cardImage(0) != expectedFace(0));
    }

    void clockRunsWhileAModalBoxIsOpen()
    {
        // A tick every 20 ms still counts as one second of play, so the panel's text changes soon
        // instead of after a full second.
        m_window->clock()->setInterval(20);
        m_window->clock()->start();
        bool tickedWhileOpen = false;
        QString textWhileOpen;
        // The box opens once the menu's command has had its answer.
        action("HowToPlay1")->trigger();
        answerNextModal(*m_modals, [&](QWidget *box) {
            QCOMPARE(box->windowTitle(), QStringLiteral("How To Play"));
            QVERIFY(qobject_cast<QMessageBox *>(box)->text() == MainWindow::HowToPlayText);
            const QString textWhenShown = m_window->statusPanel(2)->text();
            // The wait runs the event loop inside the box's answer and ends as soon as the text
            // changes, or after ten seconds without a change.
            tickedWhileOpen = QTest::qWaitFor(
                [&] { return m_window->statusPanel(2)->text() != textWhenShown; }, 10000);
            textWhileOpen = m_window->statusPanel(2)->text();
            // The box has to be closed from here, or its modal loop would go on.
            qobject_cast<QMessageBox *>(box)->button(QMessageBox::Ok)->click();
        });
        QTRY_VERIFY2(tickedWhileOpen, "the clock stood still while the box was open");
        QVERIFY(textWhileOpen.startsWith(QStringLiteral("Elapsed time: 00:")));
    }

    void startNewGameResetsTheBoard()
    {
        QTest::mouseClick(m_window->card(0), Qt::LeftButton);
        // Turning a card does not change its face, so the list still stands for the first deal.
        const QList<int> before = faces();
        action("Iniciarjuego1")->trigger();
        QCOMPARE(m_app->game.TurnedCount, 0);
        // The random source gives a higher seed at each reading, so a second deal is expected to
        // differ, and to do so alike in every run.
        QVERIFY2(faces() != before, "the new game repeats the deal");
        // Card 0 was face up before, so matching card 1 shows that it went back to its back.
        QCOMPARE(cardImage(0), cardImage(1));
    }

    void exitClosesTheWindow()
    {
        action("Salir1")->trigger();
        QVERIFY(!m_window->isVisible());
    }

    void aboutDialogIsFreshEachTime()
    {
        // A QPointer turns null when its object is deleted, which is how the test sees that the
        // dialog is not kept between showings.
        QPointer<QWidget> first;
        for (int showing = 0; showing < 2; ++showing) {
            // The dialog opens once the menu's command has had its answer.
            action("Acercade1")->trigger();
            bool shown = false;
            answerNextModal(*m_modals, [&](QWidget *dialog) {
                QVERIFY(dialog != first.data() || first.isNull());
                first = dialog;
                shown = true;
                QCOMPARE(dialog->windowTitle(), QStringLiteral("About Brivando"));
                // Return presses the default button and so closes the dialog.
                QTest::keyClick(dialog, Qt::Key_Return);
            });
            // The answer writes to locals of this loop, so the loop must not go on before it has
            // run.
            QTRY_VERIFY(shown);
            QTRY_VERIFY(first.isNull());
        }
    }

    void aboutDialogTextsAndKeys()
    {
        AboutDialog about;
        QCOMPARE(about.windowTitle(), QStringLiteral("About Brivando"));
        QCOMPARE(about.nameLabel->text(), QStringLiteral("Brivando"));
        QVERIFY(about.nameLabel->font().bold());
        QCOMPARE(about.versionLabel->text(), QStringLiteral("Version 1.2.0.103"));
        QCOMPARE(about.authorLabel->geometry(), QRect(128, 43, 177, 13));
        QCOMPARE(about.licenceLabel->text(), QStringLiteral("MIT"));
        QCOMPARE(about.licenceLabel->geometry().topLeft(), QPoint(224, 70));
        QCOMPARE(about.webAddressLabel->geometry().topLeft(), QPoint(224, 86));
        // Every text shows whole, inside the dialog.
        for (QLabel *label : about.findChildren<QLabel *>()) {
            // The picture's label has no text, and a wrapped text may be wider than its label on
            // one line, so neither can be judged by its hint.
            if (label->text().isEmpty() || label->wordWrap())
                continue;
            QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
            QVERIFY2(label->geometry().right() < about.width(), qPrintable(label->text()));
        }
        QCOMPARE(about.dedicationLabel->text().count(QLatin1Char('\n')), 1);
        QCOMPARE(about.size(), QSize(377, 155));
        QVERIFY(about.okButton->isDefault());

        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        // A QDialog normally closes on Escape; this one must stay open.
        QTest::keyClick(&about, Qt::Key_Escape);
        QVERIFY(about.isVisible());

        UrlRecorder recorder;
        // From here on https addresses go to the recorder and not to a browser. The handler is
        // removed below while the recorder still exists.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "open");
        QTest::mouseClick(about.webAddressLabel, Qt::LeftButton);
        QTest::mouseClick(about.webAddressLabel, Qt::LeftButton);
        // A click is a press and a release both on the link: a release alone, or a press on it
        // released elsewhere, opens nothing.
        const QPoint onLink = about.webAddressLabel->rect().center();
        QTest::mouseRelease(about.webAddressLabel, Qt::LeftButton, {}, onLink);
        QTest::mousePress(about.webAddressLabel, Qt::LeftButton, {}, onLink);
        QTest::mouseRelease(about.webAddressLabel, Qt::LeftButton, {}, QPoint(-20, -20));
        // A double click is one click: its second press and release open nothing more.
        QTest::mouseClick(about.webAddressLabel, Qt::LeftButton, {}, onLink);
        QTest::mouseDClick(about.webAddressLabel, Qt::LeftButton, {}, onLink);
        QTest::mouseRelease(about.webAddressLabel, Qt::LeftButton, {}, onLink);
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        // Two from the first two clicks, none from the lone release or the press released
        // elsewhere, and one from the double click: three in all.
        QCOMPARE(recorder.opened.size(), 3);
        QCOMPARE(recorder.opened.first(), QUrl(QStringLiteral("https://www.example.org/brivando")));
        QVERIFY(about.isVisible());

        // Return takes the default button, so the dialog ends as accepted, where Escape did
        // nothing.
        QTest::keyClick(&about, Qt::Key_Return);
        QVERIFY(!about.isVisible());
        QCOMPARE(about.result(), int(QDialog::Accepted));
        // A screen reader names the picture.
        QCOMPARE(QAccessible::queryAccessibleInterface(about.findChild<QLabel *>(u"Image1"_s))
                     ->text(QAccessible::Name),
            u"Brivando emblem"_s);
    }

    void errorInAHandlerIsShownAndTheProgramGoesOn()
    {
        QStringList shown;
        // Replaces the presenter from init(), so that this expected error does not land in
        // m_errors and fail cleanup().
        ApplicationErrorBox::setPresenter([&](const QString &text) { shown << text; });
        // run() catches the exception, hands its what() text to the presenter and returns false,
        // so nothing is thrown into the caller.
        const bool completed
            = ApplicationErrorBox::run([] { throw std::runtime_error("disk on fire"); });
        QVERIFY(!completed);
        QCOMPARE(shown, QStringList { QStringLiteral("disk on fire") });
    }
};

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
