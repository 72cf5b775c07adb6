#include "gui/scene_view.h"

#include <QBuffer>
#include <QImageWriter>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QPainter>
#include <QSurfaceFormat>
#include <algorithm>
#include <cmath>

#include "base/file_io.h"
#include "session/app_state.h"
#include "view/camera.h"

namespace kestrel::gui {

namespace {

// The fixed-function lighting the scene was designed for, per fragment: a global ambient of 0.2,
// two positional lights given in eye coordinates with ambient and diffuse terms, the vertex colour
// as ambient and diffuse material (the material has no specular part), one-sided. Mode 1 draws
// the colour as it is (grid, path, outlines), mode 2 writes the pick name.
constexpr const char* kSommets = R"(
#version 330 core
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normale;
layout(location = 2) in vec4 a_couleur;
uniform mat4 u_modele_vue;
uniform mat4 u_projection;
uniform mat3 u_normales;
out vec3 v_oeil;
out vec3 v_normale;
out vec4 v_couleur;
void main() {
    vec4 p = u_modele_vue * vec4(a_position, 1.0);
    v_oeil = p.xyz;
    v_normale = u_normales * a_normale;
    v_couleur = a_couleur;
    gl_Position = u_projection * p;
}
)";

constexpr const char* kFragments = R"(
#version 330 core
in vec3 v_oeil;
in vec3 v_normale;
in vec4 v_couleur;
uniform int u_mode;
uniform vec4 u_nom;
uniform int u_lumieres;
uniform vec3 u_ambiant[2];
uniform vec3 u_diffus[2];
uniform vec4 u_position[2];
out vec4 f_couleur;
void main() {
    if (u_mode == 2) { f_couleur = u_nom; return; }
    if (u_mode == 1) { f_couleur = v_couleur; return; }
    float l = length(v_normale);
    vec3 n = l > 0.0 ? v_normale / l : vec3(0.0, 0.0, 1.0);
    vec3 c = 0.2 * v_couleur.rgb;
    for (int i = 0; i < u_lumieres; ++i) {
        vec3 d = u_position[i].w == 0.0 ? u_position[i].xyz : u_position[i].xyz - v_oeil;
        float dl = length(d);
        vec3 L = dl > 0.0 ? d / dl : vec3(0.0, 0.0, 1.0);
        c += u_ambiant[i] * v_couleur.rgb + max(dot(n, L), 0.0) * u_diffus[i] * v_couleur.rgb;
    }
    f_couleur = vec4(min(c, vec3(1.0)), v_couleur.a);
}
)";

constexpr int kModeEclaire = 0;
constexpr int kModeCouleur = 1;
constexpr int kModePick = 2;

std::uint64_t melanger(std::uint64_t a, std::uint64_t b) {
    return a ^ (b + 0x9e3779b97f4a7c15ULL + (a << 6) + (a >> 2));
}

void to_floats(const Matrice4x4& m, float* f) {
    for (int i = 0; i < 16; ++i) f[i] = static_cast<float>(m.m[static_cast<std::size_t>(i)]);
}

// The normal matrix: the inverse transpose of the upper 3×3 of a model-view matrix (column-major).
void normal_matrix(const Matrice4x4& mv, float* out) {
    const auto a = [&](int r, int c) { return mv.m[static_cast<std::size_t>(c * 4 + r)]; };
    const double c00 = a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1);
    const double c01 = a(1, 2) * a(2, 0) - a(1, 0) * a(2, 2);
    const double c02 = a(1, 0) * a(2, 1) - a(1, 1) * a(2, 0);
    const double c10 = a(0, 2) * a(2, 1) - a(0, 1) * a(2, 2);
    const double c11 = a(0, 0) * a(2, 2) - a(0, 2) * a(2, 0);
    const double c12 = a(0, 1) * a(2, 0) - a(0, 0) * a(2, 1);
    const double c20 = a(0, 1) * a(1, 2) - a(0, 2) * a(1, 1);
    const double c21 = a(0, 2) * a(1, 0) - a(0, 0) * a(1, 2);
    const double c22 = a(0, 0) * a(1, 1) - a(0, 1) * a(1, 0);
    double det = a(0, 0) * c00 + a(0, 1) * c01 + a(0, 2) * c02;
    if (det == 0.0 || !std::isfinite(det)) det = 1.0;
    // inverse = adjugate / det, adjugate = cofactorsᵀ; its transpose is the cofactor matrix.
    const double k = 1.0 / det;
    const double n[9] = {c00 * k, c01 * k, c02 * k, c10 * k, c11 * k, c12 * k, c20 * k, c21 * k, c22 * k};
    // Column-major for GL: element (r, c) at c * 3 + r.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) out[c * 3 + r] = static_cast<float>(n[r * 3 + c]);
}

