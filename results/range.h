#pragma once
// The extent of data along an axis and in a plane.

struct TRange {
    double min;
    double max;
};

struct TDataRange {
    TRange x;
    TRange y;
};
