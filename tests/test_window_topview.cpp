// The flight out of its plane in the main window: the Vue de dessus (the
// ground tracks from above, the pad and the landing points, kept flights,
// the read-out), the wind profile's dialog and its place in the design, and
// the Dispersion window's tolerances of the new inputs.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <cmath>

#include "app/trackexports.h"
#include "app/windprofiledialog.h"
#include "engine/ground.h"
#include "inputs/windprofile.h"
#include "results/readout.h"
#include "tests/window_fixture.h"

namespace {

TChart& TopView(const TForm1& form) {
    return *form.Control<TChart>("VueDessus");
}

void SetField(const TForm1& form, const char* name, const QString& text) {
    form.Control<QLineEdit>(name)->setText(text);
}

// Pixels per metre across and up on the chart as drawn now.
std::pair<double, double> PixelsPerMetre(const TChart& chart) {
    const QRect plot = chart.PlotRect();
    const TDataRange range = *chart.VisibleRange();
    return {(plot.width() - 1) / (range.x.max - range.x.min),
            (plot.height() - 1) / (range.y.max - range.y.min)};
}

bool SameLevels(const std::vector<TProfileLevel>& a, const std::vector<TProfileLevel>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return x.altitude == y.altitude && x.speed == y.speed && x.direction == y.direction;
    });
}

const std::vector<TProfileLevel> kProfile = {{0.0, 3.0, 250.0}, {300.0, 6.5, 265.0},
                                             {1200.0, 0.1, 280.25}};

}  // namespace

