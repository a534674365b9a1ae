# The output window and the tray icon, with a real run of tiny videos (the
# completion sound over SDL's silent dummy driver).
tessaly_add_test(output_window_test
    SOURCES
        output_window_test_app.cpp
        output_window_test.cpp
        tray_icon_test.cpp
    LIBS tessaly_conversion_ui Qt6::Test)
target_include_directories(output_window_test PRIVATE
    ${PROJECT_SOURCE_DIR}/tests/media ${PROJECT_SOURCE_DIR}/tests/conversion)
set_tests_properties(output_window_test PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;SDL_AUDIODRIVER=dummy")
