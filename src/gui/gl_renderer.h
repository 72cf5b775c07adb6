#pragma once
// The drawing core the 3D views share: one shader reproducing the fixed-function model the scene
// was designed for (a global ambient of 0.2, up to two positional lights with ambient and diffuse
// terms, the vertex colour as material), mesh buffers uploaded from solids and view meshes, and a
// draw call per buffer in one of three modes (lit, colour as it is, pick name). The main view and
// the tool preview each own one, made in their own context.

#include <QMetaObject>
#include <QOpenGLFunctions_3_3_Core>
#include <functional>
#include <memory>

#include "geometry/matrices.h"
#include "view/view_mesh.h"

class QOpenGLShaderProgram;
class QOpenGLWidget;

namespace kestrel {
struct Maillage;
struct Light;
}  // namespace kestrel

namespace kestrel::gui {

// A matrix as 16 floats, column-major.
void to_floats(const Matrice4x4& m, float* f);
// A pick name as the colour the pick pass writes (red low byte, green, blue).
void name_to_colour(int name, float* c);

// Frees a GL view's resources with `release` (in its context) when the widget's context is about
// to go (the widget may get a new one: everything is uploaded again then). Call from initializeGL;
// the connection replaces `previous`, and the destructor disconnects it before releasing itself.
QMetaObject::Connection release_with_context(QOpenGLWidget& view, const QMetaObject::Connection& previous,
                                             std::function<void()> release);

class GlRenderer : protected QOpenGLFunctions_3_3_Core {
public:
    enum Mode { kLit = 0, kColour = 1, kPick = 2 };

    struct MeshBuffer {
        unsigned vao = 0, vbo = 0;
        int triangles = 0;  // vertices drawn as triangles
        int lines = 0;      // vertices drawn as lines, after the triangles
        bool couleurs = false;
        std::uint64_t key = 0;
        bool present = false;
    };

    GlRenderer();
    ~GlRenderer();
    // In the current context: the functions resolved, the shader built, depth and blending set.
    void initialize();
    // The shader freed (buffers are freed by their owners with free_buffer), in the current context.
    void release();
    bool ready() const { return shader_ != nullptr; }

    void new_buffer(MeshBuffer& t);
    void free_buffer(MeshBuffer& t);
    // A solid's facets with one normal each; the colour comes from the draw call.
    void upload_solid(MeshBuffer& t, const Maillage& m);
    // A coloured triangle and line list.
    void upload_mesh(MeshBuffer& t, const ViewMesh& m);

    // A frame's (or a pick pass's) drawing: the shader bound with this projection, then released.
    void begin(const Matrice4x4& projection);
    void end();
    // The lights of the frame: `count` (1 or 2) of them, positions in eye coordinates.
    void set_lights(const Light* lights, int count);
    void load_matrices(const Matrice4x4& modele_vue);
    void set_mode(int mode, const float* pick_colour);
    // Draws a buffer's triangles in `mode` and its lines in colour (or pick) mode.
    void draw_buffer(const MeshBuffer& t, const Matrice4x4& modele_vue, int mode, const float* pick_colour);

private:
    std::unique_ptr<QOpenGLShaderProgram> shader_;
};

}  // namespace kestrel::gui