// A planar flight's track runs along the azimuth; a cross-wind carries it
// to the left of the launch direction. The pad is marked at (0, 0) and the
// landing where the results put it; the axes stay equal, zoomed or not.
TEST_F(WindowTest, TheTopViewShowsEachTrackAlongTheAzimuthOrOffItInACrossWind) {
    struct TCase {
        const char* azimuth;
        const char* crosswind;
        bool twoStage;
    };
    const TCase cases[] = {{"90", "0", false}, {"0", "0", false}, {"90", "3", false},
                           {"30", "-2,5", true}, {"215", "0", true}};
    Open();
    TChart& chart = TopView(*form);
    EXPECT_EQ(chart.Title(), "Vue de dessus");
    // Beside the altitude chart, as high, within the window.
    const QRect altitude = form->Control<TChart>("Chart1")->geometry();
    EXPECT_EQ(chart.geometry().top(), altitude.top());
    EXPECT_EQ(chart.geometry().height(), altitude.height());
    EXPECT_GT(chart.geometry().left(), altitude.right());
    EXPECT_LE(chart.geometry().right(), form->centralWidget()->width());
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.azimuth) + " " + c.crosswind);
        SetField(*form, "TAzimut", c.azimuth);
        SetField(*form, "TVentLateral", c.crosswind);
        SetField(*form, "TParachute1", "0,1");
        form->Control<QCheckBox>("Bietage")->setChecked(c.twoStage);
        Fire();
        ASSERT_TRUE(boxes.empty()) << boxes.front().text.toStdString();
        const TFlight& flight = form->CurrentFlight();
        const TFlightResults& r = *flight.results;
        const double azimuth = std::stod(c.azimuth) * (M_PI / 180.0);
        const bool planar = std::string(c.crosswind) == "0";

        // Each stage's track, from the flight's own points.
        for (const int stage : {1, 2}) {
            const TSeriesData& track = flight.Track(stage).points;
            if (stage == 2 && !c.twoStage) {
                EXPECT_TRUE(track.Empty());
                continue;
            }
            ASSERT_GT(track.Count(), 100u);
            // Each point's time and altitude: stage 2's kept beside its track,
            // stage 1's on its altitude line.
            if (stage == 2)
                EXPECT_EQ(flight.track2.when.Count(), track.Count());
            else
                EXPECT_GE(flight.series3.Count(), track.Count());
            const TLineSeries* series = stage == 1 ? form->Track1 : form->Track2;
            EXPECT_EQ(&series->Data(), &track);
            double across = 0.0;  // the largest distance off the azimuth's line
            for (const TSeriesPoint& p : track.Points())
                across = std::max(across, std::abs(p.x * std::cos(azimuth) - p.y * std::sin(azimuth)));
            if (planar)
                EXPECT_LT(across, 1e-9);
            else
                EXPECT_GT(across, 5.0);
        }
        // Azimuth 90: along east, north 0 but for cos 90° rounded; azimuth 0:
        // east exactly 0.
        if (planar && std::string(c.azimuth) == "90")
            for (const TSeriesPoint& p : flight.track1.points.Points()) {
                EXPECT_LE(std::abs(p.y), 1e-12 * std::abs(p.x));
                EXPECT_GE(p.x, 0.0);
            }
        if (planar && std::string(c.azimuth) == "0") {
            for (const TSeriesPoint& p : flight.track1.points.Points()) EXPECT_EQ(p.x, 0.0);
        }
        if (!planar) {
            // Off the azimuth's line by the results' landing y, on its side
            // (y to the left of the launch direction).
            const TGroundPoint left = GroundOf(0.0, 1.0, std::stod(c.azimuth));
            const TSeriesPoint& last = flight.track1.points[flight.track1.points.Count() - 1];
            EXPECT_NEAR(last.x * left.east + last.y * left.north, r.landingY1, 1.0);
            EXPECT_GT(std::abs(r.landingY1), 5.0);
        }
        // The marks: the pad, then each stage's landing point.
        const auto& marks = chart.Markers();
        ASSERT_EQ(marks.size(), c.twoStage ? 3u : 2u);
        EXPECT_EQ(marks[0].label, "Pas de tir");
        EXPECT_EQ(marks[0].x, 0.0);
        EXPECT_EQ(marks[0].y, 0.0);
        for (std::size_t i = 1; i < marks.size(); ++i) {
            const int stage = c.twoStage ? (marks[i].label.endsWith('1') ? 1 : 2) : 1;
            const double distance = stage == 1 ? r.landingDistance1 : r.landingDistance2;
            const double bearing = stage == 1 ? r.landingBearing1 : r.landingBearing2;
            EXPECT_NEAR(std::hypot(marks[i].x, marks[i].y), distance, 1e-9 * (1 + distance));
            EXPECT_NEAR(BearingOf({marks[i].x, marks[i].y}), bearing, 1e-9);
            // The track ends with the step its stage lands in (or, for a stage
            // 1 that lands while stage 2 flies on, the step before, as its
            // path does), just about the ground.
            const TSeriesData& track = flight.Track(stage).points;
            const TSeriesPoint& last = track[track.Count() - 1];
            EXPECT_LT(std::hypot(last.x - marks[i].x, last.y - marks[i].y), 1.0);
            const TSeriesPoint& lastWhen = flight.TrackWhen(stage, track.Count() - 1);
            for (const TFlightEvent& e : flight.events) {
                if (e.kind != evLanding || e.stage != stage) continue;
                EXPECT_LE(lastWhen.x, e.t);
                EXPECT_GE(lastWhen.x, e.t - 0.0101);
            }
            EXPECT_LT(std::abs(lastWhen.y), 1.0);
            // Stage 2's track starts at its separation, a step after stage 1's.
            if (stage == 2) {
                EXPECT_GT(flight.TrackWhen(2, 0).x, flight.TrackWhen(1, 0).x);
            }
        }

        // The pad is in view, though the track starts a step away from it.
        const TDataRange shown = *chart.VisibleRange();
        EXPECT_TRUE(shown.x.min <= 0.0 && shown.x.max >= 0.0 && shown.y.min <= 0.0 &&
                    shown.y.max >= 0.0);
        // Coloured by phase as the flight path is: the phases in the order
        // flown, the step the parachute opens in still a descent's.
        const auto kinds = [](const TSeriesData& data) {
            std::vector<int> k;
            for (const TSeriesPoint& p : data.Points())
                if (k.empty() || k.back() != p.kind) k.push_back(p.kind);
            return k;
        };
        EXPECT_EQ(kinds(flight.track1.points),
                  (std::vector<int>{pkRail, pkBoost, pkCoast, pkDescent, pkParachute}));
        EXPECT_EQ(chart.ColourEntries().size(), 1u);  // "Sous parachute"

        // Equal axes, as drawn and zoomed into a wide flat rectangle.
        const auto [across, up] = PixelsPerMetre(chart);
        EXPECT_NEAR(across / up, 1.0, 0.02);
        const QRect plot = chart.PlotRect();
        SendMouse(&chart, QEvent::MouseButtonPress, plot.topLeft() + QPoint(10, 10), Qt::LeftButton,
                  Qt::LeftButton);
        SendMouse(&chart, QEvent::MouseButtonRelease, plot.topLeft() + QPoint(200, 40),
                  Qt::LeftButton, Qt::NoButton);
        ASSERT_TRUE(chart.Zoomed());
        const auto [zoomedAcross, zoomedUp] = PixelsPerMetre(chart);
        EXPECT_NEAR(zoomedAcross / zoomedUp, 1.0, 0.02);
        chart.UndoZoom();
    }
    // The other charts keep their series as they were.
    EXPECT_EQ(form->Series1->Count() > 0, true);
    EXPECT_TRUE(boxes.empty());
}

