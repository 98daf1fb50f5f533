# Brings in JUCE 8.0.4. With FETCHCONTENT_SOURCE_DIR_JUCE set, that copy is used as it stands;
# otherwise FetchContent clones the 8.0.4 tag. Without either, stop at once with one clear line.
include(FetchContent)

set(VEY_JUCE_VERSION 8.0.4)
set(VEY_JUCE_REPOSITORY https://github.com/juce-framework/JUCE.git)

set(juce_copy "${FETCHCONTENT_SOURCE_DIR_JUCE}")
if(juce_copy)
    if(NOT EXISTS "${juce_copy}/CMakeLists.txt")
        message(FATAL_ERROR "JUCE: no JUCE sources at '${juce_copy}' (FETCHCONTENT_SOURCE_DIR_JUCE); point JUCE_DIR at a JUCE ${VEY_JUCE_VERSION} checkout.")
    endif()
    file(STRINGS "${juce_copy}/CMakeLists.txt" juce_project_line REGEX "^project\\(JUCE VERSION ")
    if(NOT juce_project_line MATCHES "VERSION ${VEY_JUCE_VERSION} ")
        message(FATAL_ERROR "JUCE: '${juce_copy}' is not JUCE ${VEY_JUCE_VERSION} (${juce_project_line}); point JUCE_DIR at a JUCE ${VEY_JUCE_VERSION} checkout.")
    endif()
elseif(NOT EXISTS "${FETCHCONTENT_BASE_DIR}/juce-src/CMakeLists.txt")
    find_package(Git QUIET)
    if(GIT_EXECUTABLE)
        execute_process(COMMAND "${GIT_EXECUTABLE}" ls-remote --tags "${VEY_JUCE_REPOSITORY}" "${VEY_JUCE_VERSION}"
                        RESULT_VARIABLE juce_reachable OUTPUT_QUIET ERROR_QUIET TIMEOUT 30)
    endif()
    if(NOT GIT_EXECUTABLE OR NOT juce_reachable EQUAL 0)
        message(FATAL_ERROR "JUCE: cannot reach ${VEY_JUCE_REPOSITORY} to fetch JUCE ${VEY_JUCE_VERSION}; set JUCE_DIR (or FETCHCONTENT_SOURCE_DIR_JUCE) to a local JUCE ${VEY_JUCE_VERSION} checkout, or connect to the network.")
    endif()
endif()

FetchContent_Declare(juce
    GIT_REPOSITORY ${VEY_JUCE_REPOSITORY}
    GIT_TAG ${VEY_JUCE_VERSION}
    GIT_SHALLOW TRUE
    GIT_PROGRESS TRUE)
FetchContent_MakeAvailable(juce)
