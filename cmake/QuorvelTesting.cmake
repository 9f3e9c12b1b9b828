# quorvel_add_test(<name> SOURCES <files...> [LIBS <targets...>] [DBUS] [KEYRING] [X11] [TIMEOUT <s>] [LABELS <l...>])
#
# Builds one QtTest executable and registers it with CTest. Every test runs through
# tests/harness/run-test.sh, which gives it its own temporary HOME and XDG folders, a pinned
# time zone and locale, the offscreen platform, and, when asked, a private session bus
# (DBUS) with an unlocked keyring daemon on it (KEYRING), and an X display of its own (X11).
# A test's time limit catches a hang only: a test that takes half a minute alone takes minutes
# beside other work (the suite at four tests per core, or under the sanitizers).
set(QUORVEL_TEST_HANG_SECONDS 900)

function(quorvel_add_test name)
    cmake_parse_arguments(ARG "DBUS;KEYRING;X11" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE quorvel_options Qt6::Test ${ARG_LIBS})
    # Test programs are built for a short build rather than fast code: no optimisation and line
    # tables only (enough for backtraces). The code under test keeps the build type's flags.
    target_compile_options(${name} PRIVATE $<$<CONFIG:RelWithDebInfo,Release,MinSizeRel>:-O0 -g1>)
    target_compile_definitions(${name} PRIVATE
        QUORVEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}" QUORVEL_BINARY_DIR="${PROJECT_BINARY_DIR}")
    # Waits without a bound of their own get one for hangs only (a loaded machine is slow).
    target_compile_options(${name} PRIVATE -include ${PROJECT_SOURCE_DIR}/tests/support/HangBounds.h)
    set(mode "")
    if(ARG_KEYRING)
        set(mode "--keyring")
    elseif(ARG_DBUS)
        set(mode "--dbus")
    endif()
    if(ARG_X11)
        list(APPEND mode "--x11")
    endif()
    add_test(NAME ${name}
        COMMAND ${PROJECT_SOURCE_DIR}/tests/harness/run-test.sh ${mode} -- $<TARGET_FILE:${name}>)
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT ${QUORVEL_TEST_HANG_SECONDS})
    endif()
    set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS "${ARG_LABELS}")
endfunction()
