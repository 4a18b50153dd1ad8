// The dispersion window opened from the main window: its bytes against
// volute-sim's, its pictures, its stopping, its controls' names and the bands
// it leaves on the main window's charts.

#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QAccessible>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "results/checklist.h"
#include "tests/window_fixture.h"

namespace {

// The dispersion window flies the fields' flight with the tolerances typed
// beside them, and its summary and samples are volute-sim's bytes for the
// same inputs, tolerances and seed; Arrêter stops a long run at once, and the
// main window answers meanwhile.
TEST_F(WindowTest, TheDispersionWindowGivesVoluteSimsBytesAndStopsAtOnce) {
    TTempFolder dir;
    Open();
    form->Control<QLineEdit>("TVent")->setText("3");
    // The shortcut works from a field that has the focus.
    form->activateWindow();
    form->Control<QLineEdit>("TPoids")->setFocus();
    QTest::keyClick(form->Control<QLineEdit>("TPoids"), Qt::Key_D,
                    Qt::ControlModifier | Qt::ShiftModifier);
    TDispersionWindow* d = form->DispersionWindow();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->isVisible());
    d->findChild<QLineEdit*>("Tolerance-launch-angle")->setText("1");
    d->findChild<QLineEdit*>("Tolerance-mass")->setText("2%");
    d->findChild<QLineEdit*>("Tolerance-wind")->setText("-1..4");
    d->findChild<QLineEdit*>("Tolerance-thrust")->setText("3%");
    d->findChild<QSpinBox*>("Variantes")->setValue(600);
    d->findChild<QSpinBox*>("Graine")->setValue(7);
    ASSERT_TRUE(d->Start());
    for (int i = 0; i < 6000 && d->Running(); ++i) QTest::qWait(10);
    ASSERT_FALSE(d->Running());
    const QString json = dir.filePath(QStringLiteral("d.json"));
    const QString csv = dir.filePath(QStringLiteral("d.csv"));
    ASSERT_TRUE(d->ExportSummary(json));
    ASSERT_TRUE(d->ExportSamples(csv));
    const QStringList common = {"--dispersion", "600",   "--seed",     "7",
                                "--wind",       "3",     "--vary",     "launch-angle=1",
                                "--vary",       "mass=2%", "--vary",   "wind=-1..4",
                                "--vary",       "thrust=3%", "--decimal-separator", ","};
    QProcess sim;
    sim.start(QStringLiteral(VOLUTE_SIM),
              common + QStringList{"--check", "--json", "--samples",
                                   dir.filePath(QStringLiteral("s.csv"))});
    ASSERT_TRUE(sim.waitForFinished(60000));
    ASSERT_EQ(sim.exitCode(), 0) << sim.readAllStandardError().toStdString();
    EXPECT_TRUE(Slurp(json) == sim.readAllStandardOutput());
    EXPECT_TRUE(Slurp(csv) == Slurp(dir.filePath(QStringLiteral("s.csv"))));
    EXPECT_TRUE(d->SummaryText().startsWith(QStringLiteral("Dispersion : 600 variantes")));

    // A run of a million variants stops at Arrêter after the few chunks under
    // way, keeping what was flown; the main window flies meanwhile.
    const auto variants = [d] {
        const QString text = d->SummaryText();
        return text.section(u' ', 2, 2).toLongLong();  // "Dispersion : N variantes…"
    };
    d->findChild<QSpinBox*>("Variantes")->setValue(1'000'000);
    ASSERT_TRUE(d->Start());
    QTest::qWait(200);
    Fire();
    EXPECT_TRUE(d->Running());
    EXPECT_TRUE(form->CurrentFlight().results.has_value());
    const long long before = variants();
    d->findChild<QPushButton*>("Arreter")->click();
    EXPECT_FALSE(d->Running());
    EXPECT_LE(variants() - before, 64 * 256);  // the chunks under way, no more
    EXPECT_LT(variants(), 1'000'000);
    EXPECT_TRUE(d->SummaryText().contains(QStringLiteral("interrompue")));
    EXPECT_TRUE(boxes.empty());

