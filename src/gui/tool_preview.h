#pragma once
// The tool preview of the configuration editor's tool page: the selected cutter, holder or
// assembly with its dimension marks, or the candidates of an assembly search side by side, drawn
// with the main view's renderer in a context of its own (white background, one light). A click on
// a candidate picks it; a double click fits the zoom to what is drawn.

#include <QOpenGLFunctions_3_3_Core>
#include <QOpenGLWidget>
#include <vector>

#include "gui/gl_renderer.h"
#include "view/tool_preview.h"

namespace kestrel {
struct AppState;
}

namespace kestrel::gui {

class ToolPreview : public QOpenGLWidget, protected QOpenGLFunctions_3_3_Core {
    Q_OBJECT
public:
    explicit ToolPreview(AppState& app, QWidget* parent = nullptr);
    ~ToolPreview() override;

    // What to draw: the candidates when there are some, else the library's selection. The list is
    // read at each frame and must outlive the preview's use of it.
    void show_selection();
    void show_candidates(const std::vector<AssemblyCandidate>* candidates);
    // What is shown changed in the library (an edit, an accepted candidate): drawn again.
    void refresh();
    // The pick name under a widget pixel (0 for none), from an offscreen pick pass.
    int pick_at(int x, int y);
    // The double click's fit.
    void fit();
    double zoom() const { return zoom_; }
    const PreviewPlan& plan() const { return plan_; }

signals:
    // A candidate (1-based) was clicked.
    void candidate_picked(int k);

protected:
    void initializeGL() override;
    void paintGL() override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    void draw(bool pick);
    void release_gl();

    AppState& app_;
    GlRenderer renderer_;
    std::vector<GlRenderer::MeshBuffer> buffers_;
    const std::vector<AssemblyCandidate>* candidates_ = nullptr;
    PreviewPlan plan_;
    double zoom_ = kPreviewStartZoom;
    bool plan_dirty_ = true;
    bool fill_ = true;  // the zoom fills the view (until a double click fits it)
    bool ready_ = false;
    QMetaObject::Connection release_connection_;
};

}  // namespace kestrel::gui
