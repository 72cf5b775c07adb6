#include "demo_tools.h"

#include <cmath>
#include <vector>

#include <fmt/format.h>

#include "base/number_text.h"
#include "modeller.h"
#include "toollib/cutting_conditions.h"

namespace kestrel::samples {
namespace {

Couplage forme(std::string name, float diameter) { return {"FORM", std::move(name), diameter, 0, 0}; }
Couplage clamping(std::string name, float diameter, float minimum, float maximum) {
    return {"CLAMP", std::move(name), diameter, minimum, maximum};
}

// One set of cutting data. Every number is exact at the precision the file keeps (three
// decimals for Vc and Fz, two for the factors), so that reading derives the same feeds again.
Param cut(std::string_view matiere, std::string_view methode, double vc, double fz, double f2, double f3, double f4) {
    Param p;
    p.WorkMat = std::string(matiere);
    p.WorkMethod = std::string(methode);
    p.Vc = vc;
    p.Fz = fz;
    p.Pc_F2 = f2;
    p.Pc_F3 = f3;
    p.Pc_F4 = f4;
    p.Lubrif = 1;
    return p;
}

// A holder profile from its base (cutter side, height 0) to its top (spindle side, its length).
using Profil = std::vector<Point_Profil>;
Profil profile(std::initializer_list<Point_Profil> points) {
    Profil p(1);
    p.insert(p.end(), points);
    return p;
}

// The flange of a taper holder at the top of the profile, with its gripper groove.
void flange(Profil& p, float rf, float len) {
    p.push_back({rf, len - 20.0, "C"});
    p.push_back({rf, len - 14.0, "C"});
    p.push_back({rf - 4.0, len - 10.0, "C"});
    p.push_back({rf, len - 6.0, "C"});
    p.push_back({rf, len, "C"});
}

Holder holder_element(int type, std::string ident, std::string remarque, float len, Profil profil_haut_bas,
                      Couplage top, Couplage bottom) {
    Holder h;
    h.Numero_Type = static_cast<std::int16_t>(type);
    h.Type = std::string(kHolderTypes[static_cast<std::size_t>(type)]);
    h.Ident = std::move(ident);
    h.Remark = std::move(remarque);
    h.Unit = "MM";
    h.Length = len;
    h.Profil = std::move(profil_haut_bas);
    h.Couplage_Haut = std::move(top);
    h.Couplage_Bas = std::move(bottom);
    return h;
}

// A collet chuck on the machine taper: the nut (its lower edge rounded), the body, the flange.
Holder collet_holder(const SpindleTaper& cone, std::string_view pince, float diametre_pince, float minimum,
                     float maximum, float rayon_ecrou, float len) {
    const float rn = rayon_ecrou;
    Profil p = profile({{0, 0, "C"},
                        {rn - 3.0, 0, "C"},
                        {rn - 3.0, 3, "M"},
                        {rn, 3, "C"},
                        {rn, 20, "C"},
                        {rn - 4.0, 20, "C"},
                        {rn - 4.0, len - 26.0, "C"}});
    flange(p, cone.flange_radius, len);
    return holder_element(1, fmt::format("{} {} L{}", cone.name, pince, len),
                          fmt::format("Mandrin à pince {} {}-{} mm", pince, minimum, maximum), len, std::move(p),
                          forme(cone.name, cone.diameter),
                          clamping(std::string(pince), diametre_pince, minimum, maximum));
}

// A side-lock (Weldon) holder on the machine taper.
Holder cone_weldon(const SpindleTaper& cone, int alesage, float rayon_corps, float len) {
    Profil p =
        profile({{0, 0, "C"}, {rayon_corps - 1.5, 0, "C"}, {rayon_corps, 1.5, "C"}, {rayon_corps, len - 26.0, "C"}});
    flange(p, cone.flange_radius, len);
    const std::string name = fmt::format("Weldon {}", alesage);
    return holder_element(1, fmt::format("{} {} L{}", cone.name, name, len), "Porte-outil à queue lisse, vis latérale",
                          len, std::move(p), forme(cone.name, cone.diameter), forme(name, static_cast<float>(alesage)));
}

// A shell-mill arbor on the machine taper: the pilot that centres the cutter, then the collar.
Holder cutter_holder(const SpindleTaper& cone, float len) {
    Profil p = profile({{0, 0, "C"}, {11, 0, "C"}, {11, 12, "C"}, {24, 12, "C"}, {24, len - 26.0, "C"}});
    flange(p, cone.flange_radius, len);
    return holder_element(1, fmt::format("{} Porte-fraise D22 L{}", cone.name, len), "Arbre porte-fraise à surfacer",
                          len, std::move(p), forme(cone.name, cone.diameter), forme("Arbre D22", 22));
}

// The cutters. Length is what stands out of the holder (the set length of the assembly adds the
// holders), TotalLen the whole cutter from its tip.
Cutter cutter_element(int type, std::string ident, float diameter, float queue, float len, float coupe_l, float utile,
                      float totale, int dents, std::string matiere) {
    Cutter c;
    c.Numero_Type = static_cast<std::int16_t>(type);
    c.Type = std::string(kCutterTypes[static_cast<std::size_t>(type)]);
    c.Ident = std::move(ident);
    c.Unit = "MM";
    c.Diameter = diameter;
    c.ShankDiam = queue;
    c.Length = len;
    c.SettingLen = len;
    c.CutEdgeLen = coupe_l;
    c.UseableLen = utile;
    c.TotalLen = totale;
    c.EdgeNr = static_cast<std::int16_t>(dents);
    c.RotDir = "RH";
    c.CutMat = std::move(matiere);
    return c;
}

struct Catalogue {
    std::vector<Holder> holders;
    // Indices into porte_outils, cutter side first.
    struct Montage {
        Cutter cutter_element;
        std::vector<int> holders;
        int place = 0;
        int jumelle = 0;  // twin place, 0 = none
    };
    std::vector<Montage> montages;
    // Cutters that sit alone in a place (probe, 3D tool).
    std::vector<Cutter> seules;
};

}  // namespace

Maillage probe_mesh(const SpindleTaper& cone) {
    // Coarse on purpose: the mesh is stored in the tool library, facet by facet.
    Modeleur m(3, 12);
    // The ruby ball, its bottom at the tip.
    m.pousser(Placement3D::translation(0, 0, 3));
    m.sphere(3);
    m.retirer();
    // Stylus, the probe body, the taper flange.
    m.revolution({{0, 4},
                  {1.5, 4},
                  {1.5, 44},
                  {20, 52},
                  {20, 98},
                  {cone.flange_radius, 104},
                  {cone.flange_radius, 120},
                  {0, 120}});
    return m.take();
}

Maillage t_slot_cutter_mesh(const SpindleTaper& cone) {
    Modeleur m(3, 12);
    // The cutting disc, the neck, the shank, the side-lock holder and the flange.
    m.revolution({{0, 0},
                  {12.5, 0},
                  {12.5, 6},
                  {5, 6},
                  {5, 20},
                  {8, 22},
                  {8, 55},
                  {20, 55},
                  {20, 95},
                  {cone.flange_radius, 95},
                  {cone.flange_radius, 115},
                  {0, 115}});
    return m.take();
}

Bibliotheque_Outils demo_library(const SpindleTaper& cone, int nb_places) {
    const std::string_view alu = kMatiereDemo;
    constexpr std::string_view acier = "Acier C45";

    // Standalone holders, in the order the file lists them.
    Catalogue cat;
    cat.holders = {
        collet_holder(cone, "ER32", 32, 2, 20, 25, 70),  // 0
        collet_holder(cone, "ER25", 25, 1, 16, 21, 65),  // 1
        collet_holder(cone, "ER16", 16, 1, 10, 14, 80),  // 2
        cone_weldon(cone, 16, 20, 63),                   // 3
        cone_weldon(cone, 20, 26, 63),                   // 4
        cutter_holder(cone, 50),                         // 5
        holder_element(
            3, "Porte-pince ER16 queue D20 L90", "Porte-pince à queue cylindrique", 90,
            profile(
                {{0, 0, "C"}, {11, 0, "C"}, {11, 3, "M"}, {14, 3, "C"}, {14, 15, "C"}, {10, 15, "C"}, {10, 90, "C"}}),
            forme("Weldon 20", 20), clamping("ER16", 16, 1, 10)),  // 6
        holder_element(2, "Rallonge Weldon 20 L80", "Rallonge à queue D20", 80,
                       profile({{0, 0, "C"}, {18, 0, "C"}, {20, 2, "C"}, {20, 55, "C"}, {10, 60, "C"}, {10, 80, "C"}}),
                       forme("Weldon 20", 20), forme("Weldon 20", 20)),  // 7
    };

    auto mount = [&](Cutter c, std::vector<int> holders, int place, int jumelle = 0) {
        cat.montages.push_back({std::move(c), std::move(holders), place, jumelle});
    };

    // 1: face mill on its arbor.
    {
        Cutter c = cutter_element(2, "Fraise à surfacer D50 Z5", 50, 0, 40, 6, 6, 40, 5, "Carbure revêtu");
        c.Radius = 0.8f;
        c.Remark = "Plaquettes R0.8";
        c.Couplage_Haut = forme("Arbre D22", 22);
        c.Params.push_back(cut(alu, "Surfaçage", 600, 0.12, 0.5, 0.8, 0.3));
        c.Params.push_back(cut(acier, "Surfaçage", 200, 0.15, 0.5, 0.8, 0.3));
        mount(std::move(c), {5}, 1);
    }
    // 2: end mill D16 in a side-lock holder.
    {
        Cutter c = cutter_element(2, "Fraise 2 tailles D16", 16, 16, 50, 32, 40, 92, 3, "Carbure");
        c.Couplage_Haut = forme("Weldon 16", 16);
        c.Params.push_back(cut(alu, "Contournage", 350, 0.08, 0.3, 0.7, 0.25));
        c.Params.push_back(cut(acier, "Contournage", 120, 0.06, 0.3, 0.7, 0.25));
        mount(std::move(c), {3}, 2);
    }
    // 3: bull-nose end mill D12 R1.
    {
        Cutter c = cutter_element(2, "Fraise torique D12 R1", 12, 12, 50, 24, 36, 83, 4, "Carbure");
        c.Radius = 1;
        c.Params.push_back(cut(alu, "Poche", 400, 0.06, 0.4, 0.7, 0.25));
        c.Params.push_back(cut(acier, "Poche", 140, 0.05, 0.4, 0.7, 0.25));
        mount(std::move(c), {0}, 3);
    }
    // 4: ball mill D8.
    Cutter boule = cutter_element(1, "Fraise boule D8", 8, 8, 45, 16, 30, 75, 2, "Carbure");
    boule.Params.push_back(cut(alu, "Finition 3D", 300, 0.04, 0.5, 0.8, 0.25));
    mount(boule, {1}, 4, nb_places >= 24 ? 14 : 0);
    // 5: spot drill D10 90°.
    {
        Cutter c = cutter_element(6, "Foret à pointer D10 90°", 10, 10, 45, 10, 12, 90, 2, "Carbure");
        c.PointAng = 90;
        c.Params.push_back(cut(alu, "Pointage", 120, 0.05, 1, 1, 0.25));
        mount(std::move(c), {0}, 5);
    }
    // 6: twist drill D8.5 (tap drill for M10).
    {
        Cutter c = cutter_element(7, "Foret hélicoïdal D8.5", 8.5f, 8.5f, 80, 60, 70, 117, 2, "HSS-Co");
        c.PointAng = 118;
        c.Params.push_back(cut(alu, "Perçage", 80, 0.12, 1, 1, 0.25));
        c.Params.push_back(cut(acier, "Perçage", 30, 0.1, 1, 1, 0.25));
        mount(std::move(c), {0}, 6);
    }
    // 7: tap M10 x 1.5: one edge and a feed per tooth of one pitch give feed = speed · pitch.
    {
        Cutter c = cutter_element(9, "Taraud M10x1.5", 10, 10, 70, 15, 25, 100, 1, "HSS-E");
        c.ThreadType = "M10x1.5";
        c.Pitch = 1.5f;
        c.ChamferLen = 3;
        c.Params.push_back(cut(alu, "Taraudage", 15, 1.5, 1, 1, 1));
        mount(std::move(c), {0}, 7);
    }
    // 8: chamfer mill D12 90°.
    {
        Cutter c = cutter_element(8, "Fraise à chanfreiner D12 90°", 12, 12, 40, 6, 6, 60, 4, "Carbure");
        c.PointDiam = 1;
        c.PointAng = 90;
        c.Params.push_back(cut(alu, "Chanfrein", 250, 0.04, 0.5, 1, 0.25));
        mount(std::move(c), {1}, 8);
    }
    // 9: step drill D6.6 / 11 (counterbored M6 clearance holes).
    {
        Cutter c = cutter_element(13, "Foret étagé D6.6/11", 6.6f, 12, 60, 40, 45, 93, 2, "Carbure");
        c.LargeDiam = 11;
        c.StepLen = 7.5f;
        c.StepAng = 90;
        c.PointAng = 118;
        c.Params.push_back(cut(alu, "Perçage lamage", 80, 0.08, 1, 1, 0.25));
        mount(std::move(c), {0}, 9);
    }
    // 10: touch probe and 11: T-slot cutter, each a mesh mounted straight in the spindle.
    {
        Cutter c = cutter_element(16, "Palpeur 3D bille D6", 6, 0, 120, 0, 0, 120, 0, "Rubis");
        c.Remark = "Longueur réglée au bas de la bille";
        c.Couplage_Haut = forme(cone.name, cone.diameter);
        c.Solide = probe_mesh(cone);
        c.Number = 10;
        cat.seules.push_back(std::move(c));
    }
    {
        Cutter c = cutter_element(15, "Fraise à rainurer en T D25", 25, 16, 115, 6, 20, 115, 6, "Carbure");
        c.CoreDiam = 10;
        c.CoreDepth = 20;
        c.Couplage_Haut = forme(cone.name, cone.diameter);
        c.Params.push_back(cut(alu, "Rainurage en T", 250, 0.03, 0.3, 0.7, 0.25));
        c.Solide = t_slot_cutter_mesh(cone);
        c.Number = 11;
        cat.seules.push_back(std::move(c));
    }
    // 12: small end mill D6 in a collet holder with a D20 shank, on a side-lock cone.
    Cutter petite = cutter_element(2, "Fraise 2 tailles D6", 6, 6, 30, 13, 20, 57, 3, "Carbure");
    petite.Params.push_back(cut(alu, "Contournage", 250, 0.03, 0.3, 0.7, 0.25));
    mount(petite, {6, 4}, 12);

    if (nb_places >= 24) {
        // 13: the same cutter further out, on an extension.
        Cutter longue = petite;
        longue.Ident = "Fraise 2 tailles D6 longue";
        longue.Length = 40;
        longue.SettingLen = 40;
        mount(std::move(longue), {6, 7, 4}, 13);
        // 14: sister of the ball mill in place 4.
        Cutter soeur = boule;
        soeur.Ident = "Fraise boule D8 (jumelle)";
        mount(std::move(soeur), {1}, 14, 4);
        // 15: reamer D10 H7.
        Cutter alesoir = cutter_element(10, "Alésoir D10 H7", 10, 10, 60, 20, 30, 100, 6, "Carbure");
        alesoir.ChamferLen = 0.5f;
        alesoir.ReamerTol = "0.015";
        alesoir.Params.push_back(cut(alu, "Alésage", 60, 0.05, 1, 1, 0.25));
        mount(std::move(alesoir), {0}, 15);
        // 16: cone mill 10° for drafted walls.
        Cutter conique = cutter_element(3, "Fraise conique 10° D10 d4", 10, 10, 45, 17, 30, 80, 3, "Carbure");
        conique.PointAng = 20;
        conique.PointDiam = 4;
        conique.Radius = 0.5f;
        conique.Params.push_back(cut(alu, "Dépouille", 250, 0.03, 0.5, 0.8, 0.25));
        mount(std::move(conique), {0}, 16);
    }

    // The library, in the order its file lists and its reader numbers the items: standalone
    // holders, standalone cutters, then each assembly with its own copies of its cutter and
    // holders.
    Bibliotheque_Outils lib;
    lib.Ident = "Tool.xml";
    lib.Version = "1.0";
    lib.Date = "01/03/2025";
    for (const Holder& h : cat.holders) {
        lib.Holders.push_back(h);
        lib.Liste_LIB_CMP.push_back(static_cast<std::int16_t>(lib.Holders.size() - 1));
    }
    for (const Catalogue::Montage& mt : cat.montages) {
        Cutter c = mt.cutter_element;
        lib.Cutters.push_back(std::move(c));
        lib.Liste_LIB_TOOL.push_back(static_cast<std::int16_t>(lib.Cutters.size() - 1));
    }
    for (const Cutter& c : cat.seules) {
        lib.Cutters.push_back(c);
        lib.Liste_LIB_TOOL.push_back(static_cast<std::int16_t>(lib.Cutters.size() - 1));
    }

    lib.NB_Tset = static_cast<std::int16_t>(nb_places);
    lib.Tsets.assign(static_cast<std::size_t>(nb_places) + 1, Tset{});
    for (int k = 1; k <= nb_places; ++k) lib.Tsets[static_cast<std::size_t>(k)].Number = static_cast<std::int16_t>(k);

    for (const Catalogue::Montage& mt : cat.montages) {
        Tool t;
        Cutter c = mt.cutter_element;
        c.Dans_Assemblage = 1;
        // The assembly's length as the assembly search builds it: each step to the nearest mm.
        double len = std::nearbyint(c.Length);
        for (const int h : mt.holders) len = std::nearbyint(len + cat.holders[static_cast<std::size_t>(h)].Length);
        const Holder& cone_haut = cat.holders[static_cast<std::size_t>(mt.holders.back())];
        t.Ident = fmt::format("{} L-{} ({})", c.Ident, format_general(len, 7), cone_haut.Ident);
        t.NumType = c.Numero_Type;
        t.Remark = c.Remark;
        t.Number = static_cast<std::int16_t>(mt.place);
        t.Unit = "MM";
        t.Length = static_cast<float>(len);
        t.SettingLen = len;
        t.UseableLen = c.UseableLen;
        t.LengthToolHolder = len - c.Length;
        t.LengthOuput = c.Length;
        t.Cutmat = c.CutMat;
        t.Params = c.Params;
        lib.Cutters.push_back(std::move(c));
        t.Cutter = static_cast<std::int16_t>(lib.Cutters.size() - 1);
        for (const int h : mt.holders) {
            Holder copie = cat.holders[static_cast<std::size_t>(h)];
            copie.Dans_Assemblage = 1;
            lib.Holders.push_back(std::move(copie));
            t.Composants.push_back(static_cast<std::int16_t>(lib.Holders.size() - 1));
        }
        lib.Tools.push_back(std::move(t));

        Tset& p = lib.Tsets[static_cast<std::size_t>(mt.place)];
        const Tool& tool = lib.Tools.back();
        p.Ident = tool.Ident;
        p.NumTyp = tool.NumType;
        p.TypeAssembly = 1;
        p.Adresse = static_cast<std::int32_t>(lib.Tools.size() - 1);
        p.TwinNumber = static_cast<std::int16_t>(mt.jumelle);
        p.SettingLen = static_cast<float>(tool.SettingLen);
    }
    // The cutters that sit alone in their place.
    for (std::size_t i = 1; i < lib.Cutters.size(); ++i) {
        const Cutter& c = lib.Cutters[i];
        if (c.Dans_Assemblage != 0 || c.Number == 0) continue;
        Tset& p = lib.Tsets[static_cast<std::size_t>(c.Number)];
        p.Ident = c.Ident;
        p.NumTyp = c.Numero_Type;
        p.TypeAssembly = 0;
        p.Adresse = static_cast<std::int32_t>(i);
        p.SettingLen = static_cast<float>(c.SettingLen);
    }
    // Empty places keep their number and no tool.
    for (int k = 1; k <= nb_places; ++k) {
        Tset& p = lib.Tsets[static_cast<std::size_t>(k)];
        if (p.NumTyp == 0) p.Remark = "Place libre";
    }

    compute_library_cutting_conditions(lib);
    return lib;
}

std::string connections_text() {
    std::string t;
    t += "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n";
    t += "<!-- Kestrel : types de connexion des outils et des porte-outils -->\n";
    t += "<!-- Chaque ligne : genre, nom, usage, diamètre nominal [, diamètre mini, diamètre maxi] -->\n";
    t += "<!-- Genre : 1 liaison de forme (FORM), 2 serrage (CLAMP, avec sa plage de serrage) -->\n";
    t += "<!-- Usage : 1 cône côté broche ; 2 tous les côtés sauf le cône côté broche ; 3 les côtés des -->\n";
    t += "<!-- porte-outils sauf le cône côté broche ; 4 les côtés bas (cône, porte-pince, rallonge) ; -->\n";
    t += "<!-- sinon un masque de 7 caractères où X coche : cône haut, cône bas, porte-pince haut, -->\n";
    t += "<!-- porte-pince bas, rallonge haut, rallonge bas, outil haut. -->\n";
    t += "<ListeConnexions>\n";
    const auto line = [&](std::string_view value) { t += fmt::format("    <Connexion>{}</Connexion>\n", value); };
    t += "    <!-- Cônes de broche -->\n";
    line("1,SK40,1,44.45");
    line("1,SK50,1,69.85");
    line("1,BT40,1,44.45");
    line("1,BT50,1,69.85");
    line("1,HSK-A63,1,63");
    line("1,HSK-A100,1,100");
    t += "    <!-- Pinces ER : plage de serrage des queues -->\n";
    line("2,ER11,4,11,0.5,7");
    line("2,ER16,4,16,1,10");
    line("2,ER20,4,20,1,13");
    line("2,ER25,4,25,1,16");
    line("2,ER32,4,32,2,20");
    line("2,ER40,4,40,3,26");
    t += "    <!-- Queues Weldon (vis latérale) et arbres porte-fraise -->\n";
    for (const int d : {6, 8, 10, 12, 14, 16, 18, 20, 25, 32}) line(fmt::format("1,Weldon {},2,{}", d, d));
    line("1,Arbre D16,-X----X,16");
    line("1,Arbre D22,-X----X,22");
    line("1,Arbre D27,-X----X,27");
    t += "</ListeConnexions>\n";
    return t;
}

}  // namespace kestrel::samples
