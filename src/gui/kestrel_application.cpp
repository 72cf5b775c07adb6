/*
 * Catches any exception that escapes Qt's event dispatch and shows it in an error box, so the
 * event loop keeps running. The box's wording comes from the context's catalogue once set_context
 * has been called, and from catalogue_text before that.
 */
#include "gui/kestrel_application.h"

#include <QMessageBox>
#include <exception>
#include <new>

#include "base/catalogue.h"
#include "base/context.h"

namespace kestrel::gui {

KestrelApplication::KestrelApplication(int& argc, char** argv) : QApplication(argc, argv) {}

QString KestrelApplication::text(int number) const {
    return QString::fromStdString(ctx_ ? MyLoadResString(*ctx_, number) : catalogue_text({}, 0, number));
}

bool KestrelApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::bad_alloc&) {
        QMessageBox::critical(nullptr, "Kestrel", text(8010));
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, "Kestrel", text(8011) + QString::fromUtf8(e.what()));
    }
    // Reached only after a caught exception, so the event counts as not handled.
    return false;
}

}  // namespace kestrel::gui
