#include "collision/piece.h"

#include <cmath>

#include "base/context.h"
#include "base/user_settings.h"
#include "base/catalogue.h"
#include "base/message_log.h"
#include "base/number_text.h"
#include "base/file_paths.h"
#include "collision/controle_collision.h"
#include "mesh/decomposition.h"
#include "mesh/import_stl.h"

namespace kestrel {
namespace {

double& composante(Vecteur3D& v, int k) { return k == 1 ? v.X : (k == 2 ? v.Y : v.Z); }

// The unloaded decomposition: a root box with no children, no facets, centre and half extents 0,
// and the spare slot every hierarchy ends with.
Boites boites_vides() { return Boites(2); }

// After any change of the mesh or the placement: the collision copy and the display meshes are
// out of date, and the view must be drawn again. The session's workpiece gets its collision copy
// rebuilt at once; the display meshes follow Revision.
void piece_modifiee(const WorkpieceEnvironment& env, Piece& piece) {
    ++piece.revision;
    if (&piece == &env.piece_session) Preparer_Piece_Collision(env.collision, piece, piece.Piece_Chargee);
    env.ctx.ui().redraw();
}

void decomposer(const WorkpieceEnvironment& env, Piece& piece) {
    Decomposer_Maillage(env.ctx, env.stats, piece.Maillage, piece.Boites, piece.Nom, env.machine.Niveau_Decomposition);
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
    Boites = boites_vides();
}

bool Load_Piece(const WorkpieceEnvironment& env, Piece& piece, const std::filesystem::path& chemin,
                const Repere_Programme& origine_programme) {
    // A missing file loads nothing and keeps the current workpiece, with the STL reader's lines.
    const std::string texte_chemin = chemin.string();
    if (!file_exists(texte_chemin)) {
        Ecrire_Journal(env.ctx, MyLoadResString(env.ctx, 2019), LogKind::Error);
        Ecrire_Journal(env.ctx, texte_chemin, LogKind::Normal);
        return false;
    }

    // Identity and look.
    piece.file_path = chemin;
    piece.Numero = kWorkpieceMeshNumber;
    piece.Visible = -1;
    piece.Couleur = unpack_colour(env.machine.Couleur_Piece);

    // The mesh, at the program origin, on element 0's axis, decomposed for collision tests. A
    // read failure leaves the mesh empty (the reader has reported it) and the workpiece loaded.
    Vider_Maillage(piece.Maillage);
    piece.Nom = LireFichierSTL(env.ctx, texte_chemin, piece.Maillage);
    piece.Type_axe = kAxisWorkpiece;
    piece.Origine_Piece = origine_programme.origin;
    piece.Valeur = static_cast<float>(origine_programme.angle_deg);
    piece.Vecteur = workpiece_axis(env.machine);
    decomposer(env, piece);
    piece.Piece_Chargee = true;

    piece.Placement = workpiece_placement(piece);
    piece.Fichier = path_part(texte_chemin, 2);
    ++piece.mesh_revision;
    piece_modifiee(env, piece);
    return true;
}

void Decharger_Piece(const WorkpieceEnvironment& env, Piece& piece) {
    clear_log(env.ctx);
    Vider_Maillage(piece.Maillage);
    piece.Type_axe = kAxisFixed;
    piece.Nom.clear();
    piece.Valeur = 0.0f;
    piece.Origine_Piece = {};
    piece.Boites = boites_vides();
    piece.Piece_Chargee = false;
    piece.file_path.clear();
    piece.Fichier.clear();
    piece.Placement = workpiece_placement(piece);
    ++piece.mesh_revision;
    piece_modifiee(env, piece);
}

void Retourne_Piece(const WorkpieceEnvironment& env, Piece& piece) {
    if (!piece.Piece_Chargee) {
        Ecrire_Journal(env.ctx, MyLoadResString(env.ctx, 2021), LogKind::Warning);
        return;
    }
    // The height of the root box (which holds the origin entry) lifts the turned mesh back onto
    // the level the original stood on.
    const double hz =
        piece.Boites.empty() ? Boite_Englobante(env.ctx, piece.Maillage).DemiTailles[2] : piece.Boites[0].DemiTailles[2];
    for (Vecteur3D& n : piece.Maillage.Normales) n = {n.X, -n.Y, -n.Z};
    for (Vecteur3D& p : piece.Maillage.Vertex) p = {p.X, -p.Y, 2.0 * hz - p.Z};
    decomposer(env, piece);
    piece.Placement = workpiece_placement(piece);
    ++piece.mesh_revision;
    piece_modifiee(env, piece);
}

void Changer_Unite_Piece(const WorkpieceEnvironment& env, Piece& piece, double facteur) {
    if (!piece.Piece_Chargee) return;
    Mettre_Echelle_Maillage(piece.Maillage, facteur);
    decomposer(env, piece);
    piece.Placement = workpiece_placement(piece);
    ++piece.mesh_revision;
    piece_modifiee(env, piece);
}

Matrice4x4 workpiece_placement(const Piece& piece) {
    const Vecteur3D& o = piece.Origine_Piece;
    const auto fini = [](double v) { return std::isfinite(v) ? v : 0.0; };
    return multiply(translation_matrix({fini(o.X), fini(o.Y), fini(o.Z)}),
                    rotation_matrix(static_cast<double>(piece.Valeur), piece.Vecteur));
}

void Placer_Piece(const WorkpieceEnvironment& env, Piece& piece) {
    piece.Placement = workpiece_placement(piece);
    piece_modifiee(env, piece);
}

void Placer_Piece(const WorkpieceEnvironment& env, Piece& piece, const Vecteur3D& origine, double angle_deg) {
    piece.Origine_Piece = origine;
    piece.Valeur = static_cast<float>(angle_deg);
    Placer_Piece(env, piece);
}

std::string workpiece_origin_text(const WorkpieceEnvironment& env, const Piece& piece) {
    const double f = env.reglages.Facteur_Unite != 0.0 ? env.reglages.Facteur_Unite : 1.0;
    const std::string& masque = env.reglages.Format_Nombre;
    return MyLoadResString(env.ctx, 1530) + format_mask(piece.Origine_Piece.X / f, masque) + MyLoadResString(env.ctx, 1531) +
           format_mask(piece.Origine_Piece.Y / f, masque) + MyLoadResString(env.ctx, 1532) +
           format_mask(piece.Origine_Piece.Z / f, masque) + " ED" + format_mask(piece.Valeur, masque);
}

void program_origin_from_workpiece(const Piece& piece, Repere_Programme& origine_programme) {
    set_program_frame(origine_programme, piece.Origine_Piece, piece.Valeur);
}

bool Deplacer_Face(const WorkpieceEnvironment& env, Piece& piece, int face, const Vecteur3D& d) {
    const double n = length(d);
    if (!std::isfinite(n) || n >= kMaxFaceDrag) return false;
    switch (face) {
        case kFacePlusX:
        case kFaceMinusX: piece.Origine_Piece.X -= d.X; break;
        case kFacePlusY:
        case kFaceMinusY: piece.Origine_Piece.Y -= d.Y; break;
        case kFacePlusZ:
        case kFaceMinusZ: piece.Origine_Piece.Z -= d.Z; break;
        default: return false;
    }
    Placer_Piece(env, piece);
    return true;
}

void toggle_alignment_mode(const WorkpieceEnvironment& env, Piece& piece) {
    WorkpieceMeasure& m = piece.measure;
    m.Mode_Alignement = !m.Mode_Alignement;
    if (!m.Mode_Alignement) {
        m.Mesure_Visible = false;
        return;
    }
    m.Point_Mesure_2 = piece.Origine_Piece;
    m.picked_object_2 = kWorkpieceObject;
    Ecrire_Journal(env.ctx, MyLoadResString(env.ctx, 1560), LogKind::Normal);
}

void measure_point(Piece& piece, const Vecteur3D& point, int objet) {
    WorkpieceMeasure& m = piece.measure;
    m.Point_Mesure_1 = m.Point_Mesure_2;
    m.picked_object_1 = m.picked_object_2;
    m.Point_Mesure_2 = point;
    m.picked_object_2 = objet;
    // The difference runs from the point on the workpiece to the other one (when both lie on it,
    // from the newer one).
    const bool sur_piece_1 = m.picked_object_1 == kWorkpieceObject;
    const bool sur_piece_2 = m.picked_object_2 == kWorkpieceObject;
    if (sur_piece_1) m.Ecart_Mesure = m.Point_Mesure_2 - m.Point_Mesure_1;
    if (sur_piece_2) m.Ecart_Mesure = m.Point_Mesure_1 - m.Point_Mesure_2;
    if ((sur_piece_1 || sur_piece_2) && !(m.Ecart_Mesure == Vecteur3D{})) m.Mesure_Visible = true;
}

bool Aligner_Axe(const WorkpieceEnvironment& env, Piece& piece, int k) {
    WorkpieceMeasure& m = piece.measure;
    if (!m.Mesure_Visible || k < 1 || k > 3) return false;
    composante(piece.Origine_Piece, k) += composante(m.Ecart_Mesure, k);
    composante(m.Point_Mesure_1, k) = composante(m.Point_Mesure_2, k);
    composante(m.Ecart_Mesure, k) = 0.0;
    if (m.Ecart_Mesure == Vecteur3D{}) {
        m.Mesure_Visible = false;
        m.Mode_Alignement = false;
    }
    Placer_Piece(env, piece);
    return true;
}

}  // namespace kestrel
