#pragma once
// The context menu of a chart.

#include <QList>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "charts/keptlines.h"

class QAction;
class QMenu;
class QWidget;

// The menu for a click on the legend entry `entry`, or elsewhere: "Retirer ce
// vol" for that entry, then `actions`; off an entry, a submenu that removes
// each kept flight by its label. Choosing a removal calls `remove` with the
// flight's index, while `parent` lives.
std::unique_ptr<QMenu> ChartMenu(QWidget* parent, const std::vector<TKeptLines>& kept,
                                 std::optional<std::size_t> entry, const QList<QAction*>& actions,
                                 std::function<void(int)> remove);
