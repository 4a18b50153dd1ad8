#pragma once
// The mouse's zoom and pan over a chart's ranges, apart from the widget that
// feeds it the mouse: a rectangle dragged with the left button towards the
// lower right is zoomed into, one dragged the other way brings back axes that
// follow the data, a drag with the right button pans, and a right click that
// does not drag is left for the menu.

#include <QPoint>
#include <QRect>
#include <cstdint>
#include <optional>

#include "charts/chartlayout.h"
#include "results/series.h"

inline constexpr int kMinDrag = 4;  // px the mouse must move for a drag to count

// The range shown for a zoom onto `range` along an axis of `pixels` pixels:
// the range itself, or, past what the doubles can tell apart there, the
// smallest range around its middle that they still map.
TRange Zoomable(TRange range, int pixels);

class TZoomPan {
  public:
    enum TDrag : std::uint8_t { dgNone, dgZoom, dgPan, dgMenu };

    // Zoomed or panned: the ranges the axes keep instead of following the data.
    const std::optional<TDataRange>& Zoom() const { return zoom_; }
    void Undo() { zoom_.reset(); }

    TDrag Drag() const { return drag_; }
    QPoint DragFrom() const { return from_; }
    QPoint DragTo() const { return to_; }

    // A button pressed at `at` while the chart shows `visible`: the left one
    // starts a zoom rectangle, the right one a pan, or only a click for the
    // menu when there is nothing to pan. Ignored during a drag.
    void Press(Qt::MouseButton button, QPoint at, const std::optional<TDataRange>& visible);
    // The mouse moved to `at` during a zoom drag.
    void ZoomTo(QPoint at) { to_ = at; }
    // The mouse moved to `at` during a pan over `plot`; true when the ranges
    // changed.
    bool PanTo(QPoint at, const QRect& plot);
    // The left button released at `at` during a zoom drag over `layout`;
    // true when the drag ended.
    bool ReleaseLeft(QPoint at, const TChartLayout& layout);

    struct TRightRelease {
        bool repaint = false;  // the ranges changed
        bool menu = false;     // a click that did not drag: the menu opens
    };
    // The right button released at `at` during a pan over `plot` or a click
    // for the menu. A click gives back the ranges from before it.
    TRightRelease ReleaseRight(QPoint at, const QRect& plot);

  private:
    void EndZoom(QPoint to, const TChartLayout& layout);
    bool Pan(QPoint to, const QRect& plot);

    std::optional<TDataRange> zoom_;
    TDrag drag_ = dgNone;
    QPoint from_;
    QPoint to_;
    TDataRange panFrom_{};
    std::optional<TDataRange> zoomBeforePan_;
};
