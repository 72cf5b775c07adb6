/*
 * Turns a DXF or ".geo" drawing into a cutter or holder profile. The key is parsed into a kind and
 * a number, the number picks an entry of the library's holder or cutter list, the file's first
 * drawing goes through the automatic profile detection, and the points found are passed to
 * Modifier_Element in a ProfileBuildState marked as built.
 */
#include "config_editor/tool_profile.h"

#include <string>
#include <vector>

#include "base/catalogue.h"
#include "base/error.h"
#include "base/text.h"
#include "config_editor/edit_tools.h"
#include "drafting/dxf_reader.h"
#include "drafting/geo_file.h"
#include "drafting/profile_detection.h"
#include "toollib/bibliotheque_outils.h"

namespace kestrel {

namespace {

constexpr int kMsgNoProfile = 8712;

// The item a "Comp_k" or "Outil_k" node lists: entry k of its group's list.
int listed_item(const std::vector<std::int16_t>& list, int k) {
    // k counts from 1; a k of 0, a negative k or a k past the list's end gives 0. E.g. with list
    // {5, 9}, k = 2 gives 9 and k = 3 gives 0.
    return k >= 1 && k <= static_cast<int>(list.size()) ? list[static_cast<std::size_t>(k - 1)] : 0;
}

}  // namespace

EditOutcome define_profile_from_file(Context& ctx, Bibliotheque_Outils& lib, std::string_view key,
                                     const std::filesystem::path& file, std::size_t* points) {
    using namespace drafting;
    const ToolNodeRef n = parse_tool_key(key);
    Holder* holder = n.kind == "Comp" ? item_at(lib.Holders, listed_item(lib.Liste_LIB_CMP, n.number)) : nullptr;
    Cutter* cutter = n.kind == "Outil" ? item_at(lib.Cutters, listed_item(lib.Liste_LIB_TOOL, n.number)) : nullptr;
    // A key that is neither kind, or that lists no item, is refused with an empty message.
    if (holder == nullptr && cutter == nullptr) return {false, {}};

    std::vector<Dessin> drawings;
    ProfileSettings settings;
    settings.filter_layers = false;
    settings.explode_polylines = true;
    std::vector<Point_Profil> profile;
    try {
        if (to_lower_ascii(file.extension().string()) == ".geo") {
            Line view;
            Lire_Geo(ctx, view, drawings, file);
        } else {
            std::vector<Calque> layers;
            Lire_DXF(ctx, file, drawings, layers);
            // As after an import in the editor: the offset the drawing's texts propose.
            if (const auto found = RechercheValeur(drawings).offset) settings.offset = *found;
        }
        // Only drawing 0 is searched; a file with no drawing leaves the profile empty and falls to
        // the check below.
        if (!drawings.empty()) profile = CmdFull_Click(ctx, drawings[0], settings);
    } catch (const UserCancelled&) {
        // A cancelled read is refused with no message, unlike a failing one, which returns its own
        // text.
        return {false, {}};
    } catch (const Error& e) {
        return {false, e.what()};
    }
    // Fewer than three points is taken as no profile; the message is followed by the file's path.
    if (profile.size() < 3) return {false, MyLoadResString(ctx, kMsgNoProfile) + " " + file.string()};

    ProfileBuildState state;
    state.Profil_Construit = true;
    state.built = std::move(profile);
    Modifier_Element(state, holder, cutter);
    // Read after Modifier_Element, so it counts the points as that call leaves them, less one.
    if (points != nullptr) *points = state.built.size() - 1;
    return {};
}

}  // namespace kestrel
