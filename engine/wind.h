#pragma once
// The engine's own: the wind a stage flies in, by altitude, and the velocity
// relative to the air that its drag and direction follow, in the launch
// plane and out of it.

#include <cmath>
#include <cstddef>

#include "engine/faults.h"
#include "engine/flight.h"

namespace volute_engine {

// The wind of a run: constant (wind, crosswind) when levelCount is 0, else
// the levelCount levels (at least two) of the flight's profile.
struct TWindField {
    double wind;       // m/s towards +x
    double crosswind;  // m/s towards +y
    const TWindLevel* levels;
    std::size_t levelCount;
};

// The wind at altitude z: a constant wind as it is given; else the nearest
// level's below the first level and from the last on, and between levels i
// and i + 1 (i the last with z_i <= z), W_i + (W_i+1 - W_i) f with
// f = (z - z_i) / (z_i+1 - z_i), each component alike.
template <bool kChecked>
[[gnu::always_inline]] inline void WindAt(const TWindField& air, double z, double& wx,
                                          double& wy) {
    if (air.levelCount == 0) {
        wx = air.wind;
        wy = air.crosswind;
        return;
    }
    const TWindLevel* const levels = air.levels;
    const std::size_t last = air.levelCount - 1;
    if (!(z > levels[0].altitude)) {
        wx = levels[0].wx;
        wy = levels[0].wy;
        return;
    }
    if (z >= levels[last].altitude) {
        wx = levels[last].wx;
        wy = levels[last].wy;
        return;
    }
    std::size_t i = 0;
    while (i + 1 < last && levels[i + 1].altitude <= z) ++i;
    const TWindLevel& a = levels[i];
    const TWindLevel& b = levels[i + 1];
    const double f = Ck<kChecked>(Ck<kChecked>(z - a.altitude) /
                                  Ck<kChecked>(b.altitude - a.altitude));
    wx = Ck<kChecked>(a.wx + Ck<kChecked>(Ck<kChecked>(b.wx - a.wx) * f));
    wy = Ck<kChecked>(a.wy + Ck<kChecked>(Ck<kChecked>(b.wy - a.wy) * f));
}

// The velocity relative to the air in the launch plane, for a wind that
// blows: u = vx - Wx(z), then va = sqrt(u u + vz vz). In still air u and va
// are left as they are given. A loop without wind or parachute (kWindy
// false) compiles none of this.
template <bool kChecked, bool kWindy>
[[gnu::always_inline]] inline void AirVelocity(const TWindField& air, double vx, double vz,
                                               double z, const TMathFunctions& math, double& u,
                                               double& va) {
    if constexpr (!kWindy) return;
    if (air.levelCount == 0 && air.wind == 0.0) return;
    double wx, wy;
    WindAt<kChecked>(air, z, wx, wy);
    u = Ck<kChecked>(vx - wx);
    const double u2 = Ck<kChecked>(u * u);
    const double vz2 = Ck<kChecked>(vz * vz);
    va = Ck<kChecked>(math.Sqrt(Ck<kChecked>(u2 + vz2)));
}

// The same out of the plane: u = vx - Wx(z), w = vy - Wy(z), and
// va = sqrt((u u + w w) + vz vz).
template <bool kChecked>
[[gnu::always_inline]] inline void AirVelocity3(const TWindField& air, const TStageMotion& st,
                                                const TMathFunctions& math, double& u, double& w,
                                                double& va) {
    double wx, wy;
    WindAt<kChecked>(air, st.z, wx, wy);
    u = Ck<kChecked>(st.vx - wx);
    w = Ck<kChecked>(st.vy - wy);
    const double u2 = Ck<kChecked>(u * u);
    const double w2 = Ck<kChecked>(w * w);
    const double vz2 = Ck<kChecked>(st.vz * st.vz);
    va = Ck<kChecked>(math.Sqrt(Ck<kChecked>(Ck<kChecked>(u2 + w2) + vz2)));
}

// The forces' directions out of the plane for the next step: on the rail
// those of the rail; off it the air velocity's, its vertical one a magnitude.
template <bool kChecked>
[[gnu::always_inline]] inline void Directions(TStageMotion& st, double cosA0, double sinA0,
                                              bool onRail, double u, double w, double va) {
    if (onRail) {
        st.dirX = cosA0;
        st.dirY = 0.0;
        st.dirZ = sinA0;
        return;
    }
    st.dirX = Ck<kChecked>(u / va);
    st.dirY = Ck<kChecked>(w / va);
    st.dirZ = Ck<kChecked>(std::fabs(st.vz) / va);
}

}  // namespace volute_engine
