// The chart widget, offscreen: axis ranges, tick labels, the colours of the
// drawn segments, the mouse zoom and pan, and the one redraw after a run.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "charts/chart.h"
#include "plot/axis.h"
#include "plot/plot.h"

namespace {

// Counts the paints a widget receives.
class TPaintCounter : public QObject {
  public:
    int paints = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

QImage Render(TChart& chart) {
    QImage image(chart.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::gray);
    chart.render(&image);
    return image;
}

QRgb Rgb(TPlotColour colour) {
    return qRgb(colour & 0xFF, colour >> 8 & 0xFF, colour >> 16 & 0xFF);
}

// The widget pixel where a value lies at the chart's current ranges.
QPoint PixelOf(const TChart& chart, double x, double y) {
    const QRect plot = chart.PlotRect();
    const TDataRange range = *chart.VisibleRange();
    const TAxisMap xMap(range.x, plot.left(), plot.right());
    const TAxisMap yMap(range.y, plot.bottom(), plot.top());
    return {static_cast<int>(std::lround(xMap.ToPixel(x))),
            static_cast<int>(std::lround(yMap.ToPixel(y)))};
}

// Whether any pixel within `radius` of p has the colour.
bool ColourNear(const QImage& image, QPoint p, int radius, QRgb colour) {
    for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) {
            if (image.pixel(p.x() + dx, p.y() + dy) == colour) return true;
        }
    }
    return false;
}

