// SPDX-License-Identifier: MIT

#include "CzechQtTexts.h"
#include "Unit1.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    installCzechQtTexts(application);

    TForm1 Form1;
    Form1.show();
    return application.exec();
}
