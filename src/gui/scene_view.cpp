/*
 * Implements SceneView. A visible frame clears the view to the lights' background colour, has
 * plan_scene fill plan_, uploads only the buffers whose change key moved, draws them through
 * GlRenderer, then paints captions with QPainter. A pick runs the same draw in pick mode into a
 * one-pixel scissored offscreen framebuffer and reads back the name colour and the depth. All GL
 * objects (buffers_, the two path buffers, the pick framebuffer) are freed together in release_gl.
 * Mouse, wheel and key events go to the camera functions, with this widget as their GlViewPort.
 */
#include "gui/scene_view.h"

#include <QBuffer>
#include <QImageWriter>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QPainter>
#include <QSurfaceFormat>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <optional>

#include "base/catalogue.h"
#include "base/file_io.h"
#include "session/app_state.h"
#include "view/camera.h"
#include "view/feature_edges.h"

namespace kestrel::gui {

namespace {

// Combines two values into one change key. Keys are only compared for equality with the key stored
// in a buffer, never decoded.
std::uint64_t melanger(std::uint64_t a, std::uint64_t b) {
    return a ^ (b + 0x9e3779b97f4a7c15ULL + (a << 6) + (a >> 2));
}

constexpr int kModeEclaire = GlRenderer::kLit;
constexpr int kModeCouleur = GlRenderer::kColour;
constexpr int kModePick = GlRenderer::kPick;

}  // namespace

// Must run before any context exists: a 3.3 core profile, a 24-bit depth buffer and no alpha
// channel.
void prepare_opengl_format() {
    QSurfaceFormat format;
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setDepthBufferSize(24);
    format.setAlphaBufferSize(0);
    QSurfaceFormat::setDefaultFormat(format);
}

SceneView::SceneView(AppState& app, QWidget* parent) : QOpenGLWidget(parent), app_(app) {
    setMinimumSize(64, 64);
    // With tracking off, Qt delivers mouseMoveEvent only while a button is held.
    setMouseTracking(false);
}

SceneView::~SceneView() {
    // The base class destroys the context after this object's members are gone: the release on
    // aboutToBeDestroyed must not run then.
    disconnect(release_connection_);
    // Deleting GL objects needs this widget's context to be current, and only buffers made after
    // initializeGL exist to be freed.
    if (ready_ && context()) {
        makeCurrent();
        release_gl();
        doneCurrent();
    }
}

// A mesh number that was never uploaded counts 0.
int SceneView::upload_count(int mesh) const {
    const auto it = uploads_.find(mesh);
    return it == uploads_.end() ? 0 : it->second;
}

void SceneView::tools_changed() {
    // Bumping the generation changes every tool mesh key, so each tool mesh is rebuilt on the next
    // frame.
    ++tools_generation_;
    update();
}

void SceneView::initializeGL() {
    initializeOpenGLFunctions();
    // The widget may get a new context (moved to another window): everything is uploaded again.
    release_connection_ = release_with_context(*this, release_connection_, [this] { release_gl(); });
    renderer_.initialize();
    ready_ = true;
}

void SceneView::release_gl() {
    // Resetting each PathBuffer to its defaults sets its generation back to ~0, so the next
    // update_path treats the path as reset and uploads it whole.
    for (auto& [n, t] : buffers_) renderer_.free_buffer(t);
    buffers_.clear();
    for (PathBuffer* t : {&path_, &tip_path_}) {
        glDeleteBuffers(1, &t->vbo);
        glDeleteVertexArrays(1, &t->vao);
        *t = {};
    }
    if (fbo_pick_) glDeleteFramebuffers(1, &fbo_pick_);
    if (pick_colour_) glDeleteRenderbuffers(1, &pick_colour_);
    if (pick_depth_) glDeleteRenderbuffers(1, &pick_depth_);
    // Zeroed ids make under_cursor create a new pick framebuffer.
    fbo_pick_ = pick_colour_ = pick_depth_ = 0;
    pick_width_ = pick_height_ = 0;
    renderer_.release();
    // With ready_ false, paintGL draws nothing until initializeGL runs again.
    ready_ = false;
}

std::pair<int, int> SceneView::pixel_size() const {
    // Logical size times the device pixel ratio, rounded: 800 × 600 at a ratio of 1.25 gives 1000
    // × 750.
    const double dpr = devicePixelRatioF();
    return {std::max(1, static_cast<int>(std::lround(width() * dpr))),
            std::max(1, static_cast<int>(std::lround(height() * dpr)))};
}

SceneView::MeshBuffer& SceneView::buffer(int number) {
    // The map entry is created on first use of a number.
    MeshBuffer& t = buffers_[number];
    renderer_.new_buffer(t);
    return t;
}

void SceneView::update_buffers() {
    // Counts only the uploads of solids, tool meshes, the grid and the path. Feature-edge and
    // marker uploads are not counted.
    const auto count = [&](int n) { ++uploads_[n]; };
    const std::uint64_t gm = app_.machine_generation;

    for (const SolidDrawCall& a : plan_.solids) {
        // Machine solids change only with the machine generation, so they upload again only when a
        // machine is loaded. The workpiece follows its mesh revision instead.
        std::uint64_t key = melanger(gm, 1);
        if (a.mesh == kWorkpieceMeshNumber) key = melanger(app_.workpiece.mesh_revision, 2);
        MeshBuffer& t = buffer(a.mesh);
        if (!t.present || t.key != key) {
            renderer_.upload_solid(t, a.solid->Maillage);
            t.key = key;
            t.present = true;
            count(a.mesh);
        }
        // Hidden-line mode draws the solid's feature edges, worked out once per mesh.
        if (!a.black_outlines) continue;
        // Edges are stored under -1'000'000 - mesh (mesh 5 gives -1000005). They take the solid's
        // key, so they are rebuilt exactly when the solid is.
        MeshBuffer& e = buffer(edges_key(a.mesh));
        if (e.present && e.key == key) continue;
        scratch_.clear();
        feature_edges(a.solid->Maillage, {0.0f, 0.0f, 0.0f, 1.0f}, scratch_);
        renderer_.upload_mesh(e, scratch_);
        e.key = key;
        e.present = true;
    }

    for (const MeshDrawCall& a : plan_.meshes) {
        const bool current = a.mesh == kCurrentToolMesh;
        // The current-tool mesh shows the plan's current tool. Any other tool mesh number is
        // kToolMeshBase plus the tool number.
        const int tool = current ? plan_.current_tool : a.mesh - kToolMeshBase;
        const bool rouge = current && plan_.tool_red;
        // A change in machine generation, tools generation, tool number or the red state rebuilds
        // the mesh.
        const std::uint64_t key =
            melanger(melanger(melanger(gm, tools_generation_), static_cast<std::uint64_t>(tool)), rouge);
        MeshBuffer& t = buffer(a.mesh);
        if (t.present && t.key == key) continue;
        build_tool_mesh(app_, tool, rouge, current, scratch_);
        renderer_.upload_mesh(t, scratch_);
        t.key = key;
        t.present = true;
        count(a.mesh);
    }

    if (plan_.grid) {
        const MachineFileSettings& r = app_.machine_settings;
        // The grid follows the workpiece revision (not its mesh revision) and its own settings.
        std::uint64_t key = melanger(gm, app_.workpiece.revision);
        // GrilleX fills the high 32 bits and GrilleY the low 32, so both grid sizes fit into one
        // value.
        key = melanger(key, static_cast<std::uint64_t>(r.GrilleX) << 32 | static_cast<std::uint32_t>(r.GrilleY));
        key = melanger(key, static_cast<std::uint64_t>(r.PasGrille));
        MeshBuffer& t = buffer(kGridMesh);
        if (!t.present || t.key != key) {
            Construire_Grille(app_, scratch_);
            renderer_.upload_mesh(t, scratch_);
            t.key = key;
            t.present = true;
            count(kGridMesh);
        }
    }

    if (plan_.path) {
        update_path(path_, app_.program_state.Parcours_Outil);
        update_path(tip_path_, app_.program_state.Parcours_Bout_Outil);
    }
}

// Appends the points recorded since the last upload; a reset of the path (its generation moved,
// or it shrank) or a full buffer uploads it again whole, into a buffer twice as large.
void SceneView::update_path(PathBuffer& t, const std::vector<Point_Parcours>& points) {
    // The initial generation ~0 makes the first call a reset. A shorter point list also counts as
    // one, which keeps envoyes at or below points.size() for the subtraction further on.
    const bool remise = t.generation != app_.program_state.path_generation || points.size() < t.envoyes;
    if (remise) t.envoyes = 0;
    if (!t.vao) {
        glGenVertexArrays(1, &t.vao);
        glGenBuffers(1, &t.vbo);
    }
    t.generation = app_.program_state.path_generation;
    // No new points and no reset: the buffer already holds everything.
    if (points.size() == t.envoyes && !remise) return;

    constexpr std::size_t kFlottants = 6;
    glBindVertexArray(t.vao);
    glBindBuffer(GL_ARRAY_BUFFER, t.vbo);
    std::size_t from = t.envoyes;
    // Growth example: at capacity 0 with 100 points, capacity becomes max(4096, 200) = 4096. At
    // 5000 points it becomes 10000, and everything is sent from point 0.
    if (points.size() > t.capacite) {
        t.capacite = std::max<std::size_t>(4096, points.size() * 2);
        // glBufferData with no data discards the old contents, which is why from goes back to 0
        // and the vertex layout is set again.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(t.capacite * kFlottants * sizeof(float)), nullptr,
                     GL_DYNAMIC_DRAW);
        glEnableVertexAttribArray(0);
        // Each point is 6 floats: position in attribute 0, colour in attribute 2 at a 3-float
        // offset. Attribute 1 stays disabled, and draw gives it a constant value.
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kFlottants * sizeof(float), nullptr);
        glDisableVertexAttribArray(1);
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, kFlottants * sizeof(float),
                              reinterpret_cast<void*>(3 * sizeof(float)));
        from = 0;
    }
    std::vector<float> data;
    data.reserve((points.size() - from) * kFlottants);
    for (std::size_t i = from; i < points.size(); ++i) {
        const Point_Parcours& p = points[i];
        data.insert(data.end(), {static_cast<float>(p.Point.X), static_cast<float>(p.Point.Y),
                                 static_cast<float>(p.Point.Z), p.Couleur.R, p.Couleur.G, p.Couleur.B});
    }
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(from * kFlottants * sizeof(float)),
                    static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data());
    glBindVertexArray(0);
    // envoyes is both the upload mark for the next call and the vertex count that draw uses.
    t.envoyes = points.size();
    ++uploads_[kPathMesh];
}