void SendMouse(TChart& chart, QEvent::Type type, QPoint at, Qt::MouseButton button,
               Qt::MouseButtons held) {
    QMouseEvent event(type, QPointF(at), QPointF(chart.mapToGlobal(at)), button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(&chart, &event);
}

void Drag(TChart& chart, Qt::MouseButton button, QPoint from, QPoint to) {
    SendMouse(chart, QEvent::MouseButtonPress, from, button, button);
    SendMouse(chart, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, button);
    SendMouse(chart, QEvent::MouseMove, to, Qt::NoButton, button);
    SendMouse(chart, QEvent::MouseButtonRelease, to, button, Qt::NoButton);
}

void ExpectRange(const std::optional<TDataRange>& range, TDataRange expected, double tolerance) {
    ASSERT_TRUE(range.has_value());
    EXPECT_NEAR(range->x.min, expected.x.min, tolerance);
    EXPECT_NEAR(range->x.max, expected.x.max, tolerance);
    EXPECT_NEAR(range->y.min, expected.y.min, tolerance);
    EXPECT_NEAR(range->y.max, expected.y.max, tolerance);
}

// The flight-path chart as the window sets it up.
// The test's hand on one series of the flight a chart shows: points added
// here are the flight's, and the chart is told they changed.
class TSeriesHand {
  public:
    TSeriesHand(TChart& chart, TSeriesData& data) : chart_(chart), data_(data) {}
    void AddPoint(double x, double y, TPointKind kind) {
        data_.AddPoint(x, y, kind);
        chart_.MarkDirty();
    }
    void Clear() {
        data_.Clear();
        chart_.MarkDirty();
    }
    void AddEqualAxesPoints(double maxRange1, double maxAltitude1) {
        ::AddEqualAxesPoints(data_, maxRange1, maxAltitude1);
        chart_.MarkDirty();
    }
    int Count() const { return static_cast<int>(data_.Count()); }

  private:
    TChart& chart_;
    TSeriesData& data_;
};

class Trajectoire : public testing::Test {
  protected:
    Trajectoire() {
        chart.SetFlights(&flight, {});
        chart.SetTitle(QStringLiteral("Trajectoire"));
        chart.SetLeftAxisTitle(QStringLiteral("Altitude"));
        chart.SetDecimalSeparator(QStringLiteral(","));
        chart.resize(337, 337);
    }

    void Fill(TSeriesHand& series, std::initializer_list<TSeriesPoint> points) {
        for (const TSeriesPoint& p : points) series.AddPoint(p.x, p.y, p.kind);
    }

    TChart chart;
    TFlight flight;
    TLineSeries& line1 = *chart.AddSeries(QStringLiteral("Series1"), siSeries1);
    TLineSeries& line2 = *chart.AddSeries(QStringLiteral("Series2"), siSeries2);
    TSeriesHand series1{chart, flight.series1};
    TSeriesHand series2{chart, flight.series2};
};

TEST_F(Trajectoire, AxesSpanExactlyTheDataOfBothSeries) {
    EXPECT_FALSE(chart.VisibleRange().has_value());  // no point yet
    EXPECT_EQ(line1.objectName(), QStringLiteral("Series1"));
    EXPECT_EQ(line2.parent(), &chart);

    Fill(series1,
         {{0.0000357, 1.0004, pkRail}, {150.0, 1060.8, pkCoast}, {308.3, -0.907, pkDescent}});
    Fill(series2, {{40.0, 900.0, pkBoost}, {331.3, -0.2, pkDescent}});
    const auto range = chart.VisibleRange();
    ASSERT_TRUE(range.has_value());
    // No margin, no widening to a label, no forced zero.
    EXPECT_EQ(range->x.min, 0.0000357);
    EXPECT_EQ(range->x.max, 331.3);
    EXPECT_EQ(range->y.min, -0.907);
    EXPECT_EQ(range->y.max, 1060.8);

    // The equal-axes points reach v on both axes; the lower ends stay.
    series1.AddEqualAxesPoints(308.3, 1060.8);
    EXPECT_EQ(series1.Count(), 5);
    EXPECT_EQ(chart.VisibleRange()->x.max, 1060.8);
    EXPECT_EQ(chart.VisibleRange()->x.min, 0.0000357);

    series1.Clear();
    ExpectRange(chart.VisibleRange(), {{40.0, 331.3}, {-0.2, 900.0}}, 0.0);
}

// A map seen from above: at any size a unit across takes as many pixels as
// a unit up, one axis spanning its data and the other widened about its
// middle; a zoom or a pan keeps the scales equal; marks the axes are to
// cover widen them.
TEST_F(Trajectoire, EqualScaleKeepsAUnitAsLongAcrossAsUpWithTheDataInView) {
    Fill(series1, {{-40.0, 10.0, pkBoost}, {30.0, -20.0, pkCoast}, {100.0, 50.0, pkDescent}});
    chart.SetEqualScale(true);
    const auto expectEqual = [this](const char* what) {
        SCOPED_TRACE(what);
        const TDataRange r = *chart.VisibleRange();
        const QRect plot = chart.PlotRect();
        const double across = (r.x.max - r.x.min) / (plot.width() - 1);
        const double up = (r.y.max - r.y.min) / (plot.height() - 1);
        EXPECT_NEAR(across / up, 1.0, 1e-9);
        return r;
    };
    for (const QSize size : {QSize(586, 193), QSize(200, 500), QSize(337, 337), QSize(1200, 120)}) {
        chart.resize(size);
        const TDataRange r = expectEqual("sized");
        EXPECT_TRUE(r.x.min <= -40.0 && r.x.max >= 100.0 && r.y.min <= -20.0 && r.y.max >= 50.0);
        // No wider than it needs: one axis spans its data, to the pixel.
        const double perPixel = (r.x.max - r.x.min) / (chart.PlotRect().width() - 1);
        EXPECT_TRUE(r.x.max - r.x.min < 140.0 + 2 * perPixel ||
                    r.y.max - r.y.min < 70.0 + 2 * perPixel);
        // The widened axis keeps the data's middle.
        EXPECT_NEAR(r.x.min / 2 + r.x.max / 2, 30.0, 1e-9);
        EXPECT_NEAR(r.y.min / 2 + r.y.max / 2, 15.0, 1e-9);
    }
    chart.resize(586, 193);
    const QRect plot = chart.PlotRect();
    Drag(chart, Qt::LeftButton, plot.topLeft() + QPoint(5, 5), plot.topLeft() + QPoint(200, 30));
    ASSERT_TRUE(chart.Zoomed());
    expectEqual("zoomed");
    Drag(chart, Qt::RightButton, plot.center(), plot.center() + QPoint(40, -25));
    expectEqual("panned");
    chart.UndoZoom();

    chart.SetAxesCoverMarkers(true);
    chart.SetMarkers({{-300.0, 0.0, QStringLiteral("Pas de tir")}});
    EXPECT_LE(expectEqual("marked").x.min, -300.0);
    chart.SetEqualScale(false);
    chart.SetAxesCoverMarkers(false);
    ExpectRange(chart.VisibleRange(), {{-40.0, 100.0}, {-20.0, 50.0}}, 0.0);
}

TEST_F(Trajectoire, AnAxisWithNoExtentStillShowsARangeAroundItsValue) {
    EXPECT_TRUE(chart.BottomAxisLabels().isEmpty());  // empty axes before the first run
    EXPECT_TRUE(chart.LeftAxisLabels().isEmpty());
    Render(chart);  // and they draw

    Fill(series1, {{5.0, 2.0, pkBoost}});
    const auto range = chart.VisibleRange();
    ASSERT_TRUE(range.has_value());
    EXPECT_LT(range->x.min, 5.0);
    EXPECT_GT(range->x.max, 5.0);
    EXPECT_LT(range->y.min, 2.0);
    EXPECT_GT(range->y.max, 2.0);
    EXPECT_FALSE(chart.BottomAxisLabels().isEmpty());
    EXPECT_FALSE(chart.LeftAxisLabels().isEmpty());
    Render(chart);
}

TEST_F(Trajectoire, TickLabelsAreRoundValuesInsideTheRangeWithTheSeparator) {
    Fill(series1,
         {{0.0000357, 1.0004, pkRail}, {150.0, 1060.8, pkCoast}, {308.3, -0.907, pkDescent}});
    const QStringList left = chart.LeftAxisLabels();
    ASSERT_GE(left.size(), 3);
    EXPECT_EQ(left.front(), QStringLiteral("0"));
    for (const QString& label : left) EXPECT_EQ(label.toInt() % 100, 0) << label.toStdString();
    EXPECT_LE(left.back().toInt(), 1060);
    const QStringList bottom = chart.BottomAxisLabels();
    ASSERT_GE(bottom.size(), 2);
    EXPECT_EQ(bottom.back(), QStringLiteral("300"));

    // Fractional steps carry the separator, and follow a change of it.
    series1.Clear();
    Fill(series1, {{0.0, 0.0, pkBoost}, {0.45, 0.6, pkBoost}});
    EXPECT_TRUE(chart.LeftAxisLabels().contains(QStringLiteral("0,1")));
    chart.SetDecimalSeparator(QStringLiteral("."));
    EXPECT_TRUE(chart.LeftAxisLabels().contains(QStringLiteral("0.1")));
}

TEST_F(Trajectoire, SegmentsTakeTheColourOfTheirLaterPointAndSeriesStaySeparate) {
    Fill(series1, {{0.0, 0.0, pkRail}, {10.0, 10.0, pkBoost}, {20.0, 0.0, pkCoast}});
    Fill(series2, {{30.0, 10.0, pkDescent}, {40.0, 0.0, pkDescent}});
    chart.AddSeries(QStringLiteral("Lone"), siSeries3);
    TSeriesHand lone{chart, flight.series3};
    lone.AddPoint(25.0, 6.0, pkRail);  // a single point draws nothing
    const QImage image = Render(chart);

    EXPECT_TRUE(ColourNear(image, PixelOf(chart, 5.0, 5.0), 1, Rgb(clRed)));
    EXPECT_FALSE(ColourNear(image, PixelOf(chart, 5.0, 5.0), 2, Rgb(clYellow)));
    EXPECT_TRUE(ColourNear(image, PixelOf(chart, 15.0, 5.0), 1, Rgb(clBlue)));
    EXPECT_TRUE(ColourNear(image, PixelOf(chart, 35.0, 5.0), 1, Rgb(clGreen)));
    // Between the end of Series1 and the start of Series2: nothing.
    for (const TPlotColour colour : {clYellow, clRed, clBlue, clGreen}) {
        EXPECT_FALSE(ColourNear(image, PixelOf(chart, 25.0, 5.0), 3, Rgb(colour)));
        EXPECT_FALSE(ColourNear(image, PixelOf(chart, 25.0, 6.0), 3, Rgb(colour)));
    }
    // The back wall is not filled: the plot area is the chart's white
    // between the grid lines.
    EXPECT_EQ(image.pixel(PixelOf(chart, 37.5, 8.5)), qRgb(255, 255, 255));
}

TEST_F(Trajectoire, AddingPointsAsksForOneRedrawAndDrawsNothingMeanwhile) {
    TPaintCounter counter;
    chart.installEventFilter(&counter);
    chart.show();
    for (int i = 0; i < 100 && counter.paints == 0; ++i) QApplication::processEvents();
    ASSERT_GT(counter.paints, 0);

    counter.paints = 0;
    for (int i = 0; i < 10000; ++i) series1.AddPoint(i, i % 7, pkBoost);
    EXPECT_EQ(counter.paints, 0);
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
    EXPECT_EQ(counter.paints, 1);
}

TEST(ChartSeries, ShowTheirSeriesOfTheFlightShown) {
    TChart trajectoire, chart1;
    TLineSeries& s1 = *trajectoire.AddSeries(QStringLiteral("Series1"), siSeries1);
    TLineSeries& s2 = *trajectoire.AddSeries(QStringLiteral("Series2"), siSeries2);
    TLineSeries& s3 = *chart1.AddSeries(QStringLiteral("Series3"), siSeries3);
    TFlight flight;
    flight.series1.AddPoint(2.0, 1.0, pkRail);
    flight.series1.AddPoint(1.0, 3.0, pkBoost);  // in x order
    flight.series3.AddPoint(0.01, 1.0, pkAltitude);
    EXPECT_EQ(s1.Count(), 0);  // no flight shown yet
    trajectoire.SetFlights(&flight, {});
    chart1.SetFlights(&flight, {});
    EXPECT_EQ(s1.Count(), 2);
    EXPECT_EQ(s2.Count(), 0);
    EXPECT_EQ(s3.Count(), 1);
    EXPECT_EQ(s1.Data()[0].x, 1.0);
    EXPECT_EQ(PointColour(s1.Data()[0].kind), clRed);
}

// A series of points kept by its owner (a motor's thrust curve) is drawn,
// scaled, read and redrawn as a flight's is, whatever flight the chart shows.
TEST(ChartSeries, ASeriesOfItsOwnPointsIsDrawnAndReadWithoutAFlight) {
    TChart chart;
    chart.resize(337, 337);
    TSeriesData thrust;
    for (const TSeriesPoint& p :
         {TSeriesPoint{0.0, 0.0, pkBoost}, TSeriesPoint{0.5, 100.0, pkBoost},
          TSeriesPoint{2.0, 0.0, pkBoost}})
        thrust.AddPoint(p.x, p.y, p.kind);
    TLineSeries& line = *chart.AddSeries(QStringLiteral("Poussee"), thrust);
    chart.SetReadOut([](std::size_t series, const TSeriesPoint& p) {
        return QStringLiteral("%1 %2 %3").arg(series).arg(p.x).arg(p.y);
    });
    EXPECT_EQ(line.objectName(), "Poussee");
    EXPECT_EQ(line.Count(), 3);
    ASSERT_TRUE(chart.VisibleRange());
    EXPECT_EQ(chart.VisibleRange()->x.min, 0.0);
    EXPECT_EQ(chart.VisibleRange()->x.max, 2.0);
    EXPECT_EQ(chart.VisibleRange()->y.max, 100.0);
    EXPECT_TRUE(ColourNear(Render(chart), PixelOf(chart, 1.25, 50.0), 1, Rgb(clRed)));
    EXPECT_EQ(chart.ReadOutAt(PixelOf(chart, 0.5, 100.0)), "0 0.5 100");

    // A flight shown beside it leaves it as it is.
    TFlight flight;
    flight.series1.AddPoint(7.0, 7.0, pkCoast);
    chart.SetFlights(&flight, {});
    EXPECT_EQ(line.Count(), 3);
    EXPECT_EQ(chart.VisibleRange()->x.max, 2.0);

    // Its owner changes the points and says so: the chart follows.
    thrust.Clear();
    thrust.AddPoint(0.0, 40.0, pkBoost);
    thrust.AddPoint(4.0, 0.0, pkBoost);
    chart.MarkDirty();
    EXPECT_EQ(chart.VisibleRange()->x.max, 4.0);
    EXPECT_EQ(chart.VisibleRange()->y.max, 40.0);
    EXPECT_TRUE(ColourNear(Render(chart), PixelOf(chart, 2.0, 20.0), 1, Rgb(clRed)));
    EXPECT_EQ(chart.ReadOutAt(PixelOf(chart, 0.0, 40.0)), "0 0 40");
}

// ---------------------------------------------------------------- display scale

// The chart painted at a device-pixel ratio, as on a scaled screen.
QImage RenderAt(TChart& chart, double ratio) {
    const QSize deviceSize(static_cast<int>(std::ceil(chart.width() * ratio)),
                           static_cast<int>(std::ceil(chart.height() * ratio)));
    QImage image(deviceSize, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::gray);
    chart.render(&image);
    return image;
}

// The lowest row of the data lies on the device row right above the bottom
// axis, at any ratio: the flat red line on the ground and the green ground
// segment of the equal-axes points both show.
TEST_F(Trajectoire, TheBottomOfTheDataShowsAboveTheAxisAtEveryPixelRatio) {
    Fill(series1, {{0.0, 0.0, pkBoost}, {25.0, 80.0, pkBoost}, {50.0, 0.0, pkBoost}});
    series1.AddEqualAxesPoints(50.0, 80.0);  // green from (50, 0) to (80, 0), then up
    Fill(series2, {{0.0, 0.0, pkBoost}, {20.0, 0.0, pkBoost}});
    for (const double ratio : {1.0, 1.25, 1.5, 1.75, 2.0}) {
        SCOPED_TRACE(ratio);
        const QImage image = RenderAt(chart, ratio);
        const int plotTop = static_cast<int>(std::ceil(chart.PlotRect().top() * ratio));
        for (const auto& [x, colour] : {std::pair{10.0, clRed}, std::pair{65.0, clGreen}}) {
            SCOPED_TRACE(x);
            const int column = static_cast<int>(std::lround(PixelOf(chart, x, 0.0).x() * ratio));
            int axisRow = plotTop;  // the first black pixel below the plot's top
            while (axisRow < image.height() && image.pixel(column, axisRow) != qRgb(0, 0, 0)) {
                ++axisRow;
            }
            ASSERT_LT(axisRow, image.height());
            EXPECT_EQ(image.pixel(column, axisRow - 1), Rgb(colour));
            // The axis itself runs on one device row under the whole plot.
            const int left = static_cast<int>(std::lround(chart.PlotRect().left() * ratio));
            const int right = static_cast<int>(std::lround(chart.PlotRect().right() * ratio));
            for (int c = left; c <= right; ++c) {
                ASSERT_EQ(image.pixel(c, axisRow), qRgb(0, 0, 0)) << c;
            }
        }
    }
}

// ---------------------------------------------------------------- labels

TEST_F(Trajectoire, TickLabelsNeverOverlapAtAnyRangeOrSize) {
    const TRange ranges[] = {
        {0.0, 5.5e-12}, {1e300, 1.0000001e300}, {-1e6, -999999.0},
        {42.0, 42.0},   {-3e-9, 4e-9},          {-1e308, 1e308},
        {0.0, 1e-300},  {-0.907, 1060.8},       {123456789.0, 123456789.5},
    };
    const QSize sizes[] = {{337, 337}, {120, 90}, {700, 500}, {1600, 180}, {60, 400}};
    for (const TRange& range : ranges) {
        series1.Clear();
        Fill(series1, {{range.min, range.min, pkBoost}, {range.max, range.max, pkBoost}});
        for (const QSize size : sizes) {
            SCOPED_TRACE(testing::Message() << range.min << " to " << range.max << " at "
                                            << size.width() << "x" << size.height());
            chart.resize(size);
            const auto check = [](const QStringList& labels, const std::vector<QRect>& rects) {
                ASSERT_EQ(static_cast<std::size_t>(labels.size()), rects.size());
                for (std::size_t i = 0; i < rects.size(); ++i) {
                    for (std::size_t j = i + 1; j < rects.size(); ++j) {
                        EXPECT_FALSE(rects[i].intersects(rects[j]))
                            << labels[static_cast<qsizetype>(i)].toStdString() << " and "
                            << labels[static_cast<qsizetype>(j)].toStdString();
                    }
                }
            };
            check(chart.BottomAxisLabels(), chart.BottomAxisLabelRects());
            check(chart.LeftAxisLabels(), chart.LeftAxisLabelRects());
            RenderAt(chart, 1.5);
        }
    }
    // A launch straight up: the range runs a few millionths of a micrometre
    // and still gets more than one label.
    series1.Clear();
    Fill(series1, {{0.0, 0.0, pkBoost}, {5.5e-12, 900.0, pkBoost}});
    chart.resize(337, 337);
    EXPECT_GE(chart.BottomAxisLabels().size(), 2);
}

// ---------------------------------------------------------------- mouse

class ChartMouse : public Trajectoire {
  protected:
    ChartMouse() {
        Fill(series1, {{0.0, 0.0, pkBoost}, {100.0, 50.0, pkBoost}});
        Fill(series2, {{20.0, 10.0, pkDescent}, {80.0, 40.0, pkDescent}});
    }
    static constexpr TDataRange kData{{0.0, 100.0}, {0.0, 50.0}};
};

TEST_F(ChartMouse, ARectangleDraggedDownRightIsZoomedIntoAndKeptThroughLaterRuns) {
    ExpectRange(chart.VisibleRange(), kData, 0.0);
    Drag(chart, Qt::LeftButton, PixelOf(chart, 20.0, 40.0), PixelOf(chart, 60.0, 10.0));
    EXPECT_TRUE(chart.Zoomed());
    // Within a pixel's worth of the values under the corners.
    ExpectRange(chart.VisibleRange(), {{20.0, 60.0}, {10.0, 40.0}}, 0.5);
    const TDataRange zoomed = *chart.VisibleRange();

    // A later run: cleared, refilled wider, equal-axes points; the ranges stay.
    series1.Clear();
    series2.Clear();
    Fill(series1, {{0.0, 0.0, pkBoost}, {500.0, 900.0, pkBoost}});
    series1.AddEqualAxesPoints(500.0, 900.0);
    ExpectRange(chart.VisibleRange(), zoomed, 0.0);
    Render(chart);

    // Towards the upper left: back to the data.
    Drag(chart, Qt::LeftButton, PixelOf(chart, 50.0, 20.0), PixelOf(chart, 30.0, 30.0));
    EXPECT_FALSE(chart.Zoomed());
    ExpectRange(chart.VisibleRange(), {{0.0, 900.0}, {0.0, 900.0}}, 0.0);
}

TEST_F(ChartMouse, TheDirectionOfADragDecides) {
    struct TCase {
        const char* name;
        QPoint move;
        bool zoomed;
        bool rangeKept;
    };
    const TCase cases[] = {
        {"down right", {40, 30}, true, false}, {"up left", {-40, -30}, false, false},
        {"up right", {40, -30}, false, false}, {"down left", {-40, 30}, false, false},
        {"a click", {2, 2}, true, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        chart.UndoZoom();
        Drag(chart, Qt::LeftButton, PixelOf(chart, 10.0, 45.0), PixelOf(chart, 90.0, 5.0));
        ASSERT_TRUE(chart.Zoomed());
        const TDataRange before = *chart.VisibleRange();
        const QPoint from = chart.PlotRect().center() - c.move / 2;
        Drag(chart, Qt::LeftButton, from, from + c.move);
        EXPECT_EQ(chart.Zoomed(), c.zoomed);
        const TDataRange after = *chart.VisibleRange();
        const bool kept = after.x.min == before.x.min && after.x.max == before.x.max &&
                          after.y.min == before.y.min && after.y.max == before.y.max;
        EXPECT_EQ(kept, c.rangeKept);
        if (!c.zoomed) ExpectRange(chart.VisibleRange(), kData, 0.0);
    }
    chart.UndoZoom();
    EXPECT_FALSE(chart.Zoomed());
    ExpectRange(chart.VisibleRange(), kData, 0.0);
}

TEST_F(ChartMouse, ARightDragPansTheDataAlongWithTheMouse) {
    const QRect plot = chart.PlotRect();
    const QPoint from = plot.center();
    SendMouse(chart, QEvent::MouseButtonPress, from, Qt::RightButton, Qt::RightButton);
    SendMouse(chart, QEvent::MouseButtonRelease, from, Qt::RightButton, Qt::NoButton);
    EXPECT_FALSE(chart.Zoomed());  // a right click moves nothing

    Drag(chart, Qt::RightButton, from, from + QPoint(30, 20));
    EXPECT_TRUE(chart.Zoomed());
    const double dx = -30.0 * 100.0 / (plot.width() - 1);
    const double dy = 20.0 * 50.0 / (plot.height() - 1);
    ExpectRange(chart.VisibleRange(), {{dx, 100.0 + dx}, {dy, 50.0 + dy}}, 1e-9);

    // Panned ranges stay through a change of the data, like zoomed ones.
    series2.AddPoint(1000.0, 1000.0, pkCoast);
    ExpectRange(chart.VisibleRange(), {{dx, 100.0 + dx}, {dy, 50.0 + dy}}, 1e-9);
    Drag(chart, Qt::LeftButton, from, from - QPoint(20, 20));
    EXPECT_FALSE(chart.Zoomed());
}

// About 180 drags towards one point once brought the spans below what the
// doubles map to pixels; the zoom now stops at the last span they map.
TEST_F(Trajectoire, DeepZoomsStopWhereTheNumbersEndAndStillPaint) {
    struct TCase {
        const char* name;
        TDataRange data;
        bool towardsCorner;  // the lower left corner, else the middle
    };
    const TCase cases[] = {
        {"corner at zero", {{0.0, 100.0}, {0.0, 50.0}}, true},
        {"middle at zero", {{-1.0, 1.0}, {-3.0, 3.0}}, false},
        {"middle of huge values", {{1e300, 2e300}, {-2e307, -1e307}}, false},
        {"middle near one", {{1.0, 2.0}, {1.0, 1.5}}, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        chart.UndoZoom();
        series1.Clear();
        Fill(series1, {{c.data.x.min, c.data.y.min, pkBoost}, {c.data.x.max, c.data.y.max, pkBoost}});
        const QRect plot = chart.PlotRect();
        const QPoint from =
            c.towardsCorner ? QPoint(plot.left(), plot.bottom() - 6) : plot.center() - QPoint(3, 3);
        TDataRange last{};
        for (int i = 0; i < 200; ++i) {
            Drag(chart, Qt::LeftButton, from, from + QPoint(6, 6));
            ASSERT_TRUE(chart.Zoomed());
            last = *chart.VisibleRange();
            for (const TRange& r : {last.x, last.y}) {
                ASSERT_TRUE(std::isfinite(r.min) && std::isfinite(r.max)) << i;
                ASSERT_GT(r.max, r.min) << i;
                ASSERT_TRUE(std::isfinite(plot.width() / (r.max - r.min))) << i;
            }
        }
        // Settled: one more drag narrows nothing.
        Drag(chart, Qt::LeftButton, from, from + QPoint(6, 6));
        const TDataRange now = *chart.VisibleRange();
        EXPECT_NEAR(now.x.max - now.x.min, last.x.max - last.x.min,
                    (last.x.max - last.x.min) * 1e-6);
        EXPECT_NEAR(now.y.max - now.y.min, last.y.max - last.y.min,
                    (last.y.max - last.y.min) * 1e-6);
        RenderAt(chart, 1.25);
    }
}

// Panning data near the largest double: a pan that would carry an end past
// it is refused, and the line stays on screen.
TEST_F(Trajectoire, PanningNearTheLargestNumbersKeepsTheAxesFinite) {
    Fill(series1, {{1e308, 1e308, pkBoost}, {1.7e308, 1.7e308, pkBoost}});
    const QPoint from = chart.PlotRect().center();
    for (const QPoint move : {QPoint(-10, 10), QPoint(-200, 200), QPoint(-10, 0)}) {
        for (int i = 0; i < 40; ++i) {
            SCOPED_TRACE(testing::Message() << move.x() << "," << move.y() << " #" << i);
            Drag(chart, Qt::RightButton, from, from + move);
            const TDataRange range = *chart.VisibleRange();
            for (const TRange& r : {range.x, range.y}) {
                ASSERT_TRUE(std::isfinite(r.min) && std::isfinite(r.max));
                ASSERT_TRUE(std::isfinite(r.max - r.min));
                ASSERT_LE(r.min, 1.7e308);  // the line's upper end still in view
            }
            const QImage image = Render(chart);
            bool red = false;
            for (int y = 0; y < image.height() && !red; ++y) {
                for (int x = 0; x < image.width() && !red; ++x)
                    red = image.pixel(x, y) == Rgb(clRed);
            }
            ASSERT_TRUE(red);
        }
    }
}

// ---------------------------------------------------------------- layers over and under the lines

std::shared_ptr<const TSeriesData> Data(std::initializer_list<TSeriesPoint> points) {
    auto data = std::make_shared<TSeriesData>();
    for (const TSeriesPoint& p : points) data->AddPoint(p.x, p.y, p.kind);
    return data;
}

const QColor kTint(120, 144, 176);

// A current flight and a kept one that crosses it, both inside the same
// ranges, so that the kept flight moves no axis.
class Layers : public ChartMouse {
  protected:
    TKeptLines Kept() const {
        return {{Data({{0.0, 50.0, pkBoost}, {100.0, 0.0, pkCoast}})}, kTint, "85°", "details"};
    }
    void SetKept(std::vector<TKeptLines> kept) {
        chart.SetFlights(chart.CurrentFlight(), std::move(kept));
    }
};

TEST_F(Layers, KeptFlightsLieBeneathTheCurrentFlightInTheirTint) {
    const QImage alone = Render(chart);
    SetKept({Kept()});
    ExpectRange(chart.VisibleRange(), kData, 0.0);
    const QImage both = Render(chart);
    const QRect legend = chart.LegendEntryRects().front().adjusted(-1, -1, 1, 1);
    int tinted = 0;
    for (int y = 0; y < alone.height(); ++y) {
        for (int x = 0; x < alone.width(); ++x) {
            if (legend.contains(x, y)) continue;  // the legend is over everything
            const QRgb before = alone.pixel(x, y);
            // Every pixel of the current lines is still drawn as it was.
            if (before == Rgb(clRed) || before == Rgb(clGreen)) {
                ASSERT_EQ(both.pixel(x, y), before) << x << ", " << y;
            }
            if (both.pixel(x, y) == kTint.rgb()) ++tinted;
        }
    }
    EXPECT_GT(tinted, chart.PlotRect().width() / 2);  // the kept line, in one tint

    // A kept flight beyond the data widens the axes as a series does.
    TKeptLines wide = Kept();
    wide.series.push_back(Data({{-50.0, 0.0, pkBoost}, {100.0, 80.0, pkBoost}}));
    SetKept({Kept(), wide});
    ExpectRange(chart.VisibleRange(), {{-50.0, 100.0}, {0.0, 80.0}}, 0.0);
    SetKept({});
    ExpectRange(chart.VisibleRange(), kData, 0.0);
    EXPECT_TRUE(Render(chart) == alone);
}

TEST_F(Layers, TheLegendNamesEachKeptFlightAndItsEntryOffersToRemoveIt) {
    EXPECT_TRUE(chart.LegendEntryRects().empty());
    TKeptLines second = Kept();
    second.label = "Koudou";
    SetKept({Kept(), second});
    const std::vector<QRect> entries = chart.LegendEntryRects();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_TRUE(chart.PlotRect().contains(entries[1]));
    EXPECT_LT(entries[0].bottom(), entries[1].top());

    auto* copy = new QAction(QStringLiteral("Copier l'image"), &chart);
    chart.addAction(copy);
    int removed = -1;
    QObject::connect(&chart, &TChart::RemoveKeptRequested, [&removed](int i) { removed = i; });
    const auto onEntry = chart.ContextMenu(entries[1].center());
    ASSERT_EQ(onEntry->actions().size(), 3);  // remove, a separator, the chart's action
    EXPECT_EQ(onEntry->actions()[0]->text(), QStringLiteral("Retirer ce vol"));
    onEntry->actions()[0]->trigger();
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(onEntry->actions()[0]->toolTip(), "details");  // the flight's results
    // Elsewhere the chart's actions, then a kept flight to remove by name.
    const auto elsewhere = chart.ContextMenu(chart.PlotRect().bottomLeft());
    ASSERT_EQ(elsewhere->actions().size(), 2);
    EXPECT_EQ(elsewhere->actions()[0], copy);
    QMenu* removeOne = elsewhere->actions()[1]->menu();
    ASSERT_NE(removeOne, nullptr);
    EXPECT_EQ(elsewhere->actions()[1]->text(), "Retirer un vol gardé");
    ASSERT_EQ(removeOne->actions().size(), 2);
    EXPECT_EQ(removeOne->actions()[1]->text(), "Koudou");
    removeOne->actions()[0]->trigger();
    EXPECT_EQ(removed, 0);
}

TEST_F(Layers, MarkersAreDrawnWithoutMovingTheAxes) {
    const QImage alone = Render(chart);
    chart.SetMarkers(
        {{50.0, 25.0, QStringLiteral("Culmination")}, {1e6, 1e6, QStringLiteral("loin")}});
    ExpectRange(chart.VisibleRange(), kData, 0.0);
    const QImage marked = Render(chart);
    EXPECT_FALSE(marked == alone);
    // The tick crosses the point; a mark outside the ranges is not drawn.
    const QPoint at = PixelOf(chart, 50.0, 25.0);
    EXPECT_EQ(marked.pixel(at.x(), at.y() - 3), qRgb(64, 64, 64));
    chart.SetMarkers({{1e6, 1e6, QStringLiteral("loin")}});
    EXPECT_TRUE(Render(chart) == alone);
}

// Both stages landing a few metres apart: their labels would be written one
// over the other.
TEST_F(Layers, MarksCloseTogetherKeepTheirLabelsApart) {
    chart.SetMarkers({{90.0, 1.0, QStringLiteral("Atterrissage 1")},
                      {91.0, 1.5, QStringLiteral("Atterrissage 2")},
                      {92.0, 2.0, QStringLiteral("Atterrissage 3")},
                      {10.0, 25.0, QStringLiteral("Rampe")}});
    const std::vector<QRect> labels = chart.MarkerLabelRects();
    ASSERT_EQ(labels.size(), 4u);
    for (std::size_t i = 0; i < labels.size(); ++i)
        for (std::size_t j = i + 1; j < labels.size(); ++j)
            EXPECT_FALSE(labels[i].intersects(labels[j])) << i << " and " << j;
}

TEST_F(Layers, TheReadOutFollowsTheMouseAndNeverTheDrags) {
    chart.SetReadOut([](std::size_t series, const TSeriesPoint& p) {
        return QStringLiteral("%1 %2 %3").arg(series).arg(p.x).arg(p.y);
    });
    const QImage plain = Render(chart);
    // Near the end of Series2, then right on the start of Series1.
    EXPECT_EQ(chart.ReadOutAt(PixelOf(chart, 80.0, 40.0) + QPoint(3, -2)), "1 80 40");
    EXPECT_EQ(chart.ReadOutAt(PixelOf(chart, 0.0, 0.0)), "0 0 0");
    EXPECT_EQ(chart.ReadOutAt(PixelOf(chart, 50.0, 45.0)), "");  // far from every point
    EXPECT_EQ(chart.ReadOutAt(QPoint(1, 1)), "");                // outside the plot
    // A kept flight's point is read under its label; the current flight's
    // wins where both lie as near.
    SetKept({Kept()});
    EXPECT_EQ(chart.ReadOutAt(PixelOf(chart, 0.0, 50.0)), "85°\n0 0 50");
    EXPECT_EQ(chart.ReadOutAt(PixelOf(chart, 100.0, 50.0)), "0 100 50");
    SetKept({});

    const QPoint near = PixelOf(chart, 80.0, 40.0);
    SendMouse(chart, QEvent::MouseMove, near, Qt::NoButton, Qt::NoButton);
    const QImage hovered = Render(chart);
    EXPECT_FALSE(hovered == plain);
    EXPECT_TRUE(chart.RenderImage(chart.size()) == plain);  // pictures carry no read-out
    // A zoom drag shows its rectangle alone, and changes the ranges as before.
    SendMouse(chart, QEvent::MouseButtonPress, near, Qt::LeftButton, Qt::LeftButton);
    SendMouse(chart, QEvent::MouseMove, near + QPoint(40, 30), Qt::NoButton, Qt::LeftButton);
    const QImage dragging = Render(chart);
    SendMouse(chart, QEvent::MouseButtonRelease, near + QPoint(40, 30), Qt::LeftButton,
              Qt::NoButton);
    EXPECT_TRUE(chart.Zoomed());
    chart.UndoZoom();
    // No crosshair while dragging.
    EXPECT_NE(dragging.pixel(near.x(), PixelOf(chart, 0.0, 25.0).y()), qRgb(96, 96, 96));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&chart, &leave);
    EXPECT_TRUE(Render(chart) == plain);
}

TEST_F(Layers, ARightClickOpensTheMenuAndARightDragPansWithoutIt) {
    chart.addAction(new QAction(QStringLiteral("Copier l'image"), &chart));
    chart.show();
    const QPoint from = chart.PlotRect().center();
    SendMouse(chart, QEvent::MouseButtonPress, from, Qt::RightButton, Qt::RightButton);
    SendMouse(chart, QEvent::MouseMove, from + QPoint(2, 1), Qt::NoButton, Qt::RightButton);
    SendMouse(chart, QEvent::MouseButtonRelease, from + QPoint(2, 1), Qt::RightButton,
              Qt::NoButton);
    EXPECT_FALSE(chart.Zoomed());  // a click with a tremble moves nothing
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->actions().front()->text(), QStringLiteral("Copier l'image"));
    menu->close();
    QApplication::processEvents();

    Drag(chart, Qt::RightButton, from, from + QPoint(30, 20));
    EXPECT_TRUE(chart.Zoomed());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(Layers, TheSvgPictureHoldsOnePathPerSeriesColour) {
    // Series1 in two colours; Series2 and the kept flight in one each.
    series1.AddPoint(110.0, 20.0, pkCoast);
    SetKept({Kept()});
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(chart.RenderSvg(&buffer, QSize(640, 480), QStringLiteral("Trajectoire")));
    const QByteArray svg = buffer.data();
    QXmlStreamReader reader(svg);
    int paths = 0, strokes = 0;
    std::map<QString, int> byColour;
    QString stroke;
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement()) continue;
        if (reader.name() == QStringLiteral("g") &&
            reader.attributes().hasAttribute(QStringLiteral("stroke")))
            stroke = reader.attributes().value(QStringLiteral("stroke")).toString();
        if (reader.name() == QStringLiteral("path")) {
            ++paths;
            ++byColour[stroke];
        }
        if (reader.name() == QStringLiteral("text")) ++strokes;
    }
    ASSERT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    EXPECT_EQ(byColour[QStringLiteral("#ff0000")], 1);  // Series1's red part
    EXPECT_EQ(byColour[QStringLiteral("#0000ff")], 1);  // and its blue part
    EXPECT_EQ(byColour[QStringLiteral("#008000")], 1);  // Series2
    EXPECT_EQ(byColour[kTint.name()], 1);               // the kept flight
    EXPECT_EQ(paths, 4);
    EXPECT_GT(strokes, 3);  // the title and the tick labels as text
    EXPECT_TRUE(svg.contains("<title>Trajectoire</title>"));
}

