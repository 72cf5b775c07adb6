#include "gui/form_def_profil.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "base/catalogue.h"
#include "base/error.h"
#include "base/number_text.h"
#include "base/text.h"
#include "drafting/dxf_reader.h"
#include "drafting/geo_file.h"
#include "gui/qt_text.h"
#include "session/app_state.h"

namespace kestrel::gui {

using namespace drafting;

namespace {

constexpr int kMsgNoProfile = 8712;

QColor entity_colour(const Attributs_Element& a) {
    // Black and white entities show dark on the light canvas.
    const QColor c = qt_colour(static_cast<std::int32_t>(a.colour));
    return c.lightness() > 235 ? QColor(40, 40, 40) : c;
}

QPen entity_pen(const Attributs_Element& a) {
    QPen p(entity_colour(a), std::clamp<int>(a.width, 1, 6));
    p.setCosmetic(true);
    if (a.line_type == 1) p.setStyle(Qt::DashLine);
    if (a.line_type == 2) p.setStyle(Qt::DotLine);
    if (a.line_type == 3) p.setStyle(Qt::DashDotLine);
    if (a.line_type == 4) p.setStyle(Qt::DashDotDotLine);
    return p;
}

}  // namespace

// --- The canvas ---------------------------------------------------------------------------------

ProfileCanvas::ProfileCanvas(QWidget* parent) : QWidget(parent) {
    setObjectName("ZoneDessin");
    setMouseTracking(true);
    setMinimumSize(320, 240);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(250, 250, 246));
    setPalette(p);
}

QPointF ProfileCanvas::to_screen(double x, double y) const {
    return {origin_.x() + x * scale_, origin_.y() - y * scale_};
}

QPointF ProfileCanvas::to_drawing(QPointF p) const {
    return {(p.x() - origin_.x()) / scale_, (origin_.y() - p.y()) / scale_};
}

void ProfileCanvas::fit() {
    fitted_ = true;
    const std::optional<Box> b = drawing_ ? drawing_extents(*drawing_) : std::nullopt;
    if (!b) {
        scale_ = 4.0;
        origin_ = {width() / 2.0, height() / 2.0};
        update();
        return;
    }
    const double w = std::max(b->max.x - b->min.x, 1e-3), h = std::max(b->max.y - b->min.y, 1e-3);
    scale_ = 0.9 * std::min(width() / w, height() / h);
    const double cx = (b->min.x + b->max.x) / 2, cy = (b->min.y + b->max.y) / 2;
    origin_ = {width() / 2.0 - cx * scale_, height() / 2.0 + cy * scale_};
    update();
}

void ProfileCanvas::resizeEvent(QResizeEvent*) {
    if (!fitted_) fit();
}

void ProfileCanvas::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The axis of revolution (Y) and the radial axis (X), faint.
    p.setPen(QPen(QColor(200, 200, 210), 1, Qt::DashDotLine));
    const QPointF o = to_screen(0, 0);
    p.drawLine(QPointF(o.x(), 0), QPointF(o.x(), height()));
    p.drawLine(QPointF(0, o.y()), QPointF(width(), o.y()));
    if (!drawing_) return;
    const Dessin& d = *drawing_;
    const auto polyline = [&](const auto& pts, auto&& xy_of) {
        if (pts.size() < 2) return;
        QPainterPath path(to_screen(xy_of(pts[0]).x, xy_of(pts[0]).y));
        for (std::size_t i = 1; i < pts.size(); ++i) path.lineTo(to_screen(xy_of(pts[i]).x, xy_of(pts[i]).y));
        p.drawPath(path);
    };
    const auto same = [](const Vec2& v) { return v; };
    for (const Line& l : d.lines) {
        p.setPen(entity_pen(l.attributes));
        p.drawLine(to_screen(l.start.X, l.start.Y), to_screen(l.end.X, l.end.Y));
    }
    for (const Arc& a : d.arcs) {
        p.setPen(entity_pen(a.attributes));
        polyline(arc_chords(a), same);
    }
    for (const Ellipse& e : d.ellipses) {
        p.setPen(entity_pen(e.attributes));
        polyline(ellipse_points(e), same);
    }
    for (const Spline& s : d.splines) {
        p.setPen(entity_pen(s.attributes));
        polyline(Tessellation_Spline(s), [](const Point& q) { return xy(q); });
    }
    for (const PolyLine& l : d.polylines) {
        p.setPen(entity_pen(l.attributes));
        polyline(l.vertices, [](const Point& q) { return xy(q); });
    }
    for (const Point& q : d.points) {
        p.setPen(entity_pen(q.attributes));
        const QPointF c = to_screen(q.X, q.Y);
        p.drawLine(c - QPointF(3, 0), c + QPointF(3, 0));
        p.drawLine(c - QPointF(0, 3), c + QPointF(0, 3));
    }
    for (const Text& t : d.texts) {
        p.setPen(entity_colour(t.attributes));
        p.drawText(to_screen(t.insertion.X, t.insertion.Y), QString::fromStdString(t.text));
    }
}

