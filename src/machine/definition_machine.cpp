/*
 * Data and helpers of the machine model: the [COULEUR] key names in LineColourClass order, the
 * sizing and resizing of the collision table, the decoding of element colours as palette indices
 * or packed values, and the version text stamped into definition files.
 */
#include "machine/definition_machine.h"

#include <algorithm>
#include <cmath>

namespace kestrel {

// The order must match LineColourClass, since the reader uses one loop index for both the key and
// the stored colour.
const std::array<std::string_view, kLineColourClassCount> kLineColourKeys = {
    "COULEUR_NUM_PROG",
    "COULEUR_G00",
    "COULEUR_G01",
    "COULEUR_G02",
    "COULEUR_G09",
    "COULEUR_G03",
    "COULEUR_G77",
    "COULEUR_G79",
    "COULEUR_G52",
    "COULEUR_G54",
    "COULEUR_G59",
    "COULEUR_G74",
    "COULEUR_G90",
    "COULEUR_G91",
    "COULEUR_RTCP_ON",
    "COULEUR_RTCP_OFF",
    "COULEUR_AUTRES",
    "COULEUR_INCONNUE",
    "COULEUR_CYCLE_MESURE",
    "COULEUR_HIGHLIGHT",
    "COULEUR_G23",
    "COULEUR_CHANGE_OUTIL",
    "COULEUR_PLAN",
    "COULEUR_COMMENTAIRE",
    "COULEUR_M00",
    "COULEUR_M02",
    "COULEUR_M06",
    "COULEUR_M30",
    "COULEUR_M20",
    "COULEUR_M21",
    "COULEUR_VARIABLE_POINT",
    "COULEUR_AFFECTATION_VARIABLE",
    "COULEUR_AFFECTATION_VARIABLE_L",
};

void Table_Collision::reset_size(int element) {
    // A negative element count is taken as 0, which gives a 1×2 table; element 3 gives 4 rows of 5
    // columns, 20 cells.
    rows_ = std::max(element, 0) + 1;
    cells_.assign(static_cast<std::size_t>(rows_) * static_cast<std::size_t>(rows_ + 1), 0);
}

void Table_Collision::resize_keeping(int element) {
    Table_Collision t;
    t.reset_size(element);
    // Only the overlap is copied, through set_cell. Going from element 4 to 3 keeps rows 0..3 and
    // columns 0..4 and drops the old row 4 and column 5.
    for (int i = 0; i < std::min(rows_, t.rows_); ++i)
        for (int j = 0; j < std::min(rows_ + 1, t.rows_ + 1); ++j) t.set_cell(i, j, cell(i, j));
    *this = std::move(t);
}

CouleurRVB palette_colour(int index) {
    // Red, green, blue of the classic 16-colour palette.
    static constexpr unsigned char kPalette[16][3] = {
        {0, 0, 0},     {0, 0, 128},     {0, 128, 0},     {0, 128, 128},   {128, 0, 0}, {128, 0, 128},
        {128, 128, 0}, {192, 192, 192}, {128, 128, 128}, {0, 0, 255},     {0, 255, 0}, {0, 255, 255},
        {255, 0, 0},   {255, 0, 255},   {255, 255, 0},   {255, 255, 255},
    };
    // Out-of-range indices give a default-constructed colour.
    if (index < 0 || index > 15) return {};
    const auto& c = kPalette[index];
    return {static_cast<float>(c[0] / 255.0), static_cast<float>(c[1] / 255.0), static_cast<float>(c[2] / 255.0)};
}

CouleurRVB element_colour(std::int32_t value) {
    // Values 16..20 and negatives also go to the palette, which has no entry for them.
    if (value <= 20) return palette_colour(value);
    return unpack_colour(value);
}

std::int32_t pack_colour32(const CouleurRVB& c) {
    // Each channel on its own: 255·(R + 256·G + 65536·B) taken as one sum lets the float error of
    // the blue channel (up to half a unit at 65536·255) flip the result.
    return static_cast<std::int32_t>(pack_colour(c));
}

std::string version_text() {
    // The three numbers come from build-time macros.
    return "Kestrel " + std::to_string(KESTREL_VERSION_MAJOR) + "." + std::to_string(KESTREL_VERSION_MINOR) + "." +
           std::to_string(KESTREL_VERSION_PATCH);
}

}  // namespace kestrel