    // A tolerance that does not read is said, naming the field.
    d->findChild<QLineEdit*>("Tolerance-mass")->setText("2x%");
    EXPECT_FALSE(d->Start());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Tolérance de « Masse » : '2x' n'est pas un nombre");
}

// The pictures the dispersion window exports are volute-sim --plot's bytes,
// and its stopping rule ends a long run as volute-sim --until does.
TEST_F(WindowTest, TheDispersionWindowsPicturesAndStoppingRuleAreVoluteSims) {
    TTempFolder dir;
    Open();
    form->DispersionClick();
    TDispersionWindow* d = form->DispersionWindow();
    d->findChild<QLineEdit*>("Tolerance-launch-angle")->setText("1");
    d->findChild<QLineEdit*>("Tolerance-mass")->setText("2%");
    d->findChild<QSpinBox*>("Variantes")->setValue(400);
    d->findChild<QSpinBox*>("Graine")->setValue(3);
    ASSERT_TRUE(d->Start());
    for (int i = 0; i < 6000 && d->Running(); ++i) QTest::qWait(10);
    ASSERT_FALSE(d->Running());
    const QStringList common = {"--dispersion", "400", "--seed", "3", "--vary", "launch-angle=1",
                                "--vary", "mass=2%", "--decimal-separator", ","};
    const auto sim = [&](const QStringList& more) {
        QProcess process;
        process.start(QStringLiteral(VOLUTE_SIM), common + more);
        EXPECT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return process.readAllStandardOutput();
    };
    for (const QString& name : {QStringLiteral("d.png"), QStringLiteral("d.svg")}) {
        ASSERT_TRUE(d->ExportPicture(dir.filePath(QStringLiteral("w-") + name)));
        sim({"--plot", dir.filePath(name)});
        const QByteArray window = Slurp(dir.filePath(QStringLiteral("w-") + name));
        EXPECT_GT(window.size(), 1000);
        EXPECT_TRUE(window == Slurp(dir.filePath(name))) << name.toStdString();
    }
    // The picture shown is the one exported: the histograms and the shares.
    EXPECT_EQ(d->Picture(), QImage::fromData(Slurp(dir.filePath(QStringLiteral("d.png")))));

    // A rule that is met stops a run of a million variants where volute-sim
    // stops it.
    d->findChild<QSpinBox*>("Variantes")->setValue(1'000'000);
    d->findChild<QLineEdit*>("Arret")->setText("apogee=4");
    ASSERT_TRUE(d->Start());
    for (int i = 0; i < 6000 && d->Running(); ++i) QTest::qWait(10);
    ASSERT_FALSE(d->Running());
    const std::string json = d->SummaryJson();
    EXPECT_NE(json.find("\"stoppedByUntil\": true"), std::string::npos) << json;
    const QStringList longer = {"--dispersion", "1000000", "--seed", "3", "--vary",
                                "launch-angle=1", "--vary", "mass=2%", "--until", "apogee=4",
                                "--check", "--json"};
    QProcess process;
    process.start(QStringLiteral(VOLUTE_SIM), longer);
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.readAllStandardOutput().toStdString(), json);
    EXPECT_TRUE(d->SummaryText().contains(QStringLiteral("arrêt par --until")));

    // A rule that does not read is said, naming what was typed.
    d->findChild<QLineEdit*>("Arret")->setText("apogee=x");
    EXPECT_FALSE(d->Start());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              "Arrêt quand « apogee=x » : la demi-largeur doit être un nombre strictement positif");
    d->findChild<QLineEdit*>("Arret")->setText("hauteur=2");
    EXPECT_FALSE(d->Start());
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(boxes[1].text.contains(QStringLiteral("RÉSULTAT parmi rail-exit-speed, apogee")))
        << boxes[1].text.toStdString();
}

