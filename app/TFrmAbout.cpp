#include "TFrmAbout.h"

#include "platform/forms/ApplicationErrorBox.h"

#include <QDesktopServices>
#include <QFrame>
#include <QIcon>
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
constexpr int ValueWidth = 145;
constexpr int RuleWidth = 241;
constexpr int RuleHeight = 2;
constexpr QRect PictureGeometry(8, 7, 110, 110);
constexpr QRect NameGeometry(RightColumn, 7, RightColumnWidth, LineHeight);
constexpr QRect VersionGeometry(RightColumn, 27, RightColumnWidth, LineHeight);
constexpr QRect AuthorGeometry(RightColumn, 43, RightColumnWidth, LineHeight);
constexpr int FirstRuleTop = 62;
constexpr QRect LicenceCaptionGeometry(RightColumn, 70, 40, LineHeight);
constexpr QRect LicenceGeometry(ValueColumn, 70, ValueWidth, LineHeight);
constexpr QRect WebCaptionGeometry(RightColumn, 88, 52, LineHeight);
constexpr QRect WebGeometry(ValueColumn, 86, ValueWidth, LineHeight);
constexpr int SecondRuleTop = 107;
constexpr QRect DedicationGeometry(8, 121, 258, 26);
constexpr QRect OkGeometry(294, 122, 75, 25);

constexpr auto Author = "by the Brivando developers";
constexpr auto Licence = "MIT";
constexpr auto PictureName = "Brivando emblem";
constexpr auto Dedication
    = "For everyone who still plays with cards.\nHave fun and train your memory!";
constexpr auto WebScheme = "https://";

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
    rule->setGeometry(RightColumn, top, RuleWidth, RuleHeight);
}

// A label whose link opens on a click only: a left press and release both on it. Qt's own
// label also opens it on a release that follows no press, and twice on a double click.
class ClickableLinkLabel : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton)
            m_leftPressed = true;
        QLabel::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && !std::exchange(m_leftPressed, false)) {
            event->ignore();
            return;
        }
        QLabel::mouseReleaseEvent(event);
    }
    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        // The second press of a double click starts no click of its own: the link opens once.
        if (event->button() == Qt::LeftButton) {
            m_leftPressed = false;
            event->accept();
            return;
        }
        QLabel::mouseDoubleClickEvent(event);
    }

private:
    bool m_leftPressed = false;
};

QString webUrl()
{
    return QLatin1String(WebScheme) + TFrmAbout::WebAddress;
}

// The address as a link: drawn in the palette's link colour, underlined, with a pointing hand
// over it; a click is a press and a release both on it.
QString linkText()
{
    return QStringLiteral("<a href=\"%1\">%2</a>")
        .arg(webUrl().toHtmlEscaped(), TFrmAbout::WebAddress.toHtmlEscaped());
}

} // namespace

const QString TFrmAbout::WebAddress = QStringLiteral("www.example.org/brivando");

TFrmAbout::TFrmAbout(QWidget *parent)
    : FixedDialog(ClientWidth, ClientHeight, parent)
{
    auto *picture = addLabel(this, "Image1", QString(), PictureGeometry);
    picture->setAccessibleName(QString::fromLatin1(PictureName));
    picture->setPixmap(
        QIcon(QStringLiteral(":/about.png")).pixmap(picture->size(), devicePixelRatioF()));

    LblAppNombre = addLabel(this, "LblAppNombre", QString(), NameGeometry);
    QFont bold = LblAppNombre->font();
    bold.setBold(true);
    LblAppNombre->setFont(bold);
    LblAppVersion = addLabel(this, "LblAppVersion", QString(), VersionGeometry);
    LblAppAutor = addLabel(this, "LblAppAutor", QString(), AuthorGeometry);
    addRule(this, "Bevel1", FirstRuleTop);
    addLabel(this, "Label2", QStringLiteral("License:"), LicenceCaptionGeometry);
    LblAppLicencia
        = addLabel(this, "LblAppLicencia", QString::fromLatin1(Licence), LicenceGeometry);
    addLabel(this, "Label1", QStringLiteral("More tools:"), WebCaptionGeometry);

    LblAppSitioWeb = new ClickableLinkLabel(this);
    LblAppSitioWeb->setObjectName(QStringLiteral("LblAppSitioWeb"));
    LblAppSitioWeb->setGeometry(WebGeometry);
    LblAppSitioWeb->setTextFormat(Qt::RichText);
    LblAppSitioWeb->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    // Clicking the link leaves the focus on OK, as a plain label would.
    LblAppSitioWeb->setFocusPolicy(Qt::NoFocus);
    connect(LblAppSitioWeb, &QLabel::linkActivated, this,
        [this] { ApplicationErrorBox::run([this] { LblAppSitioWebClick(); }); });

    addRule(this, "Bevel2", SecondRuleTop);
    Label3 = addLabel(this, "Label3", QString(), DedicationGeometry);
    Label3->setWordWrap(true);

    BtnAceptar = new QPushButton(QStringLiteral("OK"), this);
    BtnAceptar->setObjectName(QStringLiteral("BtnAceptar"));
    BtnAceptar->setGeometry(OkGeometry);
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
    LblAppSitioWeb->setText(linkText());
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
    QDesktopServices::openUrl(QUrl(webUrl()));
}
