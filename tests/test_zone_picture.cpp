// The Zone de chute picture of a summary whose landings are known: where
// its points, ellipses, circles and areas are drawn, and its bytes.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <numbers>

#include "dispersion/summary.h"
#include "dispersionplot/zone.h"

namespace {

// A cloud of 400 landings on a grid around (200, 0) of the launch frame,
// 6 m apart down-range and 2 m across, flown towards the east (azimuth
// 90°: east = x, north = y); a field of 400 m with a keep-out square.
TDispersionSummary KnownCloud() {
    TLandingRows rows;
    rows.landing = true;
    rows.space = true;
    TLandingField field;
    field.radius = 400;
    field.keepOut.push_back({{{{-250, 150}, {-150, 150}, {-150, 250}, {-250, 250}}}});
    TDispersionSummary summary(0, false, rows, {},
                               TLandingZone(CloudKinds(false, true, false), field, 90.0, {}));
    TVariantOutcome outcome;
    for (int i = 0; i < 20; ++i)
        for (int j = 0; j < 20; ++j) {
            outcome.results.landingX1 = 200 + 6 * (i - 9.5);
            outcome.results.landingY1 = 2 * (j - 9.5);
            summary.Add(outcome);
        }
    return summary;
}

struct TPicture {
    QImage image;
    TDataRange range;
    QRectF plot;