// However the dispersion window goes away, its run stops as Arrêter stops it:
// no flight is flown after, and Lancer is offered when it comes back. A
// window whose run has ended closes as quietly.
TEST_F(WindowTest, TheDispersionRunStopsHoweverItsWindowGoes) {
    Open();
    form->DispersionClick();
    TDispersionWindow* d = form->DispersionWindow();
    d->findChild<QLineEdit*>("Tolerance-mass")->setText("2%");
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"Escape", [d] { QTest::keyClick(d->findChild<QLineEdit*>("Tolerance-mass"), Qt::Key_Escape); }},
        {"close", [d] { d->close(); }},
        {"reject", [d] { d->reject(); }},
        {"hide", [d] { d->hide(); }},
    };
    for (const auto& [way, goAway] : ways) {
        form->DispersionClick();
        ASSERT_TRUE(d->isVisible()) << way;
        d->findChild<QSpinBox*>("Variantes")->setValue(1'000'000);
        ASSERT_TRUE(d->Start()) << way;
        QTest::qWait(100);
        ASSERT_TRUE(d->Running()) << way;
        goAway();
        EXPECT_FALSE(d->isVisible()) << way;
        EXPECT_FALSE(d->Running()) << way;
        const QString summary = d->SummaryText();
        EXPECT_TRUE(summary.contains(QStringLiteral("interrompue"))) << way;
        QTest::qWait(150);
        EXPECT_EQ(d->SummaryText(), summary) << way;
        form->DispersionClick();
        EXPECT_TRUE(d->findChild<QPushButton*>("Lancer")->isEnabled()) << way;
        EXPECT_FALSE(d->findChild<QPushButton*>("Arreter")->isEnabled()) << way;
    }
    // A run that has ended, then the window closed twice over.
    d->findChild<QSpinBox*>("Variantes")->setValue(50);
    ASSERT_TRUE(d->Start());
    for (int i = 0; i < 6000 && d->Running(); ++i) QTest::qWait(10);
    ASSERT_FALSE(d->Running());
    QCoreApplication::processEvents();
    const QString summary = d->SummaryText();
    d->close();
    form->DispersionClick();
    QTest::keyClick(d, Qt::Key_Escape);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(d->SummaryText(), summary);
    EXPECT_TRUE(boxes.empty());
}

// Every control of the dispersion window is found by its name, as the main
// window's are: an object name, which describes it to assistive
// technologies, and the name it is announced by.
TEST_F(WindowTest, EveryControlOfTheDispersionWindowHasItsNames) {
    Open();
    form->DispersionClick();
    TDispersionWindow* d = form->DispersionWindow();
    const auto text = [](QWidget* w, QAccessible::Text t) {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
        return iface ? iface->text(t) : QString("<no interface>");
    };
    // Qt's own parts of a control (a spin box's field, a tab bar and its
    // buttons, a scroll bar, a viewport) are named by Qt or by the control
    // they belong to.
    const auto qtsOwn = [](QWidget* w) {
        const QWidget* parent = w->parentWidget();
        return w->objectName().startsWith(QStringLiteral("qt_")) ||
               qobject_cast<const QAbstractSpinBox*>(parent) ||
               qobject_cast<const QTabBar*>(parent) ||
               parent->objectName().endsWith(QStringLiteral("container"));
    };
    QStringList names;
    for (QWidget* w : d->findChildren<QWidget*>()) {
        // The captions of the form's rows name the fields beside them.
        if (auto* label = qobject_cast<QLabel*>(w); label && label->buddy()) continue;
        if (qtsOwn(w)) continue;
        const std::string kind = w->metaObject()->className();
        EXPECT_FALSE(w->objectName().isEmpty()) << kind;
        EXPECT_FALSE(text(w, QAccessible::Name).isEmpty())
            << kind << ' ' << w->objectName().toStdString();
        EXPECT_EQ(text(w, QAccessible::Description), w->objectName()) << kind;
        names << w->objectName();
    }
    for (const char* name : {"Tolerance-mass", "Tolerance-thrust", "Variantes", "Graine", "Arret",
                             "Lancer", "Arreter", "ExporterResume", "ExporterVariantes",
                             "ExporterImage", "EffacerBandes", "Progression", "Cadence", "Resume",
                             "Image", "Onglets"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(name))) << name;
    EXPECT_EQ(text(d->findChild<QLineEdit*>("Tolerance-mass"), QAccessible::Name),
              "Tolérance : Masse");
}

