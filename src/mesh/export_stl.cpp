/*
 * Turns a mesh into ASCII STL text and writes it to a file. stl_text checks that the normal and
 * vertex arrays cover the facet count, then builds the header, one block per facet (its normal and
 * vertices 3i, 3i+1, 3i+2) and the closing line. SauverSTL writes that text atomically and turns
 * any exception into an error box and false.
 */
#include "mesh/export_stl.h"

#include <cerrno>
#include <cstring>
#include <new>

#include "base/context.h"
#include "base/encoding.h"
#include "base/error.h"
#include "base/error_box.h"
#include "base/file_io.h"
#include "base/number_text.h"

namespace kestrel {
namespace {

constexpr std::string_view kFinLigne = "\r\n";

// A blank (a minus sign takes its place), the general 15-digit form without a leading zero, a blank.
void append_number(std::string& out, double value) {
    out += number_text(value);
    out += ' ';
}

void append_vector(std::string& out, std::string_view libelle, const Vecteur3D& v) {
    out += libelle;
    append_number(out, v.X);
    append_number(out, v.Y);
    append_number(out, v.Z);
    out += kFinLigne;
}

}  // namespace

std::string stl_text(const Maillage& m, std::string_view name) {
    // A negative facet count is taken as zero, so such a mesh gives only the solid and endsolid
    // lines.
    const std::size_t nf = m.NbFacettes > 0 ? static_cast<std::size_t>(m.NbFacettes) : 0;
    if (m.Normales.size() < nf || m.Vertex.size() < 3 * nf)
        throw Error("the mesh holds fewer normals or vertices than its " + std::to_string(nf) + " facets");

    const std::string nom_fichier = utf8_to_cp1252(name);
    std::string out;
    // About 250 bytes a facet with full-precision numbers.
    out.reserve(2 * nom_fichier.size() + 20 + nf * 260);
    out += "solid ";
    out += nom_fichier;
    out += kFinLigne;
    for (std::size_t i = 0; i < nf; ++i) {
        append_vector(out, " facet normal  ", m.Normales[i]);
        out += "    outer loop";
        out += kFinLigne;
        for (std::size_t k = 0; k < 3; ++k) append_vector(out, "        vertex ", m.Vertex[3 * i + k]);
        out += "    endloop";
        out += kFinLigne;
        out += "  endfacet";
        out += kFinLigne;
    }
    out += "endsolid ";
    out += nom_fichier;
    out += kFinLigne;
    return out;
}

bool SauverSTL(Context& ctx, std::string_view path, const Maillage& m) {
    const auto box = [&](int number, std::string_view description) {
        show_error_box(ctx, ProcedureKind::Subroutine, "SauverSTL", "Export_STL", number, description);
        return false;
    };
    try {
        // The path doubles as the solid name; a short-array throw from stl_text happens before any
        // file is written.
        write_file_atomic(std::string(path), stl_text(m, path));
        return true;
    } catch (const std::bad_alloc&) {
        // Caught before std::exception, from which bad_alloc derives; otherwise it would be
        // reported with number 0.
        return box(ENOMEM, std::strerror(ENOMEM));
    } catch (const std::exception& e) {
        return box(0, e.what());
    }
}

}  // namespace kestrel
