# Painting the two charts with up to six million points, and adding a point.
add_executable(bench_chart bench_chart.cpp)
target_link_libraries(bench_chart PRIVATE volute_charts benchmark::benchmark)
volute_warnings(bench_chart)

# The window off screen: start-up to first paint, and a click at the finest
# time step users try until both charts have painted (a tool, run by hand).
if(TARGET volute_window)
  find_package(Qt6 REQUIRED COMPONENTS Test)
  add_executable(bench_window bench_window.cpp)
  target_link_libraries(bench_window PRIVATE volute_window Qt6::Test)
  volute_warnings(bench_window)
endif()
