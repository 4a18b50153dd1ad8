/*
 * Saves the dispersion pictures to files without a display. When built with VOLUTE_SIM_PLOT, both
 * savers go through SaveOffscreen, which makes a QGuiApplication on the offscreen platform only if
 * none exists yet, then writes through SaveWhole. The format is SVG when the path ends in ".svg"
 * and the other picture format otherwise. Built without it, both savers return false and write
 * nothing.
 */
#include "cli/dispersion_plot.h"

#ifdef VOLUTE_SIM_PLOT
#include <QGuiApplication>
#include <memory>

#include "dispersionplot/picture.h"
#include "dispersionplot/zone.h"
#include "savefile/savefile.h"

namespace {

// Writes through `write` with a QGuiApplication on the offscreen platform:
// no display is needed.
template <typename TWrite>
bool SaveOffscreen(const std::string& path, TWrite write) {
    // Static because Qt requires argc and argv to stay valid for the whole life of the
    // QGuiApplication.
    static int argc = 3;
    static char arg0[] = "volute-sim", arg1[] = "-platform", arg2[] = "offscreen";
    static char* argv[] = {arg0, arg1, arg2, nullptr};
    // An application made here is destroyed on return; one that already exists is reused and left
    // untouched.
    std::unique_ptr<QGuiApplication> app;
    if (!QGuiApplication::instance()) app = std::make_unique<QGuiApplication>(argc, argv);
    // The ".svg" test is case-sensitive, so a path ending in ".SVG" gets the other format.
    return !SaveWhole(path, [&](QIODevice& device) { return write(device, path.ends_with(".svg")); });
}

}  // namespace

bool SaveDispersionPlot(const std::string& path, const TDispersionSummary& summary,
                        std::span<const TVariation> variations, const std::string& separator) {
    return SaveOffscreen(path, [&](QIODevice& device, bool svg) {
        return WriteDispersionPicture(device, svg, summary, variations, separator);
    });
}

bool SaveLandingZonePlot(const std::string& path, const TDispersionSummary& summary,
                         const std::string& separator) {
    return SaveOffscreen(path, [&](QIODevice& device, bool svg) {
        return WriteLandingZonePicture(device, svg, summary, separator);
    });
}

#else

bool SaveDispersionPlot(const std::string&, const TDispersionSummary&, std::span<const TVariation>,
                        const std::string&) {
    return false;  // built without Qt Gui
}

bool SaveLandingZonePlot(const std::string&, const TDispersionSummary&, const std::string&) {
    return false;
}

#endif
