#include "AboutDialog.h"

#include "platform/forms/ApplicationErrorBox.h"
#include "platform/forms/DialogControls.h"
#include "platform/forms/LeftClick.h"

#include <QDesktopServices>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QUrl>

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
constexpr QRect FirstRuleGeometry(RightColumn, 62, RuleWidth, RuleHeight);
constexpr QRect SecondRuleGeometry(RightColumn, 107, RuleWidth, RuleHeight);
constexpr QRect PictureGeometry(8, 7, 110, 110);
constexpr QRect NameGeometry(RightColumn, 7, RightColumnWidth, LineHeight);
constexpr QRect VersionGeometry(RightColumn, 27, RightColumnWidth, LineHeight);
constexpr QRect AuthorGeometry(RightColumn, 43, RightColumnWidth, LineHeight);
constexpr QRect LicenceCaptionGeometry(RightColumn, 70, 40, LineHeight);
constexpr QRect LicenceGeometry(ValueColumn, 70, ValueWidth, LineHeight);
constexpr QRect WebCaptionGeometry(RightColumn, 88, 52, LineHeight);
constexpr QRect WebGeometry(ValueColumn, 86, ValueWidth, LineHeight);
constexpr QRect DedicationGeometry(8, 121, 258, 26);
constexpr QRect OkGeometry(294, 122, 75, 25);

constexpr auto Author = "by the Brivando developers";
constexpr auto Licence = "MIT";
constexpr auto PictureName = "Brivando emblem";
constexpr auto Dedication
    = "For everyone who still plays with cards.\nHave fun and train your memory!";
constexpr auto WebScheme = "https://";

// A label whose link opens on a click only: a left press and release both on it. Qt's own
// label also opens it on a release that follows no press, and twice on a double click.
class ClickableLinkLabel : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        m_leftClick.press(*event);
        QLabel::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Qt's label itself looks whether the release lands on the link.
        if (event->button() == Qt::LeftButton && !m_leftClick.releaseEndsPress(*event)) {
            event->ignore();
            return;
        }
        QLabel::mouseReleaseEvent(event);
    }
    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        // The link opens once.
        if (event->button() == Qt::LeftButton) {
            m_leftClick.doubleClick();
            event->accept();
            return;
        }
        QLabel::mouseDoubleClickEvent(event);
    }

private:
    LeftClick m_leftClick;
};

QString webUrl()
{
    return QLatin1String(WebScheme) + AboutDialog::WebAddress;
}

// The address as a link: drawn in the palette's link colour, underlined, with a pointing hand
// over it; a click is a press and a release both on it.
QString linkText()
{
    return QStringLiteral("<a href=\"%1\">%2</a>")
        .arg(webUrl().toHtmlEscaped(), AboutDialog::WebAddress.toHtmlEscaped());
}

} // namespace

const QString AboutDialog::WebAddress = QStringLiteral("www.example.org/brivando");

AboutDialog::AboutDialog(QWidget *parent)
    : FixedDialog(ClientWidth, ClientHeight, parent)
{
    using namespace DialogControls;
    QLabel *picture = addLabel(this, "Image1", QString(), PictureGeometry);
    picture->setAccessibleName(QString::fromLatin1(PictureName));
    picture->setPixmap(scale().picture(
        QStringLiteral(":/about.png"), PictureGeometry.size(), devicePixelRatioF()));

    nameLabel = addLabel(this, "LblAppNombre", QString(), NameGeometry);
    setBold(nameLabel);
    versionLabel = addLabel(this, "LblAppVersion", QString(), VersionGeometry);
    authorLabel = addLabel(this, "LblAppAutor", QString(), AuthorGeometry);
    addRule(this, "Bevel1", FirstRuleGeometry);
    m_licenceCaption = addLabel(this, "Label2", QStringLiteral("License:"), LicenceCaptionGeometry);
    licenceLabel = addLabel(this, "LblAppLicencia", QString::fromLatin1(Licence), LicenceGeometry);
    m_webCaption = addLabel(this, "Label1", QStringLiteral("More tools:"), WebCaptionGeometry);

    webAddressLabel = new ClickableLinkLabel(this);
    webAddressLabel->setObjectName(QStringLiteral("LblAppSitioWeb"));
    webAddressLabel->setGeometry(scale().rect(WebGeometry));
    webAddressLabel->setTextFormat(Qt::RichText);
    webAddressLabel->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    // Clicking the link leaves the focus on OK, as a plain label would.
    webAddressLabel->setFocusPolicy(Qt::NoFocus);
    connect(webAddressLabel, &QLabel::linkActivated, this,
        [this] { ApplicationErrorBox::run([this] { openWebAddress(); }); });

    addRule(this, "Bevel2", SecondRuleGeometry);
    dedicationLabel = addLabel(this, "Label3", QString(), DedicationGeometry);
    dedicationLabel->setWordWrap(true);

    okButton = addButton(this, "BtnAceptar", QStringLiteral("OK"), OkGeometry);
    okButton->setDefault(true);
    okButton->setFocus();
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);

    ApplicationErrorBox::run([this] { setTexts(); });
}

void AboutDialog::setTexts()
{
    setWindowTitle(QStringLiteral("About Brivando"));
    nameLabel->setText(QStringLiteral("Brivando"));
    versionLabel->setText(QStringLiteral("Version " BRIVANDO_VERSION));
    authorLabel->setText(QString::fromLatin1(Author));
    webAddressLabel->setText(linkText());
    dedicationLabel->setText(QString::fromLatin1(Dedication));
    // These labels are sized to their text: this desktop's font may be wider than the one the
    // layout was made for.
    for (QLabel *label : { licenceLabel, webAddressLabel, m_webCaption, m_licenceCaption })
        label->adjustSize();
}

void AboutDialog::openWebAddress()
{
    // The desktop's default browser opens it; a failure is not reported.
    QDesktopServices::openUrl(QUrl(webUrl()));
}