// ---------------------------------------------------------------- the parts, without a widget

// A font whose every character is 7 pixels wide and whose lines are 12
// pixels high, 9 above the baseline and 3 below.
TTextMeasure FakeMeasure() {
    return {[](const QString& text) { return 7 * static_cast<int>(text.size()); }, 12, 9, 3, 7};
}

// Whether the intervals [start, end) that the rects cover along one axis stay
// at least `gap` apart.
bool SpansApart(std::vector<QRect> rects, bool alongX, int gap) {
    const auto start = [alongX](const QRect& r) { return alongX ? r.left() : r.top(); };
    std::sort(rects.begin(), rects.end(),
              [&](const QRect& a, const QRect& b) { return start(a) < start(b); });
    for (std::size_t i = 1; i < rects.size(); ++i) {
        const int end = alongX ? rects[i - 1].left() + rects[i - 1].width()
                               : rects[i - 1].top() + rects[i - 1].height();
        if (start(rects[i]) < end + gap) return false;
    }
    return true;
}

TEST(ChartLayout, TicksAndLabelsAreMeasuredWithTheGivenFontAndStayApart) {
    struct TCase {
        QSize size;
        TDataRange range;
        bool titles;
    };
    const TCase cases[] = {
        {{337, 337}, {{0.0, 308.3}, {-0.907, 1060.8}}, true},
        {{673, 193}, {{0.0, 31.2}, {-0.907, 1060.8}}, false},
        {{900, 120}, {{-1e6, 1e6}, {0.001, 0.002}}, true},
        {{150, 600}, {{123456.0, 123457.0}, {-5.0, 5.0}}, false},
    };
    const TTextMeasure text = FakeMeasure();
    TTextMeasure title = FakeMeasure();
    title.height = 15;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.size.width());
        const TChartTexts texts{c.titles ? "Trajectoire" : "", c.titles ? "Altitude" : "", ","};
        const TChartLayout layout = LayOutChart(c.size, texts, c.range, text, title);
        const QRect& plot = layout.plot;
        ASSERT_TRUE(layout.Drawable());
        // The title's row, the top label's half row, and 1 % of the width
        // free on the right.
        EXPECT_EQ(layout.title.height(), c.titles ? 15 + 4 : 0);
        EXPECT_EQ(plot.top(), layout.title.height() + 12 / 2 + 1);
        EXPECT_EQ(c.size.width() - 1 - plot.right(), qRound(c.size.width() * 0.01));
        EXPECT_EQ(c.size.height() - 1 - plot.bottom(), 1 + kTickLength + kLabelGap + 12);

        ASSERT_GE(layout.xLabels.size(), 2);
        ASSERT_GE(layout.yLabels.size(), 2);
        ASSERT_EQ(layout.xLabelRects.size(), static_cast<std::size_t>(layout.xLabels.size()));
        ASSERT_EQ(layout.yLabelRects.size(), static_cast<std::size_t>(layout.yLabels.size()));
        for (qsizetype i = 0; i < layout.xLabels.size(); ++i) {
            const QRect& r = layout.xLabelRects[i];
            EXPECT_EQ(r.width(), 7 * layout.xLabels[i].size());
            EXPECT_EQ(r.top(), plot.bottom() + 1 + kTickLength + kLabelGap);
            EXPECT_GE(r.left(), 0);
            EXPECT_LE(r.right(), c.size.width() - 1);
        }
        for (qsizetype i = 0; i < layout.yLabels.size(); ++i) {
            const QRect& r = layout.yLabelRects[i];
            EXPECT_EQ(r.width(), 7 * layout.yLabels[i].size());
            EXPECT_EQ(r.right(), plot.left() - 2 - kTickLength - kLabelGap);
            EXPECT_GE(r.left(), c.titles ? 2 + 12 + 4 : 2);
        }
        EXPECT_TRUE(SpansApart(layout.xLabelRects, true, 2 * 7));
        EXPECT_TRUE(SpansApart(layout.yLabelRects, false, 12 / 4));
        // The ticks lie in the range, ascending, and map to the plot's edges.
        for (const auto* ticks : {&layout.xTicks, &layout.yTicks}) {
            EXPECT_TRUE(std::is_sorted(ticks->begin(), ticks->end()));
        }
        EXPECT_GE(layout.xTicks.front(), c.range.x.min);
        EXPECT_LE(layout.xTicks.back(), c.range.x.max);
        EXPECT_DOUBLE_EQ(layout.xMap.ToPixel(c.range.x.min), plot.left());
        EXPECT_DOUBLE_EQ(layout.xMap.ToPixel(c.range.x.max), plot.right());
        EXPECT_DOUBLE_EQ(layout.yMap.ToPixel(c.range.y.min), plot.bottom());
        EXPECT_DOUBLE_EQ(layout.yMap.ToPixel(c.range.y.max), plot.top());
        // Each label reads as its tick, with the separator given.
        const auto readsAsTicks = [](const QStringList& labels, const std::vector<double>& ticks) {
            ASSERT_EQ(static_cast<std::size_t>(labels.size()), ticks.size());
            for (std::size_t i = 0; i < ticks.size(); ++i) {
                EXPECT_FALSE(labels[i].contains('.')) << labels[i].toStdString();
                QString number = labels[i];
                bool ok = false;
                const double value = number.replace(',', '.').toDouble(&ok);
                EXPECT_TRUE(ok) << labels[i].toStdString();
                EXPECT_NEAR(value, ticks[i], 1e-9 * std::max(1.0, std::fabs(ticks[i])));
            }
        };
        readsAsTicks(layout.xLabels, layout.xTicks);
        readsAsTicks(layout.yLabels, layout.yTicks);
    }

    // No data, or no room: the plot area is placed but holds no ticks.
    for (const auto& [size, range] :
         {std::pair{QSize(337, 337), std::optional<TDataRange>{}},
          std::pair{QSize(20, 30), std::optional<TDataRange>{{{0.0, 1.0}, {0.0, 1.0}}}}}) {
        const TChartLayout layout = LayOutChart(size, {"T", "", "."}, range, text, title);
        EXPECT_FALSE(layout.Drawable());
        EXPECT_TRUE(layout.xLabels.isEmpty());
        EXPECT_TRUE(layout.yLabels.isEmpty());
    }
}

