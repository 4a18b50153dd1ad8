// The chart widget, offscreen: axis ranges, tick labels, the colours of the
// drawn segments, the mouse zoom and pan, and the one redraw after a run.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <cmath>
#include <initializer_list>
#include <optional>

#include "axis.h"
#include "chart.h"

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
class Trajectoire : public testing::Test {
  protected:
    Trajectoire() {
        chart.SetTitle(QStringLiteral("Trajectoire"));
        chart.SetLeftAxisTitle(QStringLiteral("Altitude"));
        chart.SetDecimalSeparator(QStringLiteral(","));
        chart.resize(337, 337);
    }

    void Fill(TLineSeries& series, std::initializer_list<TSeriesPoint> points) {
        for (const TSeriesPoint& p : points) series.AddPoint(p.x, p.y, p.colour);
    }

    TChart chart;
    TLineSeries& series1 = *chart.AddSeries(QStringLiteral("Series1"), clRed);
    TLineSeries& series2 = *chart.AddSeries(QStringLiteral("Series2"), clGreen);
};

TEST_F(Trajectoire, AxesSpanExactlyTheDataOfBothSeries) {
    EXPECT_FALSE(chart.VisibleRange().has_value());  // no point yet
    EXPECT_EQ(series1.objectName(), QStringLiteral("Series1"));
    EXPECT_EQ(series2.parent(), &chart);

    Fill(series1,
         {{0.0000357, 1.0004, clYellow}, {150.0, 1060.8, clBlue}, {308.3, -0.907, clGreen}});
    Fill(series2, {{40.0, 900.0, clRed}, {331.3, -0.2, clGreen}});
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

TEST_F(Trajectoire, AnAxisWithNoExtentStillShowsARangeAroundItsValue) {
    EXPECT_TRUE(chart.BottomAxisLabels().isEmpty());  // empty axes before the first run
    EXPECT_TRUE(chart.LeftAxisLabels().isEmpty());
    Render(chart);  // and they draw

    Fill(series1, {{5.0, 2.0, clRed}});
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
         {{0.0000357, 1.0004, clYellow}, {150.0, 1060.8, clBlue}, {308.3, -0.907, clGreen}});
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
    Fill(series1, {{0.0, 0.0, clRed}, {0.45, 0.6, clRed}});
    EXPECT_TRUE(chart.LeftAxisLabels().contains(QStringLiteral("0,1")));
    chart.SetDecimalSeparator(QStringLiteral("."));
    EXPECT_TRUE(chart.LeftAxisLabels().contains(QStringLiteral("0.1")));
}

TEST_F(Trajectoire, SegmentsTakeTheColourOfTheirLaterPointAndSeriesStaySeparate) {
    Fill(series1, {{0.0, 0.0, clYellow}, {10.0, 10.0, clRed}, {20.0, 0.0, clBlue}});
    Fill(series2, {{30.0, 10.0, clGreen}, {40.0, 0.0, clGreen}});
    TLineSeries& lone = *chart.AddSeries(QStringLiteral("Lone"), clRed);
    lone.AddPoint(25.0, 6.0, clYellow);  // a single point draws nothing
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
    // The back wall is not filled: the plot area is the chart's white.
    EXPECT_EQ(image.pixel(PixelOf(chart, 35.0, 9.0)), qRgb(255, 255, 255));
}

TEST_F(Trajectoire, AddingPointsAsksForOneRedrawAndDrawsNothingMeanwhile) {
    TPaintCounter counter;
    chart.installEventFilter(&counter);
    chart.show();
    for (int i = 0; i < 100 && counter.paints == 0; ++i) QApplication::processEvents();
    ASSERT_GT(counter.paints, 0);

    counter.paints = 0;
    for (int i = 0; i < 10000; ++i) series1.AddPoint(i, i % 7, clRed);
    EXPECT_EQ(counter.paints, 0);
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
    EXPECT_EQ(counter.paints, 1);
}

TEST(ChartSink, PointsGoToTheirSeries) {
    TChart trajectoire, chart1;
    TLineSeries& s1 = *trajectoire.AddSeries(QStringLiteral("Series1"), clRed);
    TLineSeries& s2 = *trajectoire.AddSeries(QStringLiteral("Series2"), clGreen);
    TLineSeries& s3 = *chart1.AddSeries(QStringLiteral("Series3"), clRed);
    TChartSink sink(s1, s2, s3);
    s2.AddPoint(1.0, 1.0, clRed);
    sink.Clear(siSeries1);
    sink.Clear(siSeries2);
    sink.Clear(siSeries3);
    sink.AddPoint({siSeries1, 2.0, 1.0, clYellow});
    sink.AddPoint({siSeries1, 1.0, 3.0, clRed});  // in x order
    sink.AddPoint({siSeries3, 0.01, 1.0, clRed});
    EXPECT_EQ(s1.Count(), 2);
    EXPECT_EQ(s2.Count(), 0);
    EXPECT_EQ(s3.Count(), 1);
    EXPECT_EQ(s1.Data()[0].x, 1.0);
    EXPECT_EQ(s1.Data()[0].colour, clRed);
}

// ---------------------------------------------------------------- mouse

class ChartMouse : public Trajectoire {
  protected:
    ChartMouse() {
        Fill(series1, {{0.0, 0.0, clRed}, {100.0, 50.0, clRed}});
        Fill(series2, {{20.0, 10.0, clGreen}, {80.0, 40.0, clGreen}});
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
    Fill(series1, {{0.0, 0.0, clRed}, {500.0, 900.0, clRed}});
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
    series2.AddPoint(1000.0, 1000.0, clBlue);
    ExpectRange(chart.VisibleRange(), {{dx, 100.0 + dx}, {dy, 50.0 + dy}}, 1e-9);
    Drag(chart, Qt::LeftButton, from, from - QPoint(20, 20));
    EXPECT_FALSE(chart.Zoomed());
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
