// The motor browser ("Liste des moteurs…") of the main window, offscreen, over
// a motor folder of its own: the figures against volute-sim's and against a
// curve worked out by hand, the sorting, the buttons and keys, the skipped
// files and the thrust curve.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "app/Unit1.h"
#include "app/application.h"
#include "app/motorbrowser.h"
#include "charts/chart.h"
#include "motors/motors.h"
#include "plot/axis.h"
#include "tests/temp_folder.h"

namespace {

// Two motors worked out by hand. Tiny: (0 s, 0 N) is implied, then 20 N at
// 0.1 s, 30 N at 0.5 s, 0 N at 1.5 s: by trapezoids 1 + 10 + 15 = 26 N·s over
// 1.5 s, 17.33 N on average, 30 N at most. Big: 1000 N from 0 s to 1 s, down
// to 0 N at 1.2 s: 1000 + 100 = 1100 N·s over 1.2 s, 916.67 N on average.
// By text "1100,0" comes before "26,0"; by value it comes after.
constexpr char kHandFile[] =
    "; worked out by hand\n"
    "Tiny 18 70 3-5 0.0125 0.03 Test\n"
    "0.1 20\n"
    "0.5 30\n"
    "1.5 0\n"
    "Big 29 124 P 0.5 0.9 Test\n"
    "0 1000\n"
    "1 1000\n"
    "1.2 0\n";
// Six header fields where seven are needed.
constexpr char kBrokenFile[] = "Broken 29 124 P 0.1 0.2\n1 5\n2 0\n";

enum TColumn { coName, coBurnTime, coImpulse, coAverage, coPeak, coPropellant, coSource };

// A real box would wait for a person.
void BoxOutsideATest(const QString& caption, const QString& text) {
    ADD_FAILURE() << "box outside a test: " << caption.toStdString() << ": " << text.toStdString();
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Boxes are recorded, the user's motors are out of the way: the motor folder
// is a temporary one, holding the hand-worked file and the broken one.
class MotorBrowserTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(data.isValid());
        qputenv("XDG_DATA_HOME", data.path().toUtf8());
        WriteFile(MotorFile("hand.eng"), kHandFile);
        WriteFile(MotorFile("broken.eng"), kBrokenFile);
        TApplication::Instance()->SetErrorBoxPresenter(
            [this](const QString&, const QString& text) { boxes << text; });
        form = std::make_unique<TForm1>();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        QCoreApplication::processEvents();  // the box of the skipped file
        form->MotorListClick();
        browser = form->findChild<TMotorBrowser*>();
        ASSERT_TRUE(browser);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(browser));
        table = browser->Table();
    }
    void TearDown() override {
        form.reset();
        TApplication::Instance()->SetErrorBoxPresenter(BoxOutsideATest);
    }

    QString MotorFile(const QString& name) const { return data.path() + "/Volute/motors/" + name; }

    QString Cell(int row, int column) const {
        return table->model()->index(row, column).data().toString();
    }
    QStringList Column(int column) const {
        QStringList texts;
        for (int r = 0; r < table->model()->rowCount(); ++r) texts << Cell(r, column);
        return texts;
    }
    // On one line, as volute-sim writes it.
    QString Heading(int column) const {
        return table->model()->headerData(column, Qt::Horizontal).toString().replace('\n', ' ');
    }
    int RowOf(const QString& name) const { return int(Column(coName).indexOf(name)); }

    void ClickRow(int row) {
        const QRect rect = table->visualRect(table->model()->index(row, coName));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rect.center());
    }
    void ClickHeading(int column) {
        QHeaderView* header = table->horizontalHeader();
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
    }
    void Click(const char* button) {
        QTest::mouseClick(browser->findChild<QPushButton*>(button), Qt::LeftButton);
    }
    QString Box(const char* name) const { return form->Control<QComboBox>(name)->currentText(); }

    TTempFolder data;
    QStringList boxes;
    std::unique_ptr<TForm1> form;
    TMotorBrowser* browser = nullptr;
    QTableView* table = nullptr;
};