// The layout of a chart whose plot is `plotWidth` pixels wide and 200 high.
TChartLayout LayOutWithPlotWidth(int plotWidth, TDataRange range) {
    const TTextMeasure text = FakeMeasure();
    for (int width = plotWidth; width < plotWidth + 400; ++width) {
        TChartLayout layout = LayOutChart({width, 230}, {"", "", ","}, range, text, text);
        if (layout.plot.width() >= plotWidth) return layout;
    }
    ADD_FAILURE() << "no chart width gives a plot " << plotWidth << " pixels wide";
    return {};
}

TEST(ChartLayout, TheBottomAxisShowsAsManyLabelsAsLeaveALabelsWidthBetweenThem) {
    struct TCase {
        int plotWidth;
        TRange x;
        const char* labels;  // separated by blanks
    };
    const TCase cases[] = {
        // A steep flight of 850 m on a narrow chart: not "500" alone.
        {250, {0.0036, 850.2}, "200 400 600 800"},
        {250, {0.0, 850.0}, "0 200 400 600 800"},
        // The altitude chart's time axis.
        {290, {0.0, 31.2}, "0 5 10 15 20 25 30"},
        {600, {0.0, 31.2}, "0 2 4 6 8 10 12 14 16 18 20 22 24 26 28 30"},
        {400, {-0.5, 0.52}, "-0,4 -0,2 0,0 0,2 0,4"},
        {160, {1200.0, 1650.0}, "1200 1400 1600"},
        // Labels too wide for a label's width between them: two or more, closer.
        {151, {3.0, 850.0}, "200 400 600 800"},
        {155, {123456.0, 123457.5}, "123456 123457"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x.min << " to " << c.x.max << " on " << c.plotWidth);
        const TChartLayout layout = LayOutWithPlotWidth(c.plotWidth, {c.x, {0.0, 1.0}});
        ASSERT_EQ(layout.plot.width(), c.plotWidth);
        EXPECT_EQ(layout.xLabels.join(' ').toStdString(), c.labels);
        EXPECT_TRUE(SpansApart(layout.xLabelRects, true, 2 * 7));
    }
}

