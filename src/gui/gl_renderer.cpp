/*
 * Builds one GLSL 3.30 program that lights each fragment from up to two lights, or writes a flat
 * colour or a pick colour, and fills vertex buffers laid out for its three attributes. A frame
 * runs begin (binds the shader and sets the projection), then set_lights, then draw_buffer once
 * per buffer, which loads that buffer's model-view and normal matrices and mode and draws
 * triangles and then lines, then end. A buffer gets its GL names from new_buffer, its data and
 * counts from upload_solid or upload_mesh, and loses them in free_buffer. Every GL call here needs
 * the owning context current, and every method but initialize dereferences the shader it makes.
 * release_with_context ties cleanup to the destruction of the context.
 */
#include "gui/gl_renderer.h"

#include <QMatrix4x4>
#include <QOpenGLContext>
#include <QOpenGLShaderProgram>
#include <QOpenGLWidget>
#include <QVector3D>
#include <QVector4D>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "machine/definition_machine.h"
#include "mesh/maillage.h"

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

// Mode 2 returns before any lighting and mode 1 before the normal is used. A normal of zero length
// after interpolation falls back to +Z. A light whose w is 0 is a direction; otherwise the light
// direction runs from the fragment to the light. Each channel is clamped to 1. Example: colour (1,
// 0.5, 0) with one light (ambient 0.1, diffuse 0.8) met head-on gives 0.2+0.1+0.8 = 1.1 times the
// colour, that is (1.1, 0.55, 0), clamped to (1, 0.55, 0).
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

// The normal matrix: the inverse transpose of the upper 3×3 of a model-view matrix (column-major).
void normal_matrix(const Matrice4x4& mv, float* out) {
    // a(r, c) reads row r and column c of the column-major array, at index c * 4 + r. The cNN
    // values are the cofactors of the upper 3×3.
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
    // The determinant is expanded along row 0 with those same cofactors.
    double det = a(0, 0) * c00 + a(0, 1) * c01 + a(0, 2) * c02;
    // For a singular or non-finite matrix the unscaled cofactor matrix is used instead. The
    // fragment shader renormalises the normal, so only the scale of the result is lost.
    if (det == 0.0 || !std::isfinite(det)) det = 1.0;
    // inverse = adjugate / det, adjugate = cofactorsᵀ; its transpose is the cofactor matrix.
    const double k = 1.0 / det;
    // n is row-major: n[r * 3 + c] is element (r, c) of the inverse transpose. Example: a uniform
    // scale of 2 gives diagonal cofactors of 4 and a det of 8, so the diagonal of n is 0.5.
    const double n[9] = {c00 * k, c01 * k, c02 * k, c10 * k, c11 * k, c12 * k, c20 * k, c21 * k, c22 * k};
    // Column-major for GL: element (r, c) at c * 3 + r.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) out[c * 3 + r] = static_cast<float>(n[r * 3 + c]);
}

}  // namespace

// The values are copied in stored order, so a column-major matrix stays column-major. Each double
// is narrowed to float.
void to_floats(const Matrice4x4& m, float* f) {
    for (int i = 0; i < 16; ++i) f[i] = static_cast<float>(m.m[static_cast<std::size_t>(i)]);
}

// Only the low 24 bits survive, and a negative name wraps through the unsigned cast. Example:
// 0x010203 gives red 3/255, green 2/255 and blue 1/255. With an alpha of 1, the GL_SRC_ALPHA blend
// set in initialize writes the colour unchanged.
void name_to_colour(int name, float* c) {
    const auto v = static_cast<std::uint32_t>(name);
    c[0] = static_cast<float>(v & 0xFFu) / 255.0f;
    c[1] = static_cast<float>((v >> 8) & 0xFFu) / 255.0f;
    c[2] = static_cast<float>((v >> 16) & 0xFFu) / 255.0f;
    c[3] = 1.0f;
}

// The previous connection is dropped first, so repeated initializeGL calls do not stack handlers.
// Using &view as the receiver context drops the handler when the widget dies. makeCurrent comes
// before release because GL objects can only be deleted with their context current.
QMetaObject::Connection release_with_context(QOpenGLWidget& view, const QMetaObject::Connection& previous,
                                             std::function<void()> release) {
    QObject::disconnect(previous);
    return QObject::connect(view.context(), &QOpenGLContext::aboutToBeDestroyed, &view,
                            [&view, release = std::move(release)] {
                                view.makeCurrent();
                                release();
                                view.doneCurrent();
                            });
}

GlRenderer::GlRenderer() = default;
GlRenderer::~GlRenderer() = default;

// Depth testing uses LEQUAL, so a fragment at the same depth as an earlier one still passes, for
// example a second pass over the same geometry. The polygon offset only takes effect where a
// caller enables GL_POLYGON_OFFSET_FILL or LINE.
void GlRenderer::initialize() {
    initializeOpenGLFunctions();
    shader_ = std::make_unique<QOpenGLShaderProgram>();
    shader_->addShaderFromSourceCode(QOpenGLShader::Vertex, kSommets);
    shader_->addShaderFromSourceCode(QOpenGLShader::Fragment, kFragments);
    shader_->link();
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glPolygonOffset(2.0f, 1.0f);
}

// This deletes the program, so it needs the context current. After it, ready() returns false until
// initialize runs again.
void GlRenderer::release() { shader_.reset(); }

// This returns early once the buffer has a VAO, so calling it again is harmless.
void GlRenderer::new_buffer(MeshBuffer& t) {
    if (t.vao) return;
    glGenVertexArrays(1, &t.vao);
    glGenBuffers(1, &t.vbo);
}

