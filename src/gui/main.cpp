// The Kestrel desktop program: the Kestrel home (seeded from the installed demo home on first
// start), the settings, the main window, the current machine and the NC file named on the
// command line.

#include <QStringList>
#include <cstdio>

#include "gui/kestrel_application.h"
#include "gui/main_window.h"
#include "gui/scene_view.h"
#include "session/app_state.h"
#include "session/kestrel_home.h"

int main(int argc, char** argv) {
    kestrel::gui::prepare_opengl_format();
    kestrel::gui::KestrelApplication application(argc, argv);
    QApplication::setApplicationName("Kestrel");

    const std::filesystem::path home = kestrel::default_kestrel_home();
    const kestrel::SeedResult seed = kestrel::seed_kestrel_home(home, kestrel::installed_samples_dir());
    for (const std::string& e : seed.errors) std::fprintf(stderr, "kestrel: %s\n", e.c_str());

    kestrel::gui::MainWindowOptions options;
    options.home = home;
    kestrel::gui::MainWindow window(options);
    application.set_context(&window.app());
    window.show();
    QStringList words = QApplication::arguments();
    if (!words.isEmpty()) words.removeFirst();
    window.start(words);
    return QApplication::exec();
}
