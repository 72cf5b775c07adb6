#include "view/software_render.h"

#include <algorithm>
#include <cmath>

#include "simulation/simulation_state.h"
#include "view/camera.h"
#include "view/feature_edges.h"

namespace kestrel {
namespace {

// The view's global ambient light.
constexpr float kGlobalAmbient = 0.2f;
// glPolygonOffset(2, 1) as the view sets it: twice the depth slope, plus one unit of a 24-bit
// depth buffer (2^-24 of the 0..1 window depth, so 2^-23 of the −1..1 depth used here).
constexpr double kOffsetFactor = 2.0;
constexpr double kOffsetUnit = 1.0 / (1 << 23);

bool finite(double v) { return std::isfinite(v); }

Vecteur3D vertex(const std::array<float, 3>& p) { return {p[0], p[1], p[2]}; }

ViewColour colour_of(const CouleurRVB& c) { return {c.R, c.G, c.B, 1.0f}; }

std::uint8_t to_byte(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// Twice the signed area of (a, b, p), positive when p lies on the side of a → b that makes a
// triangle (a, b, p) of positive area in picture coordinates.
template <class P>
double edge(const P& a, const P& b, double px, double py) {
    return (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
}

// Whether a pixel centre exactly on edge a → b belongs to the triangle. Two triangles sharing an
// edge run along it in opposite directions, so exactly one of them takes it: nothing is drawn
// twice (which would show as a seam on a transparent solid) and nothing is left out.
template <class P>
bool owns_edge(const P& a, const P& b) {
    const double dy = b.y - a.y;
    return dy > 0.0 || (dy == 0.0 && b.x > a.x);
}

template <class P>
bool inside(double w, const P& a, const P& b) {
    return w > 0.0 || (w == 0.0 && owns_edge(a, b));
}

ViewColour mix(const ViewColour& a, const ViewColour& b, double t) {
    const auto f = static_cast<float>(t);
    return {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f, a.a + (b.a - a.a) * f};
}

// Cuts the segment p0 + t (p1 − p0), t in [t0, t1], to lo[k] ≤ coordinate k ≤ hi[k] (Liang and
// Barsky). False when nothing is left.
bool clip_segment(const double (&p0)[3], const double (&p1)[3], const double (&lo)[3], const double (&hi)[3],
                  double& t0, double& t1) {
    t0 = 0.0;
    t1 = 1.0;
    for (int k = 0; k < 3; ++k) {
        const double d = p1[k] - p0[k];
        const double bounds[2][2] = {{-d, p0[k] - lo[k]}, {d, hi[k] - p0[k]}};
        for (const auto& [p, q] : bounds) {
            if (p == 0.0) {
                if (q < 0.0) return false;
                continue;
            }
            const double r = q / p;
            if (p < 0.0)
                t0 = std::max(t0, r);
            else
                t1 = std::min(t1, r);
        }
    }
    return t0 <= t1;
}

}  // namespace

// ---- SoftwareRaster -------------------------------------------------------------------------

bool SoftwareRaster::begin(int width, int height, const std::array<float, 3>& background) {
    if (width < 1 || height < 1 || width > kMaxPictureSide || height > kMaxPictureSide) return false;
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    picture_.width = width;
    picture_.height = height;
    picture_.rgb.resize(pixels * 3);
    const std::uint8_t fond[3] = {to_byte(background[0]), to_byte(background[1]), to_byte(background[2])};
    for (std::size_t i = 0; i < pixels; ++i) std::copy(fond, fond + 3, picture_.rgb.begin() + 3 * i);
    depth_.assign(pixels, 1.0f);
    return true;
}

void SoftwareRaster::set_lights(std::span<const Light> lights) {
    light_count_ = static_cast<int>(std::min(lights.size(), lights_.size()));
    std::copy_n(lights.begin(), light_count_, lights_.begin());
}

void SoftwareRaster::set_transform(const Matrice4x4& modelview, const Matrice4x4& projection) {
    modelview_ = modelview;
    clip_ = multiply(projection, modelview);
    // The normals' matrix: the cofactors of the model-view's 3 × 3 over its determinant.
    const auto a = [&](int r, int c) { return modelview.m[static_cast<std::size_t>(c * 4 + r)]; };
    const double c[3][3] = {
        {a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1), a(1, 2) * a(2, 0) - a(1, 0) * a(2, 2),
         a(1, 0) * a(2, 1) - a(1, 1) * a(2, 0)},
        {a(0, 2) * a(2, 1) - a(0, 1) * a(2, 2), a(0, 0) * a(2, 2) - a(0, 2) * a(2, 0),
         a(0, 1) * a(2, 0) - a(0, 0) * a(2, 1)},
        {a(0, 1) * a(1, 2) - a(0, 2) * a(1, 1), a(0, 2) * a(1, 0) - a(0, 0) * a(1, 2),
         a(0, 0) * a(1, 1) - a(0, 1) * a(1, 0)},
    };
    double det = a(0, 0) * c[0][0] + a(0, 1) * c[0][1] + a(0, 2) * c[0][2];
    if (det == 0.0 || !finite(det)) det = 1.0;
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) normals_[r][k] = c[r][k] / det;
}

bool SoftwareRaster::to_screen(const Vecteur3D& p, ScreenPoint& s) const {
    const auto row = [&](int r) {
        const auto& m = clip_.m;
        const auto i = static_cast<std::size_t>(r);
        return m[i] * p.X + m[4 + i] * p.Y + m[8 + i] * p.Z + m[12 + i];
    };
    const double w = row(3);
    if (!(w > 0.0)) return false;
    s.x = (row(0) / w + 1.0) * 0.5 * picture_.width;
    s.y = (1.0 - row(1) / w) * 0.5 * picture_.height;
    s.z = row(2) / w;
    return finite(s.x) && finite(s.y) && finite(s.z);
}

ViewColour SoftwareRaster::lit(const Vecteur3D& p, const Vecteur3D& n, const ViewColour& c) const {
    // The normal in eye coordinates, turned towards the eye (which looks down −Z).
    Vecteur3D e{normals_[0][0] * n.X + normals_[0][1] * n.Y + normals_[0][2] * n.Z,
                normals_[1][0] * n.X + normals_[1][1] * n.Y + normals_[1][2] * n.Z,
                normals_[2][0] * n.X + normals_[2][1] * n.Y + normals_[2][2] * n.Z};
    const double l = length(e);
    e = l > 0.0 && finite(l) ? (1.0 / l) * e : Vecteur3D{0.0, 0.0, 1.0};
    if (e.Z < 0.0) e = -1.0 * e;
    const Vecteur3D oeil = apply(modelview_, p);

    float r = kGlobalAmbient * c.r, g = kGlobalAmbient * c.g, b = kGlobalAmbient * c.b;
    for (int i = 0; i < light_count_; ++i) {
        const Light& L = lights_[static_cast<std::size_t>(i)];
        const Vecteur3D position{L.Position[0], L.Position[1], L.Position[2]};
        Vecteur3D d = L.Position[3] == 0.0f ? position : position - oeil;
        const double dl = length(d);
        d = dl > 0.0 && finite(dl) ? (1.0 / dl) * d : Vecteur3D{0.0, 0.0, 1.0};
        const auto k = static_cast<float>(std::max(dot(e, d), 0.0));
        r += (L.Ambient[0] + k * L.Diffuse[0]) * c.r;
        g += (L.Ambient[1] + k * L.Diffuse[1]) * c.g;
        b += (L.Ambient[2] + k * L.Diffuse[2]) * c.b;
    }
    return {std::min(r, 1.0f), std::min(g, 1.0f), std::min(b, 1.0f), c.a};
}

void SoftwareRaster::plot(std::size_t pixel, double z, const ViewColour& c) {
    const auto zf = static_cast<float>(z);
    if (!(zf <= depth_[pixel])) return;
    depth_[pixel] = zf;
    std::uint8_t* out = picture_.rgb.data() + 3 * pixel;
    if (c.a >= 1.0f) {
        out[0] = to_byte(c.r);
        out[1] = to_byte(c.g);
        out[2] = to_byte(c.b);
        return;
    }
    // Blended over what is there, as glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA).
    const float a = std::clamp(c.a, 0.0f, 1.0f);
    out[0] = to_byte(a * c.r + (1.0f - a) * out[0] / 255.0f);
    out[1] = to_byte(a * c.g + (1.0f - a) * out[1] / 255.0f);
    out[2] = to_byte(a * c.b + (1.0f - a) * out[2] / 255.0f);
}

void SoftwareRaster::triangle(const Vecteur3D (&p)[3], const Vecteur3D (&n)[3], const ViewColour (&c)[3]) {
    ScreenPoint s[3];
    for (int k = 0; k < 3; ++k)
        if (!to_screen(p[k], s[k])) return;
    // Wound so that the area is positive; a triangle seen edge-on covers nothing.
    int i1 = 1, i2 = 2;
    double area = edge(s[0], s[1], s[2].x, s[2].y);
    if (area < 0.0) {
        std::swap(i1, i2);
        area = -area;
    }
    if (!(area > 1e-12) || !finite(area)) return;
    const ScreenPoint& A = s[0];
    const ScreenPoint& B = s[i1];
    const ScreenPoint& C = s[i2];
    if ((A.z < -1.0 && B.z < -1.0 && C.z < -1.0) || (A.z > 1.0 && B.z > 1.0 && C.z > 1.0)) return;

    // The pixels whose centres may fall inside, within the picture.
    const double W = picture_.width, H = picture_.height;
    const double xmin = std::clamp(std::min({A.x, B.x, C.x}), 0.0, W);
    const double xmax = std::clamp(std::max({A.x, B.x, C.x}), 0.0, W);
    const double ymin = std::clamp(std::min({A.y, B.y, C.y}), 0.0, H);
    const double ymax = std::clamp(std::max({A.y, B.y, C.y}), 0.0, H);
    const int x0 = static_cast<int>(std::floor(xmin)),
              x1 = std::min(static_cast<int>(std::ceil(xmax)), picture_.width - 1);
    const int y0 = static_cast<int>(std::floor(ymin)),
              y1 = std::min(static_cast<int>(std::ceil(ymax)), picture_.height - 1);
    if (x0 > x1 || y0 > y1) return;

    // The polygon offset: the triangle goes back by twice its steepest depth slope per pixel.
    const double dzdx = ((B.z - A.z) * (C.y - A.y) - (C.z - A.z) * (B.y - A.y)) / area;
    const double dzdy = ((C.z - A.z) * (B.x - A.x) - (B.z - A.z) * (C.x - A.x)) / area;
    const double offset = kOffsetFactor * std::max(std::abs(dzdx), std::abs(dzdy)) + kOffsetUnit;

    const ViewColour ca = lit(p[0], n[0], c[0]), cb = lit(p[i1], n[i1], c[i1]), cc = lit(p[i2], n[i2], c[i2]);
    for (int y = y0; y <= y1; ++y) {
        const double py = y + 0.5;
        std::size_t pixel = static_cast<std::size_t>(y) * picture_.width + x0;
        for (int x = x0; x <= x1; ++x, ++pixel) {
            const double px = x + 0.5;
            const double w0 = edge(B, C, px, py), w1 = edge(C, A, px, py), w2 = edge(A, B, px, py);
            if (!inside(w0, B, C) || !inside(w1, C, A) || !inside(w2, A, B)) continue;
            const double b0 = w0 / area, b1 = w1 / area, b2 = w2 / area;
            const double z = b0 * A.z + b1 * B.z + b2 * C.z;
            // Cut off at the near and far planes.
            if (z < -1.0 || z > 1.0) continue;
            const auto f0 = static_cast<float>(b0), f1 = static_cast<float>(b1), f2 = static_cast<float>(b2);
            const ViewColour colour{f0 * ca.r + f1 * cb.r + f2 * cc.r, f0 * ca.g + f1 * cb.g + f2 * cc.g,
                                    f0 * ca.b + f1 * cb.b + f2 * cc.b, f0 * ca.a + f1 * cb.a + f2 * cc.a};
            plot(pixel, z + offset, colour);
        }
    }
}

void SoftwareRaster::line(const Vecteur3D& a, const Vecteur3D& b, const ViewColour& ca, const ViewColour& cb) {
    ScreenPoint s0, s1;
    if (!to_screen(a, s0) || !to_screen(b, s1)) return;
    // Only the part within the picture and between the near and far planes, so that the steps
    // below are bounded by the picture's size whatever the segment's length.
    const double p0[3] = {s0.x, s0.y, s0.z}, p1[3] = {s1.x, s1.y, s1.z};
    const double lo[3] = {0.0, 0.0, -1.0};
    const double hi[3] = {static_cast<double>(picture_.width), static_cast<double>(picture_.height), 1.0};
    double t0 = 0.0, t1 = 1.0;
    if (!clip_segment(p0, p1, lo, hi, t0, t1)) return;
    double q0[3], q1[3];
    for (int k = 0; k < 3; ++k) {
        q0[k] = p0[k] + t0 * (p1[k] - p0[k]);
        q1[k] = p0[k] + t1 * (p1[k] - p0[k]);
    }
    // One pixel per step along the longer side (a digital differential analyser).
    const double dx = q1[0] - q0[0], dy = q1[1] - q0[1], dz = q1[2] - q0[2];
    const int steps = std::max(1, static_cast<int>(std::ceil(std::max(std::abs(dx), std::abs(dy)))));
    for (int i = 0; i <= steps; ++i) {
        const double t = static_cast<double>(i) / steps;
        const int x = std::min(static_cast<int>(q0[0] + t * dx), picture_.width - 1);
        const int y = std::min(static_cast<int>(q0[1] + t * dy), picture_.height - 1);
        if (x < 0 || y < 0) continue;
        const std::size_t pixel = static_cast<std::size_t>(y) * picture_.width + x;
        plot(pixel, q0[2] + t * dz, mix(ca, cb, t0 + t * (t1 - t0)));
    }
}

// ---- SoftwareRenderer -----------------------------------------------------------------------

void SoftwareRenderer::draw_mesh(const ViewMesh& mesh, const Matrice4x4& modelview, const Matrice4x4& projection) {
    if (mesh.empty()) return;
    raster_.set_transform(modelview, projection);
    for (std::size_t i = 0; i + 2 < mesh.triangles.size(); i += 3) {
        const ViewVertex* v = &mesh.triangles[i];
        const Vecteur3D p[3] = {vertex(v[0].p), vertex(v[1].p), vertex(v[2].p)};
        const Vecteur3D n[3] = {vertex(v[0].n), vertex(v[1].n), vertex(v[2].n)};
        const ViewColour c[3] = {v[0].c, v[1].c, v[2].c};
        raster_.triangle(p, n, c);
    }
    for (std::size_t i = 0; i + 1 < mesh.lines.size(); i += 2)
        raster_.line(vertex(mesh.lines[i].p), vertex(mesh.lines[i + 1].p), mesh.lines[i].c, mesh.lines[i + 1].c);
}

void SoftwareRenderer::draw_solid(const SolidDrawCall& call, const Matrice4x4& modelview,
                                  const Matrice4x4& projection) {
    const Maillage& m = call.solid->Maillage;
    const std::size_t n = static_cast<std::size_t>(std::max(m.NbFacettes, 0));
    const std::size_t facets = std::min({n, m.Normales.size(), m.Vertex.size() / 3});
    raster_.set_transform(modelview, projection);
    const ViewColour c[3] = {call.colour, call.colour, call.colour};
    for (std::size_t f = 0; f < facets; ++f) {
        const Vecteur3D p[3] = {m.Vertex[3 * f], m.Vertex[3 * f + 1], m.Vertex[3 * f + 2]};
        // Wireframe: the facets' edges in the solid's colour.
        if (call.outline_only) {
            for (int k = 0; k < 3; ++k) raster_.line(p[k], p[(k + 1) % 3], call.colour, call.colour);
            continue;
        }
        const Vecteur3D normal = cross(p[1] - p[0], p[2] - p[0]);
        const Vecteur3D normals[3] = {normal, normal, normal};
        raster_.triangle(p, normals, c);
    }
    // Hidden-line mode: the solid's feature edges in black over its facets.
    if (call.black_outlines) {
        scratch_.clear();
        feature_edges(m, {0.0f, 0.0f, 0.0f, 1.0f}, scratch_);
        draw_mesh(scratch_, modelview, projection);
    }
}

bool SoftwareRenderer::render(const SimulationState& app, const ViewState& view, int width, int height) {
    const Eclairage& lights = app.machine_settings.lights;
    if (!raster_.begin(width, height, lights.FondEcran)) return false;
    raster_.set_lights(std::span<const Light>(&lights.Lumieres[1], lights.DefinitionLumieres == 2 ? 2 : 1));

    const Matrice4x4 projection = projection_matrix(width, height);
    const Matrice4x4 camera = view_matrix(view);
    plan_scene(app, view, plan_);
    const Matrice4x4 world = multiply(camera, plan_.fixed);

    // In the view's order: the markers, the grid, the path, the solids, the tools, the arrows.
    build_markers(app, view, markers_);
    draw_mesh(markers_.camera, camera_matrix(view), projection);
    draw_mesh(markers_.view, camera, projection);
    if (plan_.grid) {
        Construire_Grille(app, scratch_);
        draw_mesh(scratch_, world, projection);
    }
    draw_mesh(markers_.world, world, projection);
    if (plan_.path) {
        raster_.set_transform(world, projection);
        for (const auto* path : {&app.program_state.Parcours_Outil, &app.program_state.Parcours_Bout_Outil})
            for (std::size_t i = 0; i + 1 < path->size(); ++i)
                raster_.line((*path)[i].Point, (*path)[i + 1].Point, colour_of((*path)[i].Couleur),
                             colour_of((*path)[i + 1].Couleur));
    }
    for (const SolidDrawCall& call : plan_.solids) draw_solid(call, multiply(camera, call.model), projection);
    for (const MeshDrawCall& call : plan_.meshes) {
        const bool current = call.mesh == kCurrentToolMesh;
        const int tool = current ? plan_.current_tool : call.mesh - kToolMeshBase;
        build_tool_mesh(app, tool, current && plan_.tool_red, current, scratch_);
        draw_mesh(scratch_, multiply(camera, call.model), projection);
    }
    for (std::size_t f = 1; f < markers_.arrows.size(); ++f) draw_mesh(markers_.arrows[f], world, projection);
    return true;
}

}  // namespace kestrel
