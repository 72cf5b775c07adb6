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

#include "session/app_state.h"
#include "base/file_io.h"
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

void en_flottants(const Matrice4x4& m, float* f) {
    for (int i = 0; i < 16; ++i) f[i] = static_cast<float>(m.m[static_cast<std::size_t>(i)]);
}

// The normal matrix: the inverse transpose of the upper 3×3 of a model-view matrix (column-major).
void matrice_normales(const Matrice4x4& mv, float* out) {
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

void nom_en_couleur(int nom, float* c) {
    const auto v = static_cast<std::uint32_t>(nom);
    c[0] = static_cast<float>(v & 0xFFu) / 255.0f;
    c[1] = static_cast<float>((v >> 8) & 0xFFu) / 255.0f;
    c[2] = static_cast<float>((v >> 16) & 0xFFu) / 255.0f;
    c[3] = 1.0f;
}

}  // namespace

void Preparer_Format_OpenGL() {
    QSurfaceFormat format;
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setDepthBufferSize(24);
    format.setAlphaBufferSize(0);
    QSurfaceFormat::setDefaultFormat(format);
}

VueScene::VueScene(AppState& app, QWidget* parent) : QOpenGLWidget(parent), app_(app) {
    setMinimumSize(64, 64);
    setMouseTracking(false);
}

VueScene::~VueScene() {
    // The base class destroys the context after this object's members are gone: the release on
    // aboutToBeDestroyed must not run then.
    disconnect(liberation_);
    if (pret_ && context()) {
        makeCurrent();
        liberer();
        doneCurrent();
    }
}

int VueScene::envois(int maillage) const {
    const auto it = envois_.find(maillage);
    return it == envois_.end() ? 0 : it->second;
}

void VueScene::outils_modifies() {
    ++generation_outils_;
    update();
}

void VueScene::initializeGL() {
    initializeOpenGLFunctions();
    // The widget may get a new context (moved to another window): everything is uploaded again.
    disconnect(liberation_);
    liberation_ = connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, [this] {
        makeCurrent();
        liberer();
        doneCurrent();
    });
    programme_ = std::make_unique<QOpenGLShaderProgram>();
    programme_->addShaderFromSourceCode(QOpenGLShader::Vertex, kSommets);
    programme_->addShaderFromSourceCode(QOpenGLShader::Fragment, kFragments);
    programme_->link();
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glPolygonOffset(2.0f, 1.0f);
    pret_ = true;
}

void VueScene::liberer() {
    for (auto& [n, t] : tampons_) {
        glDeleteBuffers(1, &t.vbo);
        glDeleteVertexArrays(1, &t.vao);
    }
    tampons_.clear();
    for (Tampon_Parcours* t : {&parcours_, &parcours_bout_}) {
        glDeleteBuffers(1, &t->vbo);
        glDeleteVertexArrays(1, &t->vao);
        *t = {};
    }
    if (fbo_pick_) glDeleteFramebuffers(1, &fbo_pick_);
    if (couleur_pick_) glDeleteRenderbuffers(1, &couleur_pick_);
    if (profondeur_pick_) glDeleteRenderbuffers(1, &profondeur_pick_);
    fbo_pick_ = couleur_pick_ = profondeur_pick_ = 0;
    largeur_pick_ = hauteur_pick_ = 0;
    programme_.reset();
    pret_ = false;
}

std::pair<int, int> VueScene::taille_pixels() const {
    const double dpr = devicePixelRatioF();
    return {std::max(1, static_cast<int>(std::lround(width() * dpr))), std::max(1, static_cast<int>(std::lround(height() * dpr)))};
}

VueScene::Tampon& VueScene::tampon(int numero) {
    Tampon& t = tampons_[numero];
    if (!t.vao) {
        glGenVertexArrays(1, &t.vao);
        glGenBuffers(1, &t.vbo);
    }
    return t;
}