TEST_F(MotorBrowserTest, ListsEveryMotorWithVoluteSimsFiguresAndTheSkippedFileGreyed) {
    ASSERT_EQ(form->DecimalSeparator(), ",");
    EXPECT_EQ(Column(coName),
              QStringList({"Chamois", "Koudou", "Wapiti", "Tiny", "Big", "broken.eng"}));
    // The hand-worked figures.
    const QStringList tiny = {
        "Tiny", "1,500", "26,0", "17,3", "30,0", "0,0125", MotorFile("hand.eng")};
    const QStringList big = {
        "Big", "1,200", "1100,0", "916,7", "1000,0", "0,5000", MotorFile("hand.eng")};
    for (int c = coName; c <= coSource; ++c) {
        EXPECT_EQ(Cell(3, c), tiny[c]) << c;
        EXPECT_EQ(Cell(4, c), big[c]) << c;
    }

    // Every motor as volute-sim lists it from the same folder.
    QProcess sim;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", data.path());
    sim.setProcessEnvironment(env);
    sim.start(VOLUTE_SIM, {"--list-motors", "--decimal-separator", ","});
    ASSERT_TRUE(sim.waitForFinished(60000));
    ASSERT_EQ(sim.exitCode(), 0);
    QStringList lines =
        QString::fromUtf8(sim.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 6) << lines.join('\n').toStdString();
    for (int r = 0; r < 6; ++r) {
        const QStringList cli = lines[r].trimmed().split(QRegularExpression("\\s{2,}"));
        ASSERT_EQ(cli.size(), 7) << lines[r].toStdString();
        for (int c = coName; c <= coSource; ++c)
            EXPECT_EQ(r == 0 ? Heading(c) : Cell(r - 1, c), cli[c]) << r << ", " << c;
    }

    // The broken file: greyed, out of reach, its reason beside it and over it.
    const QModelIndex broken = table->model()->index(5, coName);
    EXPECT_FALSE(broken.flags() & Qt::ItemIsEnabled);
    const QString reason = Cell(5, coBurnTime);
    EXPECT_FALSE(table->model()->index(5, coBurnTime).flags() & Qt::ItemIsEnabled);
    EXPECT_TRUE(reason.startsWith("broken.eng, ligne 1 : ")) << reason.toStdString();
    EXPECT_EQ(table->columnSpan(5, coBurnTime), coSource - coBurnTime + 1);
    EXPECT_EQ(broken.data(Qt::ToolTipRole).toString(), reason);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains(reason));
    EXPECT_EQ(table->columnSpan(3, coBurnTime), 1);
    ClickRow(5);
    EXPECT_EQ(browser->SelectedMotor(), "");
    EXPECT_FALSE(browser->findChild<QPushButton*>("BMoteur1")->isEnabled());
}

TEST_F(MotorBrowserTest, NumericColumnsSortByValueWithTheSkippedFileLast) {
    const auto values = [this](int column) {
        std::vector<double> v;
        for (const QString& text : Column(column).mid(0, 5))
            v.push_back(QString(text).replace(',', '.').toDouble());
        return v;
    };
    for (const int column : {coBurnTime, coImpulse, coAverage, coPeak}) {
        ClickHeading(column);
        ASSERT_EQ(table->horizontalHeader()->sortIndicatorSection(), column);
        const Qt::SortOrder order = table->horizontalHeader()->sortIndicatorOrder();
        std::vector<double> v = values(column);
        if (order == Qt::DescendingOrder) std::reverse(v.begin(), v.end());
        EXPECT_TRUE(std::is_sorted(v.begin(), v.end())) << column;
        EXPECT_EQ(Column(coName).back(), "broken.eng") << column;
        EXPECT_EQ(table->columnSpan(5, coBurnTime), coSource - coBurnTime + 1) << column;
        ClickHeading(column);  // the other way
        std::vector<double> w = values(column);
        if (order == Qt::AscendingOrder) std::reverse(w.begin(), w.end());
        EXPECT_TRUE(std::is_sorted(w.begin(), w.end())) << column;
        EXPECT_EQ(Column(coName).back(), "broken.eng") << column;
    }
    // By impulse, Tiny's 26 comes before Big's 1100, as text it would not.
    table->sortByColumn(coImpulse, Qt::AscendingOrder);
    EXPECT_LT(RowOf("Tiny"), RowOf("Big"));
    // The catalogue's motors have no propellant mass: after those that have.
    table->sortByColumn(coPropellant, Qt::DescendingOrder);
    EXPECT_EQ(Column(coName).mid(0, 2), QStringList({"Big", "Tiny"}));
}

TEST_F(MotorBrowserTest, ButtonsAndKeysPutTheSelectedMotorInTheBoxes) {
    ClickRow(RowOf("Tiny"));
    EXPECT_EQ(browser->SelectedMotor(), "Tiny");
    Click("BMoteur1");
    EXPECT_EQ(Box("Moteur1"), "Tiny");
    // Moteur2 is set even while the rocket has one stage.
    ClickRow(RowOf("Big"));
    Click("BMoteur2");
    EXPECT_EQ(Box("Moteur2"), "Big");
    EXPECT_EQ(Box("Moteur1"), "Tiny");

    // Enter on a row is "Utiliser en moteur 1", and nothing else.
    browser->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(browser));
    table->setFocus();
    ClickRow(RowOf("Koudou"));
    QTest::keyClick(table, Qt::Key_Return);
    EXPECT_EQ(Box("Moteur1"), "Koudou");
    EXPECT_EQ(Box("Moteur2"), "Big");
    EXPECT_TRUE(browser->isVisible());

    // Tab goes from the table through the buttons, the chart aside.
    QStringList order{QApplication::focusWidget()->objectName()};
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order << QApplication::focusWidget()->objectName();
    }
    EXPECT_EQ(order, QStringList({"MotorTable", "BMoteur1", "BMoteur2", "BImporter", "BFermer",
                                  "MotorTable"}));

    // The window flies what the box now says.
    QTest::mouseClick(form->Control<QPushButton>("BMiseAFeu"), Qt::LeftButton);
    EXPECT_EQ(form->CurrentFlight().inputs.motor1, "Koudou");

    QTest::keyClick(table, Qt::Key_Escape);
    EXPECT_FALSE(browser->isVisible());
    // Asked again, the same list comes back.
    form->MotorListClick();
    EXPECT_EQ(form->findChildren<TMotorBrowser*>().size(), 1);
    EXPECT_TRUE(browser->isVisible());
}

