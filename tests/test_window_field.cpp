// Outils › Terrain…: the field of the design's dispersions, refused when a
// file does not read, saved and opened with the design, flown by the
// Dispersion window and drawn on the map files after its run.

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>

#include "app/fielddialog.h"
#include "app/trackexports.h"
#include "geo/map.h"
#include "tests/temp_folder.h"
#include "tests/window_fixture.h"

namespace {

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

void Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

}  // namespace

TEST_F(WindowTest, TheFieldIsSetCheckedAndSavedWithTheDesign) {
    TTempFolder dir;
    Open();
    form->SetQuestion([](const QString&, QMessageBox::StandardButtons) { return QMessageBox::Discard; });
    QAction* action = nullptr;
    for (QAction* a : form->menuBar()->findChild<QMenu*>("MenuOutils")->actions())
        if (a->text() == "&Terrain…") action = a;
    ASSERT_NE(action, nullptr);
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<TFieldDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QLineEdit*>("RayonTerrain")->setText("450,5");
        dialog->findChild<QRadioButton*>("TerrainCercle")->setChecked(true);
        dialog->accept();
    });
    action->trigger();
    EXPECT_EQ(form->LandingField(), (TFieldChoice{"450,5", "", {}}));
    EXPECT_TRUE(form->DesignModified());
    EXPECT_TRUE(boxes.empty());

    // What does not read is refused at OK, naming the file; the field stays.
    const QString broken = dir.filePath("route.csv");
    Write(broken, "east,north\n0,0\n10,0\n");
    const QString area = dir.filePath("champ.geojson");
    Write(area, R"({"type": "Polygon", "coordinates": [[[-0.6, 44.8], [-0.59, 44.8], [-0.59, 44.81], [-0.6, 44.8]]]})");
    for (const auto& [radius, file, keepOut, says] :
         {std::tuple{QString("-3"), QString(), broken, QString("le rayon « -3 »")},
          std::tuple{QString(), dir.filePath("absent.csv"), QString(), QString("absent.csv")},
          std::tuple{QString(), QString(), broken, QString("route.csv")},
          // GeoJSON without the pad's position.
          std::tuple{QString(), area, QString(), QString("champ.geojson")}}) {
        TFieldDialog dialog(form.get(), form->LandingField(), [this](const TFieldChoice& f) {
            ReadLandingField(f, PadOf(form->CurrentFlight().inputs), ",");
        });
        dialog.Show({radius.toStdString(), file.toStdString(), {}});
        if (!keepOut.isEmpty()) dialog.AddKeepOut(keepOut);
        boxes.clear();
        dialog.accept();
        EXPECT_NE(dialog.result(), QDialog::Accepted) << says.toStdString();
        ASSERT_EQ(boxes.size(), 1u) << says.toStdString();
        EXPECT_TRUE(boxes[0].text.contains(says)) << boxes[0].text.toStdString();
        EXPECT_EQ(dialog.Choice(), form->LandingField());
    }

    // An area and keep-out files, added and removed; saved with the design
    // and opened with it.
    Write(dir.filePath("route2.csv"), "east,north\n-500,0\n500,0\n500,10\n-500,10\n");
    TFieldDialog dialog(form.get(), form->LandingField(), {});
    dialog.Show({"", area.toStdString(), {}});
    dialog.AddKeepOut(broken);
    dialog.AddKeepOut(dir.filePath("route2.csv"));
    dialog.findChild<QListWidget*>("ZonesInterdites")->setCurrentRow(0);
    dialog.RemoveKeepOut();
    dialog.accept();
    const TFieldChoice chosen{"", area.toStdString(), {dir.filePath("route2.csv").toStdString()}};
    EXPECT_EQ(dialog.Choice(), chosen);
    form->SetLandingField(dialog.Choice());
    const QString design = dir.filePath("f.volute");
    ASSERT_TRUE(form->SaveDesignTo(design));
    EXPECT_FALSE(form->DesignModified());
    ASSERT_TRUE(form->NewDesign());
    EXPECT_TRUE(form->LandingField().Empty());
    ASSERT_TRUE(form->OpenDesign(design));
    EXPECT_EQ(form->LandingField(), chosen);
}

// A Dispersion window run judges its landings against the design's field,
// and the map files then show its zone, until an edit.
TEST_F(WindowTest, ADispersionsZoneIsOnTheWindowsMaps) {
    TTempFolder dir;
    Open();
    form->Control<QLineEdit>("TVent")->setText("3");
    form->Control<QLineEdit>("TLatitude")->setText(QStringLiteral("44,8"));
    form->Control<QLineEdit>("TLongitude")->setText(QStringLiteral("-0,6"));
    form->SetLandingField({"40", "", {}});
    Fire();
    form->DispersionClick();
    TDispersionWindow* d = form->DispersionWindow();
    ASSERT_NE(d, nullptr);
    d->findChild<QLineEdit*>("Tolerance-wind")->setText("1");
    d->findChild<QSpinBox*>("Variantes")->setValue(80);
    ASSERT_TRUE(d->Start());
    for (int i = 0; i < 6000 && d->Running(); ++i) QTest::qWait(10);
    ASSERT_FALSE(d->Running());
    const auto zone = form->DispersionZone();
    ASSERT_TRUE(zone.has_value());
    EXPECT_EQ(zone->Field().radius, 40.0);
    ASSERT_FALSE(zone->Clouds().empty());
    EXPECT_EQ(zone->Clouds()[0].Points().size(), 80u);

    const QString path = dir.filePath("zone.geojson");
    ASSERT_TRUE(ExportTrack(form->CurrentFlight().inputs, tfGeoJson, path, &*zone));
    const QByteArray json = ReadAll(path);
    for (const char* name : {"Terrain", "Points de chute", "Ellipse 95 % (modèle)", "R95 mesuré",
                             "Étage 1"})
        EXPECT_TRUE(json.contains(name)) << name;

    // A refused field stops the run before it starts, in a box.
    form->SetLandingField({"", dir.filePath("absent.csv").toStdString(), {}});
    EXPECT_FALSE(form->DispersionZone().has_value());  // an edit
    boxes.clear();
    EXPECT_FALSE(d->Start());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.contains("absent.csv")) << boxes[0].text.toStdString();

    // Without a field, no flight is outside of one: the rule is refused.
    form->SetLandingField({});
    d->findChild<QLineEdit*>("Arret")->setText("outside=1%");
    boxes.clear();
    EXPECT_FALSE(d->Start());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.contains("demande un terrain")) << boxes[0].text.toStdString();
    // With one, it stops the run.
    form->SetLandingField({"40", "", {}});
    d->findChild<QSpinBox*>("Variantes")->setValue(1'000'000);
    ASSERT_TRUE(d->Start());
    for (int i = 0; i < 6000 && d->Running(); ++i) QTest::qWait(10);
    ASSERT_FALSE(d->Running());
    EXPECT_NE(d->SummaryJson().find("\"stoppedByUntil\": true"), std::string::npos);
}