// A solid's facets with one normal each: position and normal per vertex; the colour comes from
// the draw call.
void VueScene::envoyer_solide(Tampon& t, const Maillage& m) {
    const std::size_t n = static_cast<std::size_t>(std::max(m.NbFacettes, 0));
    const std::size_t facettes = std::min({n, m.Normales.size(), m.Vertex.size() / 3});
    std::vector<float> donnees;
    donnees.reserve(facettes * 18);
    for (std::size_t f = 0; f < facettes; ++f) {
        const Vecteur3D& nf = m.Normales[f];
        for (std::size_t k = 0; k < 3; ++k) {
            const Vecteur3D& p = m.Vertex[3 * f + k];
            donnees.insert(donnees.end(), {static_cast<float>(p.X), static_cast<float>(p.Y), static_cast<float>(p.Z),
                                           static_cast<float>(nf.X), static_cast<float>(nf.Y), static_cast<float>(nf.Z)});
        }
    }
    glBindVertexArray(t.vao);
    glBindBuffer(GL_ARRAY_BUFFER, t.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(donnees.size() * sizeof(float)), donnees.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
    glDisableVertexAttribArray(2);
    glBindVertexArray(0);
    t.triangles = static_cast<int>(facettes * 3);
    t.lignes = 0;
    t.couleurs = false;
}

void VueScene::envoyer_maillage(Tampon& t, const Maillage_Vue& m) {
    static_assert(sizeof(Sommet_Vue) == 10 * sizeof(float));
    glBindVertexArray(t.vao);
    glBindBuffer(GL_ARRAY_BUFFER, t.vbo);
    const std::size_t n = m.triangles.size() + m.lignes.size();
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(n * sizeof(Sommet_Vue)), nullptr, GL_STATIC_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(m.triangles.size() * sizeof(Sommet_Vue)), m.triangles.data());
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(m.triangles.size() * sizeof(Sommet_Vue)),
                    static_cast<GLsizeiptr>(m.lignes.size() * sizeof(Sommet_Vue)), m.lignes.data());
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Sommet_Vue), reinterpret_cast<void*>(offsetof(Sommet_Vue, p)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Sommet_Vue), reinterpret_cast<void*>(offsetof(Sommet_Vue, n)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(Sommet_Vue), reinterpret_cast<void*>(offsetof(Sommet_Vue, c)));
    glBindVertexArray(0);
    t.triangles = static_cast<int>(m.triangles.size());
    t.lignes = static_cast<int>(m.lignes.size());
    t.couleurs = true;
}

void VueScene::mettre_a_jour_tampons() {
    const auto compter = [&](int n) { ++envois_[n]; };
    const std::uint64_t gm = app_.generation_machine;

    for (const Appel_Solide& a : plan_.solides) {
        std::uint64_t cle = melanger(gm, 1);
        if (a.maillage == kNumeroPiece) cle = melanger(app_.piece.Revision_Maillage, 2);
        Tampon& t = tampon(a.maillage);
        if (t.present && t.cle == cle) continue;
        envoyer_solide(t, a.solide->Maillage);
        t.cle = cle;
        t.present = true;
        compter(a.maillage);
    }

    for (const Appel_Maillage& a : plan_.maillages) {
        const bool courant = a.maillage == kMaillageOutilCourant;
        const int outil = courant ? plan_.outil_courant : a.maillage - kMaillagesOutils;
        const bool rouge = courant && plan_.outil_rouge;
        const std::uint64_t cle = melanger(melanger(melanger(gm, generation_outils_), static_cast<std::uint64_t>(outil)), rouge);
        Tampon& t = tampon(a.maillage);
        if (t.present && t.cle == cle) continue;
        Construire_Maillage_Outil(app_, outil, rouge, courant, travail_);
        envoyer_maillage(t, travail_);
        t.cle = cle;
        t.present = true;
        compter(a.maillage);
    }

    if (plan_.grille) {
        const MachineFileSettings& r = app_.reglages_machine;
        std::uint64_t cle = melanger(gm, app_.piece.Revision);
        cle = melanger(cle, static_cast<std::uint64_t>(r.GrilleX) << 32 | static_cast<std::uint32_t>(r.GrilleY));
        cle = melanger(cle, static_cast<std::uint64_t>(r.PasGrille));
        Tampon& t = tampon(kMaillageGrille);
        if (!t.present || t.cle != cle) {
            Construire_Grille(app_, travail_);
            envoyer_maillage(t, travail_);
            t.cle = cle;
            t.present = true;
            compter(kMaillageGrille);
        }
    }

    if (plan_.parcours) {
        mettre_a_jour_parcours(parcours_, app_.programme.Parcours_Outil);
        mettre_a_jour_parcours(parcours_bout_, app_.programme.Parcours_Bout_Outil);
    }
}

