# pluginval, Tracktion's plug-in validator, version 1.0.3, built against this project's JUCE (its
# own copy of JUCE, a git submodule, is never fetched). By its git tag by default; PLUGINVAL_DIR
# (or FETCHCONTENT_SOURCE_DIR_PLUGINVAL) names a local copy of that tag.
option(VEY_PLUGINVAL "Build pluginval, to validate the plug-in with it" OFF)

if(VEY_PLUGINVAL)
    include(FetchContent)
    if(PLUGINVAL_DIR)
        set(FETCHCONTENT_SOURCE_DIR_PLUGINVAL "${PLUGINVAL_DIR}")
    endif()
    set(PLUGINVAL_FETCH_JUCE OFF CACHE BOOL "pluginval uses this project's JUCE" FORCE)
    FetchContent_Declare(pluginval
        GIT_REPOSITORY https://github.com/Tracktion/pluginval.git
        GIT_TAG v1.0.3
        GIT_SHALLOW TRUE
        GIT_SUBMODULES "")
    FetchContent_MakeAvailable(pluginval)
endif()
