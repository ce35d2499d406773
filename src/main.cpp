// SPDX-License-Identifier: MIT

#include "Application.h"
#include "CzechQtTexts.h"
#include "Unit1.h"

// Installs the Czech texts before the form is built; run()'s result becomes the exit status.
int main(int argc, char *argv[])
{
    Application application(argc, argv);
    installCzechQtTexts(application);

    TForm1 Form1;
    Form1.show();
    return application.run();
}