void SceneView::draw(bool pick) {
    // A text overlay (QPainter) may have left other state behind.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Blending stays off in pick mode, because mixed colours would no longer match any name.
    if (pick)
        glDisable(GL_BLEND);
    else
        glEnable(GL_BLEND);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    const auto [w, h] = pixel_size();
    const Matrice4x4 projection = projection_matrix(w, h);
    const Matrice4x4 view = view_matrix(app_.view);

    plan_scene(app_, app_.view, plan_);
    const Matrice4x4 monde = multiply(view, plan_.fixed);
    // Only a visible frame stores its matrices. draw_texts and depth_at read them, so a pick never
    // changes what they see.
    if (!pick) {
        ViewMatrices& mv = app_.view.matrices;
        mv.viewport = {0, 0, w, h};
        mv.projection = projection;
        mv.view = view;
        mv.world = monde;
    }
    // Must run after plan_scene, because it reads plan_.
    update_buffers();

    renderer_.begin(projection);
    const Eclairage& lights = app_.machine_settings.lights;
    // Lights are read from index 1: two when DefinitionLumieres is 2, otherwise one.
    renderer_.set_lights(&lights.Lumieres[1], lights.DefinitionLumieres == 2 ? 2 : 1);
    float id[4];
    // In pick mode this returns the name encoded as a colour. In a visible frame it returns
    // nullptr.
    const auto name = [&](int n) -> const float* {
        name_to_colour(n, id);
        return pick ? id : nullptr;
    };
    const int eclaire = pick ? kModePick : kModeEclaire;
    const int colour = pick ? kModePick : kModeCouleur;

    build_markers(app_, app_.view, markers_);
    if (!pick) {
        // The camera, view and world markers are drawn only in visible frames, so they can never
        // be picked. 120 to 122 are the buffer numbers they upload into.
        draw_marker(120, markers_.camera, camera_matrix(app_.view), kModeEclaire, nullptr);
        draw_marker(121, markers_.view, view, kModeEclaire, nullptr);
    }
    if (plan_.grid) {
        const auto it = buffers_.find(kGridMesh);
        if (it != buffers_.end()) renderer_.draw_buffer(it->second, monde, eclaire, name(kGridMesh));
    }
    if (!pick) draw_marker(122, markers_.world, monde, kModeEclaire, nullptr);
    if (plan_.path) {
        for (const PathBuffer* t : {&path_, &tip_path_}) {
            // A line strip needs at least 2 points.
            if (t->envoyes < 2) continue;
            renderer_.load_matrices(monde);
            renderer_.set_mode(colour, name(kPathMesh));
            // Attribute 1 gets a constant value because the path buffers leave it disabled.
            context()->functions()->glVertexAttrib3f(1, 0.0f, 0.0f, 1.0f);
            glBindVertexArray(t->vao);
            glDrawArrays(GL_LINE_STRIP, 0, static_cast<GLsizei>(t->envoyes));
            glBindVertexArray(0);
        }
    }

    for (const SolidDrawCall& a : plan_.solids) {
        const auto it = buffers_.find(a.mesh);
        if (it == buffers_.end()) continue;
        const Matrice4x4 mv = multiply(view, a.model);
        const ViewColour& c = a.colour;
        // Blending only where it shows: an opaque solid skips it (it costs per pixel).
        if (!pick) {
            // Each visible solid switches blending for itself, so the state left behind is the
            // last solid's.
            if (c.a < 1.0f)
                glEnable(GL_BLEND);
            else
                glDisable(GL_BLEND);
        }
        // The solid's colour and opacity are set as the constant value of attribute 2.
        context()->functions()->glVertexAttrib4f(2, c.r, c.g, c.b, c.a);
        // Outline-only solids draw their triangles as lines, and fill mode is restored for the
        // calls that follow.
        if (a.outline_only) {
            glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
            renderer_.draw_buffer(it->second, mv, eclaire, name(a.pick_name));
            glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
            continue;
        }
        // Polygon offset is enabled only for the filled faces, not for the edge lines drawn right
        // after them.
        glEnable(GL_POLYGON_OFFSET_FILL);
        renderer_.draw_buffer(it->second, mv, eclaire, name(a.pick_name));
        glDisable(GL_POLYGON_OFFSET_FILL);
        if (a.black_outlines && !pick) {
            const auto edges = buffers_.find(edges_key(a.mesh));
            if (edges != buffers_.end()) renderer_.draw_buffer(edges->second, mv, kModeCouleur, nullptr);
        }
    }

    // Tool meshes are always blended in a visible frame, whatever the last solid left.
    if (!pick) glEnable(GL_BLEND);
    for (const MeshDrawCall& a : plan_.meshes) {
        const auto it = buffers_.find(a.mesh);
        if (it == buffers_.end()) continue;
        renderer_.draw_buffer(it->second, multiply(view, a.model), eclaire, name(a.pick_name));
    }
    // The six face arrows use indices 1 to 6 and are drawn in pick mode too, under names
    // kFaceArrowsName + 1 to + 6.
    for (int f = 1; f <= 6; ++f)
        draw_marker(kFaceArrowsName + f, markers_.arrows[static_cast<std::size_t>(f)], monde, eclaire,
                    name(kFaceArrowsName + f));
    renderer_.end();
}

