# Build helpers shared by every folder: warning and sanitizer flags, and one static library per
# source folder whose sources are picked up by glob, so that adding a unit needs no build edit.

set(VANTREL_WARNINGS -Wall -Wextra -Wno-unused-parameter)
# GCC 12 at -O3 (the Release configuration) reports overlaps and overflows inside libstdc++'s own
# std::string concatenation and std::vector insertion that cannot happen: false positives of its
# flow analysis, found all over ordinary code. They are silenced in that configuration only, so
# that a Release build with warnings as errors passes; every other build keeps them, and the
# sanitizer tests catch a real overflow.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12)
    foreach(flag -Wno-restrict -Wno-stringop-overflow -Wno-stringop-overread)
        list(APPEND VANTREL_WARNINGS $<$<CONFIG:Release>:${flag}>)
    endforeach()
endif()
if(VANTREL_WERROR)
    list(APPEND VANTREL_WARNINGS -Werror)
endif()

if(VANTREL_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

# The application layers (core, console, windowed program) keep run-time guards: an index out of
# range aborts instead of going on. The engine runs without them and keeps single-precision results
# exact by forbidding fused multiply-add contraction.
set(VANTREL_APP_OPTIONS -D_GLIBCXX_ASSERTIONS)
set(VANTREL_ENGINE_OPTIONS -ffp-contract=off)

# vantrel_kind_options(<target> APP|ENGINE|PLATFORM)
# The team's warnings, and the options of the target's kind: the engine's exact arithmetic, or the
# standard library's assertions everywhere else.
function(vantrel_kind_options target kind)
    target_compile_options(${target} PRIVATE ${VANTREL_WARNINGS})
    if(kind STREQUAL "ENGINE")
        target_compile_options(${target} PRIVATE ${VANTREL_ENGINE_OPTIONS})
    else()
        target_compile_options(${target} PRIVATE ${VANTREL_APP_OPTIONS})
    endif()
endfunction()

# vantrel_library(<name> KIND APP|ENGINE|PLATFORM [LINK <targets>...])
# Builds the .cpp files of the current folder into a static library. A folder without sources yet
# gives an interface library so that the layers above can already link it.
function(vantrel_library name)
    cmake_parse_arguments(ARG "" "KIND" "LINK" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(sources)
        add_library(${name} STATIC ${sources})
        target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR})
        target_link_libraries(${name} PUBLIC ${ARG_LINK})
        vantrel_kind_options(${name} ${ARG_KIND})
    else()
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR})
        target_link_libraries(${name} INTERFACE ${ARG_LINK})
    endif()
endfunction()

# libFuzzer builds instrument every library for coverage; the fuzz programs add the fuzzer's main.
if(VANTREL_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# vantrel_module(<name> KIND APP|ENGINE|PLATFORM SOURCES <files>... [INCLUDE <dirs>...] [LINK <targets>...])
# Builds a shared module that programs load on first use (platform/module/Platform.Module.h). Only
# its entry symbols, marked visibility("default"), are exported. It links only the libraries given,
# never the static libraries of the layers, whose tables it would otherwise copy uninitialised;
# what it needs from the layers comes in through its entry's interface. The libraries that load it
# depend on it, so that every program that links them finds it built.
function(vantrel_module name)
    cmake_parse_arguments(ARG "" "KIND" "SOURCES;INCLUDE;LINK" ${ARGN})
    add_library(${name} MODULE ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${ARG_INCLUDE})
    target_link_libraries(${name} PRIVATE ${ARG_LINK})
    vantrel_kind_options(${name} ${ARG_KIND})
    # A module is not instrumented for the fuzzers' coverage: their callbacks live in the fuzz
    # program and are not exported to what it loads.
    if(VANTREL_FUZZ)
        target_compile_options(${name} PRIVATE -fno-sanitize=fuzzer-no-link)
    endif()
endfunction()
