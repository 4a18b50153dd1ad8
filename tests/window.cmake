# The main window, driven off screen.
find_package(Qt6 REQUIRED COMPONENTS Test)

add_executable(test_window ${CMAKE_CURRENT_LIST_DIR}/test_window.cpp)
target_link_libraries(test_window PRIVATE volute_window Qt6::Test GTest::gtest)
volute_warnings(test_window)
gtest_discover_tests(test_window NO_PRETTY_VALUES
  DISCOVERY_TIMEOUT 60
  PROPERTIES TIMEOUT 120 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
