#include "TFrmAbout.h"

#include "platform/forms/ApplicationErrorBox.h"
#include "platform/forms/FormStyle.h"

#include <QDesktopServices>
#include <QFrame>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QUrl>

#include <utility>

namespace {

constexpr int ClientWidth = 377;
constexpr int ClientHeight = 155;
constexpr int RightColumn = 128;
constexpr int ValueColumn = 224;
constexpr int LineHeight = 13;
constexpr int RightColumnWidth = 177;
constexpr int RuleWidth = 241;
constexpr auto Author = "by the Brivando developers";
constexpr auto Licence = "MIT";
constexpr auto Dedication
    = "For everyone who still plays with cards.\nHave fun and train your memory!";

QLabel *addLabel(QWidget *parent, const char *name, const QString &text, const QRect &geometry)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(geometry);
    return label;
}

void addRule(QWidget *parent, const char *name, int top)
{
    auto *rule = new QFrame(parent);
    rule->setObjectName(QString::fromLatin1(name));
    rule->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    rule->setGeometry(RightColumn, top, RuleWidth, 2);
}

} // namespace

const QString TFrmAbout::WebAddress = QStringLiteral("www.example.org/brivando");

TFrmAbout::TFrmAbout(QWidget *parent)
    : FixedDialog(ClientWidth, ClientHeight, parent)
{

    auto *picture = addLabel(this, "Image1", QString(), QRect(8, 7, 110, 110));
    picture->setPixmap(
        QIcon(QStringLiteral(":/about.png")).pixmap(picture->size(), devicePixelRatioF()));

    LblAppNombre = addLabel(
        this, "LblAppNombre", QString(), QRect(RightColumn, 7, RightColumnWidth, LineHeight));
    QFont bold = LblAppNombre->font();
    bold.setBold(true);
    LblAppNombre->setFont(bold);
    LblAppVersion = addLabel(
        this, "LblAppVersion", QString(), QRect(RightColumn, 27, RightColumnWidth, LineHeight));
    LblAppAutor = addLabel(
        this, "LblAppAutor", QString(), QRect(RightColumn, 43, RightColumnWidth, LineHeight));
    addRule(this, "Bevel1", 62);
    addLabel(this, "Label2", QStringLiteral("License:"), QRect(RightColumn, 70, 40, LineHeight));
    LblAppLicencia = addLabel(this, "LblAppLicencia", QString::fromLatin1(Licence),
        QRect(ValueColumn, 70, 145, LineHeight));
    addLabel(this, "Label1", QStringLiteral("More tools:"), QRect(RightColumn, 88, 52, LineHeight));

    LblAppSitioWeb
        = addLabel(this, "LblAppSitioWeb", WebAddress, QRect(ValueColumn, 86, 145, LineHeight));
    QFont link = LblAppSitioWeb->font();
    link.setUnderline(true);
    LblAppSitioWeb->setFont(link);
    LblAppSitioWeb->setStyleSheet(QStringLiteral("color: blue;"));
    LblAppSitioWeb->setCursor(Qt::PointingHandCursor);
    LblAppSitioWeb->installEventFilter(this);

    addRule(this, "Bevel2", 107);
    Label3 = addLabel(this, "Label3", QString(), QRect(8, 121, 258, 26));
    Label3->setWordWrap(true);

    BtnAceptar = new QPushButton(QStringLiteral("OK"), this);
    BtnAceptar->setObjectName(QStringLiteral("BtnAceptar"));
    BtnAceptar->setGeometry(294, 122, 75, 25);
    BtnAceptar->setDefault(true);
    BtnAceptar->setFocus();
    connect(BtnAceptar, &QPushButton::clicked, this, &QDialog::accept);

    ApplicationErrorBox::run([this] { FormCreate(); });
}

void TFrmAbout::FormCreate()
{
    setWindowTitle(QStringLiteral("About Brivando"));
    LblAppNombre->setText(QStringLiteral("Brivando"));
    LblAppVersion->setText(QStringLiteral("Version " BRIVANDO_VERSION));
    LblAppAutor->setText(QString::fromLatin1(Author));
    LblAppSitioWeb->setText(WebAddress);
    Label3->setText(QString::fromLatin1(Dedication));
    // These labels are sized to their text: this desktop's font may be wider than the one the
    // layout was made for.
    for (QLabel *label :
        { LblAppLicencia, LblAppSitioWeb, findChild<QLabel *>(QStringLiteral("Label1")),
            findChild<QLabel *>(QStringLiteral("Label2")) })
        label->adjustSize();
}

void TFrmAbout::LblAppSitioWebClick()
{
    // The desktop's default browser opens it; a failure is not reported.
    QDesktopServices::openUrl(QUrl(QStringLiteral("https://") + WebAddress));
}

// A click on the address is a press and a release of the left button, both on it.
bool TFrmAbout::eventFilter(QObject *watched, QEvent *event)
{
    const bool press = event->type() == QEvent::MouseButtonPress;
    const bool release = event->type() == QEvent::MouseButtonRelease;
    if (watched != LblAppSitioWeb || !(press || release)
        || static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton) {
        return QDialog::eventFilter(watched, event);
    }
    const bool overLink
        = LblAppSitioWeb->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint());
    if (press) {
        m_linkPressed = overLink;
    } else if (std::exchange(m_linkPressed, false) && overLink) {
        ApplicationErrorBox::run([this] { LblAppSitioWebClick(); });
    }
    return true;
}
