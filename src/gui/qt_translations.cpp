/*
 * Makes Qt's own built-in texts follow the program's language: the translator installed by an
 * earlier call is removed and deleted, then for French the qtbase catalogue is loaded from Qt's
 * translation directory and installed.
 */
#include "gui/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "base/catalogue.h"

namespace kestrel::gui {

bool install_qt_translations(int language_id) {
    static QTranslator* installed = nullptr;
    if (installed != nullptr) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
        installed = nullptr;
    }
    // Only French has a code; any other language, or no application instance yet, leaves Qt
    // untranslated and returns false.
    const char* code = language_id == kLanguageFrench ? "fr" : nullptr;
    if (code == nullptr || QCoreApplication::instance() == nullptr) return false;
    auto* t = new QTranslator;
    if (!t->load(QStringLiteral("qtbase_") + QLatin1String(code), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    installed = t;
    return true;
}

}  // namespace kestrel::gui
