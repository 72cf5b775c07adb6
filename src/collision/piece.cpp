#include "collision/piece.h"

#include <cmath>

#include "base/catalogue.h"
#include "base/context.h"
#include "base/file_paths.h"
#include "base/message_log.h"
#include "base/number_text.h"
#include "base/user_settings.h"
#include "collision/controle_collision.h"
#include "mesh/decomposition.h"
#include "mesh/import_stl.h"

namespace kestrel {
namespace {

double& composante(Vecteur3D& v, int k) { return k == 1 ? v.X : (k == 2 ? v.Y : v.Z); }

// The unloaded decomposition: a root box with no children, no facets, centre and half extents 0,
// and the spare slot every hierarchy ends with.
Boites empty_boxes() { return Boites(2); }

// After any change of the mesh or the placement: the collision copy and the display meshes are
// out of date, and the view must be drawn again. The session's workpiece gets its collision copy
// rebuilt at once; the display meshes follow Revision.
void workpiece_changed(const WorkpieceEnvironment& env, Piece& workpiece) {
    ++workpiece.revision;
    if (&workpiece == &env.session_workpiece)
        Preparer_Piece_Collision(env.collision, workpiece, workpiece.Piece_Chargee);
    env.ctx.ui().redraw();
}

void decompose(const WorkpieceEnvironment& env, Piece& workpiece) {
    Decomposer_Maillage(env.ctx, env.stats, workpiece.Maillage, workpiece.Boites, workpiece.Nom,
                        env.machine.Niveau_Decomposition);
}

}  // namespace

Vecteur3D workpiece_axis(const Definition_Machine& machine) {
    const Vecteur3D v = machine.Elements.empty() ? Vecteur3D{} : machine.Elements[0].Vecteur;
    const double n = length(v);
    return (std::isfinite(n) && n > 0.0) ? v : Vecteur3D{0.0, 0.0, 1.0};
}

Piece::Piece() {
    Numero = kWorkpieceMeshNumber;
    Vecteur = {0.0, 0.0, 1.0};
    Boites = empty_boxes();
}

bool Load_Piece(const WorkpieceEnvironment& env, Piece& workpiece, const std::filesystem::path& path,
                const Repere_Programme& origine_programme) {
    // A missing file loads nothing and keeps the current workpiece, with the STL reader's lines.
    const std::string path_text = path.string();
    if (!file_exists(path_text)) {
        Ecrire_Journal(env.ctx, MyLoadResString(env.ctx, 2019), LogKind::Error);
        Ecrire_Journal(env.ctx, path_text, LogKind::Normal);
        return false;
    }

    // Identity and look.
    workpiece.file_path = path;
    workpiece.Numero = kWorkpieceMeshNumber;
    workpiece.Visible = -1;
    workpiece.Couleur = unpack_colour(env.machine.Couleur_Piece);

    // The mesh, at the program origin, on element 0's axis, decomposed for collision tests. A
    // read failure leaves the mesh empty (the reader has reported it) and the workpiece loaded.
    Vider_Maillage(workpiece.Maillage);
    workpiece.Nom = LireFichierSTL(env.ctx, path_text, workpiece.Maillage);
    workpiece.Type_axe = kAxisWorkpiece;
    workpiece.Origine_Piece = origine_programme.origin;
    workpiece.Valeur = static_cast<float>(origine_programme.angle_deg);
    workpiece.Vecteur = workpiece_axis(env.machine);
    decompose(env, workpiece);
    workpiece.Piece_Chargee = true;

    workpiece.Placement = workpiece_placement(workpiece);
    workpiece.Fichier = path_part(path_text, 2);
    ++workpiece.mesh_revision;
    workpiece_changed(env, workpiece);
    return true;
}

void Decharger_Piece(const WorkpieceEnvironment& env, Piece& workpiece) {
    clear_log(env.ctx);
    Vider_Maillage(workpiece.Maillage);
    workpiece.Type_axe = kAxisFixed;
    workpiece.Nom.clear();
    workpiece.Valeur = 0.0f;
    workpiece.Origine_Piece = {};
    workpiece.Boites = empty_boxes();
    workpiece.Piece_Chargee = false;
    workpiece.file_path.clear();
    workpiece.Fichier.clear();
    workpiece.Placement = workpiece_placement(workpiece);
    ++workpiece.mesh_revision;
    workpiece_changed(env, workpiece);
}

void Retourne_Piece(const WorkpieceEnvironment& env, Piece& workpiece) {
    if (!workpiece.Piece_Chargee) {
        Ecrire_Journal(env.ctx, MyLoadResString(env.ctx, 2021), LogKind::Warning);
        return;
    }
    // The height of the root box (which holds the origin entry) lifts the turned mesh back onto
    // the level the original stood on.
    const double hz = workpiece.Boites.empty() ? Boite_Englobante(env.ctx, workpiece.Maillage).DemiTailles[2]
                                               : workpiece.Boites[0].DemiTailles[2];
    for (Vecteur3D& n : workpiece.Maillage.Normales) n = {n.X, -n.Y, -n.Z};
    for (Vecteur3D& p : workpiece.Maillage.Vertex) p = {p.X, -p.Y, 2.0 * hz - p.Z};
    decompose(env, workpiece);
    workpiece.Placement = workpiece_placement(workpiece);
    ++workpiece.mesh_revision;
    workpiece_changed(env, workpiece);
}

void Changer_Unite_Piece(const WorkpieceEnvironment& env, Piece& workpiece, double facteur) {
    if (!workpiece.Piece_Chargee) return;
    Mettre_Echelle_Maillage(workpiece.Maillage, facteur);
    decompose(env, workpiece);
    workpiece.Placement = workpiece_placement(workpiece);
    ++workpiece.mesh_revision;
    workpiece_changed(env, workpiece);
}

Matrice4x4 workpiece_placement(const Piece& workpiece) {
    const Vecteur3D& o = workpiece.Origine_Piece;
    const auto fini = [](double v) { return std::isfinite(v) ? v : 0.0; };
    return multiply(translation_matrix({fini(o.X), fini(o.Y), fini(o.Z)}),
                    rotation_matrix(static_cast<double>(workpiece.Valeur), workpiece.Vecteur));
}

void Placer_Piece(const WorkpieceEnvironment& env, Piece& workpiece) {
    workpiece.Placement = workpiece_placement(workpiece);
    workpiece_changed(env, workpiece);
}

void Placer_Piece(const WorkpieceEnvironment& env, Piece& workpiece, const Vecteur3D& origin, double angle_deg) {
    workpiece.Origine_Piece = origin;
    workpiece.Valeur = static_cast<float>(angle_deg);
    Placer_Piece(env, workpiece);
}

std::string workpiece_origin_text(const WorkpieceEnvironment& env, const Piece& workpiece) {
    const double f = env.settings.Facteur_Unite != 0.0 ? env.settings.Facteur_Unite : 1.0;
    const std::string& masque = env.settings.Format_Nombre;
    return MyLoadResString(env.ctx, 1530) + format_mask(workpiece.Origine_Piece.X / f, masque) +
           MyLoadResString(env.ctx, 1531) + format_mask(workpiece.Origine_Piece.Y / f, masque) +
           MyLoadResString(env.ctx, 1532) + format_mask(workpiece.Origine_Piece.Z / f, masque) + " ED" +
           format_mask(workpiece.Valeur, masque);
}

void program_origin_from_workpiece(const Piece& workpiece, Repere_Programme& origine_programme) {
    set_program_frame(origine_programme, workpiece.Origine_Piece, workpiece.Valeur);
}

bool Deplacer_Face(const WorkpieceEnvironment& env, Piece& workpiece, int face, const Vecteur3D& d) {
    const double n = length(d);
    if (!std::isfinite(n) || n >= kMaxFaceDrag) return false;
    switch (face) {
        case kFacePlusX:
        case kFaceMinusX: workpiece.Origine_Piece.X -= d.X; break;
        case kFacePlusY:
        case kFaceMinusY: workpiece.Origine_Piece.Y -= d.Y; break;
        case kFacePlusZ:
        case kFaceMinusZ: workpiece.Origine_Piece.Z -= d.Z; break;
        default: return false;
    }
    Placer_Piece(env, workpiece);
    return true;
}

void toggle_alignment_mode(const WorkpieceEnvironment& env, Piece& workpiece) {
    WorkpieceMeasure& m = workpiece.measure;
    m.Mode_Alignement = !m.Mode_Alignement;
    if (!m.Mode_Alignement) {
        m.Mesure_Visible = false;
        return;
    }
    m.Point_Mesure_2 = workpiece.Origine_Piece;
    m.picked_object_2 = kWorkpieceObject;
    Ecrire_Journal(env.ctx, MyLoadResString(env.ctx, 1560), LogKind::Normal);
}

void measure_point(Piece& workpiece, const Vecteur3D& point, int object) {
    WorkpieceMeasure& m = workpiece.measure;
    m.Point_Mesure_1 = m.Point_Mesure_2;
    m.picked_object_1 = m.picked_object_2;
    m.Point_Mesure_2 = point;
    m.picked_object_2 = object;
    // The difference runs from the point on the workpiece to the other one (when both lie on it,
    // from the newer one).
    const bool sur_piece_1 = m.picked_object_1 == kWorkpieceObject;
    const bool sur_piece_2 = m.picked_object_2 == kWorkpieceObject;
    if (sur_piece_1) m.Ecart_Mesure = m.Point_Mesure_2 - m.Point_Mesure_1;
    if (sur_piece_2) m.Ecart_Mesure = m.Point_Mesure_1 - m.Point_Mesure_2;
    if ((sur_piece_1 || sur_piece_2) && !(m.Ecart_Mesure == Vecteur3D{})) m.Mesure_Visible = true;
}

bool Aligner_Axe(const WorkpieceEnvironment& env, Piece& workpiece, int k) {
    WorkpieceMeasure& m = workpiece.measure;
    if (!m.Mesure_Visible || k < 1 || k > 3) return false;
    composante(workpiece.Origine_Piece, k) += composante(m.Ecart_Mesure, k);
    composante(m.Point_Mesure_1, k) = composante(m.Point_Mesure_2, k);
    composante(m.Ecart_Mesure, k) = 0.0;
    if (m.Ecart_Mesure == Vecteur3D{}) {
        m.Mesure_Visible = false;
        m.Mode_Alignement = false;
    }
    Placer_Piece(env, workpiece);
    return true;
}

}  // namespace kestrel