TEST(ChartLayout, AnAxisLongerThan150PixelsNeverHasFewerThanTwoLabels) {
    const TRange ranges[] = {
        {0.0036, 850.2}, {3.0, 850.0},         {-0.907, 1060.8},    {0.0, 31.2},
        {49.0, 151.0},   {123456.0, 123457.5}, {0.000123, 0.00098}, {-1e6, 1e6},
        {1e9, 9.9e9},
    };
    const TTextMeasure text = FakeMeasure();
    for (const TRange& range : ranges) {
        for (int length = 151; length < 400; length += 7) {
            SCOPED_TRACE(testing::Message() << range.min << " to " << range.max << " on "
                                            << length);
            const TChartLayout wide = LayOutWithPlotWidth(length, {range, {0.0, 1.0}});
            EXPECT_GE(wide.xLabels.size(), 2);
            EXPECT_TRUE(SpansApart(wide.xLabelRects, true, 2 * 7));
            // A plot `length` pixels high, under no title.
            const QSize size(400, length + 12 / 2 + 1 + 1 + kTickLength + kLabelGap + 12);
            const TChartLayout high = LayOutChart(size, {"", "", ","}, {{{0.0, 1.0}, range}},
                                                  text, text);
            ASSERT_EQ(high.plot.height(), length);
            EXPECT_GE(high.yLabels.size(), 2);
            EXPECT_TRUE(SpansApart(high.yLabelRects, false, 12 / 4));
        }
    }
}

