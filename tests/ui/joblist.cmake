# The job list view, its enabling rules and the add commands, over real
# probed videos.
tessaly_add_test(job_list_view_test
    SOURCES
        job_list_test_app.cpp
        job_list_geometry_test.cpp
        job_list_view_test.cpp
        job_list_enabling_test.cpp
        add_dialogs_test.cpp
    LIBS tessaly_conversion_ui Qt6::Test)
target_include_directories(job_list_view_test PRIVATE ${PROJECT_SOURCE_DIR}/tests/media)
