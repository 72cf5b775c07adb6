#pragma once
// The desktop program's QApplication: an exception that escapes an event handler (out of memory
// in a command, a failure nothing below caught) shows an error box and the program goes on,
// instead of ending it and losing the user's unsaved work.

#include <QApplication>

namespace kestrel {
struct Context;
}

namespace kestrel::gui {

class KestrelApplication : public QApplication {
public:
    KestrelApplication(int& argc, char** argv);
    // The context whose catalogue words the error boxes (the interface language's table until set).
    void set_context(const Context* ctx) { ctx_ = ctx; }
    bool notify(QObject* receiver, QEvent* event) override;

private:
    QString text(int number) const;

    const Context* ctx_ = nullptr;
};

}  // namespace kestrel::gui