namespace {

// The pixels of `image` in the band's light blue: bluer than they are red,
// neither white nor a line's pure colour.
int TintedPixels(const QImage& image, const QRect& area) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            count += c.blue() - c.red() > 15 && c.red() > 120 && c.blue() < 255;
        }
    return count;
}

}  // namespace

// Once a run ends, the charts show beneath the flight the band of altitudes
// and where the flights land, with their legend entries; an edit of a field
// takes them away, and a run whose fields were edited meanwhile shows none.
TEST_F(WindowTest, DispersionBandsLieBeneathTheFlightUntilAnEdit) {
    Open();
    Fire();
    auto* altitude = form->Control<TChart>("Chart1");
    auto* path = form->Control<TChart>("Trajectoire");
    form->DispersionClick();
    TDispersionWindow* d = form->DispersionWindow();
    d->findChild<QLineEdit*>("Tolerance-launch-angle")->setText("2");
    d->findChild<QLineEdit*>("Tolerance-mass")->setText("5%");
    d->findChild<QSpinBox*>("Variantes")->setValue(300);
    ASSERT_TRUE(d->Start());
    for (int i = 0; i < 6000 && !form->DispersionBandsShown(); ++i) QTest::qWait(10);
    ASSERT_TRUE(form->DispersionBandsShown());

    const TChartBand& band = altitude->Band();
    ASSERT_GT(band.x.size(), 300u);
    for (std::size_t k = 0; k < band.x.size(); ++k) ASSERT_LE(band.low[k], band.high[k]) << k;
    EXPECT_EQ(band.low.back(), 0.0);  // until every flight is down
    ASSERT_EQ(path->Band().inner.size(), 1u);
    EXPECT_LT(path->Band().outer[0].from, path->Band().inner[0].from);
    EXPECT_LT(path->Band().inner[0].from, form->CurrentFlight().results->maxRange1);
    EXPECT_GT(path->Band().inner[0].to, form->CurrentFlight().results->maxRange1);
    EXPECT_EQ(altitude->LegendEntryRects().size(), 1u);
    EXPECT_EQ(path->LegendEntryRects().size(), 1u);

    // Beneath the flight: the red line is drawn over the tinted band, which
    // spans rows above and below it (before the apogee's mark).
    QCoreApplication::processEvents();
    const QImage image = altitude->grab().toImage();
    const TDataRange range = *altitude->VisibleRange();
    const QRect plot = altitude->PlotRect();
    const double apogeeTime = 0.75 * form->CurrentFlight().results->apogeeTime1;
    const int column = plot.left() + static_cast<int>(std::lround(
                                         (apogeeTime - range.x.min) / (range.x.max - range.x.min) *
                                         (plot.width() - 1)));
    int red = -1, tintedAbove = 0, tintedBelow = 0;
    for (int y = plot.top(); y <= plot.bottom(); ++y)
        if (image.pixelColor(column, y) == QColor(255, 0, 0)) red = y;
    ASSERT_GE(red, 0) << column;
    tintedAbove = TintedPixels(image, QRect(column, plot.top(), 1, red - plot.top()));
    tintedBelow = TintedPixels(image, QRect(column, red + 1, 1, plot.bottom() - red));
    EXPECT_GT(tintedAbove, 3);
    EXPECT_GT(tintedBelow, 3);
    EXPECT_GT(TintedPixels(path->grab().toImage(), path->PlotRect()), 20);

    // An edit of a field takes them away.
    form->Control<QLineEdit>("TAngleTir")->setText(QStringLiteral("84"));
    EXPECT_FALSE(form->DispersionBandsShown());
    QCoreApplication::processEvents();
    EXPECT_EQ(TintedPixels(altitude->grab().toImage(), altitude->PlotRect()), 0);

    // The charts flown again from the fields as the run found them; the
    // window's button clears them too.
    ASSERT_TRUE(d->Start());
    for (int i = 0; i < 6000 && !form->DispersionBandsShown(); ++i) QTest::qWait(10);
    ASSERT_TRUE(form->DispersionBandsShown());
    EXPECT_EQ(form->CurrentFlight().inputs.launchAngle, 84.0);
    d->findChild<QPushButton*>("EffacerBandes")->click();
    EXPECT_FALSE(form->DispersionBandsShown());

    // Fields edited while it ran: the run's bands are not the flight's.
    d->findChild<QSpinBox*>("Variantes")->setValue(1'000'000);
    ASSERT_TRUE(d->Start());
    form->Control<QLineEdit>("TAngleTir")->setText(QStringLiteral("83"));
    d->Stop();
    QTest::qWait(1500);
    EXPECT_FALSE(form->DispersionBandsShown());
    EXPECT_TRUE(boxes.empty());
}

