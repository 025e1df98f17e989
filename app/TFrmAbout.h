#pragma once

#include "platform/forms/FixedDialog.h"

class QLabel;
class QPushButton;

// Help › About: name, version, author, licence, the web address, a picture and a dedication.
// A new one is made for each showing.
class TFrmAbout : public FixedDialog
{
    Q_OBJECT

public:
    static const QString WebAddress;

    explicit TFrmAbout(QWidget *parent = nullptr);

    QLabel *LblAppNombre = nullptr;
    QLabel *LblAppVersion = nullptr;
    QLabel *LblAppAutor = nullptr;
    QLabel *LblAppLicencia = nullptr;
    QLabel *LblAppSitioWeb = nullptr;
    QLabel *Label3 = nullptr;
    QPushButton *BtnAceptar = nullptr;

private:
    void FormCreate();
    void LblAppSitioWebClick();
};