// Under the mouse, a track's point says where it is, how high and when, in
// the results' format; a kept flight's tracks are drawn beneath the current
// ones and read under its label.
TEST_F(WindowTest, TheTopViewReadsOutItsPointsAndShowsKeptFlights) {
    Open();
    TChart& chart = TopView(*form);
    SetField(*form, "TAzimut", "45");
    SetField(*form, "TVentLateral", "4");
    Fire();
    const TFlight& flight = form->CurrentFlight();
    const std::size_t i = flight.track1.points.Count() / 3;
    const TSeriesPoint p = flight.track1.points[i];
    const TSeriesPoint when = flight.TrackWhen(1, i);
    const QRect plot = chart.PlotRect();
    const TDataRange range = *chart.VisibleRange();
    const TAxisMap xMap(range.x, plot.left(), plot.right());
    const TAxisMap yMap(range.y, plot.bottom(), plot.top());
    const QPoint at(static_cast<int>(std::lround(xMap.ToPixel(p.x))),
                    static_cast<int>(std::lround(yMap.ToPixel(p.y))));
    const QString text = chart.ReadOutAt(at);
    ASSERT_FALSE(text.isEmpty());
    const QStringList lines = text.split(u'\n');
    ASSERT_EQ(lines.size(), 5);
    EXPECT_TRUE(lines[0].startsWith("Est : ")) << text.toStdString();
    EXPECT_TRUE(lines[1].startsWith("Nord : "));
    EXPECT_TRUE(lines[2].startsWith("Altitude : "));
    EXPECT_TRUE(lines[3].startsWith("Temps : "));
    EXPECT_TRUE(lines[4].endsWith(", étage 1"));
    // The nearest point may be a neighbour: the text is that of a point of
    // the track, in the results' format, near the one aimed at.
    bool found = false;
    for (std::size_t j = i > 50 ? i - 50 : 0; j < i + 50 && !found; ++j) {
        const TSeriesPoint& q = flight.track1.points[j];
        found = text.toStdString() == TrackReadOut(q.x, q.y, flight.TrackWhen(1, j).y,
                                                   flight.TrackWhen(1, j).x, q.kind, 1, ",");
    }
    EXPECT_TRUE(found) << text.toStdString() << " for t = " << when.x;

    form->KeepFlight();
    SetField(*form, "TVentLateral", "-4");
    Fire();
    ASSERT_EQ(chart.KeptFlights().size(), 1u);
    const TKeptLines& kept = chart.KeptFlights()[0];
    ASSERT_EQ(kept.series.size(), 2u);
    EXPECT_EQ(kept.series[0].get(), &form->KeptFlights()[0].flight->track1.points);
    EXPECT_EQ(kept.series[0]->Count(), form->KeptFlights()[0].flight->track1.points.Count());
    // The mirrored cross-wind mirrors the track: the kept one lies on the
    // other side of the azimuth's line.
    const TSeriesPoint& keptLast = (*kept.series[0])[kept.series[0]->Count() - 1];
    const TSeriesPoint& last = form->CurrentFlight().track1.points[form->CurrentFlight().track1.points.Count() - 1];
    const double a = 45.0 * (M_PI / 180.0);
    EXPECT_LT((keptLast.x * std::cos(a) - keptLast.y * std::sin(a)) *
                  (last.x * std::cos(a) - last.y * std::sin(a)),
              0.0);
    // A kept point is read under the kept flight's label.
    const TDataRange keptRange = *chart.VisibleRange();
    const QRect keptPlot = chart.PlotRect();
    const TAxisMap kx(keptRange.x, keptPlot.left(), keptPlot.right());
    const TAxisMap ky(keptRange.y, keptPlot.bottom(), keptPlot.top());
    const QString keptText = chart.ReadOutAt(QPoint(static_cast<int>(std::lround(kx.ToPixel(keptLast.x))),
                                                    static_cast<int>(std::lround(ky.ToPixel(keptLast.y)))));
    EXPECT_TRUE(keptText.startsWith(form->KeptFlights()[0].label + "\nEst : ")) << keptText.toStdString();
    form->ClearKeptFlights();
    EXPECT_TRUE(chart.KeptFlights().empty());
    EXPECT_TRUE(boxes.empty());
}

