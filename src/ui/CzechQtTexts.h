// SPDX-License-Identifier: MIT

#pragma once

class QCoreApplication;

// Makes Qt's own texts (the text areas' context menu: Zpět, Vyjmout, Kopírovat, Vložit, ...)
// Czech, whatever the system's language, since the rest of the interface is Czech. Returns
// false, leaving Qt's English texts, when Qt's Czech translation is not installed.
bool installCzechQtTexts(QCoreApplication &application);
