// volute-screenshots: pictures of the window as it is on this display, after
// the default runs and after a refused field. Needs a display (xvfb-run will
// do).
//   volute-screenshots [FOLDER]   (docs by default)
// writes FOLDER/screenshot.png, screenshot-two-stage.png, screenshot-start.png,
// screenshot-recovery.png, screenshot-dispersion.png, screenshot-zone.png,
// screenshot-bands.png, screenshot-motors.png, screenshot-checks.png,
// screenshot-measured.png, screenshot-fitted.png,
// screenshot-refused.png and screenshot-refused-window.png.

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <cstdio>
#include <memory>

#include "app/Unit1.h"
#include "app/application.h"
#include "app/dispersionwindow.h"
#include "app/motorbrowser.h"

namespace {

// Saves pictures of the window, as it is on this display.
int SaveScreenshots(const QString& directory) {
    QDir().mkpath(directory);
    int failures = 0;
    const auto save = [&](TForm1& form, const QString& name) {
        QCoreApplication::processEvents();
        const QPixmap shot = form.grab();
        if (!shot.save(QDir(directory).filePath(name))) ++failures;
        std::printf("%s: %dx%d, scale %.3f\n", qPrintable(name), shot.width(), shot.height(),
                    form.Scale());
    };
    {
        TForm1 form;
        form.show();
        (void)QTest::qWaitForWindowExposed(&form);
        save(form, "screenshot-start.png");
        QTest::mouseClick(form.Control<QPushButton>("BMiseAFeu"), Qt::LeftButton);
        save(form, "screenshot.png");
        form.Control<QCheckBox>("Bietage")->setChecked(true);
        QTest::mouseClick(form.Control<QPushButton>("BMiseAFeu"), Qt::LeftButton);
        save(form, "screenshot-two-stage.png");
        // Both stages under parachutes in a 5 m/s wind.
        form.Control<QLineEdit>("TParachute1")->setText("0,8");
        form.Control<QLineEdit>("TParachute2")->setText("0,15");
        form.Control<QLineEdit>("TOuverture2")->setText("1");
        form.Control<QLineEdit>("TVent")->setText("5");
        QTest::mouseClick(form.Control<QPushButton>("BMiseAFeu"), Qt::LeftButton);
        save(form, "screenshot-recovery.png");
    }
    {
        // A dispersion of a flight under a parachute in a 3 m/s wind with
        // 2 m/s across the plane: the dispersion window's pictures, then its
        // bands beneath the flight.
        TForm1 form;
        form.show();
        (void)QTest::qWaitForWindowExposed(&form);
        form.Control<QLineEdit>("TParachute1")->setText("0,5");
        form.Control<QLineEdit>("TVent")->setText("3");
        form.Control<QLineEdit>("TVentLateral")->setText("2");
        QTest::mouseClick(form.Control<QPushButton>("BMiseAFeu"), Qt::LeftButton);
        form.DispersionClick();
        TDispersionWindow* d = form.DispersionWindow();
        const std::pair<const char*, const char*> tolerances[] = {
            {"Tolerance-launch-angle", "1"}, {"Tolerance-mass", "2%"}, {"Tolerance-wind", "1"},
            {"Tolerance-cx", "10%"}, {"Tolerance-parachute1", "10%"},
            {"Tolerance-crosswind", "1"}};
        for (const auto& [name, text] : tolerances) d->findChild<QLineEdit*>(name)->setText(text);
        d->findChild<QSpinBox*>("Variantes")->setValue(2000);
        d->resize(1300, 800);
        if (!d->Start()) ++failures;
        for (int i = 0; i < 12000 && !form.DispersionBandsShown(); ++i) QTest::qWait(10);
        d->findChild<QTabWidget*>()->setCurrentIndex(1);
        QCoreApplication::processEvents();
        const QPixmap shot = d->grab();
        if (!shot.save(QDir(directory).filePath("screenshot-dispersion.png"))) ++failures;
        d->findChild<QTabWidget*>()->setCurrentIndex(2);
        QCoreApplication::processEvents();
        if (!d->grab().save(QDir(directory).filePath("screenshot-zone.png"))) ++failures;
        save(form, "screenshot-bands.png");
    }
    {
        // The motor browser, the first motor chosen.
        TForm1 form;
        form.show();
        (void)QTest::qWaitForWindowExposed(&form);
        form.MotorListClick();
        auto* browser = form.findChild<TMotorBrowser*>();
        if (!browser || !browser->SelectMotor(QStringLiteral("Chamois"))) ++failures;
        if (browser) {
            (void)QTest::qWaitForWindowExposed(browser);
            QCoreApplication::processEvents();
            if (!browser->grab().save(QDir(directory).filePath("screenshot-motors.png"))) ++failures;
        }
    }
    {
        // A flight that fails three rules, a ceiling for the day among them.
        TForm1 form;
        form.show();
        (void)QTest::qWaitForWindowExposed(&form);
        form.SetSafetyRules({"", "600"});
        form.Control<QLineEdit>("TAngleTir")->setText("55");
        form.Control<QLineEdit>("TVent")->setText("4");
        form.Control<QLineEdit>("TParachute1")->setText("0,5");
        QTest::mouseClick(form.Control<QPushButton>("BMiseAFeu"), Qt::LeftButton);
        save(form, "screenshot-checks.png");
    }
    {
        // docs/vol-mesure.csv over the altitude chart, then Cx fitted to it:
        // the fitted flight lies on the log.
        TForm1 form;
        form.show();
        (void)QTest::qWaitForWindowExposed(&form);
        QTest::mouseClick(form.Control<QPushButton>("BMiseAFeu"), Qt::LeftButton);
        if (!form.OpenMeasuredFlight(QStringLiteral(VOLUTE_SOURCE_DIR "/docs/vol-mesure.csv")))
            ++failures;
        save(form, "screenshot-measured.png");
        if (!form.FitMeasuredCx()) ++failures;
        save(form, "screenshot-fitted.png");
    }
    {
        // A refused field, its box shown beside the window.
        std::unique_ptr<QMessageBox> box;
        TApplication::Instance()->SetErrorBoxPresenter(
            [&box](const QString& caption, const QString& text) {
                box = std::make_unique<QMessageBox>(QMessageBox::Critical, caption, QString(),
                                                    QMessageBox::Ok);
                box->setTextFormat(Qt::PlainText);
                box->setText(text);
                box->show();
            });
        TForm1 form;
        form.show();
        (void)QTest::qWaitForWindowExposed(&form);
        QTest::mouseClick(form.Control<QPushButton>("BMiseAFeu"), Qt::LeftButton);
        form.Control<QLineEdit>("TPoids")->setText("9,58 kg");
        QTest::mouseClick(form.Control<QPushButton>("BMiseAFeu"), Qt::LeftButton);
        if (box) {
            box->move(form.geometry().center() - box->rect().center());
            (void)QTest::qWaitForWindowExposed(box.get());
        }
        QCoreApplication::processEvents();
        QTest::qWait(200);
        const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
        const QRect area = form.frameGeometry().united(box ? box->frameGeometry() : QRect());
        if (!screen.copy(area).save(QDir(directory).filePath("screenshot-refused.png"))) ++failures;
        save(form, "screenshot-refused-window.png");
    }
    return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // The pictures show the window in a French locale, whatever the shell says.
    qputenv("LC_ALL", "fr_FR.UTF-8");
    TApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() > 2) {
        std::fprintf(stderr, "Usage : volute-screenshots [DOSSIER]\n");
        return 2;
    }
    return SaveScreenshots(args.size() == 2 ? args[1] : QStringLiteral("docs"));
}