    QPoint At(double east, double north) const {
        return {
            static_cast<int>(std::lround(
                plot.left() + (east - range.x.min) / (range.x.max - range.x.min) * plot.width())),
            static_cast<int>(
                std::lround(plot.bottom() -
                            (north - range.y.min) / (range.y.max - range.y.min) * plot.height()))};
    }
    // The pixels around (east, north), `half` pixels either way, that
    // `match` takes.
    template <typename TMatch>
    int Count(double east, double north, int half, TMatch match) const {
        const QPoint c = At(east, north);
        int n = 0;
        for (int y = c.y() - half; y <= c.y() + half; ++y)
            for (int x = c.x() - half; x <= c.x() + half; ++x) n += match(image.pixelColor(x, y));
        return n;
    }
};

TPicture Paint(const TDispersionSummary& summary) {
    TPicture p{QImage(LandingZonePictureSize(summary), QImage::Format_RGB32),
               LandingZoneRange(summary), LandingZonePlotArea()};
    QPainter painter(&p.image);
    PaintLandingZone(painter, summary, ",");
    return p;
}

// The stage's dots: a light blue.
bool Dot(const QColor& c) {
    return c.blue() - c.red() > 40 && c.red() > 100 && c.blue() > 180;
}
// The ellipses' and circles' dark blue.
bool Line(const QColor& c) {
    return c.blue() - c.red() > 30 && c.blue() < 160;
}
bool Red(const QColor& c) {
    return c.red() - c.blue() > 40 && c.red() - c.green() > 40;
}
bool Green(const QColor& c) {
    return c.green() - c.red() > 30 && c.green() - c.blue() > 30;
}

TEST(ZonePicture, ItsMapIsSquareAndHoldsTheFieldThePointsAndThePad) {
    const TDispersionSummary summary = KnownCloud();
    const TDataRange range = LandingZoneRange(summary);
    const QRectF plot = LandingZonePlotArea();
    EXPECT_NEAR((range.x.max - range.x.min) / plot.width(),
                (range.y.max - range.y.min) / plot.height(), 1e-9);
    EXPECT_LT(range.x.min, -400);
    EXPECT_GT(range.x.max, 400);
    EXPECT_LT(range.y.min, -400);
    EXPECT_GT(range.y.max, 400);
}

// The points where they landed, the ellipses of the fitted law along east,
// the measured radii around the pad, the field's circle and the keep-out
// square: each where it belongs, and nothing of the cloud elsewhere.
TEST(ZonePicture, PointsEllipsesCirclesAndAreasAreWhereTheyBelong) {
    const TDispersionSummary summary = KnownCloud();
    const TLandingCloud& cloud = summary.Zone().Clouds()[0];
    ASSERT_EQ(cloud.Count(), 400u);
    const TPicture p = Paint(summary);

    EXPECT_GT(p.Count(200, 0, 6, Dot), 30);
    EXPECT_GT(p.Count(170, -15, 4, Dot), 10);
    // North-east of the pad, west and south of it: no landing.
    for (const auto& [east, north] : {std::pair{60.0, 60.0}, {-110.0, -40.0}, {120.0, -110.0}})
        EXPECT_EQ(p.Count(east, north, 6, Dot) + p.Count(east, north, 6, Line), 0)
            << east << ' ' << north;

    // The 99 % ellipse: along east its half-axis is k σx, across k σy, with
    // k² = -2 ln 0.01; nothing drawn beyond it across.
    const TLandingEllipse e = cloud.Ellipse(0.99);
    EXPECT_NEAR(e.angle, 0.0, 1e-6);
    EXPECT_GT(e.major, 3 * e.minor);
    const double k = std::sqrt(-2 * std::log(0.01));
    EXPECT_NEAR(e.minor, k * std::sqrt(cloud.CovYY()), 1e-9);
    // In the launch frame y is to the left of a rail pointing east: north.
    EXPECT_GT(p.Count(200, e.minor, 2, Line), 0);
    EXPECT_GT(p.Count(200, -e.minor, 2, Line), 0);
    EXPECT_GT(p.Count(200 - e.major, 0, 2, Line), 0);
    EXPECT_EQ(p.Count(200, e.minor + 25, 3, Line), 0);

    // R50 and R95, dashed circles around the pad: most of the places along
    // them on the side away from the cloud are drawn.
    for (double share : {0.5, 0.95}) {
        const double r = cloud.Radius(share);
        ASSERT_GT(r, 150);
        int drawn = 0;
        for (int a = 0; a < 24; ++a) {
            const double t = std::numbers::pi * (0.6 + 0.8 * a / 24.0);  // the west side
            drawn += p.Count(r * std::cos(t), r * std::sin(t), 1, Line) > 0;
        }
        EXPECT_GE(drawn, 10) << share;
    }

    // The field's circle, and the keep-out square tinted and hatched inside.
    EXPECT_GT(p.Count(0, -400, 2, Green), 0);
    EXPECT_GT(p.Count(400 * std::cos(2.5), 400 * std::sin(2.5), 2, Green), 0);
    EXPECT_GT(p.Count(-200, 200, 10, Red), 20);
    EXPECT_EQ(p.Count(-200, 100, 10, Red), 0);
}

// The same summary gives the same PNG and SVG bytes every time; the PNG is
// the picture painted.
TEST(ZonePicture, ItsBytesAreTheSameEveryTime) {
    const TDispersionSummary summary = KnownCloud();
    QByteArray bytes[2][2];
    for (int svg = 0; svg < 2; ++svg)
        for (int time = 0; time < 2; ++time) {
            QBuffer buffer(&bytes[svg][time]);
            ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
            ASSERT_TRUE(WriteLandingZonePicture(buffer, svg == 1, summary, ","));
        }
    EXPECT_EQ(bytes[0][0], bytes[0][1]);
    EXPECT_EQ(bytes[1][0], bytes[1][1]);
    EXPECT_EQ(QImage::fromData(bytes[0][0]).convertToFormat(QImage::Format_RGB32),
              Paint(summary).image);
    EXPECT_TRUE(bytes[1][0].contains("<title>Zone de chute</title>"));
    EXPECT_TRUE(bytes[1][0].contains("stroke-dasharray"));
}

// A dispersion that reports no landing still has a picture: the pad alone.
TEST(ZonePicture, WithoutLandingsThePadIsAlone) {
    const TDispersionSummary summary(0, false);
    ASSERT_TRUE(summary.Zone().Kinds().empty());
    const TPicture p = Paint(summary);
    EXPECT_GT(p.Count(0, 0, 4, [](const QColor& c) { return c.value() < 60; }), 3);
}

// An ellipse of the launch frame turned onto the ground keeps its axes:
// the first vertex at the end of its major axis, for any rail azimuth.
TEST(ZonePicture, EllipsesTurnOntoTheGroundWithTheFrame) {
    TLandingEllipse e;
    e.center = {100, -20};
    e.major = 30;
    e.minor = 10;
    e.angle = 30;
    for (double azimuth : {0.0, 45.0, 90.0, 200.0}) {
        const std::vector<TGroundPoint> ring = EllipseOnGround(e, azimuth, 8);
        ASSERT_EQ(ring.size(), 8u);
        const double a = 30 * std::numbers::pi / 180;
        const TGroundPoint tip = GroundOf(100 + 30 * std::cos(a), -20 + 30 * std::sin(a), azimuth);
        EXPECT_NEAR(ring[0].east, tip.east, 1e-9) << azimuth;
        EXPECT_NEAR(ring[0].north, tip.north, 1e-9) << azimuth;
        const TGroundPoint centre = GroundOf(100, -20, azimuth);
        // A quarter turn on: the end of the minor axis.
        EXPECT_NEAR(std::hypot(ring[2].east - centre.east, ring[2].north - centre.north), 10, 1e-9);
    }
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
