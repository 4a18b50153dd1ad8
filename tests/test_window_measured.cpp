// A measured flight in the window: the altimeter's log on the altitude
// chart beneath the flight with its legend entry and comparison, Ajuster Cx,
// and a log that does not read.

#include <QAction>

#include "engine/measured.h"
#include "tests/window_fixture.h"

namespace {

// A log in metres of the default flight flown with `cx`, 20 samples a
// second, 80 m above sea level.
QByteArray MeasuredLog(double cx) {
    struct TSteps final : TFlightObserver {
        QByteArray text = "time (s),altitude (m)\n0.00,80.0\n";
        void OnPoint(const TFlightPoint& p) override {
            if (p.stage == 1 && p.step % 5 == 0)
                text += QByteArray::number(0.01 * static_cast<double>(p.step), 'f', 2) + ',' +
                        QByteArray::number(p.z - kStartAltitude + 80.0, 'f', 1) + '\n';
        }
    } steps;
    TFlightInputs inputs;
    inputs.cx = cx;
    RunFlight(inputs, steps);
    return steps.text;
}

const TKeptLines* MeasuredEntry(const TChart& chart) {
    for (const TKeptLines& k : chart.KeptFlights())
        if (k.label.startsWith(QStringLiteral("Vol mesuré"))) return &k;
    return nullptr;
}

TEST_F(WindowTest, AMeasuredFlightLiesBeneathTheFlightAndAjusterCxFitsIt) {
    TTempFolder dir;
    const QString path = QString::fromStdString(dir.Path().string()) + "/vol.csv";
    WriteFile(path, MeasuredLog(0.7));
    Open();
    EXPECT_FALSE(form->FitCxAction->isEnabled());
    Fire();
    ASSERT_TRUE(form->OpenMeasuredFlight(path));
    EXPECT_TRUE(boxes.empty());
    const TChart& altitude = *form->Control<TChart>("Chart1");
    const TKeptLines* entry = MeasuredEntry(altitude);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->label, "Vol mesuré : vol.csv");
    EXPECT_EQ(entry->tint, QColor(96, 96, 96));
    // From the rail's foot, as the flight starts: the pad's 80 m are gone.
    ASSERT_EQ(entry->series.size(), 1u);
    EXPECT_EQ((*entry->series[0])[0].y, kStartAltitude);
    EXPECT_TRUE(entry->details.contains(QStringLiteral("écart quadratique moyen en montée")))
        << entry->details.toStdString();
    EXPECT_TRUE(form->Control<QStatusBar>("StatusBar1")
                    ->currentMessage()
                    .startsWith(QStringLiteral("Apogée mesurée ")));
    EXPECT_EQ(MeasuredEntry(*form->Control<TChart>("Trajectoire")), nullptr);
    EXPECT_TRUE(form->ClearKeptAction->isEnabled());
    // Exported with the points, as drawn: its first sample at the rail's foot.
    const QString points = QString::fromStdString(dir.Path().string()) + "/points.csv";
    ASSERT_TRUE(form->ExportPoints(points));
    const QByteArray csv = Slurp(points);
    EXPECT_TRUE(csv.startsWith("flight,series,x,y,colour\n0,Series1,")) << csv.left(80).data();
    EXPECT_TRUE(csv.contains("\nmesure,Series3,0,1,clGray\nmesure,Series3,0.05,"))
        << csv.right(200).data();

    ASSERT_TRUE(form->FitCxAction->isEnabled());
    form->FitCxAction->trigger();
    QCoreApplication::processEvents();
    const double cx = form->Control<QLineEdit>("TCx")->text().replace(u',', u'.').toDouble();
    EXPECT_NEAR(cx, 0.7, 1e-4);
    EXPECT_TRUE(form->Control<QStatusBar>("StatusBar1")
                    ->currentMessage()
                    .startsWith(QStringLiteral("Cx ajusté : ")));
    // The flight on the chart is now the fitted one: the measured entry
    // says how close it comes.
    EXPECT_TRUE(form->MeasuredComparisonText().contains(QStringLiteral("montée 0")))
        << form->MeasuredComparisonText().toStdString();

    // Taken away as a kept flight is.
    form->RemoveKeptFlight(static_cast<int>(form->KeptFlights().size()));
    EXPECT_FALSE(form->HasMeasuredFlight());
    EXPECT_EQ(MeasuredEntry(altitude), nullptr);
    EXPECT_FALSE(form->FitCxAction->isEnabled());
}

TEST_F(WindowTest, AMeasuredFlightThatDoesNotReadIsRefusedInABox) {
    TTempFolder dir;
    const QString path = QString::fromStdString(dir.Path().string()) + "/vol.csv";
    WriteFile(path, "time (s),altitude (m)\n0,0\n1,10\n0.5,20\n");
    Open();
    Fire();
    EXPECT_FALSE(form->OpenMeasuredFlight(path));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("ligne 4, colonne « time (s) »")))
        << boxes[0].text.toStdString();
    EXPECT_FALSE(form->HasMeasuredFlight());
    EXPECT_EQ(MeasuredEntry(*form->Control<TChart>("Chart1")), nullptr);
}

}  // namespace