// Appends the points recorded since the last upload; a reset of the path (its generation moved,
// or it shrank) or a full buffer uploads it again whole, into a buffer twice as large.
void VueScene::mettre_a_jour_parcours(Tampon_Parcours& t, const std::vector<Point_Parcours>& points) {
    const bool remise = t.generation != app_.programme.Generation_Parcours || points.size() < t.envoyes;
    if (remise) t.envoyes = 0;
    if (!t.vao) {
        glGenVertexArrays(1, &t.vao);
        glGenBuffers(1, &t.vbo);
    }
    t.generation = app_.programme.Generation_Parcours;
    if (points.size() == t.envoyes && !remise) return;

    constexpr std::size_t kFlottants = 6;
    glBindVertexArray(t.vao);
    glBindBuffer(GL_ARRAY_BUFFER, t.vbo);
    std::size_t depuis = t.envoyes;
    if (points.size() > t.capacite) {
        t.capacite = std::max<std::size_t>(4096, points.size() * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(t.capacite * kFlottants * sizeof(float)), nullptr, GL_DYNAMIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kFlottants * sizeof(float), nullptr);
        glDisableVertexAttribArray(1);
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, kFlottants * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
        depuis = 0;
    }
    std::vector<float> donnees;
    donnees.reserve((points.size() - depuis) * kFlottants);
    for (std::size_t i = depuis; i < points.size(); ++i) {
        const Point_Parcours& p = points[i];
        donnees.insert(donnees.end(), {static_cast<float>(p.Point.X), static_cast<float>(p.Point.Y), static_cast<float>(p.Point.Z),
                                       p.Couleur.R, p.Couleur.G, p.Couleur.B});
    }
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(depuis * kFlottants * sizeof(float)),
                    static_cast<GLsizeiptr>(donnees.size() * sizeof(float)), donnees.data());
    glBindVertexArray(0);
    t.envoyes = points.size();
    ++envois_[kMaillageParcours];
}

void VueScene::charger_matrices(const Matrice4x4& modele_vue) {
    float f[16];
    en_flottants(modele_vue, f);
    programme_->setUniformValue("u_modele_vue", QMatrix4x4(f).transposed());
    float n[9];
    matrice_normales(modele_vue, n);
    glUniformMatrix3fv(programme_->uniformLocation("u_normales"), 1, GL_FALSE, n);
}

void VueScene::fixer_lumieres() {
    const Eclairage& e = app_.reglages_machine.Lumieres;
    const int n = e.DefinitionLumieres == 2 ? 2 : 1;
    programme_->setUniformValue("u_lumieres", n);
    for (int i = 0; i < 2; ++i) {
        const Lumiere& l = e.Lumieres[static_cast<std::size_t>(i + 1)];
        const QByteArray suffixe = "[" + QByteArray::number(i) + "]";
        programme_->setUniformValue(("u_ambiant" + suffixe).constData(), QVector3D(l.Ambient[0], l.Ambient[1], l.Ambient[2]));
        programme_->setUniformValue(("u_diffus" + suffixe).constData(), QVector3D(l.Diffuse[0], l.Diffuse[1], l.Diffuse[2]));
        programme_->setUniformValue(("u_position" + suffixe).constData(),
                                    QVector4D(l.Position[0], l.Position[1], l.Position[2], l.Position[3]));
    }
}

