# Painting the two charts with up to six million points, and adding a point.
add_executable(bench_chart bench_chart.cpp)
target_link_libraries(bench_chart PRIVATE volute_charts benchmark::benchmark)
volute_warnings(bench_chart)