// The dialog writes the table as the profile's CSV through the one file
// writer and reads it back to the bit; a refused file, or a table that does
// not read, says why in a box and changes nothing.
TEST_F(WindowTest, TheWindProfileDialogRoundTripsItsCsvAndRefusesWhatDoesNotRead) {
    Open();
    TTempFolder files;
    const QString path = files.filePath("profil.csv");
    {
        TWindProfileDialog dialog(form.get(), kProfile, ",");
        EXPECT_EQ(dialog.Rows()[2], (std::vector<QString>{"1200", "0,1", "280,25"}));
        ASSERT_TRUE(dialog.SaveFile(path));
        EXPECT_EQ(Slurp(path).toStdString(), WindProfileText(kProfile));
    }
    TWindProfileDialog dialog(form.get(), {}, ",");
    ASSERT_TRUE(dialog.OpenFile(path));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(SameLevels(dialog.Levels(), kProfile));
    EXPECT_TRUE(boxes.empty());

    // Refused files leave the table as it was.
    const auto rows = dialog.Rows();
    const std::pair<const char*, QByteArray> broken[] = {
        {"sans-entete.csv", "0,3,250\n"},
        {"decroissant.csv", "altitude,speed,direction\n100,3,250\n50,3,250\n"},
        {"negatif.csv", "altitude,speed,direction\n0,-3,250\n"},
        {"texte.csv", "altitude,speed,direction\n0,trois,250\n"},
    };
    for (const auto& [name, bytes] : broken) {
        WriteFile(files.filePath(name), bytes);
        boxes.clear();
        EXPECT_FALSE(dialog.OpenFile(files.filePath(name))) << name;
        ASSERT_EQ(boxes.size(), 1u) << name;
        EXPECT_TRUE(boxes[0].text.contains(name)) << boxes[0].text.toStdString();
        EXPECT_EQ(dialog.Rows(), rows) << name;
    }
    EXPECT_FALSE(dialog.OpenFile(files.path()));  // a folder

    // A table that does not read is refused at OK: the levels stay.
    auto* table = dialog.findChild<QTableWidget*>("TableProfil");
    ASSERT_NE(table, nullptr);
    const std::vector<std::pair<int, QString>> edits = {{1, "vite"}, {0, "2000"}};
    for (const auto& [column, text] : edits) {
        TWindProfileDialog edited(form.get(), kProfile, ",");
        edited.findChild<QTableWidget*>("TableProfil")->item(1, column)->setText(text);
        boxes.clear();
        edited.accept();
        EXPECT_NE(edited.result(), QDialog::Accepted);
        EXPECT_TRUE(SameLevels(edited.Levels(), kProfile));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(boxes[0].text.startsWith("Profil de vent : ")) << boxes[0].text.toStdString();
        EXPECT_FALSE(edited.SaveFile(files.filePath("refuse.csv")));
        EXPECT_FALSE(QFileInfo::exists(files.filePath("refuse.csv")));
    }

    // Rows added, edited and removed; a blank row is no level; Effacer
    // leaves no profile.
    dialog.AddRow();
    EXPECT_EQ(table->rowCount(), 4);
    table->item(3, 0)->setText("1500");
    table->item(3, 1)->setText("2.5");
    table->item(3, 2)->setText("90");
    dialog.AddRow();
    dialog.accept();
    ASSERT_EQ(dialog.Levels().size(), 4u);
    EXPECT_EQ(dialog.Levels()[3].speed, 2.5);
    table->setCurrentCell(0, 0);
    dialog.RemoveRow();
    dialog.accept();
    ASSERT_EQ(dialog.Levels().size(), 3u);
    EXPECT_EQ(dialog.Levels()[0].altitude, 300.0);
    dialog.ClearTable();
    dialog.accept();
    EXPECT_TRUE(dialog.Levels().empty());
}