// Markers change with every frame: uploaded each time they are drawn (a few hundred triangles).
void SceneView::draw_marker(int number, const ViewMesh& m, const Matrice4x4& modele_vue, int mode, const float* id) {
    // An empty marker draws nothing and leaves its buffer untouched.
    if (m.empty()) return;
    MeshBuffer& t = buffer(number);
    renderer_.upload_mesh(t, m);
    // Marked not present because its contents change each frame and carry no change key.
    t.present = false;
    renderer_.draw_buffer(t, modele_vue, mode, id);
}

// Texts over the view: the measured distance beside the measure line.
void SceneView::set_highlighted_frame(int frame) {
    // update() schedules the repaint that draws the new frame's caption.
    highlighted_frame_ = frame;
    update();
}

// The texts over the picture, in a QPainter pass: the program origin's caption, the highlighted
// machine frame with its name, the measured distance.
void SceneView::draw_texts() {
    // Uses the matrices the last visible frame stored, so the texts line up with that frame.
    const ViewMatrices& mv = app_.view.matrices;
    const double dpr = devicePixelRatioF();
    // Where a point of element 0's frame shows, in widget pixels; none behind or off the view.
    const auto at_screen = [&](const Vecteur3D& p) -> std::optional<QPointF> {
        Vecteur3D ecran;
        if (!project_point(p, mv.world, mv.projection, mv.viewport, ecran)) return std::nullopt;
        if (ecran.Z < 0.0 || ecran.Z > 1.0) return std::nullopt;
        // Y is flipped, since the viewport counts from the bottom, then divided by the ratio:
        // height 1000, ratio 2 and a projected Y of 300 give a widget y of 350.
        return QPointF(ecran.X / dpr, (mv.viewport.height - ecran.Y) / dpr);
    };
    QPainter peintre(this);
    peintre.setRenderHint(QPainter::Antialiasing);
    QFont police = peintre.font();

    const Repere_Programme& o = app_.program_state.Origine_Programme;
    if (const auto p = at_screen(o.origin)) {
        peintre.setPen(QColor(90, 45, 0));
        peintre.drawText(*p + QPointF(10, -10), QString::fromStdString(MyLoadResString(app_, 1310)));
    }

    const Definition_Machine& m = app_.machine;
    // Reperes is indexed by the frame number itself, so valid numbers run from 1 to frame_count.
    if (highlighted_frame_ >= 1 && highlighted_frame_ <= ::kestrel::frame_count(m)) {
        const Repere_Machine& r = m.Reperes[static_cast<std::size_t>(highlighted_frame_)];
        if (const auto p = at_screen({r.X, r.Y, r.Z})) {
            peintre.setPen(QPen(QColor(230, 120, 0), 2.5));
            peintre.setBrush(Qt::NoBrush);
            peintre.drawEllipse(*p, 9.0, 9.0);
            peintre.drawLine(*p - QPointF(14, 0), *p + QPointF(14, 0));
            peintre.drawLine(*p - QPointF(0, 14), *p + QPointF(0, 14));
            police.setBold(true);
            peintre.setFont(police);
            peintre.drawText(*p + QPointF(14, -14), QString::fromStdString(r.Nom));
        }
    }

    const WorkpieceMeasure& mesure = app_.workpiece.measure;
    if (!mesure.Mesure_Visible) return;
    // The distance is written beside the midpoint of the two measured points, each component to
    // three decimals.
    const auto p = at_screen(0.5 * (mesure.Point_Mesure_1 + mesure.Point_Mesure_2));
    if (!p) return;
    const Vecteur3D& e = mesure.Ecart_Mesure;
    const QString text = QStringLiteral("X %1  Y %2  Z %3").arg(e.X, 0, 'f', 3).arg(e.Y, 0, 'f', 3).arg(e.Z, 0, 'f', 3);
    police.setBold(true);
    peintre.setFont(police);
    peintre.setPen(QColor::fromRgbF(1.0f, 0.35f, 0.1f));
    peintre.drawText(*p + QPointF(6, -6), text);
}

