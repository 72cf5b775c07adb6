/*
 * Draws a PreviewPlan in its own GL context and lets the user pick a candidate from it. The plan
 * comes from plan_tool_preview, built from either the library's selection or a candidate list. The
 * plan is rebuilt and its meshes are uploaded again only when plan_dirty_ is set, by a change of
 * what is shown or by the loss of the context. paintGL draws the lit items and then lays the
 * dimension labels over them with QPainter. pick_at draws the same items offscreen, each in the
 * flat colour of its pick name, and reads one pixel back; mouseReleaseEvent turns that name into a
 * candidate number. The zoom follows the widget's shape while fill_ is set, until a double click
 * fits it.
 */
#include "gui/tool_preview.h"

#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QPainter>

#include "machine/definition_machine.h"
#include "session/app_state.h"
#include "view/camera.h"

namespace kestrel::gui {

ToolPreview::ToolPreview(AppState& app, QWidget* parent) : QOpenGLWidget(parent), app_(app) {
    setObjectName("ApercuOutil");
    setMinimumSize(200, 160);
}

ToolPreview::~ToolPreview() {
    // Disconnected first, so the context's release no longer calls back into this object while it
    // is being destroyed.
    disconnect(release_connection_);
    // GL objects exist only after initializeGL, and freeing them needs this widget's context made
    // current.
    if (ready_ && context()) {
        makeCurrent();
        release_gl();
        doneCurrent();
    }
}

void ToolPreview::initializeGL() {
    initializeOpenGLFunctions();
    // The connection is kept so the destructor can drop it; when the context goes away, release_gl
    // frees the buffers and the renderer.
    release_connection_ = release_with_context(*this, release_connection_, [this] { release_gl(); });
    renderer_.initialize();
    ready_ = true;
}

void ToolPreview::release_gl() {
    // Buffers are only added in draw and only freed here; clearing the vector makes the next
    // context create fresh ones.
    for (GlRenderer::MeshBuffer& b : buffers_) renderer_.free_buffer(b);
    buffers_.clear();
    plan_dirty_ = true;  // a new context uploads again
    renderer_.release();
    ready_ = false;
}

void ToolPreview::show_selection() {
    // A null list makes draw plan the library's selection, and mouseReleaseEvent then ignores
    // clicks.
    candidates_ = nullptr;
    // Each change of what is shown returns to following the widget's size, which drops a zoom
    // fitted by a double click.
    fill_ = true;
    refresh();
}

void ToolPreview::show_candidates(const std::vector<AssemblyCandidate>* candidates) {
    // Only the pointer is kept; plan_tool_preview reads the vector again at each rebuild of the
    // plan.
    candidates_ = candidates;
    fill_ = true;
    refresh();
}

void ToolPreview::refresh() {
    plan_dirty_ = true;
    update();
}

void ToolPreview::fit() {
    // Cleared first so that draw stops overwriting the fitted zoom on later frames.
    fill_ = false;
    zoom_ = fit_preview_zoom(zoom_, plan_.length, plan_.radius);
    update();
}

void ToolPreview::draw(bool pick) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    // Blending is off in the pick pass so each item's pick colour reaches the framebuffer unmixed;
    // a blended pixel would decode to another name.
    if (pick)
        glDisable(GL_BLEND);
    else
        glEnable(GL_BLEND);
    // The plan and its meshes are made again only when what is shown changed, not for every frame
    // or pick pass.
    if (plan_dirty_) {
        plan_tool_preview(app_, app_.tool_library, candidates_, tool_colours_from_settings(app_.user_settings), plan_);
        while (buffers_.size() < plan_.items.size()) renderer_.new_buffer(buffers_.emplace_back());
        for (std::size_t i = 0; i < plan_.items.size(); ++i) renderer_.upload_mesh(buffers_[i], plan_.items[i].mesh);
        plan_dirty_ = false;
    }
    // Until a double click fits it, the zoom follows the size of the preview.
    if (fill_)
        zoom_ = filling_preview_zoom(
            plan_.length, plan_.radius,
            static_cast<double>(std::max(width(), 1)) / static_cast<double>(std::max(height(), 1)));
    // The projection is in device pixels: a 300×200 widget at ratio 2 gets a 600×400 projection,
    // while the filling zoom above uses the logical aspect, guarded against a zero size.
    const double dpr = devicePixelRatioF();
    const Matrice4x4 projection = preview_projection(static_cast<int>(width() * dpr), static_cast<int>(height() * dpr));
    const Matrice4x4 view = preview_view(zoom_);
    renderer_.begin(projection);
    // One light: ambient 0.7, diffuse 1, at (0, −400, 400) in eye coordinates.
    Light light;
    light.Ambient = {0.7f, 0.7f, 0.7f, 0.7f};
    light.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    light.Position = {0.0f, -400.0f, 400.0f, 1.0f};
    renderer_.set_lights(&light, 1);
    // Receives each item's pick colour; it is passed to the renderer only in the pick pass.
    float id[4];
    for (std::size_t i = 0; i < plan_.items.size(); ++i) {
        const PreviewItem& it = plan_.items[i];
        name_to_colour(it.pick_name, id);
        renderer_.draw_buffer(buffers_[i], multiply(view, it.model), pick ? GlRenderer::kPick : GlRenderer::kLit,
                              pick ? id : nullptr);
    }
    renderer_.end();
}