void VueScene::dessiner_tampon(const Tampon& t, const Matrice4x4& modele_vue, int mode, const float* id) {
    charger_matrices(modele_vue);
    programme_->setUniformValue("u_mode", mode);
    if (id) programme_->setUniformValue("u_nom", QVector4D(id[0], id[1], id[2], id[3]));
    glBindVertexArray(t.vao);
    if (t.triangles > 0) glDrawArrays(GL_TRIANGLES, 0, t.triangles);
    if (t.lignes > 0) {
        if (mode == kModeEclaire) programme_->setUniformValue("u_mode", kModeCouleur);
        glDrawArrays(GL_LINES, t.triangles, t.lignes);
    }
    glBindVertexArray(0);
}

void VueScene::dessiner(bool pick) {
    // A text overlay (QPainter) may have left other state behind.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (pick) glDisable(GL_BLEND); else glEnable(GL_BLEND);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    const auto [w, h] = taille_pixels();
    const Matrice4x4 projection = Matrice_Projection(w, h);
    const Matrice4x4 vue = Matrice_Vue(app_.vue);

    Planifier_Scene(app_, app_.vue, plan_);
    const Matrice4x4 monde = multiply(vue, plan_.fixe);
    if (!pick) {
        Matrices_Vue& mv = app_.vue.Matrices;
        mv.Cadre = {0, 0, w, h};
        mv.Projection = projection;
        mv.Vue = vue;
        mv.Monde = monde;
    }
    mettre_a_jour_tampons();

    programme_->bind();
    float p[16];
    en_flottants(projection, p);
    programme_->setUniformValue("u_projection", QMatrix4x4(p).transposed());
    fixer_lumieres();
    float id[4];
    const auto nom = [&](int n) -> const float* {
        nom_en_couleur(n, id);
        return pick ? id : nullptr;
    };
    const int eclaire = pick ? kModePick : kModeEclaire;
    const int couleur = pick ? kModePick : kModeCouleur;

    Construire_Marqueurs(app_, app_.vue, marqueurs_);
    if (!pick) {
        dessiner_marqueur(120, marqueurs_.camera, Matrice_Camera(app_.vue), kModeEclaire, nullptr);
        dessiner_marqueur(121, marqueurs_.vue, vue, kModeEclaire, nullptr);
    }
    if (plan_.grille) {
        const auto it = tampons_.find(kMaillageGrille);
        if (it != tampons_.end()) dessiner_tampon(it->second, monde, eclaire, nom(kMaillageGrille));
    }
    if (!pick) dessiner_marqueur(122, marqueurs_.monde, monde, kModeEclaire, nullptr);
    if (plan_.parcours) {
        for (const Tampon_Parcours* t : {&parcours_, &parcours_bout_}) {
            if (t->envoyes < 2) continue;
            charger_matrices(monde);
            programme_->setUniformValue("u_mode", couleur);
            if (const float* c = nom(kMaillageParcours)) programme_->setUniformValue("u_nom", QVector4D(c[0], c[1], c[2], c[3]));
            context()->functions()->glVertexAttrib3f(1, 0.0f, 0.0f, 1.0f);
            glBindVertexArray(t->vao);
            glDrawArrays(GL_LINE_STRIP, 0, static_cast<GLsizei>(t->envoyes));
            glBindVertexArray(0);
        }
    }

    for (const Appel_Solide& a : plan_.solides) {
        const auto it = tampons_.find(a.maillage);
        if (it == tampons_.end()) continue;
        const Matrice4x4 mv = multiply(vue, a.modele);
        const Couleur_Vue& c = a.couleur;
        // Blending only where it shows: an opaque solid skips it (it costs per pixel).
        if (!pick) {
            if (c.a < 1.0f) glEnable(GL_BLEND);
            else glDisable(GL_BLEND);
        }
        context()->functions()->glVertexAttrib4f(2, c.r, c.g, c.b, c.a);
        if (a.contours_seuls) {
            glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
            dessiner_tampon(it->second, mv, eclaire, nom(a.nom));
            glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
            continue;
        }
        glEnable(GL_POLYGON_OFFSET_FILL);
        dessiner_tampon(it->second, mv, eclaire, nom(a.nom));
        glDisable(GL_POLYGON_OFFSET_FILL);
        if (a.contours_noirs && !pick) {
            glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
            context()->functions()->glVertexAttrib4f(2, 0.0f, 0.0f, 0.0f, c.a);
            dessiner_tampon(it->second, mv, kModeCouleur, nullptr);
            glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        }
    }

    if (!pick) glEnable(GL_BLEND);
    for (const Appel_Maillage& a : plan_.maillages) {
        const auto it = tampons_.find(a.maillage);
        if (it == tampons_.end()) continue;
        dessiner_tampon(it->second, multiply(vue, a.modele), eclaire, nom(a.nom));
    }
    for (int f = 1; f <= 6; ++f)
        dessiner_marqueur(kNomFlechesFaces + f, marqueurs_.fleches[static_cast<std::size_t>(f)], monde, eclaire,
                          nom(kNomFlechesFaces + f));
    programme_->release();
}