TEST(ChartLayout, LegendRowsStandInTheirCornerOfThePlot) {
    const TTextMeasure text = FakeMeasure();
    const TChartLayout layout =
        LayOutChart({400, 300}, {"", "", "."}, TDataRange{{0.0, 1.0}, {0.0, 1.0}}, text, text);
    const QRect& plot = layout.plot;
    EXPECT_TRUE(LegendRows(layout, {}, 0, text).empty());
    const QStringList labels{"Vol 1", "Un vol plus long"};
    for (int corner = 0; corner < 4; ++corner) {
        SCOPED_TRACE(corner);
        const std::vector<QRect> rows = LegendRows(layout, labels, corner, text);
        ASSERT_EQ(rows.size(), 2u);
        // As wide as the longest label, its swatch and some room.
        EXPECT_EQ(rows[0].width(), 14 + 4 + 7 * 16 + 3 * 4);
        EXPECT_EQ(rows[0].height(), 12 + 2);
        EXPECT_EQ(rows[1].top(), rows[0].bottom() + 1);
        EXPECT_EQ(rows[0].left(), rows[1].left());
        const bool right = corner == 0 || corner == 2;
        const bool top = corner < 2;
        EXPECT_EQ(right ? plot.right() - rows[0].right() : rows[0].left() - plot.left(), 5);
        EXPECT_EQ(top ? rows[0].top() - plot.top() : plot.bottom() - rows[1].bottom(),
                  top ? 4 : 5);
    }
    // A label longer than the plot is wide is cut to the plot.
    const std::vector<QRect> narrow = LegendRows(layout, {QString(100, 'x')}, 0, text);
    EXPECT_EQ(narrow.front().width(), plot.width() - 8);
}

