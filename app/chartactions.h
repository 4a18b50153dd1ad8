#pragma once
// The window's actions on flights and pictures: keeping and clearing flights
// and the exports, everywhere in the window, and each chart's own copy, save
// and focus shortcuts, gathered in the charts' context menus.

#include <QObject>
#include <vector>

class QAction;
class QStatusBar;
class TChart;
class TForm1;

class TChartActions : public QObject {
    Q_OBJECT
  public:
    // The actions of `form`, put in the menus of `path`, `altitude` and
    // `top`; the first click on a chart says on `status` where its menu is.
    TChartActions(TForm1& form, TChart& path, TChart& altitude, TChart& top, QStatusBar& status);

    QAction* keep = nullptr;
    QAction* clearKept = nullptr;
    QAction* exportPoints = nullptr;
    QAction* exportResults = nullptr;
    QAction* saveReport = nullptr;
    // Ctrl+1, Ctrl+2 and Ctrl+3: the focus to the path chart, to the
    // altitude chart, to the view from above.
    std::vector<QAction*> focusCharts;

    // Asks for a file and the picture's size, then saves the chart's picture.
    void SaveImageClick(TChart& chart);

  private:
    void AddChartActions(TChart& chart, int number);

    TForm1& form_;
    QStatusBar& status_;
    bool menuHinted_ = false;
};