void ProfileCanvas::wheelEvent(QWheelEvent* event) {
    // About the point under the cursor, as in the 3D view.
    const QPointF at = event->position();
    const QPointF held = to_drawing(at);
    scale_ *= std::pow(1.2, event->angleDelta().y() / 120.0);
    scale_ = std::clamp(scale_, 1e-6, 1e6);
    origin_ = {at.x() - held.x() * scale_, at.y() + held.y() * scale_};
    update();
}

void ProfileCanvas::mousePressEvent(QMouseEvent* event) { grab_ = to_drawing(event->position()); }

void ProfileCanvas::mouseMoveEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    if (event->buttons() & Qt::LeftButton) {
        origin_ = {at.x() - grab_.x() * scale_, at.y() + grab_.y() * scale_};
        update();
    }
    const QPointF q = to_drawing(at);
    emit cursor_moved(std::round(q.x() * 1000) / 1000, std::round(q.y() * 1000) / 1000);
}

// --- The window ---------------------------------------------------------------------------------

FormDefProfil::FormDefProfil(AppState& app, Holder* holder, Cutter* cutter, ProfileBuildState& state, QWidget* parent)
    : QDialog(parent), app_(app), holder_(holder), cutter_(cutter), state_(state) {
    setObjectName("FormDef_Profil");
    setWindowTitle(catalogue_text(app_, 10121));
    drawings_.emplace_back().name = "0";

    auto* barre = new QToolBar(this);
    const auto action = [&](int text, const char* name, auto f) {
        QAction* a = barre->addAction(catalogue_text(app_, text), this, f);
        a->setObjectName(name);
    };
    action(10101, "OuvrirDXF", [this] { open_drawing(false); });
    action(10031, "ChargerGeo", [this] { open_drawing(true); });
    action(10030, "SauverGeo", [this] { save_drawing(); });
    barre->addSeparator();
    action(10104, "DetectionProfil", [this] { detect(); });
    action(10110, "Simplifier", [this] { simplify(); });
    action(10049, "ZoomGlobal", [this] { canvas_->fit(); });

    canvas_ = new ProfileCanvas(this);
    canvas_->set_drawing(&drawings_.front());

    tolerance_ = new QLineEdit(QStringLiteral("0.55"), this);
    tolerance_->setObjectName("Tolerance");
    tolerance_->setMaximumWidth(70);
    layer_filter_ = new QCheckBox(catalogue_text(app_, 10040), this);
    layer_filter_->setObjectName("MultiCalques");
    layer_filter_->setChecked(true);
    const char* defauts[2] = {"1", "SK1"};
    auto* reglages = new QHBoxLayout;
    reglages->addWidget(new QLabel(catalogue_text(app_, 10018), this));
    reglages->addWidget(tolerance_);
    reglages->addSpacing(16);
    reglages->addWidget(layer_filter_);
    for (int k = 0; k < 2; ++k) {
        kept_[k] = new QLineEdit(QString::fromLatin1(defauts[k]), this);
        kept_[k]->setObjectName(QString("Calque%1").arg(k + 1));
        kept_[k]->setMaximumWidth(90);
        reglages->addWidget(kept_[k]);
    }
    reglages->addStretch(1);

    status_ = new QLabel(this);
    status_->setObjectName("Etat");
    connect(canvas_, &ProfileCanvas::cursor_moved, this, [this](double x, double y) {
        setWindowTitle(catalogue_text(app_, 10121) + "  " + catalogue_text(app_, 10120) +
                       QString::fromStdString(format_mask(x, "0.000") + "," + format_mask(y, "0.000")) + ")");
    });

    auto* boutons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(boutons, &QDialogButtonBox::accepted, this, &FormDefProfil::accept);
    connect(boutons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* d = new QVBoxLayout(this);
    d->addWidget(barre);
    d->addLayout(reglages);
    d->addWidget(canvas_, 1);
    d->addWidget(status_);
    d->addWidget(boutons);
    resize(900, 650);

    // The item's present profile, drawn as the starting point.
    const std::vector<Point_Profil>* present = holder_ ? &holder_->Profil : cutter_ ? &cutter_->Profil : nullptr;
    if (present != nullptr) Afficher_Contour_Existant(drawings_.front(), {present});
}

ProfileSettings FormDefProfil::settings() const {
    ProfileSettings s;
    const double t = parse_number(tolerance_->text().toStdString());
    s.tolerance = t;  // the detection refuses a tolerance that is not above 0, with its reason
    s.offset = offset_;
    s.filter_layers = layer_filter_->isChecked();
    s.kept_layers = {kept_[0]->text().toStdString(), kept_[1]->text().toStdString()};
    return s;
}

bool FormDefProfil::load(const QString& path) {
    const std::filesystem::path file = std_path(path);
    std::vector<Dessin> drawings;
    std::vector<Calque> layers;
    double offset = 0.0;
    try {
        if (to_lower_ascii(file.extension().string()) == ".geo") {
            Line view;
            Lire_Geo(app_, view, drawings, file);
            layer_filter_->setChecked(false);  // a ".geo" drawing keeps no layers
        } else {
            Lire_DXF(app_, file, drawings, layers);
            if (const auto found = RechercheValeur(drawings).offset) offset = *found;
        }
    } catch (const Error& e) {
        QMessageBox::warning(this, windowTitle(), QString::fromStdString(e.what()));
        return false;
    }
    if (drawings.empty()) drawings.emplace_back().name = "0";
    drawings_ = std::move(drawings);
    layers_ = std::move(layers);
    offset_ = offset;
    canvas_->set_drawing(&drawings_.front());
    canvas_->fit();
    status_->setText(path);
    return true;
}

void FormDefProfil::open_drawing(bool geo) {
    const QString path =
        QFileDialog::getOpenFileName(this, catalogue_text(app_, geo ? 10115 : 10113), qt_path(app_.machine_dir),
                                     qt_filter(catalogue_text(app_, geo ? 10112 : 8672)));
    if (!path.isEmpty()) load(path);
}

void FormDefProfil::save_drawing() {
    QString path = QFileDialog::getSaveFileName(this, catalogue_text(app_, 10111), qt_path(app_.machine_dir),
                                                qt_filter(catalogue_text(app_, 10112)));
    if (path.isEmpty()) return;
    try {
        Line view;
        Sauver_Geo(view, drawings_, std_path(path));
    } catch (const std::exception& e) {
        QMessageBox::warning(this, windowTitle(), QString::fromStdString(e.what()));
    }
}

bool FormDefProfil::detect() {
    std::vector<Point_Profil> profile;
    try {
        profile = CmdFull_Click(app_, drawings_.front(), settings());
    } catch (const UserCancelled&) {
        return false;
    } catch (const Error& e) {
        QMessageBox::warning(this, windowTitle(), QString::fromStdString(e.what()));
        return false;
    }
    return take(std::move(profile));
}

void FormDefProfil::simplify() {
    try {
        take(CmdOrderSimple(app_, drawings_.front(), settings().tolerance, 1.0));
    } catch (const Error& e) {
        QMessageBox::warning(this, windowTitle(), QString::fromStdString(e.what()));
    }
}

bool FormDefProfil::take(std::vector<Point_Profil> profile) {
    // Entry 0 is unused: a profile is at least two points.
    const std::size_t points = profile.size() >= 3 ? profile.size() - 1 : 0;
    if (points > 0) {
        state_.Profil_Construit = true;
        state_.built = std::move(profile);
    }
    // The detection turns and moves the drawing: it is framed again.
    canvas_->fit();
    status_->setText(points > 0 ? catalogue_text(app_, 10104) + QStringLiteral(" : %1 points").arg(points)
                                : QString::fromStdString(MyLoadResString(app_, kMsgNoProfile)));
    return points > 0;
}

void FormDefProfil::accept() {
    // As the editor closes: without a profile built yet, the drawing is ordered and chained; a
    // profile built now or before goes to the item.
    try {
        close_profile_editor(app_, drawings_.front(), settings().tolerance, state_, holder_, cutter_);
    } catch (const Error& e) {
        QMessageBox::warning(this, windowTitle(), QString::fromStdString(e.what()));
        return;
    }
    QDialog::accept();
}

}  // namespace kestrel::gui
