// The toolkit's own texts (the standard buttons of message boxes, the file dialog's labels) in
// the program's language: Qt's catalog qtbase_LANG.qm from the toolkit's translations folder.
#include <QtCore/QCoreApplication>
#include <QtCore/QLibraryInfo>
#include <QtCore/QTranslator>

#include <mutex>
#include <string>

#include "core.h"
#include "pm/pmres.h"

namespace {

std::mutex languageMutex;
std::string language;              // guarded by languageMutex
QTranslator* installed = nullptr;  // GUI thread only

}  // namespace

namespace pmq {

void InstallToolkitTranslator()
{
    if (!QCoreApplication::instance())
        return;
    std::string wanted;
    {
        std::lock_guard<std::mutex> lock(languageMutex);
        wanted = language;
    }
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
        installed = nullptr;
    }
    if (wanted.empty())
        return;
    auto* translator = new QTranslator;
    // "qtbase_pt_BR" falls back to "qtbase_pt" when there is no catalog for the country.
    if (!translator->load(QString::fromStdString("qtbase_" + wanted),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return;
    }
    QCoreApplication::installTranslator(translator);
    installed = translator;
}

}  // namespace pmq

void PmSetToolkitLanguage(const char* code)
{
    {
        std::lock_guard<std::mutex> lock(languageMutex);
        language = code ? code : "";
    }
    if (pmq::IsGuiThread())
        pmq::InstallToolkitTranslator();
}
