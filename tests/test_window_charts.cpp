// The main window's charts: the events marked, the read-out under the mouse,
// the points under a parachute, the kept flights, the exports and pictures.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QTest>

#include "tests/window_fixture.h"

namespace {

// Maps a data point to widget pixels through the chart's current visible range, so the result
// changes after a zoom. The y axis runs from the plot's bottom to its top, so larger values come
// out higher on screen. It dereferences VisibleRange, so the chart must already have a range,
// which it does once a flight is drawn.
QPoint PixelOf(const TChart& chart, double x, double y) {
    const QRect plot = chart.PlotRect();
    const TDataRange range = *chart.VisibleRange();
    const TAxisMap xMap(range.x, plot.left(), plot.right());
    const TAxisMap yMap(range.y, plot.bottom(), plot.top());
    return {static_cast<int>(std::lround(xMap.ToPixel(x))),
            static_cast<int>(std::lround(yMap.ToPixel(y)))};
}

// The read-out for the mouse on a point: the chart is zoomed first into a
// few pixels around it, so that no other point lies as near.
std::string ReadOutOn(TChart& chart, double x, double y) {
    const QPoint at = PixelOf(chart, x, y);
    // A drag from 3 pixels up-left of the point to 3 pixels down-right zooms into a 6 by 6 pixel
    // box around it, which leaves no other point as close.
    SendMouse(&chart, QEvent::MouseButtonPress, at - QPoint(3, 3), Qt::LeftButton, Qt::LeftButton);
    SendMouse(&chart, QEvent::MouseButtonRelease, at + QPoint(3, 3), Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(chart.Zoomed());
    // The pixel is worked out again after the zoom, because the visible range has changed and the
    // pixel found before zooming no longer lands on the point.
    const QString text = chart.ReadOutAt(PixelOf(chart, x, y));
    // Undoing the zoom puts the chart back to its full view, so the next call starts from the same
    // range.
    chart.UndoZoom();
    return text.toStdString();
}

// Each case lists the altitude chart's marks as time and label, and the path chart's labels in
// order. The two-stage case gives each stage its own numbered apogee and landing.
TEST_F(WindowTest, EventsAreMarkedAtTheirStepsAndKeptThroughARefusedField) {
    struct TCase {
        bool twoStage;
        std::vector<std::pair<double, QString>> altitude;  // time, label
        QStringList path;
    };
    const TCase cases[] = {
        {false,
         {{0.39, "Rampe"},
          {2.80, "Fin de poussée"},
          {14.07, "Culmination"},
          {30.94, "Atterrissage"}},
         {"Culmination", "Atterrissage"}},
        {true,
         {{0.40, "Rampe"},
          {2.80, "Fin de poussée"},
          {13.84, "Culmination"},
          {30.19, "Atterrissage"}},
         {"Culmination 1", "Culmination 2", "Atterrissage 1", "Atterrissage 2"}},
    };
    for (const TCase& c : cases) {
        // Open runs for each case before the stage box is ticked, and Fire draws the marks checked
        // below.
        Open();
        if (c.twoStage) Tick(form->Control<QCheckBox>("Bietage"));
        Fire();
        // The marks are compared by position, so the expected lists must match both the count and
        // the order of the chart's markers.
        const auto& altitude = form->Control<TChart>("Chart1")->Markers();
        ASSERT_EQ(altitude.size(), c.altitude.size());
        for (std::size_t i = 0; i < altitude.size(); ++i) {
            EXPECT_NEAR(altitude[i].x, c.altitude[i].first, 1e-9);
            EXPECT_EQ(altitude[i].label, c.altitude[i].second);
        }
        QStringList path;
        for (const TChartMarker& m : form->Control<TChart>("Trajectoire")->Markers()) path << m.label;
        EXPECT_EQ(path, c.path);
        // The apogee mark sits on the highest point.
        EXPECT_NEAR(form->Control<TChart>("Trajectoire")->Markers()[0].y, form->Series1->Data().DataRange()->y.max,
                    1.0);

        // "lourd" is not a number, so the run is refused. The marks must survive that at their
        // earlier count, not be cleared.
        form->Control<QLineEdit>("TPoids")->setText(QStringLiteral("lourd"));
        Fire();
        EXPECT_EQ(form->Control<TChart>("Chart1")->Markers().size(), c.altitude.size());
    }
}

TEST_F(WindowTest, TheReadOutShowsThePointUnderTheMouseInTheResultsFormat) {
    Open();
    Fire();
    // The last stored point of Series1 is the landing, and index 10 lies on the rail. The expected
    // texts use a decimal comma, as the results do.
    const TSeriesPoint landing = form->Series1->Data()[form->Series1->Count() - 1];
    EXPECT_EQ(ReadOutOn(*form->Control<TChart>("Trajectoire"), landing.x, landing.y),
              "Distance : 308,3 m\nAltitude : -0,9067 m\ndescente, étage 1");
    const TSeriesPoint rail = form->Series1->Data()[10];
    EXPECT_EQ(ReadOutOn(*form->Control<TChart>("Trajectoire"), rail.x, rail.y),
              "Distance : 0,02725 m\nAltitude : 1,311 m\nrampe, étage 1");
    // Index 1406 of the altitude series is its apogee. That series has no phase line, so its
    // read-out has only two lines.
    const TSeriesPoint apogee = form->Series3->Data()[1406];
    EXPECT_EQ(ReadOutOn(*form->Control<TChart>("Chart1"), apogee.x, apogee.y), "Temps : 14,07 s\nAltitude : 1061 m");

    // Above 90° the flight goes backwards: the points are stored from the
    // landing back to the rail, and read the same way.
    form->Control<QLineEdit>("TAngleTir")->setText(QStringLiteral("95"));
    Fire();
    // At 95° the first stored point is the landing, on the negative side. Its read-out mirrors the
    // 85° landing, differing only in the sign of the distance.
    const TSeriesPoint back = form->Series1->Data()[0];
    EXPECT_LT(back.x, 0.0);
    EXPECT_EQ(ReadOutOn(*form->Control<TChart>("Trajectoire"), back.x, back.y),
              "Distance : -308,3 m\nAltitude : -0,9067 m\ndescente, étage 1");

    // Stage 2 is named, and the read-out goes when the mouse leaves.
    Tick(form->Control<QCheckBox>("Bietage"));
    form->Control<QLineEdit>("TAngleTir")->setText(QStringLiteral("85"));
    Fire();
    const TSeriesPoint stage2 = form->Series2->Data()[2000];
    EXPECT_TRUE(ReadOutOn(*form->Control<TChart>("Trajectoire"), stage2.x, stage2.y).ends_with(", étage 2"));
    // A grab taken before any hover serves as the picture without a read-out. Moving the mouse
    // onto the point must change it, and a Leave event must restore it pixel for pixel.
    const QImage plain = form->Control<TChart>("Trajectoire")->grab().toImage();
    SendMouse(form->Control<TChart>("Trajectoire"), QEvent::MouseMove, PixelOf(*form->Control<TChart>("Trajectoire"), stage2.x, stage2.y),
              Qt::NoButton, Qt::NoButton);
    EXPECT_FALSE(form->Control<TChart>("Trajectoire")->grab().toImage() == plain);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(form->Control<TChart>("Trajectoire"), &leave);
    EXPECT_TRUE(form->Control<TChart>("Trajectoire")->grab().toImage() == plain);
}

// The pixels of the plot area in the purple of the points under a parachute.
int PurplePixels(TChart& chart) {
    // The count includes both edges of PlotRect and matches only pixels exactly equal to the
    // purple, so blended edge pixels are not counted.
    const QImage image = chart.grab().toImage();
    const QRect plot = chart.PlotRect();
    int count = 0;
    for (int y = plot.top(); y <= plot.bottom(); ++y)
        for (int x = plot.left(); x <= plot.right(); ++x)
            count += image.pixel(x, y) == PixelColour(clPurple);
    return count;
}

// Under a parachute a stage's points are purple, on its path and on the
// altitude line (flat on the ground too), with a legend entry saying so and
// the read-out naming the phase; flights without one show no purple.
TEST_F(WindowTest, PointsUnderAParachuteArePurpleWithTheirLegendEntry) {
    Open();
    auto* path = form->Control<TChart>("Trajectoire");
    auto* altitude = form->Control<TChart>("Chart1");
    // The rows are parachute area, wind and whether purple is expected. The last row repeats the
    // first to show that the purple and its legend go away after a parachute flight.
    const struct {
        const char* parachute;
        const char* wind;
        bool purple;
    } cases[] = {{"0", "0", false}, {"0,8", "0", true}, {"0", "4", false}, {"0,8", "-3", true},
                 {"0", "0", false}};
    for (const auto& c : cases) {
        form->Control<QLineEdit>("TParachute1")->setText(c.parachute);
        form->Control<QLineEdit>("TVent")->setText(c.wind);
        Fire();
        ASSERT_TRUE(form->CurrentFlight().results.has_value()) << c.parachute;
        // Pending events are processed before the charts are grabbed, so the pictures show the
        // flight just fired.
        QCoreApplication::processEvents();
        const std::string name = std::string(c.parachute) + " m², vent " + c.wind;
        // Both charts must agree. With a parachute they need more than 40 purple pixels, exactly
        // one colour legend entry tied to that purple, and one legend rectangle. Without one they
        // need none of these.
        for (TChart* chart : {path, altitude}) {
            const int purple = PurplePixels(*chart);
            if (c.purple) {
                EXPECT_GT(purple, 40) << name << ' ' << chart->objectName().toStdString();
                ASSERT_EQ(chart->ColourEntries().size(), 1u) << name;
                EXPECT_EQ(chart->ColourEntries()[0].label, "Sous parachute");
                EXPECT_EQ(chart->ColourEntries()[0].tint.rgb(), PixelColour(clPurple));
                EXPECT_EQ(chart->LegendEntryRects().size(), 1u) << name;
            } else {
                EXPECT_EQ(purple, 0) << name << ' ' << chart->objectName().toStdString();
                EXPECT_TRUE(chart->ColourEntries().empty()) << name;
                EXPECT_TRUE(chart->LegendEntryRects().empty()) << name;
            }
        }
        if (!c.purple) continue;
        // The altitude line is purple to its end.
        const TSeriesData& line = form->CurrentFlight().series3;
        // The altitude line's last point still has the parachute kind, so the purple runs on along
        // the ground.
        EXPECT_EQ(line[line.Count() - 1].kind, pkParachuteAltitude);
        // A point some way down under the parachute reads as such.
        const auto points = form->CurrentFlight().series1.Points();
        const auto first = std::find_if(points.begin(), points.end(), [](const TSeriesPoint& p) {
            return p.kind == pkParachute;
        });
        ASSERT_NE(first, points.end());
        // This takes the point halfway between the first parachute point and the end of the path,
        // well inside the descent. For example, with the first parachute point at index 1000 of
        // 3000, it reads index 2000.
        const TSeriesPoint& under = *(first + (points.end() - first) / 2);
        const std::string text = ReadOutOn(*path, under.x, under.y);
        EXPECT_TRUE(text.ends_with("\nsous parachute, étage 1")) << text;
    }
}

TEST_F(WindowTest, KeptFlightsStayAsTheyWereKeptUnderTheCurrentOne) {
    Open();
    // KeepAction starts disabled, because there is no flight to keep before the first Fire.
    EXPECT_FALSE(form->KeepAction->isEnabled());  // nothing to keep yet
    Fire();
    const QImage alone = form->Control<TChart>("Trajectoire")->grab().toImage();
    // Ctrl+G keeps the flight from any field.
    QTest::keyClick(form->Control<QLineEdit>("TPoids"), Qt::Key_G, Qt::ControlModifier);
    ASSERT_EQ(form->KeptFlights().size(), 1u);
    // The kept points are copied now, so that the later runs can be checked against the values as
    // they were when the flight was kept.
    const std::vector<TSeriesPoint> kept(form->KeptFlights()[0].flight->series1.Points().begin(),
                                         form->KeptFlights()[0].flight->series1.Points().end());
    EXPECT_EQ(kept.size(), 3094u);

    form->Control<QLineEdit>("TAngleTir")->setText(QStringLiteral("80"));
    form->Control<QComboBox>("Moteur1")->setEditText(QStringLiteral("Koudou"));
    Fire();
    // The angle and motor changed after keeping, and the kept flight's label names its own values
    // of both.
    EXPECT_EQ(form->KeptFlights()[0].label, "Chamois, 85°");
    ASSERT_EQ(form->Control<TChart>("Trajectoire")->KeptFlights().size(), 1u);
    EXPECT_EQ(form->Control<TChart>("Chart1")->KeptFlights()[0].label, "Chamois, 85°");
    const QString details = form->Control<TChart>("Trajectoire")->KeptFlights()[0].details;
    // Each default result text must appear in the kept flight's details on the chart.
    for (const QString& result : kDefaultResults)
        EXPECT_TRUE(details.contains(result)) << result.toStdString();

    // The kept flight's tint shows where the current flight is not.
    const QImage both = form->Control<TChart>("Trajectoire")->grab().toImage();
    const QRgb tint = form->KeptFlights()[0].tint.rgb();
    int tinted = 0;
    // The whole grab is scanned for the kept flight's exact tint. More than 200 such pixels means
    // the kept path shows and is not fully hidden under the current one.
    for (int y = 0; y < both.height(); ++y)
        for (int x = 0; x < both.width(); ++x) tinted += both.pixel(x, y) == tint;
    EXPECT_GT(tinted, 200);
    EXPECT_FALSE(both == alone);
    // This keeps the flight again, now with settings identical to the current ones, so its label
    // says "même réglage".
    form->KeepAction->trigger();
    ASSERT_EQ(form->KeptFlights().size(), 2u);
    EXPECT_EQ(form->KeptFlights()[1].label, "même réglage");

    // Refused fields and faults change nothing of it.
    form->Control<QLineEdit>("TPoids")->setText(QStringLiteral("x"));
    // Two runs follow: one refused by the "x" weight and one that flies but ends in a fault. The
    // test expects exactly one box from each.
    Fire();
    form->Control<QLineEdit>("TPoids")->setText(QStringLiteral("0,473"));
    form->Control<QLineEdit>("TPas")->setText(QStringLiteral("0,5"));
    form->Control<QLineEdit>("TLongRampe")->setText(QStringLiteral("0"));
    form->Control<QComboBox>("Moteur1")->setEditText(QStringLiteral("Chamois"));
    Fire();
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_FALSE(form->KeepAction->isEnabled());  // a flight ended by a fault is not kept
    // The labels still tell the kept flights from the last complete one.
    form->RemoveKeptFlight(1);
    ASSERT_EQ(form->KeptFlights().size(), 1u);
    EXPECT_EQ(form->KeptFlights()[0].label, "Chamois, 85°");
    const auto after = form->KeptFlights()[0].flight->series1.Points();
    ASSERT_EQ(after.size(), kept.size());
    for (std::size_t i = 0; i < kept.size(); ++i) {
        ASSERT_EQ(after[i].x, kept[i].x);
        ASSERT_EQ(after[i].y, kept[i].y);
    }
    EXPECT_EQ(ResultTexts(form->KeptFlights()[0].Results(), ",").altitudeMax, "1061 m");
}

TEST_F(WindowTest, EightFlightsAreKeptAtMostAndCanBeRemovedOneByOneOrAll) {
    Open();
    // Ten flights at 70° to 79° are each fired and kept. Only eight are kept, and the first one is
    // still the 70° flight.
    for (int i = 0; i < 10; ++i) {
        form->Control<QLineEdit>("TAngleTir")->setText(QString::number(70 + i));
        Fire();
        form->KeepAction->trigger();
    }
    ASSERT_EQ(form->KeptFlights().size(), 8u);
    EXPECT_FALSE(form->KeepAction->isEnabled());
    std::vector<QRgb> tints;
    for (const TKeptFlight& k : form->KeptFlights()) tints.push_back(k.tint.rgb());
    std::sort(tints.begin(), tints.end());
    // After sorting, unique returns end only when no two tints are equal.
    EXPECT_EQ(std::unique(tints.begin(), tints.end()), tints.end());  // one tint each
    EXPECT_EQ(form->KeptFlights()[0].label, "70°");

    // "Retirer ce vol" on the second legend entry.
    form->Control<TChart>("Trajectoire")->grab();
    const auto entries = form->Control<TChart>("Trajectoire")->LegendEntryRects();
    ASSERT_EQ(entries.size(), 8u);
    // The menu for the second legend entry, the 71° flight, starts with "Retirer ce vol".
    // Triggering it removes that flight, so 72° moves up to index 1 and the altitude chart drops
    // it too.
    const auto menu = form->Control<TChart>("Trajectoire")->ContextMenu(entries[1].center());
    ASSERT_EQ(menu->actions().front()->text(), "Retirer ce vol");
    menu->actions().front()->trigger();
    ASSERT_EQ(form->KeptFlights().size(), 7u);
    EXPECT_EQ(form->KeptFlights()[1].label, "72°");
    EXPECT_EQ(form->Control<TChart>("Chart1")->KeptFlights().size(), 7u);
    // Dropping below eight kept flights enables KeepAction again.
    EXPECT_TRUE(form->KeepAction->isEnabled());

    // Ctrl+Shift+G clears every kept flight from both the window and the chart, and then disables
    // ClearKeptAction.
    QTest::keyClick(form->Control<QLineEdit>("TPoids"), Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(form->KeptFlights().empty());
    EXPECT_TRUE(form->Control<TChart>("Trajectoire")->KeptFlights().empty());
    EXPECT_FALSE(form->ClearKeptAction->isEnabled());
}

TEST_F(WindowTest, ExportedPointsAreThoseOfVoluteSim) {
    TTempFolder dir;
    Open();
    Tick(form->Control<QCheckBox>("Bietage"));
    Tick(form->Control<QCheckBox>("Ortho"));
    form->Control<QLineEdit>("TAngleTir")->setText(QStringLiteral("80"));
    Fire();
    const QString window = dir.filePath(QStringLiteral("window.csv"));
    const QString sim = dir.filePath(QStringLiteral("sim.csv"));
    ASSERT_TRUE(form->ExportPoints(window));
    QProcess process;
    // The command-line simulator gets the same options as the window: two stages, ortho and 80°.
    // Both files must then be byte for byte equal.
    process.start(QStringLiteral(VOLUTE_SIM),
                  {"--two-stage", "--ortho", "--launch-angle", "80", "--points", sim});
    // The simulator gets up to 60 seconds, and its stderr is shown if it fails.
    ASSERT_TRUE(process.waitForFinished(60000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const QByteArray expected = Slurp(sim);
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_TRUE(Slurp(window) == expected);

    // With a kept flight every line gains the flight's number.
    form->KeepAction->trigger();
    ASSERT_TRUE(form->ExportPoints(window));
    const QList<QByteArray> lines = Slurp(window).split('\n');
    EXPECT_EQ(lines.front(), "flight,series,x,y,colour");
    // Here expected holds a header and N data lines, each ending in a newline, so count('\n') is
    // N+1. Two flights give 2N data lines, plus the header and the empty piece after the last
    // newline. With N = 3 that is 2·3 + 2 = 8 pieces.
    EXPECT_EQ(lines.size(), 2 * (expected.count('\n') - 1) + 2);
    // The first data line is the current flight's first line, prefixed with flight number 0.
    EXPECT_EQ(lines[1], "0," + expected.split('\n')[1]);

    const QString results = dir.filePath(QStringLiteral("results.txt"));
    ASSERT_TRUE(form->ExportResults(results));
    EXPECT_TRUE(Slurp(results).startsWith("Vitesse en sortie de rampe : "));
    // The results file names the kept flight by its label.
    EXPECT_TRUE(Slurp(results).contains("\nVol gardé : même réglage\n"));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(WindowTest, PicturesAreSavedAtTheChosenSize) {
    TTempFolder dir;
    Open();
    Fire();
    const QString png = dir.filePath(QStringLiteral("t.png"));
    const QString svg = dir.filePath(QStringLiteral("t.svg"));
    const QString report = dir.filePath(QStringLiteral("report.png"));
    ASSERT_TRUE(form->SaveChartImage(form->Control<TChart>("Trajectoire"), png, QSize(800, 600)));
    EXPECT_EQ(QImage(png).size(), QSize(800, 600));
    ASSERT_TRUE(form->SaveChartImage(form->Control<TChart>("Chart1"), svg, QSize(1000, 300)));
    EXPECT_TRUE(Slurp(svg).contains("<svg"));
    ASSERT_TRUE(form->SaveReport(report));
    const QImage picture(report);
    // The report must be at least as wide as the altitude chart and as tall as both charts
    // stacked.
    EXPECT_GE(picture.width(), form->Control<TChart>("Chart1")->width());
    EXPECT_GE(picture.height(), form->Control<TChart>("Trajectoire")->height() + form->Control<TChart>("Chart1")->height());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(WindowTest, AFailedWriteShowsTheBoxAndLeavesTheFileAsItWas) {
    TTempFolder dir;
    Open();
    Fire();
    // No such folder.
    const QString missing = dir.filePath(QStringLiteral("absent/points.csv"));
    // The folder "absent" does not exist, so the export fails with one box titled with the
    // application's name and creates no file.
    EXPECT_FALSE(form->ExportPoints(missing));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, App()->Title());
    EXPECT_TRUE(boxes[0].text.startsWith(
        QStringLiteral("Impossible d'enregistrer les points dans le fichier « ")))
        << boxes[0].text.toStdString();
    EXPECT_FALSE(QFileInfo::exists(missing));

    // A write that fails half way (the size limit on files) leaves the file
    // that was there and no temporary file.
    const QString existing = dir.filePath(QStringLiteral("points.csv"));
    {
        QFile file(existing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("before\n");
    }
    boxes.clear();
    // The old limit is read first, so it can be put back exactly afterwards.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // SIGXFSZ is ignored, so going past RLIMIT_FSIZE makes the write fail with an error instead of
    // ending the test process. The old handler is kept for restoring.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit is lowered, to 4096 bytes, so the writes below fail part way through.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = form->ExportPoints(existing);
    // A large picture is written to the same path under the same limit, and it must fail the same
    // way.
    const bool imageWritten = form->SaveChartImage(form->Control<TChart>("Chart1"), existing, QSize(2000, 2000));
    // The limit and the handler are restored before any check, so a failing ASSERT cannot leave
    // them in force for later tests.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);
    EXPECT_FALSE(imageWritten);
    EXPECT_EQ(boxes.size(), 2u);
    // The reason is said, not "Erreur inconnue".
    for (const TBox& box : boxes)
        EXPECT_TRUE(box.text.endsWith(QStringLiteral(
            " : la taille maximale d'un fichier est atteinte (limite du système).")))
            << box.text.toStdString();
    // The old contents survive, and the folder holds only points.csv, hidden files included, so no
    // temporary file is left.
    EXPECT_EQ(Slurp(existing), "before\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"points.csv"});

    // The window carries on.
    boxes.clear();
    // A normal run afterwards raises no box and gives the default results.
    Fire();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(Results(), kDefaultResults);
}

// A link given as the export's file stays a link, its file written through
// it; a device is written straight into, never replaced by a file.
TEST_F(WindowTest, AnExportThroughALinkOrToADeviceKeepsIt) {
    TTempFolder dir;
    Open();
    Fire();
    const QString real = dir.filePath(QStringLiteral("real.csv"));
    const QString link = dir.filePath(QStringLiteral("link.csv"));
    {
        QFile file(real);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("before\n");
    }
    // The link is made beside the real file and then exported through. It must still be a link
    // afterwards, with the data written into the real file.
    ASSERT_TRUE(QFile::link(real, link));
    ASSERT_TRUE(form->ExportPoints(link));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(Slurp(real).startsWith("series,x,y,colour\n"));
    // Only two entries remain, the file and the link, so nothing else was created beside them.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 2);

    // Both exports to /dev/null succeed, and it stays a device rather than a regular file.
    ASSERT_TRUE(form->ExportPoints(QStringLiteral("/dev/null")));
    ASSERT_TRUE(form->ExportResults(QStringLiteral("/dev/null")));
    const QFileInfo null(QStringLiteral("/dev/null"));
    EXPECT_FALSE(null.isFile());
    EXPECT_TRUE(null.exists());
    EXPECT_TRUE(boxes.empty());
}

}  // namespace