TEST(ChartLayout, MarksInsideThePlotGetLabelsThatDoNotOverlap) {
    const TTextMeasure text = FakeMeasure();
    const TChartLayout layout =
        LayOutChart({400, 300}, {"", "", "."}, TDataRange{{0.0, 100.0}, {0.0, 100.0}}, text, text);
    const std::vector<TChartMarker> marks = {
        {50.0, 50.0, "Apogée"},    {50.5, 50.0, "Séparation"}, {51.0, 50.5, "Trois"},
        {150.0, 50.0, "Dehors"},   {50.0, -1.0, "Dessous"},    {99.9, 100.0, "Sommet"},
        {100.0, 10.0, "Au bord"},
    };
    const std::vector<TMarkerPlace> places = PlaceMarkers(layout, marks, text);
    ASSERT_EQ(places.size(), 5u);  // the two outside the plot are left out
    for (std::size_t i = 0; i < places.size(); ++i) {
        const TMarkerPlace& place = places[i];
        EXPECT_TRUE(layout.plot.contains(place.tick)) << i;
        EXPECT_EQ(place.label.width(), 7 * place.text.size());
        EXPECT_LE(place.label.right(), 399);  // never past the chart's edge
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_FALSE(place.label.intersects(places[j].label)) << i << " " << j;
    }
    // A mark at the plot's top has its label below its tick.
    EXPECT_EQ(places[3].text, "Sommet");
    EXPECT_GT(places[3].label.top(), places[3].tick.y());
    EXPECT_LT(places[0].label.bottom(), places[0].tick.y());
}