void name_to_colour(int name, float* c) {
    const auto v = static_cast<std::uint32_t>(name);
    c[0] = static_cast<float>(v & 0xFFu) / 255.0f;
    c[1] = static_cast<float>((v >> 8) & 0xFFu) / 255.0f;
    c[2] = static_cast<float>((v >> 16) & 0xFFu) / 255.0f;
    c[3] = 1.0f;
}

}  // namespace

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
    setMouseTracking(false);
}

SceneView::~SceneView() {
    // The base class destroys the context after this object's members are gone: the release on
    // aboutToBeDestroyed must not run then.
    disconnect(release_connection_);
    if (ready_ && context()) {
        makeCurrent();
        release_gl();
        doneCurrent();
    }
}

int SceneView::upload_count(int mesh) const {
    const auto it = uploads_.find(mesh);
    return it == uploads_.end() ? 0 : it->second;
}

void SceneView::tools_changed() {
    ++tools_generation_;
    update();
}

void SceneView::initializeGL() {
    initializeOpenGLFunctions();
    // The widget may get a new context (moved to another window): everything is uploaded again.
    disconnect(release_connection_);
    release_connection_ = connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, [this] {
        makeCurrent();
        release_gl();
        doneCurrent();
    });
    shader_ = std::make_unique<QOpenGLShaderProgram>();
    shader_->addShaderFromSourceCode(QOpenGLShader::Vertex, kSommets);
    shader_->addShaderFromSourceCode(QOpenGLShader::Fragment, kFragments);
    shader_->link();
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glPolygonOffset(2.0f, 1.0f);
    ready_ = true;
}

void SceneView::release_gl() {
    for (auto& [n, t] : buffers_) {
        glDeleteBuffers(1, &t.vbo);
        glDeleteVertexArrays(1, &t.vao);
    }
    buffers_.clear();
    for (PathBuffer* t : {&path_, &tip_path_}) {
        glDeleteBuffers(1, &t->vbo);
        glDeleteVertexArrays(1, &t->vao);
        *t = {};
    }
    if (fbo_pick_) glDeleteFramebuffers(1, &fbo_pick_);
    if (pick_colour_) glDeleteRenderbuffers(1, &pick_colour_);
    if (pick_depth_) glDeleteRenderbuffers(1, &pick_depth_);
    fbo_pick_ = pick_colour_ = pick_depth_ = 0;
    pick_width_ = pick_height_ = 0;
    shader_.reset();
    ready_ = false;
}

std::pair<int, int> SceneView::pixel_size() const {
    const double dpr = devicePixelRatioF();
    return {std::max(1, static_cast<int>(std::lround(width() * dpr))),
            std::max(1, static_cast<int>(std::lround(height() * dpr)))};
}

SceneView::MeshBuffer& SceneView::buffer(int number) {
    MeshBuffer& t = buffers_[number];
    if (!t.vao) {
        glGenVertexArrays(1, &t.vao);
        glGenBuffers(1, &t.vbo);
    }
    return t;
}

