// The four dialogs at the desktop's text size: at the default font (or a smaller one) the
// classic layout, pixel for pixel; at a larger one each grows with its text, in proportion, its
// text at the desktop's size and nothing cut.

#include "app/AboutDialog.h"
#include "history/HistoryViewer.h"
#include "history/ResultDialog.h"
#include "music/SongDialog.h"
#include "music/SongLibrary.h"
#include "platform/RandomSource.h"
#include "platform/forms/FixedDialog.h"

#include "RecordingPlayer.h"

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A control of a classic layout: its object name and its place; a label sized to its text has
// only its top left corner fixed.
struct Placed
{
    const char *name;
    QRect classic;
    bool sizedToText = false;
};

struct DialogLayout
{
    QSize client;
    QList<Placed> controls;
};

const DialogLayout AboutLayout { { 377, 155 },
    { { "Image1", { 8, 7, 110, 110 } }, { "LblAppNombre", { 128, 7, 177, 13 } },
        { "LblAppVersion", { 128, 27, 177, 13 } }, { "LblAppAutor", { 128, 43, 177, 13 } },
        { "Bevel1", { 128, 62, 241, 2 } }, { "Label2", { 128, 70, 0, 0 }, true },
        { "LblAppLicencia", { 224, 70, 0, 0 }, true }, { "Label1", { 128, 88, 0, 0 }, true },
        { "LblAppSitioWeb", { 224, 86, 0, 0 }, true }, { "Bevel2", { 128, 107, 241, 2 } },
        { "Label3", { 8, 121, 258, 26 } }, { "BtnAceptar", { 294, 122, 75, 25 } } } };
const DialogLayout ResultLayout { { 218, 145 },
    { { "Image1", { 8, 8, 48, 48 } }, { "Label1", { 64, 8, 0, 0 }, true },
        { "LblTiempo", { 64, 24, 0, 0 }, true }, { "LblErrores", { 64, 40, 0, 0 }, true },
        { "Label4", { 8, 64, 0, 0 }, true }, { "EditNombre", { 8, 80, 201, 21 } },
        { "BtnGuardar", { 53, 112, 75, 25 } }, { "Button2", { 134, 112, 75, 25 } } } };
const DialogLayout SongLayout { { 273, 217 },
    { { "Label1", { 8, 8, 0, 0 }, true }, { "LstBoxCanciones", { 8, 25, 257, 121 } },
        { "LblReproActual", { 8, 151, 257, 25 } }, { "BtnEscuchar", { 109, 183, 75, 25 } },
        { "Button2", { 190, 183, 75, 25 } } } };
const DialogLayout HistoryLayout { { 389, 178 },
    { { "LstHistorial", { 8, 8, 373, 130 } }, { "BtnBorrarHistorial", { 225, 145, 75, 25 } },
        { "Button3", { 306, 145, 75, 25 } } } };

constexpr int ClassicFontPixels = 11;
constexpr int ClassicSongRowHeight = 13;
const QList<int> ClassicColumnWidths { 30, 178, 88, 55 };

// The longest texts of a finished game, which the result dialog shows.
const FinishedGame LongestGame { 999, u"999:59"_s };

} // namespace

class DialogTextSizeTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_folder;
    // The dialogs keep a reference to their history folder.
    QString m_historyFolder;
    RecordingPlayer m_player;
    SongState m_songs;
    RandomSource m_random;
    std::unique_ptr<SongLibrary> m_library;
    QFont m_desktopDefault;

    // Each dialog, made under the desktop font the application has now, as at start-up.
    std::unique_ptr<FixedDialog> make(const QString &dialog)
    {
        if (dialog == u"About"_s)
            return std::make_unique<AboutDialog>();
        if (dialog == u"Game Completed"_s) {
            auto result = std::make_unique<ResultDialog>(HistoryFile(m_historyFolder));
            result->setFinishedGame(LongestGame);
            return result;
        }
        if (dialog == u"Select Song"_s) {
            auto songs = std::make_unique<SongDialog>(*m_library);
            songs->setNowPlaying(u"Now playing: Scarborough Fair"_s);
            return songs;
        }
        return std::make_unique<HistoryViewer>(HistoryFile(m_historyFolder));
    }

    static const DialogLayout &layout(const QString &dialog)
    {
        if (dialog == u"About"_s)
            return AboutLayout;
        if (dialog == u"Game Completed"_s)
            return ResultLayout;
        if (dialog == u"Select Song"_s)
            return SongLayout;
        return HistoryLayout;
    }

    static QWidget *control(QWidget *dialog, const char *name)
    {
        return dialog->findChild<QWidget *>(QString::fromLatin1(name));
    }

    static void addDialogRows()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<int>("pointSize");
    }

    static void setDesktopFont(int pointSize, const QFont &desktopDefault)
    {
        QFont desktop = desktopDefault;
        if (pointSize > 0)
            desktop.setPointSize(pointSize);
        QApplication::setFont(desktop);
    }

    // What the dialog shows of each text is whole: each label holds its text, each button its
    // caption, the field a line, the song list's rows a line each.
    static void checkNothingCut(QWidget *dialog)
    {
        for (const QLabel *label : dialog->findChildren<QLabel *>()) {
            const QString what = label->objectName() + u": "_s + label->text();
            if (label->wordWrap()) {
                QVERIFY2(
                    label->heightForWidth(label->width()) <= label->height(), qPrintable(what));
            } else {
                QVERIFY2(label->sizeHint().width() <= label->width(), qPrintable(what));
                QVERIFY2(label->sizeHint().height() <= label->height(), qPrintable(what));
            }
            QVERIFY2(dialog->rect().contains(label->geometry()), qPrintable(what));
        }
        for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = button->text();
            const QRect room
                = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
            const QFontMetrics metrics(button->font());
            QVERIFY2(metrics.horizontalAdvance(button->text()) <= room.width(),
                qPrintable(button->text()));
            QVERIFY2(metrics.height() <= room.height(), qPrintable(button->text()));
        }
        for (const QLineEdit *field : dialog->findChildren<QLineEdit *>()) {
            const int frame
                = field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, field);
            QVERIFY(QFontMetrics(field->font()).height() <= field->height() - 2 * frame);
        }
        for (const QListWidget *list : dialog->findChildren<QListWidget *>()) {
            for (int row = 0; row < list->count(); ++row)
                QVERIFY(
                    list->item(row)->sizeHint().height() >= QFontMetrics(list->font()).height());
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        m_historyFolder = m_folder.path() + u'/';
        m_desktopDefault = QApplication::font();
        for (const QString &name : { u"Amazing Grace"_s, u"Scarborough Fair"_s }) {
            QFile song(m_folder.filePath(name + u".mid"_s));
            QVERIFY(song.open(QIODevice::WriteOnly));
        }
        m_songs.SongsFolder = m_folder.path() + u'/';
        m_library = std::make_unique<SongLibrary>(m_songs, m_random, m_player);
        m_library->loadSongList();
    }

    void cleanup() { QApplication::setFont(m_desktopDefault); }

    // At Qt's own default desktop font, and at any smaller one, every control lies where the
    // classic layout puts it, in its 11-pixel font.
    void classicLayoutAtTheDefaultFont_data()
    {
        addDialogRows();
        for (const char *dialog : { "About", "Game Completed", "Select Song", "Game History" }) {
            QTest::addRow("%s, default font", dialog) << QString::fromLatin1(dialog) << 0;
            QTest::addRow("%s, 6 pt", dialog) << QString::fromLatin1(dialog) << 6;
        }
    }
    void classicLayoutAtTheDefaultFont()
    {
        QFETCH(QString, dialog);
        QFETCH(int, pointSize);
        setDesktopFont(pointSize, m_desktopDefault);
        const std::unique_ptr<FixedDialog> made = make(dialog);
        const DialogLayout &classic = layout(dialog);
        QCOMPARE(made->size(), classic.client);
        QCOMPARE(QFontInfo(made->font()).pixelSize(), ClassicFontPixels);
        for (const Placed &placed : classic.controls) {
            const QWidget *widget = control(made.get(), placed.name);
            QVERIFY2(widget, placed.name);
            if (placed.sizedToText)
                QCOMPARE(widget->pos(), placed.classic.topLeft());
            else
                QCOMPARE(widget->geometry(), placed.classic);
        }
        if (auto *songs = made->findChild<QListWidget *>())
            QCOMPARE(songs->item(0)->sizeHint().height(), ClassicSongRowHeight);
        if (auto *viewer = qobject_cast<HistoryViewer *>(made.get())) {
            for (int column = 0; column < ClassicColumnWidths.size(); ++column)
                QCOMPARE(viewer->resultList->columnWidth(column), ClassicColumnWidths[column]);
        }
    }

    // Under a larger desktop font the dialog takes the desktop's font and grows with it: every
    // place and size in proportion, pictures too, and nothing cut.
    void growsWithALargerDesktopFont_data()
    {
        addDialogRows();
        for (const char *dialog : { "About", "Game Completed", "Select Song", "Game History" }) {
            for (const int pointSize : { 10, 16, 24 })
                QTest::addRow("%s, %d pt", dialog, pointSize)
                    << QString::fromLatin1(dialog) << pointSize;
        }
    }
    void growsWithALargerDesktopFont()
    {
        QFETCH(QString, dialog);
        QFETCH(int, pointSize);
        setDesktopFont(pointSize, m_desktopDefault);
        const std::unique_ptr<FixedDialog> made = make(dialog);
        made->show();
        QVERIFY(QTest::qWaitForWindowExposed(made.get()));
        const DialogLayout &classic = layout(dialog);

        QCOMPARE(QFontInfo(made->font()).pixelSize(), QFontInfo(QApplication::font()).pixelSize());
        QVERIFY(made->width() > classic.client.width());
        QVERIFY(made->height() > classic.client.height());
        // The dialog's own growth, across and down, which every control follows.
        const qreal across = qreal(made->width()) / classic.client.width();
        const qreal down = qreal(made->height()) / classic.client.height();
        const auto near = [](int actual, qreal expected) { return qAbs(actual - expected) <= 1.0; };
        for (const Placed &placed : classic.controls) {
            const QWidget *widget = control(made.get(), placed.name);
            const QRect at = widget->geometry();
            const QRect was = placed.classic;
            const QString what = u"%1 at %2,%3 %4x%5"_s.arg(QString::fromLatin1(placed.name))
                                     .arg(at.x())
                                     .arg(at.y())
                                     .arg(at.width())
                                     .arg(at.height());
            QVERIFY2(
                near(at.x(), was.x() * across) && near(at.y(), was.y() * down), qPrintable(what));
            if (!placed.sizedToText) {
                QVERIFY2(near(at.width(), was.width() * across), qPrintable(what));
                QVERIFY2(near(at.height(), was.height() * down), qPrintable(what));
            }
        }
        // A picture keeps its shape and grows as the lesser of the two directions.
        if (const auto *picture = made->findChild<QLabel *>(u"Image1"_s)) {
            const QSize classicPicture = classic.controls.first().classic.size();
            const QSizeF shown = picture->pixmap().deviceIndependentSize();
            QVERIFY(qAbs(shown.width() - classicPicture.width() * std::min(across, down)) <= 1.0);
            QCOMPARE(shown.width(), shown.height());
        }
        checkNothingCut(made.get());
    }

    // The result dialog's texts of a finished game, the longest a real game shows, whole at the
    // default font too.
    void resultTextsWholeAtTheDefaultFont()
    {
        const std::unique_ptr<FixedDialog> made = make(u"Game Completed"_s);
        checkNothingCut(made.get());
    }
};

QTEST_MAIN(DialogTextSizeTest)
#include "DialogTextSizeTest.moc"
