/*
 * Builds a title bar as a child widget across the top of a window and makes that window frameless.
 * The constructor saves the window's flags before replacing them, and the saved copy decides
 * afterwards which buttons show and whether maximising is offered. An event filter on the window
 * calls followWindow() when its size, title or icon changes or it is shown, which copies the
 * current values into the bar. Presses on the bar hand the move to the window system, and a double
 * click toggles maximising.
 */
#include "ClientFrame.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QToolButton>
#include <QWindow>

namespace {

constexpr int IconSide = 22;
constexpr int Spacing = 5;
constexpr int SideMargin = 8;

QAbstractButton *titleButton(
    QWidget *frame, QStyle::StandardPixmap picture, const QString &name, const QString &spoken)
{
    auto *button = new QToolButton(frame);
    button->setObjectName(name);
    button->setAccessibleName(spoken);
    button->setIcon(frame->style()->standardIcon(picture, nullptr, frame));
    button->setAutoRaise(true);
    // A click on one of these leaves the keyboard focus where it was in the window's contents, and
    // Tab skips them.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

ClientFrame *ClientFrame::frameWhereNeeded(QWidget *window)
{
    // Qt's Wayland frame offers every button on every window; the X11 window managers read the
    // window's flags and fixed size themselves.
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return nullptr;
    return new ClientFrame(window);
}

ClientFrame::ClientFrame(QWidget *window)
    : QWidget(window)
    , m_window(window)
    , m_icon(new QLabel(this))
    , m_title(new QLabel(this))
    , m_minimize(titleButton(this, QStyle::SP_TitleBarMinButton, QStringLiteral("minimize"),
          QStringLiteral("Minimize")))
    , m_maximize(titleButton(this, QStyle::SP_TitleBarMaxButton, QStringLiteral("maximize"),
          QStringLiteral("Maximize")))
    , m_close(titleButton(
          this, QStyle::SP_TitleBarCloseButton, QStringLiteral("close"), QStringLiteral("Close")))
{
    setObjectName(QStringLiteral("ClientFrame"));
    setAutoFillBackground(true);
    m_icon->setFixedSize(IconSide, IconSide);
    m_title->setAlignment(Qt::AlignCenter);
    // Clicks and drags on the title reach the frame, which moves the window.
    m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    m_title->setFont(titleFont);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(SideMargin, 0, SideMargin, 0);
    row->setSpacing(Spacing);
    row->addWidget(m_icon);
    row->addWidget(m_title, 1);
    row->addWidget(m_minimize);
    row->addWidget(m_maximize);
    row->addWidget(m_close);

    connect(m_minimize, &QAbstractButton::clicked, m_window, &QWidget::showMinimized);
    // The exclusive or flips the maximised bit alone, so the other window states are kept.
    connect(m_maximize, &QAbstractButton::clicked, this,
        [this] { m_window->setWindowState(m_window->windowState() ^ Qt::WindowMaximized); });
    connect(m_close, &QAbstractButton::clicked, m_window, &QWidget::close);

    // The buttons are the ones the window's flags name. Qt keeps no window frameless whose flags
    // also name a minimise or maximise button, so the window keeps only its type.
    m_buttons = m_window->windowFlags();
    // The flags must be saved before this call, which drops the button hints. It also hides a
    // window that is already showing.
    m_window->setWindowFlags((m_buttons & Qt::WindowType_Mask) | Qt::FramelessWindowHint);
    const QMargins margins = m_window->contentsMargins();
    // The height is added to the margin already there: a top margin of 4 becomes 34.
    m_window->setContentsMargins(
        margins.left(), margins.top() + Height, margins.right(), margins.bottom());
    m_window->installEventFilter(this);
    // A title or icon set before the filter was installed sent it no event, so the bar is filled
    // once here.
    followWindow();
}

// A fixed size makes the minimum and maximum equal, so a window fixed at 400 by 300 gives false
// even with the maximise flag. The sizes are read at each call, so one fixed after construction
// still counts.
bool ClientFrame::canMaximize() const
{
    return m_buttons.testFlag(Qt::WindowMaximizeButtonHint)
        && m_window->minimumSize() != m_window->maximumSize();
}

// The title, icon and buttons as the window has them now.
void ClientFrame::followWindow()
{
    setGeometry(0, 0, m_window->width(), Height);
    // Children the window gained later are stacked above the bar until it is raised again.
    raise();
    m_title->setText(m_window->windowTitle());
    const QIcon icon = m_window->windowIcon();
    m_icon->setPixmap(icon.pixmap(QSize(IconSide, IconSide)));
    m_minimize->setVisible(m_buttons.testFlag(Qt::WindowMinimizeButtonHint));
    m_maximize->setVisible(canMaximize());
    m_close->setVisible(m_buttons.testFlag(Qt::WindowCloseButtonHint));
}

bool ClientFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::WindowTitleChange:
        case QEvent::WindowIconChange:
        case QEvent::Show:
            followWindow();
            break;
        default:
            break;
        }
    }
    // The base class returns false, so the window still handles the event itself.
    return QWidget::eventFilter(watched, event);
}

void ClientFrame::mousePressEvent(QMouseEvent *event)
{
    // windowHandle() is null until the window has a native one, and the system move needs it.
    if (event->button() == Qt::LeftButton && m_window->windowHandle()) {
        m_window->windowHandle()->startSystemMove();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void ClientFrame::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && canMaximize())
        m_window->setWindowState(m_window->windowState() ^ Qt::WindowMaximized);
    event->accept();
}

void ClientFrame::paintEvent(QPaintEvent *)
{
    // A line between the frame and the window's own contents.
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(0, height() - 1, width() - 1, height() - 1);
}