// A plot of 201 × 101 pixels at (10, 20) over x 0 … 200 and y 0 … 100: one
// unit a pixel.
TChartLayout UnitLayout() {
    TChartLayout layout;
    layout.plot = QRect(10, 20, 201, 101);
    layout.range = TDataRange{{0.0, 200.0}, {0.0, 100.0}};
    layout.xMap = TAxisMap(layout.range->x, 10, 210);
    layout.yMap = TAxisMap(layout.range->y, 120, 20);
    return layout;
}

TEST(ZoomPan, DragsZoomPanOrLeaveTheClickToTheMenu) {
    const TChartLayout layout = UnitLayout();
    const std::optional<TDataRange> shown = layout.range;
    struct TCase {
        const char* name;
        Qt::MouseButton button;
        QPoint from, to;
        std::optional<TDataRange> zoom;  // after the release
        bool menu;
    };
    const TCase cases[] = {
        {"zoom down right", Qt::LeftButton, {60, 30}, {110, 80}, {{{50, 100}, {40, 90}}}, false},
        {"too short to zoom", Qt::LeftButton, {60, 30}, {63, 33}, std::nullopt, false},
        {"zoom up left undoes", Qt::LeftButton, {110, 80}, {60, 30}, std::nullopt, false},
        {"zoom only outside", Qt::LeftButton, {0, 0}, {9, 200}, std::nullopt, false},
        {"pan", Qt::RightButton, {100, 50}, {130, 40}, {{{-30, 170}, {-10, 90}}}, false},
        {"right click", Qt::RightButton, {100, 50}, {102, 51}, std::nullopt, true},
        {"middle", Qt::MiddleButton, {100, 50}, {150, 90}, std::nullopt, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TZoomPan zoomPan;
        zoomPan.Press(c.button, c.from, shown);
        const bool panning = zoomPan.Drag() == TZoomPan::dgPan;
        if (zoomPan.Drag() == TZoomPan::dgZoom) zoomPan.ZoomTo(c.to);
        if (panning) zoomPan.PanTo(c.to, layout.plot);
        bool menu = false;
        if (c.button == Qt::LeftButton) {
            EXPECT_TRUE(zoomPan.ReleaseLeft(c.to, layout));
        } else {
            menu = zoomPan.ReleaseRight(c.to, layout.plot).menu;
        }
        EXPECT_EQ(zoomPan.Drag(), TZoomPan::dgNone);
        EXPECT_EQ(menu, c.menu);
        ASSERT_EQ(zoomPan.Zoom().has_value(), c.zoom.has_value());
        if (c.zoom) ExpectRange(zoomPan.Zoom(), *c.zoom, 1e-9);
    }
}

TEST(ZoomPan, AClickGivesBackTheZoomAndNothingToPanLeavesOnlyTheMenu) {
    const TChartLayout layout = UnitLayout();
    TZoomPan zoomPan;
    zoomPan.Press(Qt::LeftButton, {60, 30}, layout.range);
    zoomPan.ReleaseLeft({110, 80}, layout);
    const TDataRange zoomed = *zoomPan.Zoom();

    // A press during a drag changes nothing; a right click moves nothing.
    zoomPan.Press(Qt::RightButton, {100, 50}, zoomed);
    zoomPan.Press(Qt::LeftButton, {10, 10}, zoomed);
    EXPECT_EQ(zoomPan.Drag(), TZoomPan::dgPan);
    EXPECT_TRUE(zoomPan.PanTo({101, 51}, layout.plot));
    const TZoomPan::TRightRelease click = zoomPan.ReleaseRight({101, 50}, layout.plot);
    EXPECT_TRUE(click.menu);
    ExpectRange(zoomPan.Zoom(), zoomed, 0.0);

    // Without data there is nothing to pan: the click is for the menu alone.
    TZoomPan empty;
    empty.Press(Qt::RightButton, {100, 50}, std::nullopt);
    EXPECT_EQ(empty.Drag(), TZoomPan::dgMenu);
    const TZoomPan::TRightRelease released = empty.ReleaseRight({140, 90}, layout.plot);
    EXPECT_FALSE(released.menu);  // it dragged
    EXPECT_FALSE(empty.Zoom().has_value());

    zoomPan.Undo();
    EXPECT_FALSE(zoomPan.Zoom().has_value());
}

TEST(LinesImage, IsDrawnAgainOnlyWhenTheDataTheRangesOrTheSizeChange) {
    TLinesImage image;
    int draws = 0;
    const TLinesImage::TDraw draw = [&draws](const TPixelBuffer& pixels, const TAxisMap& xMap,
                                             const TAxisMap& yMap) {
        ++draws;
        // The lowest values on the first column and the last row.
        EXPECT_DOUBLE_EQ(xMap.ToPixel(0.0), 0.0);
        EXPECT_DOUBLE_EQ(xMap.ToPixel(10.0), pixels.width - 1.0);
        EXPECT_DOUBLE_EQ(yMap.ToPixel(0.0), pixels.height - 1.0);
        DrawSegment(pixels, {0, 0}, {0, 0}, 0xFF0000FFu);
    };
    const TDataRange range{{0.0, 10.0}, {0.0, 5.0}};
    const TDataRange moved{{0.0, 10.0}, {0.0, 6.0}};
    struct TCase {
        std::uint64_t generation;
        QSize size;
        TDataRange range;
        bool drawn;
    };
    const TCase cases[] = {
        {1, {40, 30}, range, true},  {1, {40, 30}, range, false}, {2, {40, 30}, range, true},
        {2, {41, 30}, range, true},  {2, {41, 30}, moved, true},  {2, {41, 30}, moved, false},
        {1, {41, 30}, moved, true},
    };
    for (const TCase& c : cases) {
        const int before = draws;
        const QImage& picture = image.Image(c.generation, c.size, c.range, draw);
        EXPECT_EQ(draws - before, c.drawn ? 1 : 0);
        ASSERT_EQ(picture.size(), c.size);
        EXPECT_EQ(picture.pixel(0, 0), 0xFF0000FFu);
        EXPECT_EQ(picture.pixel(1, 1), 0u);  // cleared before each drawing
        EXPECT_EQ(&image.Image(), &picture);
    }
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