void SceneView::paintGL() {
    // Before initializeGL, or after release_gl, nothing is drawn.
    if (!ready_) return;
    const std::array<float, 3>& fond = app_.machine_settings.lights.FondEcran;
    glClearColor(fond[0], fond[1], fond[2], 0.0f);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    draw(false);
    // QPainter paints over the GL picture. draw() sets its depth, blend and polygon state again
    // each time, because the painter may leave them changed.
    draw_texts();
    ++frames_;
    emit frame_drawn();
}

SceneView::CursorHit SceneView::under_cursor(int x, int y) {
    CursorHit r;
    // Without a valid context the answer is the background: name 0, depth 1.
    if (!isValid()) return r;
    QElapsedTimer chrono;
    chrono.start();
    makeCurrent();
    // Recreates the GL resources if the context was released since the last frame.
    if (!ready_) initializeGL();
    const double dpr = devicePixelRatioF();
    const auto [w, h] = pixel_size();
    // The offscreen colour and depth buffers are made once, and resized only when the pixel size
    // changes.
    if (!fbo_pick_ || w != pick_width_ || h != pick_height_) {
        if (!fbo_pick_) {
            glGenFramebuffers(1, &fbo_pick_);
            glGenRenderbuffers(1, &pick_colour_);
            glGenRenderbuffers(1, &pick_depth_);
        }
        glBindRenderbuffer(GL_RENDERBUFFER, pick_colour_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        glBindRenderbuffer(GL_RENDERBUFFER, pick_depth_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_pick_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, pick_colour_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, pick_depth_);
        pick_width_ = w;
        pick_height_ = h;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_pick_);
    glViewport(0, 0, w, h);
    // Converts logical pixels with y down into device pixels with y up, clamped inside the buffer:
    // y 0 at height 600 and ratio 1 gives row 599.
    const int px = std::clamp(static_cast<int>(std::lround(x * dpr)), 0, w - 1);
    const int py = std::clamp(h - 1 - static_cast<int>(std::lround(y * dpr)), 0, h - 1);
    // Only the pixel under the cursor is drawn.
    glEnable(GL_SCISSOR_TEST);
    // The scissor limits both the clear and the whole draw to this one pixel.
    glScissor(px, py, 1, 1);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    draw(true);
    unsigned char rgba[4] = {0, 0, 0, 0};
    glReadPixels(px, py, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    float z = 1.0f;
    glReadPixels(px, py, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &z);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebufferObject());
    doneCurrent();
    // The name is rebuilt from the red, green and blue bytes, red lowest. Alpha is ignored, so
    // names go up to 24 bits.
    r.name = rgba[0] | (rgba[1] << 8) | (rgba[2] << 16);
    r.depth = z;
    pick_ms_ = static_cast<double>(chrono.nsecsElapsed()) / 1e6;
    return r;
}

QImage SceneView::capture() { return grabFramebuffer(); }

bool SceneView::save_jpeg(const std::filesystem::path& path, int qualite) {
    // JPEG has no alpha, hence the conversion to RGB888.
    const QImage image = capture().convertToFormat(QImage::Format_RGB888);
    if (image.isNull()) return false;
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter ecrivain(&buffer, "jpeg");
        ecrivain.setQuality(qualite);
        if (!ecrivain.write(image)) return false;
    }
    try {
        write_file_atomic(path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// repaint() draws before returning, unlike update(), so the camera can read the result at once.
void SceneView::draw_now() { repaint(); }

float SceneView::depth_at(int x, int y) {
    if (!isValid()) return 1.0f;
    const ViewportRect& c = app_.view.matrices.viewport;
    // Coordinates are taken as device pixels from the bottom, checked against the stored viewport.
    // A point outside it, or a non-finite depth, counts as background (1).
    if (x < 0 || y < 0 || x >= c.width || y >= c.height) return 1.0f;
    makeCurrent();
    glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebufferObject());
    float z = 1.0f;
    // Reads the depth the last visible frame left in the widget's own framebuffer.
    glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &z);
    doneCurrent();
    return std::isfinite(z) ? z : 1.0f;
}

std::vector<PickRecord> SceneView::pick(int x, int y) {
    const CursorHit s = under_cursor(x, y);
    std::vector<PickRecord> hits;
    // The background gives no record. A hit gives one record with one name.
    if (s.name == 0) return hits;
    PickRecord h;
    h.names = {static_cast<std::uint32_t>(s.name)};
    // Depth is scaled to the full 32-bit range: 0.5 gives 2147483647, with z_min equal to z_max.
    const double z = std::clamp(static_cast<double>(s.depth), 0.0, 1.0) * 4294967295.0;
    h.z_min = h.z_max = static_cast<std::uint32_t>(z);
    hits.push_back(std::move(h));
    return hits;
}

namespace {

// Buttons other than left, right and middle are dropped.
int buttons_of(Qt::MouseButtons b) {
    int r = kButtonNone;
    if (b & Qt::LeftButton) r |= kButtonLeft;
    if (b & Qt::RightButton) r |= kButtonRight;
    if (b & Qt::MiddleButton) r |= kButtonMiddle;
    return r;
}

}  // namespace

void SceneView::mousePressEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    // Press and release pass the one button that changed. A move passes every button held. Shift
    // is the only modifier passed on.
    const MouseResponse r = mouse_pressed(app_, app_.view, *this, buttons_of(e->button()),
                                          e->modifiers() & Qt::ShiftModifier, p.x(), p.y());
    if (on_mouse_response) on_mouse_response(r);
    update();
}