TEST_F(MotorBrowserTest, AnImportedMotorIsListedAndSelectedAtOnce) {
    TTempFolder elsewhere;
    const QString source = elsewhere.path() + "/extra.eng";
    // 40 N at 0.25 s between two zeros half a second apart: 10 N·s, 20 N.
    WriteFile(source, "Extra 24 70 0 0.02 0.05 X\n0 0\n0.25 40\n0.5 0\n");
    int asked = 0;
    form->SetMotorFileChooser([&](QWidget*) {
        ++asked;
        return source;
    });
    Click("BImporter");
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(boxes.size(), 1);  // the start-up's only
    const int row = RowOf("Extra");
    ASSERT_EQ(row, 5);
    const QStringList extra = {
        "Extra", "0,500", "10,0", "20,0", "40,0", "0,0200", MotorFile("extra.eng")};
    for (int c = coName; c <= coSource; ++c) EXPECT_EQ(Cell(row, c), extra[c]) << c;
    EXPECT_EQ(browser->SelectedMotor(), "Extra");
    EXPECT_EQ(browser->ThrustChart()->Series().front()->Count(), 3);
    EXPECT_EQ(Column(coName).back(), "broken.eng");
}

// The widget pixel of a value at the chart's current ranges.
QPoint PixelOf(const TChart& chart, double x, double y) {
    const QRect plot = chart.PlotRect();
    const TDataRange range = *chart.VisibleRange();
    const TAxisMap xMap(range.x, plot.left(), plot.right());
    const TAxisMap yMap(range.y, plot.bottom(), plot.top());
    return {static_cast<int>(std::lround(xMap.ToPixel(x))),
            static_cast<int>(std::lround(yMap.ToPixel(y)))};
}

TEST_F(MotorBrowserTest, TheChartShowsTheSelectedMotorsThrustCurve) {
    TChart& chart = *browser->ThrustChart();
    EXPECT_EQ(chart.Title(), "Poussée");
    EXPECT_EQ(chart.LeftAxisTitle(), "N");
    ASSERT_EQ(chart.Series().size(), 1u);
    EXPECT_EQ(chart.Series().front()->Count(), 0);  // nothing selected
    EXPECT_FALSE(chart.VisibleRange());

    ClickRow(RowOf("Tiny"));
    const TSeriesData& points = chart.Series().front()->Data();
    ASSERT_EQ(points.Count(), 4u);
    const double expected[][2] = {{0, 0}, {0.1f, 20}, {0.5, 30}, {1.5, 0}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(points[i].x, expected[i][0]) << i;
        EXPECT_EQ(points[i].y, expected[i][1]) << i;
    }
    ASSERT_TRUE(chart.VisibleRange());
    EXPECT_EQ(chart.VisibleRange()->x.max, 1.5);
    EXPECT_EQ(chart.VisibleRange()->y.max, 30.0);
    EXPECT_EQ(chart.ReadOutAt(PixelOf(chart, 0.5, 30.0)), "Temps : 0,5 s\nPoussée : 30 N");
    QImage image(chart.size(), QImage::Format_ARGB32_Premultiplied);
    chart.render(&image);
    const QPoint onTheLine = PixelOf(chart, 1.0, 15.0);
    bool red = false;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            red = red || image.pixel(onTheLine + QPoint(dx, dy)) == qRgb(255, 0, 0);
    EXPECT_TRUE(red);

    // Another motor, another curve.
    ClickRow(RowOf("Chamois"));
    const TMotorModel& chamois = MotorCatalogue()[0];
    EXPECT_EQ(points.Count(), chamois.curve.breakpoints.size());
    EXPECT_EQ(chart.VisibleRange()->x.max, double(chamois.burnTime));
}

}  // namespace

int main(int argc, char** argv) {
    // Off screen, in a French locale, whatever the shell says.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("LC_ALL", "fr_FR.UTF-8");
    TApplication app(argc, argv);
    app.SetErrorBoxPresenter(BoxOutsideATest);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