// With a wind across the plane the flights land off the line of flight:
// the Zone de chute tab shows, and the window exports, volute-sim
// --zone-plot's bytes; once the run ends the Vue de dessus shows beneath the
// flight where 95 % of them land, until an edit.
TEST_F(WindowTest, TheZoneDeChuteIsVoluteSimsAndLiesOnTheTopViewUntilAnEdit) {
    TTempFolder dir;
    Open();
    form->Control<QLineEdit>("TVentLateral")->setText("3");
    Fire();
    auto* top = form->Control<TChart>("VueDessus");
    ASSERT_TRUE(top->Band().Empty());
    const int before = static_cast<int>(top->LegendEntryRects().size());
    form->DispersionClick();
    TDispersionWindow* d = form->DispersionWindow();
    EXPECT_TRUE(d->ZonePicture().isNull());
    d->findChild<QLineEdit*>("Tolerance-crosswind")->setText("1");
    d->findChild<QLineEdit*>("Tolerance-mass")->setText("2%");
    d->findChild<QSpinBox*>("Variantes")->setValue(300);
    d->findChild<QSpinBox*>("Graine")->setValue(5);
    d->findChild<QTabWidget*>("Onglets")->setCurrentIndex(2);
    ASSERT_TRUE(d->Start());
    for (int i = 0; i < 6000 && !form->DispersionBandsShown(); ++i) QTest::qWait(10);
    ASSERT_TRUE(form->DispersionBandsShown());
    ASSERT_FALSE(d->Running());

    for (const QString& name : {QStringLiteral("z.png"), QStringLiteral("z.svg")}) {
        ASSERT_TRUE(d->ExportZonePicture(dir.filePath(QStringLiteral("w-") + name)));
        QProcess sim;
        sim.start(QStringLiteral(VOLUTE_SIM),
                  {"--dispersion", "300", "--seed", "5", "--crosswind", "3", "--vary", "mass=2%",
                   "--vary", "crosswind=1", "--decimal-separator", ",", "--zone-plot",
                   dir.filePath(name)});
        ASSERT_TRUE(sim.waitForFinished(60000));
        ASSERT_EQ(sim.exitCode(), 0) << sim.readAllStandardError().toStdString();
        const QByteArray window = Slurp(dir.filePath(QStringLiteral("w-") + name));
        EXPECT_GT(window.size(), 1000);
        EXPECT_TRUE(window == Slurp(dir.filePath(name))) << name.toStdString();
    }
    // The tab shows it whole, made smaller when it has less room.
    const QImage shown = d->findChild<QLabel*>("ImageZone")->pixmap().toImage();
    ASSERT_FALSE(shown.isNull());
    const QImage whole = d->ZonePicture();
    EXPECT_NEAR(double(shown.width()) / shown.height(), double(whole.width()) / whole.height(), 0.01);
    EXPECT_EQ(shown.convertToFormat(QImage::Format_RGB32),
              whole.size() == shown.size()
                  ? whole
                  : whole.scaled(shown.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                        .convertToFormat(QImage::Format_RGB32))
        << shown.width() << 'x' << shown.height();
    EXPECT_EQ(d->ZonePicture(), QImage::fromData(Slurp(dir.filePath(QStringLiteral("z.png")))));

    // On the Vue de dessus: the 95 % ellipse and the R95 circle, with one
    // legend entry, in the tint over the plot.
    const TChartBand& zone = top->Band();
    ASSERT_EQ(zone.shapes.size(), 2u);
    EXPECT_EQ(zone.shapes[0].kind, TChartBand::skZone);
    EXPECT_EQ(zone.shapes[1].kind, TChartBand::skCircle);
    EXPECT_EQ(zone.label, QStringLiteral("Zone de chute 95 %"));
    EXPECT_EQ(static_cast<int>(top->LegendEntryRects().size()), before + 1);
    QCoreApplication::processEvents();
    EXPECT_GT(TintedPixels(top->grab().toImage(), top->PlotRect()), 20);

    // An edit takes it away with the other bands.
    form->Control<QLineEdit>("TAngleTir")->setText(QStringLiteral("84"));
    EXPECT_FALSE(form->DispersionBandsShown());
    EXPECT_TRUE(top->Band().Empty());
    QCoreApplication::processEvents();
    EXPECT_EQ(TintedPixels(top->grab().toImage(), top->PlotRect()), 0);
    EXPECT_TRUE(boxes.empty());
}

// The dispersion window judges every flight by the rules of the main
// window's Contrôles panel: its summary ends with the share of the flights
// failing each rule, as volute-sim --check gives it; the stopping rule on
// those shares needs rules.
TEST_F(WindowTest, TheDispersionWindowShowsTheSharesFailingEachRule) {
    Open();
    form->DispersionClick();
    TDispersionWindow* d = form->DispersionWindow();
    d->findChild<QLineEdit*>("Tolerance-launch-angle")->setText("50..90");
    d->findChild<QSpinBox*>("Variantes")->setValue(200);
    d->findChild<QSpinBox*>("Graine")->setValue(2);
    // A ceiling chosen in the main window reaches the dispersion window.
    form->SetSafetyRules({"", "1050"});
    ASSERT_TRUE(d->Start());
    for (int i = 0; i < 6000 && d->Running(); ++i) QTest::qWait(10);
    ASSERT_FALSE(d->Running());
    // The tab shows the summary once the window has taken the run's end.
    const auto* tab = d->findChild<QPlainTextEdit*>("Resume");
    for (int i = 0; i < 3000 && !tab->toPlainText().contains(QStringLiteral("Vols calculés : 200")); ++i)
        QTest::qWait(10);
    const QString shown = tab->toPlainText();
    EXPECT_TRUE(shown.contains(QStringLiteral("Contrôles (Règles générales) : part des vols en échec")))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("  Angle de la rampe (≥ 60°) : nominal OK ; échec dans ")))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("  Altitude maximale (plafond) (≤ 1050 m) : nominal ÉCHEC")))
        << shown.toStdString();
    QProcess sim;
    sim.start(QStringLiteral(VOLUTE_SIM),
              {"--dispersion", "200", "--seed", "2", "--vary", "launch-angle=50..90", "--check",
               "--ceiling", "1050", "--json", "--decimal-separator", ","});
    ASSERT_TRUE(sim.waitForFinished(60000));
    // The nominal flight climbs above the ceiling.
    ASSERT_EQ(sim.exitCode(), 3) << sim.readAllStandardError().toStdString();
    EXPECT_EQ(sim.readAllStandardOutput().toStdString(), d->SummaryJson());

    // Without rules, no checklist, and no stopping on its shares.
    d->SetRules(std::nullopt);
    d->findChild<QLineEdit*>("Arret")->setText("checks=3%");
    EXPECT_FALSE(d->Start());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("checks demande des règles"))) << boxes[0].text.toStdString();
    boxes.clear();
    d->findChild<QLineEdit*>("Arret")->clear();
    ASSERT_TRUE(d->Start());
    for (int i = 0; i < 6000 && d->Running(); ++i) QTest::qWait(10);
    EXPECT_FALSE(d->SummaryText().contains(QStringLiteral("Contrôles")));
    EXPECT_TRUE(boxes.empty());
}

// ---- The rocket as a file.

}  // namespace
