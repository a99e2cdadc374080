# pellimor_add_test(NAME SOURCES ... LIBS ... ENV ...): one GoogleTest binary, one CTest entry.
find_package(GTest REQUIRED)
# GoogleTest's main, except that a run with skipped cases and no failure exits kSkippedExit.
add_library(pellimor_gtest_main STATIC ${PROJECT_SOURCE_DIR}/tests/support/gtest_main.cpp)
target_link_libraries(pellimor_gtest_main PUBLIC GTest::gtest)

function(pellimor_add_test NAME)
    cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;ENV;LABELS" ${ARGN})
    add_executable(${NAME} ${T_SOURCES})
    target_link_libraries(${NAME} PRIVATE ${T_LIBS} pellimor_gtest_main Threads::Threads)
    target_include_directories(${NAME} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
    add_test(NAME ${NAME} COMMAND ${NAME})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    set_tests_properties(${NAME} PROPERTIES TIMEOUT ${T_TIMEOUT} SKIP_RETURN_CODE 77
        ENVIRONMENT "PELLIMOR_SOURCE_DIR=${PROJECT_SOURCE_DIR};${T_ENV}")
    # Everything under tests/probe is an engine test, which CI runs under the sanitizers too.
    string(FIND "${CMAKE_CURRENT_SOURCE_DIR}/" "${PROJECT_SOURCE_DIR}/tests/probe/" under)
    if(under EQUAL 0)
        list(APPEND T_LABELS engine)
    endif()
    if(T_LABELS)
        set_tests_properties(${NAME} PROPERTIES LABELS "${T_LABELS}")
    endif()
endfunction()

# pellimor_add_qtest(NAME SOURCES ... LIBS ... ENV ...): one QTest binary of the console, headless.
function(pellimor_add_qtest NAME)
    cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;ENV;LABELS" ${ARGN})
    add_executable(${NAME} ${T_SOURCES})
    set_target_properties(${NAME} PROPERTIES AUTOMOC ON)
    target_link_libraries(${NAME} PRIVATE ${T_LIBS} Qt6::Test Threads::Threads)
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        # QSKIP and QFAIL are variadic macros that clang's pedantic mode flags at every use.
        target_compile_options(${NAME} PRIVATE -Wno-gnu-zero-variadic-macro-arguments)
    endif()
    target_include_directories(${NAME} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
    add_test(NAME ${NAME} COMMAND ${NAME})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    set_tests_properties(${NAME} PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "console;${T_LABELS}"
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;PELLIMOR_SOURCE_DIR=${PROJECT_SOURCE_DIR};PELLIMOR_BIN_DIR=${PROJECT_BINARY_DIR}/bin;${T_ENV}")
    # A QSKIP exits 0, so the suite shows as skipped by QTest's totals. CTest lets a skip pattern
    # outrank the exit code, so the pattern matches only the output's last totals (not a child
    # test's) and only with no failure; a crash still fails, and under AddressSanitizer a leak
    # found at exit aborts rather than exiting non-zero.
    set_tests_properties(${NAME} PROPERTIES SKIP_REGULAR_EXPRESSION
        "Totals: [0-9]+ passed, 0 failed, [1-9][0-9]* skipped, [0-9]+ blacklisted, [0-9]+ms\n\\*+ Finished testing of [^\n]*\n?$")
    if(PELLIMOR_SANITIZER STREQUAL "address")
        set_tests_properties(${NAME} PROPERTIES
            ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=string_append::abort_on_error=1")
    endif()
endfunction()
