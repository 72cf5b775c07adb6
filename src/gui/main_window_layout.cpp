// The main window's layout kept from one session to the next: its place, size and state, the
// positions of the three splitters and the last program file, in section [Fenetre] of the
// settings file. Written when the window closes, read when the next one is built.

#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QSplitter>

#include "base/error.h"
#include "base/ini_file.h"
#include "base/number_text.h"
#include "gui/main_window.h"
#include "gui/report_tree.h"

namespace kestrel::gui {

namespace {

constexpr std::string_view kSectionFenetre = "Fenetre";
// The splitters by their names in the settings (and in project files).
constexpr const char* kNomsPartages[3] = {"resize_shape_H", "resize_shape_V", "resize_shape_H2"};
// Window state as project files write it.
constexpr int kEtatNormal = 0;
constexpr int kEtatMaximise = 2;

int read_integer(const IniDocument& doc, std::string_view key, int defaut) {
    const std::optional<std::string> v = doc.get(kSectionFenetre, key);
    if (!v || v->empty()) return defaut;
    const double d = parse_number(*v);
    return (d > -1e6 && d < 1e6) ? static_cast<int>(d) : defaut;
}

// "400,880": the sizes of a splitter's two panes; empty when a value is missing or not positive.
QList<int> read_sizes(const IniDocument& doc, std::string_view key) {
    const QStringList parties = QString::fromStdString(doc.get(kSectionFenetre, key).value_or("")).split(',');
    if (parties.size() != 2) return {};
    QList<int> tailles;
    for (const QString& p : parties) {
        bool ok = false;
        const int t = p.trimmed().toInt(&ok);
        if (!ok || t <= 0 || t > 100000) return {};
        tailles << t;
    }
    return tailles;
}

}  // namespace

void MainWindow::save_layout() const {
    std::optional<IniDocument> doc = IniDocument::load_for_update(app_.settings_file);
    // A settings file that exists but cannot be read is left alone: its other values would be lost.
    if (!doc) return;
    const QRect g = normalGeometry().isValid() ? normalGeometry() : geometry();
    const auto set = [&](std::string_view key, const std::string& value) { doc->set(kSectionFenetre, key, value); };
    set("Gauche", std::to_string(g.x()));
    set("Haut", std::to_string(g.y()));
    set("Largeur", std::to_string(g.width()));
    set("Hauteur", std::to_string(g.height()));
    set("WindowState", std::to_string(isMaximized() ? kEtatMaximise : kEtatNormal));
    const QSplitter* partages[3] = {splitter_h_, splitter_v_, splitter_h2_};
    for (int i = 0; i < 3; ++i) {
        const QList<int> t = partages[i]->sizes();
        if (t.size() == 2 && t[0] > 0 && t[1] > 0)
            set(kNomsPartages[i], std::to_string(t[0]) + "," + std::to_string(t[1]));
    }
    const std::filesystem::path& program = app_.program_file.empty() ? last_program_ : app_.program_file;
    set("Dernier_Programme", program.string());
    if (app_.axis_panel.step_slider.value > 0)
        set("Vitesse_Simulation", std::to_string(static_cast<int>(app_.axis_panel.step_slider.value)));
    try {
        std::error_code ec;
        if (app_.settings_file.has_parent_path())
            std::filesystem::create_directories(app_.settings_file.parent_path(), ec);
        doc->save(app_.settings_file);
    } catch (const std::exception&) {
        // The layout is a convenience: a failed write keeps the previous one.
    }
}

void MainWindow::restore_layout() {
    // The first size fits the screen: a 1280 × 800 window on a smaller screen would hide the tool
    // bar's end and the lower panels.
    if (const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen()) {
        const QSize room = s->availableGeometry().size();
        resize(size().boundedTo(room));
    }
    const IniDocument doc = IniDocument::load(app_.settings_file);
    const int width = read_integer(doc, "Largeur", 0);
    const int height = read_integer(doc, "Hauteur", 0);
    if (width >= 400 && height >= 300) {
        QRect g(read_integer(doc, "Gauche", 0), read_integer(doc, "Haut", 0), width, height);
        // A place on a screen that is no longer there is not kept: the window must be reachable.
        bool visible = false;
        for (const QScreen* s : QGuiApplication::screens()) visible = visible || s->availableGeometry().intersects(g);
        if (visible)
            setGeometry(g);
        else
            resize(g.size());
    }
    if (read_integer(doc, "WindowState", kEtatNormal) == kEtatMaximise)
        setWindowState(windowState() | Qt::WindowMaximized);
    for (int i = 0; i < 3; ++i) splitter_sizes_read_[i] = read_sizes(doc, kNomsPartages[i]);
    apply_splitters();
    remembered_step_ = std::max(0, read_integer(doc, "Vitesse_Simulation", 0));
    const std::string last = doc.get(kSectionFenetre, "Dernier_Programme").value_or("");
    if (!last.empty()) last_program_ = last;
}

void MainWindow::apply_splitters() {
    QSplitter* partages[3] = {splitter_h_, splitter_v_, splitter_h2_};
    for (int i = 0; i < 3; ++i) {
        const QList<int>& t = splitter_sizes_read_[i];
        if (t.size() != 2) continue;
        // The first pane keeps its size; the second takes what the window gives now.
        const QList<int> actuelles = partages[i]->sizes();
        int total = 0;
        for (int a : actuelles) total += a;
        if (total <= 0) total = t[0] + t[1];
        partages[i]->setSizes({t[0], std::max(1, total - t[0])});
    }
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // The splitters have their final extent only once the window is laid out for its first show.
    if (!first_show_done_) {
        first_show_done_ = true;
        apply_splitters();
    }
}

bool MainWindow::eventFilter(QObject* object, QEvent* event) {
    // The highlight of a machine frame ends when the mouse button is released over the tree.
    if (object == report_tree_->viewport() && event->type() == QEvent::MouseButtonRelease) tree_released();
    return QMainWindow::eventFilter(object, event);
}

}  // namespace kestrel::gui
