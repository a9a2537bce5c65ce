# The toolkit: Debian's JUCE 7 modules compiled once into one static library, qz::toolkit.
#
# Desktop build (default): the modules as installed, with the toolkit's own Linux windowing and
# messaging. Board build (QZ_BOARD_BUILD): the modules our backend changes are copied into the build
# tree and our backend files from modules/ are laid over the copy there; no toolkit source lives in
# this repository. Every other module is compiled as installed, with exactly the desktop build's
# flags, so that ccache serves those objects from one build directory to the other.

if(NOT CMAKE_CROSSCOMPILING)
  find_package(JUCE 7.0.5 CONFIG REQUIRED)
elseif(NOT EXISTS ${JUCE_MODULES_DIR}/juce_core/juce_core.h)
  # The cross toolchain file names the modules' folder (see toolchain-armhf.cmake).
  message(FATAL_ERROR "Toolkit: no toolkit modules in '${JUCE_MODULES_DIR}'")
endif()
find_package(PkgConfig REQUIRED)
pkg_check_modules(QZ_FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(QZ_ALSA REQUIRED IMPORTED_TARGET alsa)
pkg_check_modules(QZ_CODECS REQUIRED IMPORTED_TARGET libpng libjpeg zlib flac vorbis vorbisenc vorbisfile ogg)

set(QZ_TOOLKIT_MODULES
  juce_core juce_events juce_data_structures juce_graphics juce_gui_basics
  juce_audio_basics juce_audio_devices juce_audio_formats)

set(QZ_BOARD_PATCHED_MODULES)
set(QZ_TOOLKIT_EXTRA_LIBS)
if(QZ_BOARD_BUILD)
  set(QZ_TOOLKIT_MODULES_DIR ${CMAKE_BINARY_DIR}/toolkit/modules)
  include(BoardToolkit)   # copies the patched modules and lays the backend over them
else()
  set(QZ_TOOLKIT_MODULES_DIR ${JUCE_MODULES_DIR})
endif()

set(QZ_TOOLKIT_DEFINITIONS
  JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
  JUCE_STANDALONE_APPLICATION=1
  JUCE_DISPLAY_SPLASH_SCREEN=0
  JUCE_REPORT_APP_USAGE=0
  JUCE_MODAL_LOOPS_PERMITTED=1
  JUCE_LOG_ASSERTIONS=1
  JUCE_CATCH_UNHANDLED_EXCEPTIONS=0
  JUCE_USE_CURL=0
  JUCE_WEB_BROWSER=0
  JUCE_ALSA=1
  JUCE_JACK=0
  JUCE_USE_FLAC=1
  JUCE_USE_OGGVORBIS=1
  JUCE_USE_MP3AUDIOFORMAT=0
  JUCE_USE_LAME_AUDIO_FORMAT=0
  JUCE_USE_WINDOWS_MEDIA_FORMAT=0)
foreach(m ${QZ_TOOLKIT_MODULES})
  list(APPEND QZ_TOOLKIT_DEFINITIONS JUCE_MODULE_AVAILABLE_${m}=1)
endforeach()

# qz_toolkit_objects(<target> <modules folder> <modules...>): the modules' unity files, compiled
# against the modules in that folder first and the installed ones after it.
function(qz_toolkit_objects target dir)
  set(srcs)
  foreach(m ${ARGN})
    list(APPEND srcs ${dir}/${m}/${m}.cpp)
  endforeach()
  add_library(${target} OBJECT ${srcs})
  target_compile_definitions(${target} PRIVATE ${QZ_TOOLKIT_DEFINITIONS})
  target_include_directories(${target} SYSTEM PRIVATE ${dir} ${JUCE_MODULES_DIR})
  target_compile_options(${target} PRIVATE -w ${QZ_FP_FLAGS} ${QZ_TOOLKIT_SANITIZE_FLAGS})
  target_link_libraries(${target} PRIVATE PkgConfig::QZ_FREETYPE PkgConfig::QZ_ALSA PkgConfig::QZ_CODECS)
endfunction()

set(QZ_TOOLKIT_INSTALLED_MODULES ${QZ_TOOLKIT_MODULES})
list(REMOVE_ITEM QZ_TOOLKIT_INSTALLED_MODULES ${QZ_BOARD_PATCHED_MODULES})

# QZ_TOOLKIT_OBJECTS_FROM: another build folder with the same compiler and configuration (the test
# command hands the board build the test build's). The modules compiled as installed are taken
# from its objects instead of being compiled a second time: a warm ccache does the same, this
# covers an empty one. The other build's configuration is checked; on any difference they are
# compiled here.
set(QZ_TOOLKIT_OBJECTS_FROM "" CACHE PATH "Build folder whose installed toolkit modules' objects this build links")
set(QZ_TOOLKIT_IMPORTED_OBJECTS)
if(QZ_TOOLKIT_OBJECTS_FROM)
  load_cache(${QZ_TOOLKIT_OBJECTS_FROM} READ_WITH_PREFIX QZ_FROM_
    CMAKE_BUILD_TYPE CMAKE_CXX_COMPILER QZ_TSAN QZ_CCACHE CMAKE_CXX_FLAGS)
  if(QZ_FROM_CMAKE_BUILD_TYPE STREQUAL CMAKE_BUILD_TYPE
     AND QZ_FROM_CMAKE_CXX_COMPILER STREQUAL CMAKE_CXX_COMPILER
     AND "${QZ_FROM_QZ_TSAN}" STREQUAL "${QZ_TSAN}"
     AND "${QZ_FROM_CMAKE_CXX_FLAGS}" STREQUAL "${CMAKE_CXX_FLAGS}")
    foreach(m ${QZ_TOOLKIT_INSTALLED_MODULES})
      list(APPEND QZ_TOOLKIT_IMPORTED_OBJECTS
        ${QZ_TOOLKIT_OBJECTS_FROM}/CMakeFiles/qz_toolkit_installed.dir${JUCE_MODULES_DIR}/${m}/${m}.cpp.o)
    endforeach()
    message(STATUS "Toolkit: installed modules' objects from ${QZ_TOOLKIT_OBJECTS_FROM}")
  else()
    message(STATUS "Toolkit: ${QZ_TOOLKIT_OBJECTS_FROM} is configured differently; compiling the modules here")
  endif()
endif()
if(QZ_TOOLKIT_IMPORTED_OBJECTS)
  add_library(qz_toolkit_installed OBJECT IMPORTED)
  set_target_properties(qz_toolkit_installed PROPERTIES IMPORTED_OBJECTS "${QZ_TOOLKIT_IMPORTED_OBJECTS}")
else()
  qz_toolkit_objects(qz_toolkit_installed ${JUCE_MODULES_DIR} ${QZ_TOOLKIT_INSTALLED_MODULES})
  # juce_core's compilation-date function expands __DATE__ and __TIME__, so ccache would compile
  # it again in every build directory. Nothing of ours asks for that date: ccache may ignore them.
  if(QZ_CCACHE)
    set_target_properties(qz_toolkit_installed PROPERTIES
      CXX_COMPILER_LAUNCHER "${CMAKE_COMMAND};-E;env;CCACHE_SLOPPINESS=time_macros;${QZ_CCACHE}")
  endif()
endif()
set(QZ_TOOLKIT_OBJECTS $<TARGET_OBJECTS:qz_toolkit_installed>)
if(QZ_BOARD_PATCHED_MODULES)
  qz_toolkit_objects(qz_toolkit_patched ${QZ_TOOLKIT_MODULES_DIR} ${QZ_BOARD_PATCHED_MODULES})
  target_link_libraries(qz_toolkit_patched PRIVATE ${QZ_TOOLKIT_EXTRA_LIBS})
  list(APPEND QZ_TOOLKIT_OBJECTS $<TARGET_OBJECTS:qz_toolkit_patched>)
endif()

add_library(qz_toolkit STATIC ${QZ_TOOLKIT_OBJECTS})
add_library(qz::toolkit ALIAS qz_toolkit)
target_compile_definitions(qz_toolkit PUBLIC ${QZ_TOOLKIT_DEFINITIONS})
# The toolkit's headers are system headers to us: their warnings are not ours. In the board build
# the patched copies come first.
target_include_directories(qz_toolkit SYSTEM PUBLIC ${QZ_TOOLKIT_MODULES_DIR} ${JUCE_MODULES_DIR})
target_link_libraries(qz_toolkit
  PUBLIC PkgConfig::QZ_FREETYPE PkgConfig::QZ_ALSA PkgConfig::QZ_CODECS ${QZ_TOOLKIT_EXTRA_LIBS}
         ${CMAKE_DL_LIBS} pthread rt)
