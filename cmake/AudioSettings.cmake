# The framework's audio settings component, compiled into the given target with the audio-file
# formats that its module needs; the target gets the rest of the framework from the plug-in's code
# and the live input (linking the modules themselves would compile their dependencies a second
# time). The desktop app uses it, and the tests that drive its settings. FLAC and Ogg Vorbis are
# left out: the tool reads files with libsndfile.
function(vey_add_audio_settings target)
    set(sources ${juce_SOURCE_DIR}/modules/juce_audio_formats/juce_audio_formats.cpp
        ${juce_SOURCE_DIR}/modules/juce_audio_utils/juce_audio_utils.cpp)
    target_sources(${target} PRIVATE ${sources})
    set_source_files_properties(${sources} TARGET_DIRECTORY ${target} PROPERTIES COMPILE_OPTIONS -w)
    target_compile_definitions(${target} PRIVATE
        JUCE_MODULE_AVAILABLE_juce_audio_formats=1
        JUCE_MODULE_AVAILABLE_juce_audio_utils=1
        JUCE_USE_OGGVORBIS=0
        JUCE_USE_FLAC=0)
endfunction()