// Markers change with every frame: uploaded each time they are drawn (a few hundred triangles).
void VueScene::dessiner_marqueur(int numero, const Maillage_Vue& m, const Matrice4x4& modele_vue, int mode, const float* id) {
    if (m.vide()) return;
    Tampon& t = tampon(numero);
    envoyer_maillage(t, m);
    t.present = false;
    dessiner_tampon(t, modele_vue, mode, id);
}

// Texts over the view: the measured distance beside the measure line.
void VueScene::ecrire_textes() {
    const Mesure_Piece& mesure = app_.piece.Mesure;
    if (!mesure.Mesure_Visible) return;
    const Matrices_Vue& mv = app_.vue.Matrices;
    const Vecteur3D milieu = 0.5 * (mesure.Point_Mesure_1 + mesure.Point_Mesure_2);
    Vecteur3D ecran;
    if (!Projeter(milieu, mv.Monde, mv.Projection, mv.Cadre, ecran)) return;
    const double dpr = devicePixelRatioF();
    const Vecteur3D& e = mesure.Ecart_Mesure;
    const QString texte = QStringLiteral("X %1  Y %2  Z %3")
                              .arg(e.X, 0, 'f', 3)
                              .arg(e.Y, 0, 'f', 3)
                              .arg(e.Z, 0, 'f', 3);
    QPainter peintre(this);
    QFont police = peintre.font();
    police.setBold(true);
    peintre.setFont(police);
    peintre.setPen(QColor::fromRgbF(1.0f, 0.35f, 0.1f));
    peintre.drawText(QPointF(ecran.X / dpr + 6, (mv.Cadre.hauteur - ecran.Y) / dpr - 6), texte);
}

void VueScene::paintGL() {
    if (!pret_) return;
    const std::array<float, 3>& fond = app_.reglages_machine.Lumieres.FondEcran;
    glClearColor(fond[0], fond[1], fond[2], 0.0f);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    dessiner(false);
    ecrire_textes();
    ++images_;
    emit image_dessinee();
}

