# The framework's audio-file formats, compiled into the given target, which gets the rest of the
# framework from the plug-in's code target (linking the module itself would compile its
# dependencies a second time). Only the desktop app needs them, for the framework's audio
# settings component; FLAC and Ogg Vorbis are left out (the tool reads files with libsndfile).
function(vey_add_audio_formats target)
    set(module_source ${juce_SOURCE_DIR}/modules/juce_audio_formats/juce_audio_formats.cpp)
    target_sources(${target} PRIVATE ${module_source})
    set_source_files_properties(${module_source} TARGET_DIRECTORY ${target} PROPERTIES COMPILE_OPTIONS -w)
    target_compile_definitions(${target} PRIVATE
        JUCE_MODULE_AVAILABLE_juce_audio_formats=1
        JUCE_USE_OGGVORBIS=0
        JUCE_USE_FLAC=0)
endfunction()