// The profile the window flies is the dialog's: opened from the Outils
// menu, marked beside Vent, flown by every run, refused with Vent or Vent
// latéral, saved in the design and opened with it to the same flight.
TEST_F(WindowTest, TheWindowsProfileIsFlownSavedAndOpenedWithTheDesign) {
    Open();
    form->SetQuestion([](const QString&, QMessageBox::StandardButtons) { return QMessageBox::Discard; });
    Fire();
    const TFlightResults still = *form->CurrentFlight().results;
    EXPECT_FALSE(form->Control<QLabel>("LProfilVent")->isVisible());

    // Through the menu: the dialog shows the levels and OK takes them.
    QAction* action = nullptr;
    for (QAction* a : form->menuBar()->findChild<QMenu*>("MenuOutils")->actions())
        if (a->text() == "&Profil de vent…") action = a;
    ASSERT_NE(action, nullptr);
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<TWindProfileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->SetTable(kProfile);
        dialog->accept();
    });
    action->trigger();
    EXPECT_TRUE(SameLevels(form->WindProfile(), kProfile));
    EXPECT_TRUE(form->DesignModified());
    EXPECT_TRUE(form->Control<QLabel>("LProfilVent")->isVisible());
    EXPECT_EQ(form->Control<QLabel>("LProfilVent")->text(), "profil : 3 niveaux");

    Fire();
    ASSERT_TRUE(boxes.empty()) << boxes.front().text.toStdString();
    const TFlight& flight = form->CurrentFlight();
    EXPECT_TRUE(SameLevels(flight.inputs.windProfile, kProfile));
    EXPECT_NE(flight.results->landingY1, 0.0);  // a wind from the west-south-west
    EXPECT_NE(flight.results->maxRange1, still.maxRange1);
    const TFlightResults withProfile = *flight.results;

    // Vent or Vent latéral beside a profile: the engine's refusal.
    for (const char* name : {"TVent", "TVentLateral"}) {
        SetField(*form, name, "2");
        boxes.clear();
        Fire();
        ASSERT_EQ(boxes.size(), 1u) << name;
        EXPECT_TRUE(boxes[0].text.contains("Le profil de vent remplace « Vent » et « Vent latéral »"))
            << boxes[0].text.toStdString();
        SetField(*form, name, "0");
    }
    boxes.clear();

    // Saved, a new design has no profile, and the saved one opens with it.
    TTempFolder files;
    const QString path = files.filePath("profil.volute");
    ASSERT_TRUE(form->SaveDesignTo(path));
    EXPECT_TRUE(Slurp(path).contains("\"wind-profile\""));
    ASSERT_TRUE(form->NewDesign());
    EXPECT_TRUE(form->WindProfile().empty());
    EXPECT_FALSE(form->Control<QLabel>("LProfilVent")->isVisible());
    EXPECT_EQ(form->CurrentFlight().results->maxRange1, still.maxRange1);
    ASSERT_TRUE(form->OpenDesign(path));
    EXPECT_TRUE(SameLevels(form->WindProfile(), kProfile));
    EXPECT_FALSE(form->DesignModified());
    const TFlightResults& opened = *form->CurrentFlight().results;
    EXPECT_EQ(opened.maxRange1, withProfile.maxRange1);
    EXPECT_EQ(opened.landingX1, withProfile.landingX1);
    EXPECT_EQ(opened.landingY1, withProfile.landingY1);
    EXPECT_EQ(opened.maxAltitude1, withProfile.maxAltitude1);

    // The same profile set again is no change; none is one.
    form->SetWindProfile(kProfile);
    EXPECT_FALSE(form->DesignModified());
    form->SetWindProfile({});
    EXPECT_TRUE(form->DesignModified());
    EXPECT_TRUE(boxes.empty()) << boxes.front().text.toStdString();
}

