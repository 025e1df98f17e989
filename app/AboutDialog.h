#pragma once

#include "platform/forms/FixedDialog.h"

class QLabel;
class QPushButton;

// Help › About: name, version, author, licence, the web address, a picture and a dedication.
// A new one is made for each showing.
class AboutDialog : public FixedDialog
{
    Q_OBJECT

public:
    static const QString WebAddress;

    explicit AboutDialog(QWidget *parent = nullptr);

    QLabel *nameLabel = nullptr;
    QLabel *versionLabel = nullptr;
    QLabel *authorLabel = nullptr;
    QLabel *licenceLabel = nullptr;
    QLabel *webAddressLabel = nullptr;
    QLabel *dedicationLabel = nullptr;
    QPushButton *okButton = nullptr;

private:
    void setTexts();
    void openWebAddress();

    QLabel *m_licenceCaption = nullptr;
    QLabel *m_webCaption = nullptr;
};
