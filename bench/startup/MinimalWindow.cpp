// The baseline for the start-up benchmark: the smallest Qt Widgets program with a main window
// of the game's size and a menu bar, built with the same flags as the game.
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>

int main(int argc, char *argv[])
{
    constexpr int ClientWidth = 736;
    constexpr int ClientHeight = 488;

    QApplication application(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Baseline"));
    window.menuBar()->addMenu(QStringLiteral("File"));
    window.statusBar();
    window.setFixedSize(ClientWidth, window.menuBar()->sizeHint().height() + ClientHeight);
    window.show();
    return QApplication::exec();
}