// The Dispersion window: a tolerance for each field that varies (the new
// cross-wind and azimuth among them) and for the profile's factor and
// direction, none for the pad's place; the profile's variations are
// refused without a profile, and the wind's with one.
TEST_F(WindowTest, TheDispersionWindowVariesTheNewInputsButNotThePadsPlace) {
    Open();
    form->DispersionClick();
    TDispersionWindow* d = form->DispersionWindow();
    for (const TField& field : kFields) {
        const QString name = QStringLiteral("Tolerance-%1")
                                 .arg(QString::fromUtf8(field.option.data(), qsizetype(field.option.size())));
        const bool row = d->findChild<QLineEdit*>(name) != nullptr;
        EXPECT_EQ(row, field.kind == fkDecimal && field.varies) << name.toStdString();
    }
    for (const char* name : {"Tolerance-crosswind", "Tolerance-launch-azimuth",
                             "Tolerance-wind-scale", "Tolerance-wind-direction"})
        EXPECT_NE(d->findChild<QLineEdit*>(name), nullptr) << name;
    for (const char* name : {"Tolerance-pad-latitude", "Tolerance-pad-longitude",
                             "Tolerance-pad-altitude"})
        EXPECT_EQ(d->findChild<QLineEdit*>(name), nullptr) << name;
    d->findChild<QSpinBox*>("Variantes")->setValue(20);

    auto* scale = d->findChild<QLineEdit*>("Tolerance-wind-scale");
    auto* wind = d->findChild<QLineEdit*>("Tolerance-wind");
    scale->setText("10%");
    EXPECT_FALSE(d->Start());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.startsWith("Tolérance de « Facteur de vent (profil) » : "))
        << boxes[0].text.toStdString();
    EXPECT_FALSE(d->Running());

    form->SetWindProfile(kProfile);
    wind->setText("2");
    boxes.clear();
    EXPECT_FALSE(d->Start());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.startsWith("Tolérance de « Vent » : ")) << boxes[0].text.toStdString();

    wind->clear();
    d->findChild<QLineEdit*>("Tolerance-wind-direction")->setText("15");
    boxes.clear();
    ASSERT_TRUE(d->Start());
    for (int i = 0; i < 600 && d->Running(); ++i) QTest::qWait(50);
    d->Stop();
    EXPECT_TRUE(boxes.empty()) << boxes.front().text.toStdString();
    EXPECT_TRUE(d->SummaryText().contains("wind-scale")) << d->SummaryText().toStdString();
}

