# The pure half of the charts: axis mapping, ticks, line drawing.
volute_test(test_chart_plot test_chart_plot.cpp)
target_link_libraries(test_chart_plot PRIVATE volute_plot)

# The widget, offscreen; its own main() starts the application object.
add_executable(test_chart test_chart.cpp)
target_link_libraries(test_chart PRIVATE volute_charts GTest::gtest)
volute_warnings(test_chart)
gtest_discover_tests(test_chart DISCOVERY_TIMEOUT 60
                     PROPERTIES TIMEOUT 120 ENVIRONMENT QT_QPA_PLATFORM=offscreen)