void SceneView::mouseMoveEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    const MouseResponse r =
        mouse_moved(app_, app_.view, *this, buttons_of(e->buttons()), e->modifiers() & Qt::ShiftModifier, p.x(), p.y());
    if (on_mouse_response) on_mouse_response(r);
    update();
}

void SceneView::mouseReleaseEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    const MouseResponse r = mouse_released(app_, app_.view, *this, buttons_of(e->button()),
                                           e->modifiers() & Qt::ShiftModifier, p.x(), p.y());
    if (on_mouse_response) on_mouse_response(r);
    update();
}

void SceneView::mouseDoubleClickEvent(QMouseEvent*) {
    mouse_double_clicked(app_, app_.view, *this);
    update();
}

void SceneView::wheelEvent(QWheelEvent* e) {
    const QPoint p = e->position().toPoint();
    // Only the vertical wheel is used. Its delta is in eighths of a degree, usually 120 for one
    // notch.
    mouse_wheel(app_.view, *this, e->angleDelta().y(), p.x(), p.y());
    e->accept();
    update();
}

void SceneView::keyPressEvent(QKeyEvent* e) {
    // F or Home with no modifier fits the view. Any other key goes to the base class.
    if ((e->key() == Qt::Key_F || e->key() == Qt::Key_Home) && e->modifiers() == Qt::NoModifier) {
        fit_all();
        e->accept();
        return;
    }
    QOpenGLWidget::keyPressEvent(e);
}

void SceneView::fit_all() {
    // The fit is computed for the framebuffer's device-pixel size.
    const auto [w, h] = pixel_size();
    fit_scene(app_, app_.view, w, h);
    update();
}

}  // namespace kestrel::gui