void ToolPreview::paintGL() {
    // Nothing is drawn before initializeGL or after the context's release.
    if (!ready_) return;
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    draw(false);
    // The dimension labels, over the drawing.
    if (plan_.labels.empty() || plan_.items.empty()) return;
    const double dpr = devicePixelRatioF();
    const int w = static_cast<int>(width() * dpr), h = static_cast<int>(height() * dpr);
    // Label anchors are projected with the first item's model transform, so they are taken in that
    // item's frame.
    const Matrice4x4 mv = multiply(preview_view(zoom_), plan_.items.front().model);
    QPainter painter(this);
    QFont font = painter.font();
    font.setBold(true);
    font.setPointSize(12);
    painter.setFont(font);
    painter.setPen(QColor::fromRgbF(0.7f, 0.5f, 0.1f));
    for (const PreviewLabel& l : plan_.labels) {
        Vecteur3D at;
        // A label whose anchor project_point rejects is skipped, and the other labels are still
        // drawn.
        if (!project_point(l.anchor, mv, preview_projection(w, h), {0, 0, w, h}, at)) continue;
        const QString text = QString::fromStdString(l.text);
        const double half = 0.5 * painter.fontMetrics().horizontalAdvance(text);
        // project_point gives device pixels counted from the bottom; the Y value is flipped and
        // divided by the ratio for QPainter. With h = 400, ratio 2 and at.Y = 100, the text goes
        // at y = 150, centred by half its advance.
        painter.drawText(QPointF(at.X / dpr - half, (h - at.Y) / dpr), text);
    }
}

int ToolPreview::pick_at(int x, int y) {
    // 0 is the "none" name, as from an empty pixel.
    if (!ready_) return 0;
    makeCurrent();
    const double dpr = devicePixelRatioF();
    const int w = std::max(1, static_cast<int>(width() * dpr)), h = std::max(1, static_cast<int>(height() * dpr));
    // Offscreen with a depth attachment, so the pick pass never shows and the nearest item wins
    // the pixel.
    QOpenGLFramebufferObject fbo(w, h, QOpenGLFramebufferObject::Depth);
    fbo.bind();
    glViewport(0, 0, w, h);
    // Black clear, so a pixel with no item reads as name 0.
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    draw(true);
    unsigned char px[4] = {0, 0, 0, 0};
    // GL rows count from the bottom: at ratio 1 and h = 200, widget y = 0 reads row 199.
    glReadPixels(static_cast<int>(x * dpr), h - 1 - static_cast<int>(y * dpr), 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    fbo.release();
    doneCurrent();
    // The name is rebuilt from red (low byte), green and blue, and alpha is ignored; bytes {5, 1,
    // 0} give 5 + 256 = 261.
    return px[0] | (px[1] << 8) | (px[2] << 16);
}

void ToolPreview::mouseReleaseEvent(QMouseEvent* e) {
    // Clicks choose something only while candidates are shown.
    if (e->button() != Qt::LeftButton || candidates_ == nullptr) return;
    const auto [position, k] =
        decode_candidate_pick(pick_at(static_cast<int>(e->position().x()), static_cast<int>(e->position().y())));
    // Only a pick that decodes to both a position and a candidate number of at least 1 is
    // reported.
    if (position >= 1 && k >= 1) emit candidate_picked(k);
}

void ToolPreview::mouseDoubleClickEvent(QMouseEvent*) { fit(); }

}  // namespace kestrel::gui