// Names of 0 are skipped. Resetting t also clears its counts, key and present flag, so new_buffer
// will allocate again.
void GlRenderer::free_buffer(MeshBuffer& t) {
    if (t.vbo) glDeleteBuffers(1, &t.vbo);
    if (t.vao) glDeleteVertexArrays(1, &t.vao);
    t = {};
}

// Needs new_buffer first. The facet count is the smallest of NbFacettes (a negative value counts
// as 0), the normal count and the vertex count divided by 3. Example: 10 facets, 8 normals and 27
// vertices give 8 facets, that is 24 vertices and 144 floats.
void GlRenderer::upload_solid(MeshBuffer& t, const Maillage& m) {
    const std::size_t n = static_cast<std::size_t>(std::max(m.NbFacettes, 0));
    const std::size_t facets = std::min({n, m.Normales.size(), m.Vertex.size() / 3});
    std::vector<float> data;
    data.reserve(facets * 18);
    for (std::size_t f = 0; f < facets; ++f) {
        const Vecteur3D& nf = m.Normales[f];
        // The three vertices of a facet all carry the facet's normal, interleaved as 6 floats:
        // position, then normal.
        for (std::size_t k = 0; k < 3; ++k) {
            const Vecteur3D& p = m.Vertex[3 * f + k];
            data.insert(data.end(), {static_cast<float>(p.X), static_cast<float>(p.Y), static_cast<float>(p.Z),
                                     static_cast<float>(nf.X), static_cast<float>(nf.Y), static_cast<float>(nf.Z)});
        }
    }
    // The VAO is bound before the attribute pointers are set, so it records them for draw_buffer.
    glBindVertexArray(t.vao);
    glBindBuffer(GL_ARRAY_BUFFER, t.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
    // With attribute 2 disabled, a_couleur reads the generic vertex attribute value current at
    // draw time, not per-vertex data.
    glDisableVertexAttribArray(2);
    glBindVertexArray(0);
    t.triangles = static_cast<int>(facets * 3);
    t.lines = 0;
    t.couleurs = false;
}

// ViewVertex must be exactly 10 floats: 3 of position, 3 of normal and 4 of colour, tightly
// packed.
void GlRenderer::upload_mesh(MeshBuffer& t, const ViewMesh& m) {
    static_assert(sizeof(ViewVertex) == 10 * sizeof(float));
    glBindVertexArray(t.vao);
    glBindBuffer(GL_ARRAY_BUFFER, t.vbo);
    const std::size_t n = m.triangles.size() + m.lines.size();
    // One store holds the triangles followed by the lines. draw_buffer starts the lines at vertex
    // index `triangles`. Example: 6 triangle vertices and 4 line vertices make 400 bytes, with the
    // lines starting at byte 240.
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

// QMatrix4x4(const float*) reads its values row by row, so transposing turns the column-major
// array back into the same matrix.
void GlRenderer::begin(const Matrice4x4& projection) {
    shader_->bind();
    float p[16];
    to_floats(projection, p);
    shader_->setUniformValue("u_projection", QMatrix4x4(p).transposed());
}

void GlRenderer::end() { shader_->release(); }

// The count is clamped to 0..2, and `lights` must hold at least that many entries. Array elements
// are set by name, for example "u_ambiant[1]".
void GlRenderer::set_lights(const Light* lights, int count) {
    shader_->setUniformValue("u_lumieres", std::clamp(count, 0, 2));
    for (int i = 0; i < std::clamp(count, 0, 2); ++i) {
        const Light& l = lights[i];
        const QByteArray suffixe = "[" + QByteArray::number(i) + "]";
        shader_->setUniformValue(("u_ambiant" + suffixe).constData(),
                                 QVector3D(l.Ambient[0], l.Ambient[1], l.Ambient[2]));
        shader_->setUniformValue(("u_diffus" + suffixe).constData(),
                                 QVector3D(l.Diffuse[0], l.Diffuse[1], l.Diffuse[2]));
        shader_->setUniformValue(("u_position" + suffixe).constData(),
                                 QVector4D(l.Position[0], l.Position[1], l.Position[2], l.Position[3]));
    }
}

// A null id leaves u_nom at its previous value.
void GlRenderer::set_mode(int mode, const float* id) {
    shader_->setUniformValue("u_mode", mode);
    if (id) shader_->setUniformValue("u_nom", QVector4D(id[0], id[1], id[2], id[3]));
}

// glUniform acts on the program in use, so this must run between begin and end. The normal matrix
// is already column-major, hence GL_FALSE.
void GlRenderer::load_matrices(const Matrice4x4& modele_vue) {
    float f[16];
    to_floats(modele_vue, f);
    shader_->setUniformValue("u_modele_vue", QMatrix4x4(f).transposed());
    float n[9];
    normal_matrix(modele_vue, n);
    glUniformMatrix3fv(shader_->uniformLocation("u_normales"), 1, GL_FALSE, n);
}

// The triangles use `mode`. The lines switch only kLit to kColour and keep a pick mode, so lines
// are never lit. u_mode stays kColour after such a call until the next call sets it again.
void GlRenderer::draw_buffer(const MeshBuffer& t, const Matrice4x4& modele_vue, int mode, const float* id) {
    load_matrices(modele_vue);
    shader_->setUniformValue("u_mode", mode);
    if (id) shader_->setUniformValue("u_nom", QVector4D(id[0], id[1], id[2], id[3]));
    glBindVertexArray(t.vao);
    if (t.triangles > 0) glDrawArrays(GL_TRIANGLES, 0, t.triangles);
    if (t.lines > 0) {
        if (mode == kLit) shader_->setUniformValue("u_mode", kColour);
        glDrawArrays(GL_LINES, t.triangles, t.lines);
    }
    glBindVertexArray(0);
}

}  // namespace kestrel::gui
