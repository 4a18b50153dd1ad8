#include "cli/dispersion_plot.h"

#ifdef VOLUTE_SIM_PLOT
#include <QGuiApplication>
#include <memory>

#include "dispersionplot/picture.h"
#include "savefile/savefile.h"

bool SaveDispersionPlot(const std::string& path, const TDispersionSummary& summary,
                        std::span<const TVariation> variations, const std::string& separator) {
    // The offscreen platform: no display is needed.
    static int argc = 3;
    static char arg0[] = "volute-sim", arg1[] = "-platform", arg2[] = "offscreen";
    static char* argv[] = {arg0, arg1, arg2, nullptr};
    std::unique_ptr<QGuiApplication> app;
    if (!QGuiApplication::instance()) app = std::make_unique<QGuiApplication>(argc, argv);

    return !SaveWhole(path, [&](QIODevice& device) {
        return WriteDispersionPicture(device, path.ends_with(".svg"), summary, variations,
                                      separator);
    });
}

#else

bool SaveDispersionPlot(const std::string&, const TDispersionSummary&, std::span<const TVariation>,
                        const std::string&) {
    return false;  // built without Qt Gui
}

#endif
