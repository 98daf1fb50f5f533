# The framework's audio-file formats, for the command-line tool and its tests only: the module's
# source is compiled into the given target, which gets the rest of the framework from the
# plug-in's code target (linking the module itself would compile its dependencies a second time).
function(vey_add_audio_formats target)
    set(module_source ${juce_SOURCE_DIR}/modules/juce_audio_formats/juce_audio_formats.cpp)
    target_sources(${target} PRIVATE ${module_source})
    set_source_files_properties(${module_source} TARGET_DIRECTORY ${target} PROPERTIES COMPILE_OPTIONS -w)
    target_compile_definitions(${target} PRIVATE JUCE_MODULE_AVAILABLE_juce_audio_formats=1)
endfunction()
