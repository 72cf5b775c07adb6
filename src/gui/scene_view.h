#pragma once
// The main 3D view: an OpenGL 3.3 core widget that draws the scene plan of the AppState (machine
// elements, magazine, tools, workpiece, grid, tool path, markers) with one shader reproducing two
// fixed-function lights, picks by rendering pick names into an offscreen buffer, and turns mouse
// drags into camera moves.
//
// Meshes are uploaded once under their scene numbers and only again when their source changes:
// element meshes with each machine load, the workpiece with its mesh revision, tools with the tool,
// its collided state or the library, the grid with its settings. The tool path grows by appending
// the points recorded since the last frame. A frame only sets matrices and draws buffers.

#include <QElapsedTimer>
#include <QImage>
#include <QOpenGLFunctions_3_3_Core>
#include <QOpenGLWidget>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>

#include "geometry/matrices.h"
#include "gui/gl_renderer.h"
#include "simulation/program_state.h"
#include "view/camera.h"
#include "view/scene.h"
#include "view/view_mesh.h"

class QOpenGLShaderProgram;

namespace kestrel {
struct AppState;
struct Maillage;
}  // namespace kestrel

namespace kestrel::gui {

// Asks for the OpenGL 3.3 core context with a depth buffer the view draws with. Call it before the
// QApplication is made.
void prepare_opengl_format();

class SceneView : public QOpenGLWidget, public GlViewPort, protected QOpenGLFunctions_3_3_Core {
    Q_OBJECT
public:
    explicit SceneView(AppState& app, QWidget* parent = nullptr);
    ~SceneView() override;

    // What lies under a pixel of the widget (x right, y down, logical pixels): the raw pick name
    // (0 for the background) and the depth in 0..1 (1 for the background).
    struct CursorHit {
        int name = 0;
        float depth = 1.0f;
    };
    CursorHit under_cursor(int x, int y);

    // The view as it was last drawn, at the widget's pixel size.
    QImage capture();
    // Saves the view as a JPEG of the given quality, replacing the file; false when it cannot.
    bool save_jpeg(const std::filesystem::path& path, int qualite);

    // Frames drawn since the widget was made; milliseconds the last pick took.
    std::uint64_t frame_count() const { return frames_; }
    double last_pick_ms() const { return pick_ms_; }
    // Uploads of each mesh number since the start (for tests: a frame must not upload again).
    int upload_count(int mesh) const;

    // Zoom to fit: frames the machine and the workpiece as the camera turns them now.
    void fit_all();

    // The machine frame (1 .. n) the report tree highlights, drawn with its name; 0 none.
    void set_highlighted_frame(int frame);

    // Forget the tool meshes (the tool library or the tool colours changed).
    void tools_changed();
    // The camera's needs: a frame now, the depth the last frame left, a pick frame.
    void draw_now() override;
    float depth_at(int x, int y) override;
    std::vector<PickRecord> pick(int x, int y) override;

    // What a mouse event left for the window (status-bar panels, tooltip, zoom button).
    std::function<void(const MouseResponse&)> on_mouse_response;

signals:
    void frame_drawn();

protected:
    void initializeGL() override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    using MeshBuffer = GlRenderer::MeshBuffer;
    struct PathBuffer {
        unsigned vao = 0, vbo = 0;
        std::size_t capacite = 0;  // points the buffer holds
        std::size_t envoyes = 0;   // points uploaded
        std::uint64_t generation = ~std::uint64_t{0};
    };

    void release_gl();
    void update_buffers();
    void update_path(PathBuffer& t, const std::vector<Point_Parcours>& points);
    void draw(bool pick);
    void draw_marker(int number, const ViewMesh& m, const Matrice4x4& modele_vue, int mode, const float* id);
    void draw_texts();
    MeshBuffer& buffer(int number);
    // The buffer of a solid's feature edges, beside the solid's own under its mesh number.
    static int edges_key(int mesh) { return -1'000'000 - mesh; }
    // The framebuffer's size in device pixels (at least 1 × 1).
    std::pair<int, int> pixel_size() const;

    AppState& app_;
    ScenePlan plan_;
    int highlighted_frame_ = 0;
    GlRenderer renderer_;
    std::unordered_map<int, MeshBuffer> buffers_;
    std::unordered_map<int, int> uploads_;
    PathBuffer path_, tip_path_;
    ViewMesh scratch_;
    SceneMarkers markers_;
    std::uint64_t tools_generation_ = 1;

    unsigned fbo_pick_ = 0, pick_colour_ = 0, pick_depth_ = 0;
    int pick_width_ = 0, pick_height_ = 0;

    std::uint64_t frames_ = 0;
    double pick_ms_ = 0.0;
    bool ready_ = false;
    QMetaObject::Connection release_connection_;
};

}  // namespace kestrel::gui
