// SPDX-License-Identifier: MIT

#include "CzechQtTexts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

// Loads Qt's Czech catalogue from Qt's own translations directory. The application owns the
// translator, which must outlive this call; a failed load deletes it.
bool installCzechQtTexts(QCoreApplication &application)
{
    auto *translator = new QTranslator(&application);
    if (!translator->load(QStringLiteral("qtbase_cs"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}