// In live mode a profile set, or cleared, is flown at once, as an edit of a
// field is; a kept flight's label says the profile it flew.
TEST_F(WindowTest, LiveModeFliesTheProfileAsSoonAsItChanges) {
    Open();
    Tick(form->Control<QCheckBox>("CalculEnDirect"));
    QCoreApplication::processEvents();
    ASSERT_TRUE(form->LiveMode());
    form->SetWindProfile(kProfile);
    QCoreApplication::processEvents();
    ASSERT_TRUE(form->CurrentFlight().results.has_value());
    EXPECT_TRUE(SameLevels(form->CurrentFlight().inputs.windProfile, kProfile));
    EXPECT_NE(form->CurrentFlight().results->landingY1, 0.0);
    form->KeepFlight();
    form->SetWindProfile({});
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->CurrentFlight().inputs.windProfile.empty());
    EXPECT_EQ(form->CurrentFlight().results->landingY1, 0.0);
    // A kept flight says the profile it flew.
    ASSERT_EQ(form->KeptFlights().size(), 1u);
    EXPECT_EQ(form->KeptFlights()[0].label, "profil de vent à 3 niveaux");
    form->SetWindProfile(kProfile);
    QCoreApplication::processEvents();
    EXPECT_EQ(form->KeptFlights()[0].label, "même réglage");
    EXPECT_TRUE(boxes.empty());
}

// The track and map files of the window's Fichier menu are volute-sim's
// bytes for the same flight; a map without the pad's position is refused
// before anything is asked or written.
TEST_F(WindowTest, TheWindowsTrackAndMapFilesAreThoseOfVoluteSim) {
    TTempFolder dir;
    Open();
    form->Control<QLineEdit>("TVentLateral")->setText(QStringLiteral("2,5"));
    form->Control<QLineEdit>("TAzimut")->setText(QStringLiteral("30"));
    Fire();
    EXPECT_FALSE(TrackFileProblem(form->CurrentFlight().inputs, tfKml).isEmpty());
    EXPECT_TRUE(TrackFileProblem(form->CurrentFlight().inputs, tfCsv).isEmpty());

    form->Control<QLineEdit>("TLatitude")->setText(QStringLiteral("44,8"));
    form->Control<QLineEdit>("TLongitude")->setText(QStringLiteral("-0,6"));
    Fire();
    const struct {
        TTrackFile kind;
        const char* option;
        const char* name;
    } files[] = {{tfCsv, "--track", "t.csv"},
                 {tfKml, "--kml", "t.kml"},
                 {tfGpx, "--gpx", "t.gpx"},
                 {tfGeoJson, "--geojson", "t.geojson"}};
    for (const auto& f : files) {
        const QString window = dir.filePath(QStringLiteral("window-") + f.name);
        const QString sim = dir.filePath(QStringLiteral("sim-") + f.name);
        ASSERT_TRUE(ExportTrack(form->CurrentFlight().inputs, f.kind, window)) << f.name;
        QProcess process;
        process.start(QStringLiteral(VOLUTE_SIM),
                      {"--decimal-separator", ",", "--crosswind", "2,5", "--launch-azimuth", "30",
                       "--pad-latitude", "44,8", "--pad-longitude", "-0,6", f.option, sim});
        ASSERT_TRUE(process.waitForFinished(60000));
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        const QByteArray expected = Slurp(sim);
        ASSERT_FALSE(expected.isEmpty()) << f.name;
        EXPECT_TRUE(Slurp(window) == expected) << f.name;
    }
}
