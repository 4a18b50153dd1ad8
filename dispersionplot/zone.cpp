/*
 * Draws the landing-zone map and its legend with a QPainter. ViewOf sizes one square ground window
 * around the pad that holds every finite landing point, flown-cloud ellipse, 95 % radius and field
 * shape, and each painter maps metres to pixels through that TView. PaintLandingZone paints in
 * layers, each over the one before: background, axes and grid, field and keep-out areas, point
 * clouds, ellipses and radii, pad, scale bar, north arrow and frame. It then fills the legend
 * column, whose TLegendColumn moves down by each row's wrapped height. LandingZoneRange reads the
 * same view back as data ranges, and WriteLandingZonePicture hands the painting to WritePicture.
 */
#include "dispersionplot/zone.h"

#include <QIODevice>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "dispersionplot/picture.h"
#include "plot/axis.h"

namespace {

// The plot, a square on the left; the legend in a column on its right.
constexpr int kWidth = 1000, kHeight = 750;
// A square plot, so equal east and north ranges from ViewOf give equal metres per pixel. Its right
// edge at 720 leaves a 25 px gap before the legend at 745.
const QRectF kPlot(80, 50, 640, 640);
constexpr double kLegendLeft = 745, kLegendWidth = 245;
// Vertices of each drawn ellipse outline; PixelRing closes the ring, so the outline has this many
// edges.
constexpr int kEllipseVertices = 181;

// Each cloud's colour, in the order of the kinds' names: stage 1 and 2 as
// flown (those of the histograms), then their ballistic landings.
QColor CloudColour(const TCloudKind& kind) {
    // Ballistic is tested first, so a ballistic cloud takes one of the two ballistic colours
    // whatever its stage.
    if (kind.ballistic)
        return kind.stage == 1 ? QColor(0x8e, 0x44, 0xad) : QColor(0x70, 0x70, 0x70);
    return kind.stage == 1 ? QColor(0x3a, 0x6e, 0xa5) : QColor(0xd9, 0x7b, 0x29);
}

// The fills are translucent so the grid drawn before them shows through.
const QColor kFieldFill(90, 170, 90, 45), kFieldLine(50, 125, 50);
const QColor kKeepOutFill(215, 70, 70, 45), kKeepOutLine(185, 45, 45);

QString Utf8(const std::string& text) {
    // The explicit size converts the whole std::string without depending on a terminator.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A distance for people: "12,5 m" below 100 m, "245 m" beyond.
QString MetresText(double metres, const std::string& separator) {
    char text[48];
    // One decimal below 100 m in absolute value: 12.46 gives "12.5" and -50 gives "-50.0", while
    // 245.3 gives "245".
    std::snprintf(text, sizeof text, std::fabs(metres) < 100 ? "%.1f" : "%.0f", metres);
    QString shown = QString::fromLatin1(text);
    // Every dot is replaced by the separator, which may be several characters: "," turns "12.5"
    // into "12,5".
    shown.replace(u'.', Utf8(separator));
    return shown + QStringLiteral(" m");
}

// A count with a thin space between thousands: "20 000".
QString CountText(std::uint64_t n) {
    QString digits = QString::number(n);
    // Inserting from the right keeps the indices still to visit valid. "20000" gets a space at 2
    // ("20 000"); "1234567" gets one at 4, then at 1 ("1 234 567").
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3) digits.insert(i, u'\u202f');
    return digits;
}

bool Finite(TGroundPoint p) {
    // Points with a NaN or infinite coordinate are left out of both the range and the drawing.
    return std::isfinite(p.east) && std::isfinite(p.north);
}

// Whether the ellipse can be drawn: a cloud of a few landings, finite.
bool Drawable(const TLandingCloud& cloud, const TLandingEllipse& e) {
    // Fewer than three landings never give an ellipse; the minor axis may be zero, but the major
    // axis must be positive.
    return cloud.Count() >= 3 && std::isfinite(e.major) && std::isfinite(e.minor) &&
           std::isfinite(e.center.x) && std::isfinite(e.center.y) && e.major > 0;
}

// The east and north ranges the plot shows: every point, ellipse, circle
// and area and the pad, on equal scales about their middle.
struct TView {
    // North maps bottom to top, so larger north values get smaller pixel rows and north points up.
    TAxisMap east, north;
    double side = 0.0;  // m across the plot
};

TView ViewOf(const TDispersionSummary& summary) {
    const TLandingZone& zone = summary.Zone();
    // The extents start at zero, so the pad (the origin) is always inside the view, even when no
    // point is finite.
    double e0 = 0, e1 = 0, n0 = 0, n1 = 0;  // the pad
    const auto add = [&](TGroundPoint p) {
        if (!Finite(p)) return;
        e0 = std::min(e0, p.east);
        e1 = std::max(e1, p.east);
        n0 = std::min(n0, p.north);
        n1 = std::max(n1, p.north);
    };
    const auto addCircle = [&](double r) {
        if (!std::isfinite(r) || r <= 0) return;
        // A circle about the pad adds only its bounding square's two opposite corners.
        add({-r, -r});
        add({r, r});
    };
    const TGroundFrame frame(zone.NominalAzimuth());
    for (std::size_t c = 0; c < zone.Clouds().size(); ++c) {
        const TLandingCloud& cloud = zone.Clouds()[c];
        for (const TLandingPoint& p : cloud.Points()) add(frame.At(p.x, p.y));
        // Ballistic clouds add only their points, matching what is painted for them.
        if (zone.Kinds()[c].ballistic) continue;
        // Only the ellipse of kLandingShares' last share is added to the range. A 73-vertex
        // outline is coarser than the drawn one but enough for the extents.
        const TLandingEllipse e = cloud.Ellipse(kLandingShares.back());
        if (Drawable(cloud, e))
            for (TGroundPoint p : EllipseOnGround(e, zone.NominalAzimuth(), 73)) add(p);
        // Only the 0.95 radius is added here; the 0.5 circle drawn later is not added to the
        // range.
        if (cloud.Count() > 0) addCircle(cloud.Radius(0.95));
    }
    const TLandingField& field = zone.Field();
    // A zero, negative or non-finite field radius adds nothing, because addCircle rejects it.
    addCircle(field.radius);
    for (const auto* polygons : {&field.areas, &field.keepOut})
        for (const TGroundPolygon& polygon : *polygons)
            for (const auto& ring : polygon.rings)
                for (TGroundPoint p : ring) add(p);
    // The larger span times 1.08, at least 20 m. With spans of 300 m east and 120 m north, side is
    // 324 m on both axes. With nothing but the pad, side is 21.6 m.
    const double side = std::max({e1 - e0, n1 - n0, 20.0}) * 1.08;
    // Centred on the middle of the extents, and side is at least 1.08 times each span, so both
    // ends keep a margin of at least 4 % of that span.
    const double ce = (e0 + e1) / 2, cn = (n0 + n1) / 2;
    return {TAxisMap({ce - side / 2, ce + side / 2}, kPlot.left(), kPlot.right()),
            TAxisMap({cn - side / 2, cn + side / 2}, kPlot.bottom(), kPlot.top()), side};
}

QPointF Pixel(const TView& v, TGroundPoint p) {
    return {v.east.ToPixel(p.east), v.north.ToPixel(p.north)};
}

QPolygonF PixelRing(const TView& v, const std::vector<TGroundPoint>& ring) {
    QPolygonF polygon;
    // One more slot for the closing vertex.
    polygon.reserve(static_cast<qsizetype>(ring.size() + 1));
    for (TGroundPoint p : ring) polygon << Pixel(v, p);
    // The first vertex is repeated to close the ring; Hatching walks consecutive vertex pairs
    // only, so it depends on this.
    if (!polygon.isEmpty()) polygon << polygon.front();
    return polygon;
}

// The rings of some polygons as one path, filled by the even-odd rule.
QPainterPath AreaPath(const TView& v, const std::vector<TGroundPolygon>& polygons) {
    QPainterPath path;
    // Inner rings of a polygon become holes. Because every polygon goes into one path, the overlap
    // of two polygons is left unfilled too.
    path.setFillRule(Qt::OddEvenFill);
    for (const TGroundPolygon& polygon : polygons)
        for (const auto& ring : polygon.rings)
            if (ring.size() >= 3) path.addPolygon(PixelRing(v, ring));
    return path;
}

// Lines at 45° every `pitch` pixels across the inside of `rings` by the
// even-odd rule, as segments: computed here rather than clipped, for the
// SVG keeps no clipping.
std::vector<QLineF> Hatching(const std::vector<QPolygonF>& rings, double pitch) {
    // Along u = x + y the hatching lines are u = constant; v = x - y runs
    // along them.
    double u0 = INFINITY, u1 = -INFINITY;
    // u spans every vertex of every ring; no hatching line outside [u0, u1] can cross them.
    for (const QPolygonF& ring : rings)
        for (const QPointF& p : ring) {
            u0 = std::min(u0, p.x() + p.y());
            u1 = std::max(u1, p.x() + p.y());
        }
    std::vector<QLineF> lines;
    // No vertex leaves u0 infinite and above u1, and any NaN makes the comparison false, so
    // nothing is hatched.
    if (!(u0 <= u1)) return lines;
    std::vector<double> crossings;
    // u runs over multiples of pitch, so separate calls share aligned lines: with pitch 8 and u0 =
    // 130, the first line is u = 136. The loop stops once 100000 segments exist.
    for (double u = std::ceil(u0 / pitch) * pitch; u <= u1 && lines.size() < 100000; u += pitch) {
        crossings.clear();
        for (const QPolygonF& ring : rings)
            for (qsizetype i = 0; i + 1 < ring.size(); ++i) {
                const double ua = ring[i].x() + ring[i].y(), ub = ring[i + 1].x() + ring[i + 1].y();
                // The half-open test counts a vertex lying exactly on the line in only one of its
                // two edges, which keeps the number of crossings even.
                if ((ua <= u) == (ub <= u)) continue;
                const double va = ring[i].x() - ring[i].y(), vb = ring[i + 1].x() - ring[i + 1].y();
                // The edge's v is interpolated linearly at u; ua and ub straddle u here, so ub -
                // ua is never zero.
                crossings.push_back(va + (u - ua) / (ub - ua) * (vb - va));
            }
        // Once sorted, the crossings pair up as the inside intervals of the even-odd rule: first
        // with second, third with fourth.
        std::sort(crossings.begin(), crossings.end());
        for (std::size_t k = 0; k + 1 < crossings.size(); k += 2) {
            const double a = crossings[k], b = crossings[k + 1];
            // x = (u + v) / 2 and y = (u - v) / 2 invert the change of axes: u = 100, v = 20 gives
            // (60, 40).
            lines.emplace_back(QPointF((u + a) / 2, (u - a) / 2),
                               QPointF((u + b) / 2, (u - b) / 2));
        }
    }
    return lines;
}

void PaintField(QPainter& p, const TView& v, const TLandingField& field) {
    p.setPen(QPen(kFieldLine, 1.2));
    p.setBrush(kFieldFill);
    // The circle is centred on the pad; the east scale stands for both axes because they are
    // equal.
    if (field.radius > 0 && std::isfinite(field.radius)) {
        const double r = field.radius * v.east.Scale();
        p.drawEllipse(Pixel(v, {0, 0}), r, r);
    }
    // Field areas are filled by the even-odd path over the circle.
    if (!field.areas.empty()) p.drawPath(AreaPath(v, field.areas));
    if (field.keepOut.empty()) return;
    p.setPen(QPen(kKeepOutLine, 1.2));
    p.setBrush(kKeepOutFill);
    // Keep-out areas are painted after the field, so their red covers it.
    p.drawPath(AreaPath(v, field.keepOut));
    // Each polygon hatched on its own: overlapping areas stay hatched.
    p.setPen(QPen(kKeepOutLine, 0.8));
    // The rings of one polygon are hatched together, so its holes stay unhatched.
    for (const TGroundPolygon& polygon : field.keepOut) {
        std::vector<QPolygonF> rings;
        for (const auto& ring : polygon.rings)
            if (ring.size() >= 3) rings.push_back(PixelRing(v, ring));
        // The pitch is in pixels, so the hatching density does not change with the map's scale.
        for (const QLineF& line : Hatching(rings, 8.0)) p.drawLine(line);
    }
}

// The points of a cloud: small squares, one path.
void PaintPoints(QPainter& p, const TView& v, const TLandingCloud& cloud, double azimuth,
                 const QColor& colour) {
    const TGroundFrame frame(azimuth);
    QPainterPath dots;
    // Each point is a square 2.4 px wide.
    constexpr double half = 1.2;
    for (const TLandingPoint& point : cloud.Points()) {
        const TGroundPoint g = frame.At(point.x, point.y);
        if (!Finite(g)) continue;
        const QPointF at = Pixel(v, g);
        // All squares are gathered into one path and filled in a single call.
        dots.addRect(at.x() - half, at.y() - half, 2 * half, 2 * half);
    }
    QColor fill = colour;
    // Partly transparent, so the points of overlapping clouds stay visible.
    fill.setAlpha(150);
    p.fillPath(dots, fill);
}

void PaintPad(QPainter& p, QPointF at) {
    p.setPen(QPen(Qt::black, 1.0));
    p.setBrush(Qt::white);
    // A triangle with its apex up over the pad, then a dot on the pad itself.
    p.drawPolygon(QPolygonF({at + QPointF(0, -8), at + QPointF(7, 5), at + QPointF(-7, 5)}));
    p.setBrush(Qt::black);
    p.drawEllipse(at, 1.5, 1.5);
}

// A box of white under what is drawn over the points.
void Backdrop(QPainter& p, const QRectF& box) {
    p.setPen(QPen(QColor(160, 160, 160), 0.8));
    p.setBrush(QColor(255, 255, 255, 220));
    p.drawRect(box);
}

void PaintScaleBar(QPainter& p, const TView& v, const std::string& separator) {
    // The bar is one tick step long, so its label is a round value; when the step is not valid, no
    // bar is drawn.
    const TTickStep step = TickStep(v.side, 5);
    if (!step.Valid()) return;
    const double length = step.Value() * v.east.Scale();
    // Bottom-left corner of the map: the bar starts 12 px inside the box, and 24 px of width go to
    // the margins around it.
    const QRectF box(kPlot.left() + 10, kPlot.bottom() - 42, length + 24, 32);
    Backdrop(p, box);
    const double y = box.bottom() - 10, x0 = box.left() + 12, x1 = x0 + length;
    p.setPen(QPen(Qt::black, 2.0));
    p.drawLine(QPointF(x0, y), QPointF(x1, y));
    p.setPen(QPen(Qt::black, 1.0));
    p.drawLine(QPointF(x0, y - 5), QPointF(x0, y + 3));
    p.drawLine(QPointF(x1, y - 5), QPointF(x1, y + 3));
    p.drawText(QRectF(x0, box.top() + 2, length, 16), Qt::AlignCenter,
               Utf8(TickLabel(step.Value(), step, separator)) + QStringLiteral(" m"));
}

void PaintNorth(QPainter& p) {
    // Top-right corner of the map.
    const QRectF box(kPlot.right() - 40, kPlot.top() + 10, 30, 50);
    Backdrop(p, box);
    const double x = box.center().x();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    // An arrowhead pointing up, notched at its base.
    p.drawPolygon(QPolygonF({QPointF(x, box.top() + 20), QPointF(x + 7, box.bottom() - 6),
                             QPointF(x, box.bottom() - 11), QPointF(x - 7, box.bottom() - 6)}));
    p.setPen(Qt::black);
    p.drawText(QRectF(box.left(), box.top() + 2, box.width(), 16), Qt::AlignCenter,
               QStringLiteral("N"));
}

void PaintAxes(QPainter& p, const TView& v, const std::string& separator) {
    // One step for both axes, because their scales are equal.
    const TTickStep step = TickStep(v.side, 8);
    // min and max put each range in ascending order whichever way its pixels run; for north,
    // bottom maps to the smaller value.
    const auto range = [&](const TAxisMap& map, double from, double to) {
        return TRange{std::min(map.ToValue(from), map.ToValue(to)),
                      std::max(map.ToValue(from), map.ToValue(to))};
    };
    const std::vector<double> east = TickValues(range(v.east, kPlot.left(), kPlot.right()), step);
    const std::vector<double> north = TickValues(range(v.north, kPlot.bottom(), kPlot.top()), step);
    // The light grid comes first, so everything else draws over it.
    p.setPen(QPen(QColor(225, 225, 225), 1.0));
    for (double e : east)
        p.drawLine(QPointF(v.east.ToPixel(e), kPlot.top()),
                   QPointF(v.east.ToPixel(e), kPlot.bottom()));
    for (double n : north)
        p.drawLine(QPointF(kPlot.left(), v.north.ToPixel(n)),
                   QPointF(kPlot.right(), v.north.ToPixel(n)));
    p.setPen(Qt::black);
    for (double e : east) {
        const double x = v.east.ToPixel(e);
        p.drawLine(QPointF(x, kPlot.bottom()), QPointF(x, kPlot.bottom() + 4));
        p.drawText(QRectF(x - 40, kPlot.bottom() + 6, 80, 16), Qt::AlignCenter,
                   Utf8(TickLabel(e, step, separator)));
    }
    for (double n : north) {
        const double y = v.north.ToPixel(n);
        p.drawLine(QPointF(kPlot.left() - 4, y), QPointF(kPlot.left(), y));
        p.drawText(QRectF(kPlot.left() - 78, y - 8, 72, 16), Qt::AlignRight | Qt::AlignVCenter,
                   Utf8(TickLabel(n, step, separator)));
    }
    p.drawText(QRectF(kPlot.left(), kPlot.bottom() + 26, kPlot.width(), 18), Qt::AlignCenter,
               QStringLiteral("Est (m)"));
    // The north title sits above the top-left corner of the map.
    p.drawText(QRectF(kPlot.left() - 78, kPlot.top() - 22, 150, 18),
               Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Nord (m)"));
}

// The legend's column: one row a sample and its text, wrapped.
class TLegendColumn {
  public:
    // Rows go down from the top of the plot; y_ is where the next one starts.
    explicit TLegendColumn(QPainter& p) : p_(p) {}

    template <typename TSample>
    void Entry(const QString& text, TSample sample) {
        // Text begins 34 px right of the 28 px sample; the 200 px height only bounds the wrapping.
        const QRectF textArea(kLegendLeft + 34, y_, kLegendWidth - 34, 200);
        p_.setPen(Qt::black);
        // The text is measured before drawing so y_ can move past however many lines the wrapping
        // made.
        const QRectF used = p_.boundingRect(textArea, Qt::AlignLeft | Qt::TextWordWrap, text);
        p_.drawText(textArea, Qt::AlignLeft | Qt::TextWordWrap, text);
        // save and restore keep the sample's pen and brush from leaking into later rows.
        p_.save();
        sample(QRectF(kLegendLeft, y_, 28, 16));
        p_.restore();
        // A row is at least 18 px tall (the sample is 16), then 6 px of spacing.
        y_ += std::max(18.0, used.height()) + 6;
    }
    // A line of text under the entry before, indented.
    void Note(const QString& text, const QColor& colour = QColor(70, 70, 70)) {
        // Starting 4 px above y_ pulls the note up against the entry before it.
        const QRectF textArea(kLegendLeft + 34, y_ - 4, kLegendWidth - 34, 200);
        p_.setPen(colour);
        const QRectF used = p_.boundingRect(textArea, Qt::AlignLeft | Qt::TextWordWrap, text);
        p_.drawText(textArea, Qt::AlignLeft | Qt::TextWordWrap, text);
        y_ += used.height() + 4;
    }

  private:
    QPainter& p_;
    double y_ = kPlot.top();
};

}  // namespace

std::vector<TGroundPoint> EllipseOnGround(const TLandingEllipse& ellipse, double azimuth,
                                          int vertices) {
    const TGroundFrame frame(azimuth);
    // The angle is converted from degrees to radians for rotation in the launch frame.
    const double angle = ellipse.angle * std::numbers::pi / 180.0;
    const double ca = std::cos(angle), sa = std::sin(angle);
    std::vector<TGroundPoint> ring;
    // Zero or negative vertices reserve nothing, and the loop gives an empty ring.
    ring.reserve(static_cast<std::size_t>(std::max(vertices, 0)));
    for (int k = 0; k < vertices; ++k) {
        // k = 0 gives t = 0: a = major, b = 0, the end of the major axis. With 181 vertices,
        // ring[90] has t ≈ 179°, near the other end.
        const double t = 2.0 * std::numbers::pi * k / vertices;
        const double a = ellipse.major * std::cos(t), b = ellipse.minor * std::sin(t);
        // The ellipse point is rotated by its angle about its centre, then turned into east and
        // north by the launch frame at the azimuth.
        ring.push_back(
            frame.At(ellipse.center.x + a * ca - b * sa, ellipse.center.y + a * sa + b * ca));
    }
    return ring;
}

std::vector<TGroundPoint> CircleOnGround(double radius, int vertices) {
    std::vector<TGroundPoint> ring;
    ring.reserve(static_cast<std::size_t>(std::max(vertices, 0)));
    for (int k = 0; k < vertices; ++k) {
        const double t = 2.0 * std::numbers::pi * k / vertices;
        // k = 0 is (radius, 0), due east; t grows counterclockwise toward north.
        ring.push_back({radius * std::cos(t), radius * std::sin(t)});
    }
    return ring;
}

QSize LandingZonePictureSize(const TDispersionSummary&) {
    // The summary does not change the size.
    return {kWidth, kHeight};
}

QRectF LandingZonePlotArea() {
    return kPlot;
}

TDataRange LandingZoneRange(const TDispersionSummary& summary) {
    const TView v = ViewOf(summary);
    // Left to right and bottom to top, so both ranges come out ascending, from the same ViewOf the
    // painting uses.
    return {{v.east.ToValue(kPlot.left()), v.east.ToValue(kPlot.right())},
            {v.north.ToValue(kPlot.bottom()), v.north.ToValue(kPlot.top())}};
}

void PaintLandingZone(QPainter& p, const TDispersionSummary& summary,
                      const std::string& separator) {
    const TLandingZone& zone = summary.Zone();
    // Two stages are assumed when the summary has an "apogee2" value; CloudLabel receives this.
    const bool twoStage = summary.Find("apogee2").has_value();
    const double azimuth = zone.NominalAzimuth();
    // The whole picture is cleared to white before anything is drawn.
    p.fillRect(QRect(QPoint(0, 0), LandingZonePictureSize(summary)), Qt::white);
    p.setRenderHint(QPainter::Antialiasing);
    const TView v = ViewOf(summary);

    p.setPen(Qt::black);
    p.drawText(QRectF(kPlot.left(), 8, kPlot.width(), 22), Qt::AlignCenter,
               QStringLiteral("Zone de chute, %1 vols").arg(CountText(summary.Flown())));
    // Axes and grid first, the field over them.
    PaintAxes(p, v, separator);
    PaintField(p, v, zone.Field());

    // The ballistic clouds under those as flown.
    std::vector<std::size_t> order;
    for (std::size_t c = 0; c < zone.Kinds().size(); ++c)
        if (zone.Kinds()[c].ballistic) order.push_back(c);
    for (std::size_t c = 0; c < zone.Kinds().size(); ++c)
        if (!zone.Kinds()[c].ballistic) order.push_back(c);
    for (std::size_t c : order)
        PaintPoints(p, v, zone.Clouds()[c], azimuth, CloudColour(zone.Kinds()[c]));

    // The model's ellipses and the measured radii of each cloud as flown;
    // a label that would cover one drawn before is left out (the ellipses
    // of a tight cloud lie close together).
    p.setBrush(Qt::NoBrush);
    std::vector<QRectF> labels;
    // The first label to take a place keeps it; labels are checked only against other labels, not
    // against lines or points.
    const auto label = [&](const QRectF& area, int flags, const QString& text) {
        const QRectF used = p.boundingRect(area, flags, text);
        for (const QRectF& other : labels)
            if (other.intersects(used)) return;
        labels.push_back(used);
        p.drawText(area, flags, text);
    };
    for (std::size_t c = 0; c < zone.Kinds().size(); ++c) {
        const TCloudKind& kind = zone.Kinds()[c];
        const TLandingCloud& cloud = zone.Clouds()[c];
        // No ellipses or radii for ballistic or empty clouds.
        if (kind.ballistic || cloud.Count() == 0) continue;
        const QColor line = CloudColour(kind).darker(150);
        // Shares are walked from last to first, so the labels of later shares in kLandingShares
        // claim their place first.
        for (auto share = kLandingShares.rbegin(); share != kLandingShares.rend(); ++share) {
            const TLandingEllipse e = cloud.Ellipse(*share);
            if (!Drawable(cloud, e)) continue;
            const std::vector<TGroundPoint> ring = EllipseOnGround(e, azimuth, kEllipseVertices);
            p.setPen(QPen(line, 1.0));
            p.drawPolygon(PixelRing(v, ring));
            // The label beyond the end of the major axis, the side away from
            // the middle of the picture kept.
            const QPointF end = Pixel(v, ring.front());
            const QPointF other = Pixel(v, ring[ring.size() / 2]);
            // Of the two ends of the major axis, the one with the larger x takes the label.
            const QPointF tip = end.x() >= other.x() ? end : other;
            p.setPen(line);
            // Inside the map: on the tip's left near its right edge.
            const bool room = tip.x() + 47 <= kPlot.right();
            label(QRectF(room ? tip.x() + 3 : tip.x() - 47, tip.y() - 8, 44, 16),
                  (room ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter,
                  QStringLiteral("%1 %").arg(std::lround(*share * 100)));
        }
        QPen dashed(line, 1.2, Qt::DashLine);
        for (double share : {0.5, 0.95}) {
            // Measured radii are circles about the pad, not about the cloud's centre.
            const double r = cloud.Radius(share) * v.east.Scale();
            if (!std::isfinite(r) || r <= 0) continue;
            p.setPen(dashed);
            p.drawEllipse(Pixel(v, {0, 0}), r, r);
            // The name where the circle crosses the north-west diagonal.
            const QPointF at = Pixel(v, {0, 0}) + QPointF(-r, -r) * std::numbers::sqrt2 / 2;
            p.setPen(line);
            label(QRectF(at.x() - 34, at.y() - 16, 32, 16), Qt::AlignRight | Qt::AlignBottom,
                  share == 0.5 ? QStringLiteral("R50") : QStringLiteral("R95"));
        }
    }
    // The pad goes over clouds and ellipses so it stays visible.
    PaintPad(p, Pixel(v, {0, 0}));
    // With no cloud kinds, a boxed message fills the middle of the map.
    if (zone.Kinds().empty()) {
        Backdrop(p, QRectF(kPlot.center() - QPointF(220, 30), QSizeF(440, 60)));
        p.setPen(Qt::black);
        p.drawText(QRectF(kPlot.center() - QPointF(220, 30), QSizeF(440, 60)),
                   Qt::AlignCenter | Qt::TextWordWrap,
                   QStringLiteral("Aucun point de chute : ni vent, ni parachute, "
                                  "rien en travers du plan"));
    }
    // Scale bar and north arrow come after the data, so their backdrops hide points beneath them.
    PaintScaleBar(p, v, separator);
    PaintNorth(p);
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);
    // The frame is drawn last, over everything in the plot.
    p.drawRect(kPlot);

    TLegendColumn legend(p);
    legend.Entry(QStringLiteral("Pas de tir"),
                 [&](const QRectF& r) { PaintPad(p, r.center() + QPointF(0, 1)); });
    const TLandingField& field = zone.Field();
    if (field.radius > 0 || !field.areas.empty())
        legend.Entry(
            field.radius > 0
                ? QStringLiteral("Terrain (rayon %1)").arg(MetresText(field.radius, separator))
                : QStringLiteral("Terrain"),
            [&](const QRectF& r) {
                p.setPen(QPen(kFieldLine, 1.2));
                p.setBrush(kFieldFill);
                p.drawRect(r.adjusted(2, 2, -2, -2));
            });
    if (!field.keepOut.empty())
        legend.Entry(QStringLiteral("Zones interdites"), [&](const QRectF& r) {
            const QRectF box = r.adjusted(2, 2, -2, -2);
            p.setPen(QPen(kKeepOutLine, 1.2));
            p.setBrush(kKeepOutFill);
            p.drawRect(box);
            p.setPen(QPen(kKeepOutLine, 0.8));
            const QPolygonF ring({box.topLeft(), box.topRight(), box.bottomRight(),
                                  box.bottomLeft(), box.topLeft()});
            // The sample is hatched by the same routine as the map, over a closed rectangle, at
            // pitch 6.
            for (const QLineF& line : Hatching({ring}, 6.0)) p.drawLine(line);
        });
    bool anyFlown = false;
    for (std::size_t c = 0; c < zone.Kinds().size(); ++c) {
        const TCloudKind& kind = zone.Kinds()[c];
        const TLandingCloud& cloud = zone.Clouds()[c];
        const QColor colour = CloudColour(kind);
        // Every kind gets a row, ballistic and empty ones included; only flown kinds with points
        // get the radii note.
        legend.Entry(Utf8(CloudLabel(kind, twoStage)), [&](const QRectF& r) {
            QColor fill = colour;
            fill.setAlpha(150);
            // Four 3 px dots in the cloud's translucent colour.
            for (const QPointF d : {QPointF(6, 9), QPointF(12, 5), QPointF(15, 11), QPointF(21, 7)})
                p.fillRect(QRectF(r.topLeft() + d - QPointF(1.5, 1.5), QSizeF(3, 3)), fill);
        });
        if (kind.ballistic || cloud.Count() == 0) continue;
        anyFlown = true;
        // The note takes the darker colour of that cloud's ellipses and circles.
        legend.Note(QStringLiteral("R50 : %1, R95 : %2")
                        .arg(MetresText(cloud.Radius(0.5), separator),
                             MetresText(cloud.Radius(0.95), separator)),
                    colour.darker(150));
    }
    // The ellipse and radius keys appear only when some flown cloud was drawn.
    if (anyFlown) {
        legend.Entry(QStringLiteral("Ellipses 50, 90, 95, 99 % (loi normale ajustée)"),
                     [&](const QRectF& r) {
                         p.setPen(QPen(QColor(60, 60, 60), 1.0));
                         p.setBrush(Qt::NoBrush);
                         p.drawEllipse(r.center(), 12, 6);
                     });
        legend.Entry(QStringLiteral("R50 / R95 mesurés"), [&](const QRectF& r) {
            p.setPen(QPen(QColor(60, 60, 60), 1.2, Qt::DashLine));
            p.drawLine(QPointF(r.left() + 2, r.center().y()),
                       QPointF(r.right() - 2, r.center().y()));
        });
    }
    // The largest number of points kept by any cloud; when it is below the flights flown, a note
    // gives that count.
    std::uint64_t shown = 0;
    for (const TLandingCloud& cloud : zone.Clouds())
        shown = std::max<std::uint64_t>(shown, cloud.Points().size());
    if (shown > 0 && shown < summary.Flown())
        legend.Note(QStringLiteral("Points : les %1 premiers vols").arg(CountText(shown)));
}

bool WriteLandingZonePicture(QIODevice& device, bool svg, const TDispersionSummary& summary,
                             const std::string& separator) {
    // The size and title go to WritePicture; summary and separator are captured by reference for
    // the paint callback.
    return WritePicture(device, svg, LandingZonePictureSize(summary),
                        QStringLiteral("Zone de chute"),
                        [&](QPainter& p) { PaintLandingZone(p, summary, separator); });
}
