// The main window and its 3D view: the view commands of the menus and the tool bar, the screen
// copy, and what the mouse over the view leaves in the status bar.

#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>

#include "gui/axis_panel.h"
#include "gui/main_window.h"
#include "gui/qt_text.h"
#include "gui/scene_view.h"
#include "session/dialog_folders.h"
#include "view/camera.h"

namespace kestrel::gui {

namespace {

std::optional<StandardView> standard_view(const QString& key) {
    static const QHash<QString, StandardView> table = {
        {"MnuVueStandard1", StandardView::XPlus},
        {"MnuVueStandard2", StandardView::YPlus},
        {"MnuVueStandard3", StandardView::ZPlus},
        {"MnuVueStandard4", StandardView::XMinus},
        {"MnuVueStandard5", StandardView::YMinus},
        {"MnuVueStandard6", StandardView::ZMinus},
        {"VueDessus", StandardView::ZPlus},
        {"VueY", StandardView::YPlus},
        {"VueX", StandardView::XPlus},
    };
    const auto it = table.find(key);
    if (it == table.end()) return std::nullopt;
    return *it;
}

std::optional<StoredView> stored_view(const QString& key) {
    if (key == "mnuVueBase" || key == "VueIso") return StoredView::Base;
    if (key == "mnuVueAuxilliaire" || key == "VueAuxiliaire") return StoredView::Auxiliary;
    if (key == "mnuLastVue") return StoredView::Last;
    return std::nullopt;
}

}  // namespace

void MainWindow::connect_view() {
    scene_->on_mouse_response = [this](const MouseResponse& r) {
        if (r.coordinates_status) status_panel(2)->setText(QString::fromStdString(*r.coordinates_status));
        if (r.element_status) status_panel(3)->setText(QString::fromStdString(*r.element_status));
        if (r.tooltip) scene_->setToolTip(QString::fromStdString(*r.tooltip));
        if (r.release_zoom_button) sync_toggles();
        if (r.workpiece_origin_changed) {
            axis_panel_->refresh();
            fill_report_tree();
        }
    };
}

void MainWindow::view_command(const QString& key) {
    if (!scene_) return;
    ViewState& view = app_.view;
    if (const auto v = standard_view(key)) {
        // A standard view frames what there is to see from that side.
        apply_standard_view(view, *v);
        scene_->fit_all();
    } else if (key == "mnuZoomTout") {
        scene_->fit_all();
    } else if (const auto m = stored_view(key)) {
        recall_view(app_, app_.view, *m);
    } else if (key == "mnUPDatePointRotation" || key == "FixerPoint") {
        centre_on_point(view);
    } else if (key == "MnuRAZPos") {
        reset_view_position(view);
    } else if (key == "mnuInfoVue") {
        show_view_info(app_, app_.view);
    } else if (key == "mnuUpdateInfoVue" || key == "SauverVue") {
        update_view_info(app_, app_.view, key == "SauverVue" ? StoredView::Auxiliary : StoredView::Base);
    } else if (key == "mnuUpdateInfoVueAuxiliaire") {
        update_view_info(app_, app_.view, StoredView::Auxiliary);
    } else if (key == "mnuCopieEcran") {
        Copie_Ecran();
    } else if (key == "mnuInfoMatrice") {
        show_matrix_info();
    } else if (key == "Outil") {
        scene_->tools_changed();
    }
    // Everything else ("Repeindre", "Scene", render modes, switches) only needs a new frame: the
    // view reads the state and uploads what changed.
    scene_->update();
}

// "Copie Ecran": the view as it is on screen, as a JPEG of quality 75 where the user says.
void MainWindow::Copie_Ecran() {
    const QImage image = scene_->capture();
    if (image.isNull()) return;
    QString name = QFileDialog::getSaveFileName(
        this, catalogue_text(app_, 1461),
        qt_path(beside_program(app_, last_program_, catalogue_text(app_, 1407).toStdString())),
        qt_filter(catalogue_text(app_, 1406)));
    if (name.isEmpty()) return;
    if (!name.endsWith(".jpg", Qt::CaseInsensitive) && !name.endsWith(".jpeg", Qt::CaseInsensitive)) name += ".jpg";
    if (!scene_->save_jpeg(std_path(name), 75)) {
        QMessageBox::warning(this, windowTitle(), catalogue_text(app_, 1107) + "\n" + name);
    }
}

// "Info Matrice": the matrices the last frame used, for whoever tunes a machine's view.
void MainWindow::show_matrix_info() {
    const ViewMatrices& mv = app_.view.matrices;
    const auto lines = [](const Matrice4x4& m) {
        QString t;
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c)
                t += QString::number(m.m[static_cast<std::size_t>(c * 4 + r)], 'g', 7).rightJustified(14);
            t += '\n';
        }
        return t;
    };
    QMessageBox box(this);
    box.setWindowTitle(catalogue_text(app_, 1141));
    box.setText("<pre>" + lines(mv.view).toHtmlEscaped() + "\n" + lines(mv.world).toHtmlEscaped() + "\n" +
                lines(mv.projection).toHtmlEscaped() + "</pre>");
    box.exec();
}

}  // namespace kestrel::gui
