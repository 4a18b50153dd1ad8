# The charts: the mapping of values to pixels, the ticks and the drawing of
# the lines (pure, tested without a screen), then the Qt widget on top.
add_library(volute_plot STATIC axis.cpp plot.cpp)
target_include_directories(volute_plot PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(volute_plot PUBLIC volute_results)
target_compile_features(volute_plot PUBLIC cxx_std_20)
set_target_properties(volute_plot PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
# Rounding a pixel position is one instruction once the library may leave
# errno alone; nothing here reads errno.
target_compile_options(volute_plot PRIVATE -fno-math-errno)
volute_warnings(volute_plot)

add_library(volute_charts STATIC chart.h chart.cpp)
target_link_libraries(volute_charts PUBLIC volute_plot volute_results Qt6::Widgets)
set_target_properties(volute_charts PROPERTIES AUTOMOC ON)
volute_warnings(volute_charts)