VueScene::Sous_Curseur VueScene::sous_curseur(int x, int y) {
    Sous_Curseur r;
    if (!isValid()) return r;
    QElapsedTimer chrono;
    chrono.start();
    makeCurrent();
    if (!pret_) initializeGL();
    const double dpr = devicePixelRatioF();
    const auto [w, h] = taille_pixels();
    if (!fbo_pick_ || w != largeur_pick_ || h != hauteur_pick_) {
        if (!fbo_pick_) {
            glGenFramebuffers(1, &fbo_pick_);
            glGenRenderbuffers(1, &couleur_pick_);
            glGenRenderbuffers(1, &profondeur_pick_);
        }
        glBindRenderbuffer(GL_RENDERBUFFER, couleur_pick_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        glBindRenderbuffer(GL_RENDERBUFFER, profondeur_pick_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_pick_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, couleur_pick_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, profondeur_pick_);
        largeur_pick_ = w;
        hauteur_pick_ = h;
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
    dessiner(true);
    unsigned char rgba[4] = {0, 0, 0, 0};
    glReadPixels(px, py, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    float z = 1.0f;
    glReadPixels(px, py, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &z);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebufferObject());
    doneCurrent();
    r.nom = rgba[0] | (rgba[1] << 8) | (rgba[2] << 16);
    r.profondeur = z;
    duree_pick_ms_ = static_cast<double>(chrono.nsecsElapsed()) / 1e6;
    return r;
}

QImage VueScene::capture() { return grabFramebuffer(); }

bool VueScene::enregistrer_jpeg(const std::filesystem::path& chemin, int qualite) {
    const QImage image = capture().convertToFormat(QImage::Format_RGB888);
    if (image.isNull()) return false;
    QByteArray octets;
    {
        QBuffer tampon(&octets);
        tampon.open(QIODevice::WriteOnly);
        QImageWriter ecrivain(&tampon, "jpeg");
        ecrivain.setQuality(qualite);
        if (!ecrivain.write(image)) return false;
    }
    try {
        write_file_atomic(chemin, std::string_view(octets.constData(), static_cast<std::size_t>(octets.size())));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void VueScene::draw_now() { repaint(); }

float VueScene::depth_at(int x, int y) {
    if (!isValid()) return 1.0f;
    const Cadre_Vue& c = app_.vue.Matrices.Cadre;
    if (x < 0 || y < 0 || x >= c.largeur || y >= c.hauteur) return 1.0f;
    makeCurrent();
    glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebufferObject());
    float z = 1.0f;
    glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &z);
    doneCurrent();
    return std::isfinite(z) ? z : 1.0f;
}

std::vector<Enregistrement_Selection> VueScene::pick(int x, int y) {
    const Sous_Curseur s = sous_curseur(x, y);
    std::vector<Enregistrement_Selection> hits;
    if (s.nom == 0) return hits;
    Enregistrement_Selection h;
    h.Noms = {static_cast<std::uint32_t>(s.nom)};
    const double z = std::clamp(static_cast<double>(s.profondeur), 0.0, 1.0) * 4294967295.0;
    h.Z_Min = h.Z_Max = static_cast<std::uint32_t>(z);
    hits.push_back(std::move(h));
    return hits;
}

namespace {

int boutons_de(Qt::MouseButtons b) {
    int r = kBoutonAucun;
    if (b & Qt::LeftButton) r |= kBoutonGauche;
    if (b & Qt::RightButton) r |= kBoutonDroit;
    if (b & Qt::MiddleButton) r |= kBoutonMilieu;
    return r;
}

}  // namespace

void VueScene::mousePressEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    const Reponse_Souris r = Bouton_Enfonce(app_, app_.vue, *this, boutons_de(e->button()), e->modifiers() & Qt::ShiftModifier, p.x(), p.y());
    if (reponse_souris) reponse_souris(r);
    update();
}

void VueScene::mouseMoveEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    const Reponse_Souris r = Deplacement_Souris(app_, app_.vue, *this, boutons_de(e->buttons()), e->modifiers() & Qt::ShiftModifier, p.x(), p.y());
    if (reponse_souris) reponse_souris(r);
    update();
}

void VueScene::mouseReleaseEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    const Reponse_Souris r = Bouton_Relache(app_, app_.vue, *this, boutons_de(e->button()), e->modifiers() & Qt::ShiftModifier, p.x(), p.y());
    if (reponse_souris) reponse_souris(r);
    update();
}

void VueScene::mouseDoubleClickEvent(QMouseEvent*) {
    Double_Clic(app_, app_.vue, *this);
    update();
}

}  // namespace kestrel::gui