// A solid's facets with one normal each: position and normal per vertex; the colour comes from
// the draw call.
void SceneView::upload_solid(MeshBuffer& t, const Maillage& m) {
    const std::size_t n = static_cast<std::size_t>(std::max(m.NbFacettes, 0));
    const std::size_t facets = std::min({n, m.Normales.size(), m.Vertex.size() / 3});
    std::vector<float> data;
    data.reserve(facets * 18);
    for (std::size_t f = 0; f < facets; ++f) {
        const Vecteur3D& nf = m.Normales[f];
        for (std::size_t k = 0; k < 3; ++k) {
            const Vecteur3D& p = m.Vertex[3 * f + k];
            data.insert(data.end(), {static_cast<float>(p.X), static_cast<float>(p.Y), static_cast<float>(p.Z),
                                     static_cast<float>(nf.X), static_cast<float>(nf.Y), static_cast<float>(nf.Z)});
        }
    }
    glBindVertexArray(t.vao);
    glBindBuffer(GL_ARRAY_BUFFER, t.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
    glDisableVertexAttribArray(2);
    glBindVertexArray(0);
    t.triangles = static_cast<int>(facets * 3);
    t.lines = 0;
    t.couleurs = false;
}

void SceneView::upload_mesh(MeshBuffer& t, const ViewMesh& m) {
    static_assert(sizeof(ViewVertex) == 10 * sizeof(float));
    glBindVertexArray(t.vao);
    glBindBuffer(GL_ARRAY_BUFFER, t.vbo);
    const std::size_t n = m.triangles.size() + m.lines.size();
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(n * sizeof(ViewVertex)), nullptr, GL_STATIC_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(m.triangles.size() * sizeof(ViewVertex)),
                    m.triangles.data());
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(m.triangles.size() * sizeof(ViewVertex)),
                    static_cast<GLsizeiptr>(m.lines.size() * sizeof(ViewVertex)), m.lines.data());
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(ViewVertex),
                          reinterpret_cast<void*>(offsetof(ViewVertex, p)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(ViewVertex),
                          reinterpret_cast<void*>(offsetof(ViewVertex, n)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(ViewVertex),
                          reinterpret_cast<void*>(offsetof(ViewVertex, c)));
    glBindVertexArray(0);
    t.triangles = static_cast<int>(m.triangles.size());
    t.lines = static_cast<int>(m.lines.size());
    t.couleurs = true;
}

