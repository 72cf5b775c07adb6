/*
 * Builds test meshes and the bytes of STL files made from them. cube gives the twelve facets of a
 * box with outward normals. mesh_of lays any such facets out as a Maillage. stl_ascii and
 * binary_stl serialise the facets for the reader tests, and write_file puts the bytes on disk.
 * facet reads triangle i back out of a Maillage, so a loaded mesh can be compared with its input.
 */
#pragma once
// Small meshes and the STL bytes of them, written by the tests themselves.

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "mesh/maillage.h"

namespace kestrel::testing {

// A triangle with its normal carried alongside rather than computed, so the writers emit exactly
// the normal given, as a file would state it.
struct NormalFacet {
    Vecteur3D normal_vector;
    Facette f;
};

// The 12 facets of the box [lo, hi], outward normals, counter-clockwise seen from outside.
inline std::vector<NormalFacet> cube(Vecteur3D lo = {0, 0, 0}, Vecteur3D hi = {10, 10, 10}) {
    // Each flag picks hi or lo on its axis: p(1, 0, 1) is (hi.X, lo.Y, hi.Z).
    const auto p = [&](int x, int y, int z) { return Vecteur3D{x ? hi.X : lo.X, y ? hi.Y : lo.Y, z ? hi.Z : lo.Z}; };
    struct Face {
        Vecteur3D n;
        Vecteur3D a, b, c, d;
    };
    // Each face lists its outward normal, then its four corners counter-clockwise as seen from
    // outside. The loop below splits every face along its a–c diagonal into two triangles that
    // keep the same winding.
    const Face faces[6] = {
        {{0, 0, -1}, p(0, 0, 0), p(0, 1, 0), p(1, 1, 0), p(1, 0, 0)},
        {{0, 0, 1}, p(0, 0, 1), p(1, 0, 1), p(1, 1, 1), p(0, 1, 1)},
        {{0, -1, 0}, p(0, 0, 0), p(1, 0, 0), p(1, 0, 1), p(0, 0, 1)},
        {{0, 1, 0}, p(0, 1, 0), p(0, 1, 1), p(1, 1, 1), p(1, 1, 0)},
        {{-1, 0, 0}, p(0, 0, 0), p(0, 0, 1), p(0, 1, 1), p(0, 1, 0)},
        {{1, 0, 0}, p(1, 0, 0), p(1, 1, 0), p(1, 1, 1), p(1, 0, 1)},
    };
    std::vector<NormalFacet> r;
    for (const Face& q : faces) {
        r.push_back({q.n, {q.a, q.b, q.c}});
        r.push_back({q.n, {q.a, q.c, q.d}});
    }
    return r;
}

inline Maillage mesh_of(const std::vector<NormalFacet>& facets) {
    Maillage m;
    m.NbFacettes = static_cast<std::int32_t>(facets.size());
    m.NbVertex = 3 * m.NbFacettes;
    // Both arrays get one zeroed entry more than the facets need. The facets fill the front, and
    // vertices are not shared: there are three per facet.
    m.Normales.assign(facets.size() + 1, {});
    m.Vertex.assign(3 * facets.size() + 1, {});
    for (std::size_t i = 0; i < facets.size(); ++i) {
        m.Normales[i] = facets[i].normal_vector;
        m.Vertex[3 * i] = facets[i].f.P1;
        m.Vertex[3 * i + 1] = facets[i].f.P2;
        m.Vertex[3 * i + 2] = facets[i].f.P3;
    }
    return m;
}

// An ASCII STL as common exporters write it, with the given line end.
inline std::string stl_ascii(const std::vector<NormalFacet>& facets, std::string_view name = "cube",
                             std::string_view end = "\n") {
    const auto v = [](const Vecteur3D& p) {
        std::string r;
        for (const double c : {p.X, p.Y, p.Z}) {
            char buf[32];
            // Nine significant digits in general form are enough to round-trip any value held as a
            // float; 10 prints as "10".
            const auto res = std::to_chars(buf, buf + sizeof buf, c, std::chars_format::general, 9);
            if (!r.empty()) r += ' ';
            r.append(buf, res.ptr);
        }
        return r;
    };
    // The name follows both solid and endsolid, and every line ends with `end`, so a test can
    // write files with either line end.
    std::string s = "solid " + std::string(name) + std::string(end);
    for (const auto& fn : facets) {
        s += "  facet normal " + v(fn.normal_vector) + std::string(end);
        s += "    outer loop" + std::string(end);
        for (const Vecteur3D* p : {&fn.f.P1, &fn.f.P2, &fn.f.P3}) s += "      vertex " + v(*p) + std::string(end);
        s += "    endloop" + std::string(end);
        s += "  endfacet" + std::string(end);
    }
    s += "endsolid " + std::string(name) + std::string(end);
    return s;
}

inline void append_u32(std::string& s, std::uint32_t v) {
    // Written little-endian whatever the host: byte i holds bits 8i to 8i+7, so 12 gives 0C 00 00
    // 00.
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}
// bit_cast copies the float's bit pattern into an integer, which is then written in the same byte
// order.
inline void append_f32(std::string& s, float f) { append_u32(s, std::bit_cast<std::uint32_t>(f)); }

// A binary STL: the 80-byte header (padded with zeros), the count, 50 bytes a facet.
inline std::string binary_stl(const std::vector<NormalFacet>& facets, std::string_view entete = "binary cube",
                              std::uint16_t attribut = 0) {
    // A longer header is cut to 80 bytes and a shorter one is padded with zero bytes, so the facet
    // count always starts at byte 80.
    std::string s(entete.substr(0, 80));
    s.resize(80, '\0');
    append_u32(s, static_cast<std::uint32_t>(facets.size()));
    for (const auto& fn : facets) {
        // The normal, then the three vertices: twelve 4-byte floats narrowed from double. With the
        // 2 attribute bytes each facet takes 50, so 12 facets make 84 + 600 = 684 bytes.
        for (const Vecteur3D* p : {&fn.normal_vector, &fn.f.P1, &fn.f.P2, &fn.f.P3}) {
            append_f32(s, static_cast<float>(p->X));
            append_f32(s, static_cast<float>(p->Y));
            append_f32(s, static_cast<float>(p->Z));
        }
        // The attribute word goes low byte first, like the other fields.
        s += static_cast<char>(attribut & 0xFF);
        s += static_cast<char>(attribut >> 8);
    }
    return s;
}

inline void write_file(const std::filesystem::path& p, std::string_view bytes) {
    // Binary mode writes the bytes as given, so no line-end translation alters either STL form.
    std::ofstream out(p, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Vertices 3i to 3i+2 form facet i. i must be below the mesh's facet count, as nothing here checks
// it.
inline Facette facet(const Maillage& m, std::size_t i) {
    return {m.Vertex[3 * i], m.Vertex[3 * i + 1], m.Vertex[3 * i + 2]};
}

}  // namespace kestrel::testing
