# The board build's toolkit: a copy of the modules patched below in the build tree, with the
# toolkit's Linux messaging and windowing (X11) replaced by our DRM/KMS + libinput backend from
# modules/. Only the unity files' includes are redirected here; the backend sources stay in the
# repository (included by absolute path, so editing them rebuilds the toolkit without
# re-configuring). Modules not listed here are compiled as installed (Toolkit.cmake): a module
# that gets a patch must be listed.

set(QZ_BOARD_BACKEND_DIR ${PROJECT_SOURCE_DIR}/modules)
set(QZ_BOARD_PATCHED_MODULES juce_events juce_gui_basics juce_audio_devices)

foreach(m ${QZ_BOARD_PATCHED_MODULES})
  file(COPY ${JUCE_MODULES_DIR}/${m} DESTINATION ${QZ_TOOLKIT_MODULES_DIR})
endforeach()

# qz_board_patch(<file below the copied modules> <text> <replacement>): fails the configure step
# when the text is not found, so a toolkit update that moves an include cannot pass unnoticed.
function(qz_board_patch file from to)
  set(path ${QZ_TOOLKIT_MODULES_DIR}/${file})
  file(READ ${path} text)
  string(FIND "${text}" "${from}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "BoardToolkit: '${from}' not found in ${file}")
  endif()
  string(REPLACE "${from}" "${to}" text "${text}")
  file(WRITE ${path} "${text}")
endfunction()

# Messaging: the system event thread and message queue.
qz_board_patch(juce_events/juce_events.cpp
  "#include \"native/juce_linux_Messaging.cpp\""
  "#include \"${QZ_BOARD_BACKEND_DIR}/juce_events/native/juce_linuxfb_Messaging.cpp\"")

# Windowing: no X11 at all; screens, peers, cursors and input over DRM/KMS and libinput.
qz_board_patch(juce_gui_basics/juce_gui_basics.cpp
  "#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1" "#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 0")
qz_board_patch(juce_gui_basics/juce_gui_basics.cpp
  " #include \"native/x11/juce_linux_X11_Symbols.cpp\"\n #include \"native/x11/juce_linux_X11_DragAndDrop.cpp\""
  "")
qz_board_patch(juce_gui_basics/juce_gui_basics.cpp
  " #include \"native/x11/juce_linux_ScopedWindowAssociation.h\"\n #include \"native/juce_linux_Windowing.cpp\"\n #include \"native/x11/juce_linux_XWindowSystem.cpp\""
  " #include \"${QZ_BOARD_BACKEND_DIR}/juce_gui_basics/native/juce_linuxfb_Windowing.cpp\"")

pkg_check_modules(QZ_BOARD_LIBS REQUIRED IMPORTED_TARGET libdrm libinput libudev xkbcommon)
set(QZ_TOOLKIT_EXTRA_LIBS PkgConfig::QZ_BOARD_LIBS)

# Component listeners remember the components they are registered with, so that a listener
# destroyed while still registered raises an assertion (its destructor is in our windowing file).
qz_board_patch(juce_gui_basics/components/juce_ComponentListener.h
  "    virtual ~ComponentListener() = default;"
  "    virtual ~ComponentListener();

    /** The components this listener has been added to (kept by Component's add and remove). */
    const std::set<Component*>& getRegisteredComponents() const noexcept  { return registeredWith; }

private:
    friend class Component;
    std::set<Component*> registeredWith;

public:")
qz_board_patch(juce_gui_basics/components/juce_Component.cpp
  "    componentListeners.add (newListener);\n}"
  "    componentListeners.add (newListener);\n\n    if (newListener != nullptr)\n        newListener->registeredWith.insert (this);\n}")
qz_board_patch(juce_gui_basics/components/juce_Component.cpp
  "    componentListeners.remove (listenerToRemove);\n}"
  "    if (listenerToRemove != nullptr)\n        listenerToRemove->registeredWith.erase (this);\n\n    componentListeners.remove (listenerToRemove);\n}")

# Audio: the ALSA device type with the board's special sound cards and its poll-driven audio thread.
qz_board_patch(juce_audio_devices/juce_audio_devices.cpp
  "#include \"native/juce_linux_ALSA.cpp\""
  "#include \"${QZ_BOARD_BACKEND_DIR}/juce_audio_devices/native/juce_linux_ALSA.cpp\"")