void SceneView::update_buffers() {
    const auto count = [&](int n) { ++uploads_[n]; };
    const std::uint64_t gm = app_.machine_generation;

    for (const SolidDrawCall& a : plan_.solids) {
        std::uint64_t key = melanger(gm, 1);
        if (a.mesh == kWorkpieceMeshNumber) key = melanger(app_.workpiece.mesh_revision, 2);
        MeshBuffer& t = buffer(a.mesh);
        if (t.present && t.key == key) continue;
        upload_solid(t, a.solid->Maillage);
        t.key = key;
        t.present = true;
        count(a.mesh);
    }

    for (const MeshDrawCall& a : plan_.meshes) {
        const bool current = a.mesh == kCurrentToolMesh;
        const int tool = current ? plan_.current_tool : a.mesh - kToolMeshBase;
        const bool rouge = current && plan_.tool_red;
        const std::uint64_t key =
            melanger(melanger(melanger(gm, tools_generation_), static_cast<std::uint64_t>(tool)), rouge);
        MeshBuffer& t = buffer(a.mesh);
        if (t.present && t.key == key) continue;
        build_tool_mesh(app_, tool, rouge, current, scratch_);
        upload_mesh(t, scratch_);
        t.key = key;
        t.present = true;
        count(a.mesh);
    }

    if (plan_.grid) {
        const MachineFileSettings& r = app_.machine_settings;
        std::uint64_t key = melanger(gm, app_.workpiece.revision);
        key = melanger(key, static_cast<std::uint64_t>(r.GrilleX) << 32 | static_cast<std::uint32_t>(r.GrilleY));
        key = melanger(key, static_cast<std::uint64_t>(r.PasGrille));
        MeshBuffer& t = buffer(kGridMesh);
        if (!t.present || t.key != key) {
            Construire_Grille(app_, scratch_);
            upload_mesh(t, scratch_);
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
    const bool remise = t.generation != app_.program_state.path_generation || points.size() < t.envoyes;
    if (remise) t.envoyes = 0;
    if (!t.vao) {
        glGenVertexArrays(1, &t.vao);
        glGenBuffers(1, &t.vbo);
    }
    t.generation = app_.program_state.path_generation;
    if (points.size() == t.envoyes && !remise) return;

    constexpr std::size_t kFlottants = 6;
    glBindVertexArray(t.vao);
    glBindBuffer(GL_ARRAY_BUFFER, t.vbo);
    std::size_t from = t.envoyes;
    if (points.size() > t.capacite) {
        t.capacite = std::max<std::size_t>(4096, points.size() * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(t.capacite * kFlottants * sizeof(float)), nullptr,
                     GL_DYNAMIC_DRAW);
        glEnableVertexAttribArray(0);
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
    t.envoyes = points.size();
    ++uploads_[kPathMesh];
}

void SceneView::load_matrices(const Matrice4x4& modele_vue) {
    float f[16];
    to_floats(modele_vue, f);
    shader_->setUniformValue("u_modele_vue", QMatrix4x4(f).transposed());
    float n[9];
    normal_matrix(modele_vue, n);
    glUniformMatrix3fv(shader_->uniformLocation("u_normales"), 1, GL_FALSE, n);
}

void SceneView::set_lights() {
    const Eclairage& e = app_.machine_settings.lights;
    const int n = e.DefinitionLumieres == 2 ? 2 : 1;
    shader_->setUniformValue("u_lumieres", n);
    for (int i = 0; i < 2; ++i) {
        const Light& l = e.Lumieres[static_cast<std::size_t>(i + 1)];
        const QByteArray suffixe = "[" + QByteArray::number(i) + "]";
        shader_->setUniformValue(("u_ambiant" + suffixe).constData(),
                                 QVector3D(l.Ambient[0], l.Ambient[1], l.Ambient[2]));
        shader_->setUniformValue(("u_diffus" + suffixe).constData(),
                                 QVector3D(l.Diffuse[0], l.Diffuse[1], l.Diffuse[2]));
        shader_->setUniformValue(("u_position" + suffixe).constData(),
                                 QVector4D(l.Position[0], l.Position[1], l.Position[2], l.Position[3]));
    }
}

void SceneView::draw_buffer(const MeshBuffer& t, const Matrice4x4& modele_vue, int mode, const float* id) {
    load_matrices(modele_vue);
    shader_->setUniformValue("u_mode", mode);
    if (id) shader_->setUniformValue("u_nom", QVector4D(id[0], id[1], id[2], id[3]));
    glBindVertexArray(t.vao);
    if (t.triangles > 0) glDrawArrays(GL_TRIANGLES, 0, t.triangles);
    if (t.lines > 0) {
        if (mode == kModeEclaire) shader_->setUniformValue("u_mode", kModeCouleur);
        glDrawArrays(GL_LINES, t.triangles, t.lines);
    }
    glBindVertexArray(0);
}

void SceneView::draw(bool pick) {
    // A text overlay (QPainter) may have left other state behind.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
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
    if (!pick) {
        ViewMatrices& mv = app_.view.matrices;
        mv.viewport = {0, 0, w, h};
        mv.projection = projection;
        mv.view = view;
        mv.world = monde;
    }
    update_buffers();

    shader_->bind();
    float p[16];
    to_floats(projection, p);
    shader_->setUniformValue("u_projection", QMatrix4x4(p).transposed());
    set_lights();
    float id[4];
    const auto name = [&](int n) -> const float* {
        name_to_colour(n, id);
        return pick ? id : nullptr;
    };
    const int eclaire = pick ? kModePick : kModeEclaire;
    const int colour = pick ? kModePick : kModeCouleur;

    build_markers(app_, app_.view, markers_);
    if (!pick) {
        draw_marker(120, markers_.camera, camera_matrix(app_.view), kModeEclaire, nullptr);
        draw_marker(121, markers_.view, view, kModeEclaire, nullptr);
    }
    if (plan_.grid) {
        const auto it = buffers_.find(kGridMesh);
        if (it != buffers_.end()) draw_buffer(it->second, monde, eclaire, name(kGridMesh));
    }
    if (!pick) draw_marker(122, markers_.world, monde, kModeEclaire, nullptr);
    if (plan_.path) {
        for (const PathBuffer* t : {&path_, &tip_path_}) {
            if (t->envoyes < 2) continue;
            load_matrices(monde);
            shader_->setUniformValue("u_mode", colour);
            if (const float* c = name(kPathMesh)) shader_->setUniformValue("u_nom", QVector4D(c[0], c[1], c[2], c[3]));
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
            if (c.a < 1.0f)
                glEnable(GL_BLEND);
            else
                glDisable(GL_BLEND);
        }
        context()->functions()->glVertexAttrib4f(2, c.r, c.g, c.b, c.a);
        if (a.outline_only) {
            glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
            draw_buffer(it->second, mv, eclaire, name(a.pick_name));
            glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
            continue;
        }
        glEnable(GL_POLYGON_OFFSET_FILL);
        draw_buffer(it->second, mv, eclaire, name(a.pick_name));
        glDisable(GL_POLYGON_OFFSET_FILL);
        if (a.black_outlines && !pick) {
            glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
            context()->functions()->glVertexAttrib4f(2, 0.0f, 0.0f, 0.0f, c.a);
            draw_buffer(it->second, mv, kModeCouleur, nullptr);
            glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        }
    }

    if (!pick) glEnable(GL_BLEND);
    for (const MeshDrawCall& a : plan_.meshes) {
        const auto it = buffers_.find(a.mesh);
        if (it == buffers_.end()) continue;
        draw_buffer(it->second, multiply(view, a.model), eclaire, name(a.pick_name));
    }
    for (int f = 1; f <= 6; ++f)
        draw_marker(kFaceArrowsName + f, markers_.arrows[static_cast<std::size_t>(f)], monde, eclaire,
                    name(kFaceArrowsName + f));
    shader_->release();
}

// Markers change with every frame: uploaded each time they are drawn (a few hundred triangles).
void SceneView::draw_marker(int number, const ViewMesh& m, const Matrice4x4& modele_vue, int mode, const float* id) {
    if (m.empty()) return;
    MeshBuffer& t = buffer(number);
    upload_mesh(t, m);
    t.present = false;
    draw_buffer(t, modele_vue, mode, id);
}

// Texts over the view: the measured distance beside the measure line.
void SceneView::draw_texts() {
    const WorkpieceMeasure& mesure = app_.workpiece.measure;
    if (!mesure.Mesure_Visible) return;
    const ViewMatrices& mv = app_.view.matrices;
    const Vecteur3D middle = 0.5 * (mesure.Point_Mesure_1 + mesure.Point_Mesure_2);
    Vecteur3D ecran;
    if (!project_point(middle, mv.world, mv.projection, mv.viewport, ecran)) return;
    const double dpr = devicePixelRatioF();
    const Vecteur3D& e = mesure.Ecart_Mesure;
    const QString text = QStringLiteral("X %1  Y %2  Z %3").arg(e.X, 0, 'f', 3).arg(e.Y, 0, 'f', 3).arg(e.Z, 0, 'f', 3);
    QPainter peintre(this);
    QFont police = peintre.font();
    police.setBold(true);
    peintre.setFont(police);
    peintre.setPen(QColor::fromRgbF(1.0f, 0.35f, 0.1f));
    peintre.drawText(QPointF(ecran.X / dpr + 6, (mv.viewport.height - ecran.Y) / dpr - 6), text);
}

void SceneView::paintGL() {
    if (!ready_) return;
    const std::array<float, 3>& fond = app_.machine_settings.lights.FondEcran;
    glClearColor(fond[0], fond[1], fond[2], 0.0f);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    draw(false);
    draw_texts();
    ++frames_;
    emit frame_drawn();
}

SceneView::CursorHit SceneView::under_cursor(int x, int y) {
    CursorHit r;
    if (!isValid()) return r;
    QElapsedTimer chrono;
    chrono.start();
    makeCurrent();
    if (!ready_) initializeGL();
    const double dpr = devicePixelRatioF();
    const auto [w, h] = pixel_size();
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
    const int px = std::clamp(static_cast<int>(std::lround(x * dpr)), 0, w - 1);
    const int py = std::clamp(h - 1 - static_cast<int>(std::lround(y * dpr)), 0, h - 1);
    // Only the pixel under the cursor is drawn.
    glEnable(GL_SCISSOR_TEST);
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
    r.name = rgba[0] | (rgba[1] << 8) | (rgba[2] << 16);
    r.depth = z;
    pick_ms_ = static_cast<double>(chrono.nsecsElapsed()) / 1e6;
    return r;
}

QImage SceneView::capture() { return grabFramebuffer(); }

bool SceneView::save_jpeg(const std::filesystem::path& path, int qualite) {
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

void SceneView::draw_now() { repaint(); }

float SceneView::depth_at(int x, int y) {
    if (!isValid()) return 1.0f;
    const ViewportRect& c = app_.view.matrices.viewport;
    if (x < 0 || y < 0 || x >= c.width || y >= c.height) return 1.0f;
    makeCurrent();
    glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebufferObject());
    float z = 1.0f;
    glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &z);
    doneCurrent();
    return std::isfinite(z) ? z : 1.0f;
}

std::vector<PickRecord> SceneView::pick(int x, int y) {
    const CursorHit s = under_cursor(x, y);
    std::vector<PickRecord> hits;
    if (s.name == 0) return hits;
    PickRecord h;
    h.names = {static_cast<std::uint32_t>(s.name)};
    const double z = std::clamp(static_cast<double>(s.depth), 0.0, 1.0) * 4294967295.0;
    h.z_min = h.z_max = static_cast<std::uint32_t>(z);
    hits.push_back(std::move(h));
    return hits;
}

namespace {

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

}  // namespace kestrel::gui
