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
#include "simulation/program_state.h"
#include "view/camera.h"
#include "view/view_mesh.h"
#include "view/scene.h"

class QOpenGLShaderProgram;

namespace kestrel {
struct AppState;
struct Maillage;
}  // namespace kestrel

namespace kestrel::gui {

// Asks for the OpenGL 3.3 core context with a depth buffer the view draws with. Call it before the
// QApplication is made.
void Preparer_Format_OpenGL();

class VueScene : public QOpenGLWidget, public GlViewPort, protected QOpenGLFunctions_3_3_Core {
    Q_OBJECT
public:
    explicit VueScene(AppState& app, QWidget* parent = nullptr);
    ~VueScene() override;

    // What lies under a pixel of the widget (x right, y down, logical pixels): the raw pick name
    // (0 for the background) and the depth in 0..1 (1 for the background).
    struct Sous_Curseur {
        int nom = 0;
        float profondeur = 1.0f;
    };
    Sous_Curseur sous_curseur(int x, int y);

    // The view as it was last drawn, at the widget's pixel size.
    QImage capture();
    // Saves the view as a JPEG of the given quality, replacing the file; false when it cannot.
    bool enregistrer_jpeg(const std::filesystem::path& chemin, int qualite);

    // Frames drawn since the widget was made; milliseconds the last pick took.
    std::uint64_t images() const { return images_; }
    double duree_dernier_pick_ms() const { return duree_pick_ms_; }
    // Uploads of each mesh number since the start (for tests: a frame must not upload again).
    int envois(int maillage) const;

    // Forget the tool meshes (the tool library or the tool colours changed).
    void outils_modifies();
    // The camera's needs: a frame now, the depth the last frame left, a pick frame.
    void draw_now() override;
    float depth_at(int x, int y) override;
    std::vector<Enregistrement_Selection> pick(int x, int y) override;

    // What a mouse event left for the window (status-bar panels, tooltip, zoom button).
    std::function<void(const Reponse_Souris&)> reponse_souris;

signals:
    void image_dessinee();

protected:
    void initializeGL() override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    struct Tampon {
        unsigned vao = 0, vbo = 0;
        int triangles = 0;  // vertices drawn as triangles
        int lignes = 0;     // vertices drawn as lines, after the triangles
        bool couleurs = false;
        std::uint64_t cle = 0;
        bool present = false;
    };
    struct Tampon_Parcours {
        unsigned vao = 0, vbo = 0;
        std::size_t capacite = 0;  // points the buffer holds
        std::size_t envoyes = 0;   // points uploaded
        std::uint64_t generation = ~std::uint64_t{0};
    };

    void liberer();
    void envoyer_solide(Tampon& t, const Maillage& m);
    void envoyer_maillage(Tampon& t, const Maillage_Vue& m);
    void mettre_a_jour_tampons();
    void mettre_a_jour_parcours(Tampon_Parcours& t, const std::vector<Point_Parcours>& points);
    void dessiner(bool pick);
    void dessiner_marqueur(int numero, const Maillage_Vue& m, const Matrice4x4& modele_vue, int mode, const float* id);
    void ecrire_textes();
    void dessiner_tampon(const Tampon& t, const Matrice4x4& modele_vue, int mode, const float* id);
    void charger_matrices(const Matrice4x4& modele_vue);
    void fixer_lumieres();
    Tampon& tampon(int numero);
    // The framebuffer's size in device pixels (at least 1 × 1).
    std::pair<int, int> taille_pixels() const;

    AppState& app_;
    Plan_Scene plan_;
    std::unique_ptr<QOpenGLShaderProgram> programme_;
    std::unordered_map<int, Tampon> tampons_;
    std::unordered_map<int, int> envois_;
    Tampon_Parcours parcours_, parcours_bout_;
    Maillage_Vue travail_;
    Marqueurs_Scene marqueurs_;
    std::uint64_t generation_outils_ = 1;

    unsigned fbo_pick_ = 0, couleur_pick_ = 0, profondeur_pick_ = 0;
    int largeur_pick_ = 0, hauteur_pick_ = 0;

    std::uint64_t images_ = 0;
    double duree_pick_ms_ = 0.0;
    bool pret_ = false;
    QMetaObject::Connection liberation_;
};

}  // namespace kestrel::gui
