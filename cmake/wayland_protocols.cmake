# Protocol code for Wayland extensions, made by wayland-scanner from the XML that Debian's
# wayland-protocols installs. Configuring stops with one line when either is missing, rather
# than writing a rule for a file that is not there.
find_package(PkgConfig REQUIRED)
pkg_get_variable(WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)
pkg_get_variable(WAYLAND_SCANNER wayland-scanner wayland_scanner)
if(NOT WAYLAND_PROTOCOLS_DIR OR NOT EXISTS "${WAYLAND_PROTOCOLS_DIR}")
  message(FATAL_ERROR "wayland-protocols is not installed (Debian package wayland-protocols); `make` installs it")
endif()
if(NOT WAYLAND_SCANNER OR NOT EXISTS "${WAYLAND_SCANNER}")
  message(FATAL_ERROR "wayland-scanner is not installed (Debian package libwayland-bin); `make` installs it")
endif()

# Adds to `sources` the protocol code of the XML at `path` (under wayland-protocols' folder) and
# makes its client header, NAME-client-protocol.h, in the binary folder.
function(kerrowind_wayland_protocol sources path)
  get_filename_component(name "${path}" NAME_WE)
  set(xml "${WAYLAND_PROTOCOLS_DIR}/${path}")
  if(NOT EXISTS "${xml}")
    message(FATAL_ERROR "wayland-protocols has no ${path}: a newer wayland-protocols is needed")
  endif()
  set(header "${CMAKE_CURRENT_BINARY_DIR}/${name}-client-protocol.h")
  set(code "${CMAKE_CURRENT_BINARY_DIR}/${name}-protocol.c")
  add_custom_command(
    OUTPUT "${header}" "${code}"
    COMMAND "${WAYLAND_SCANNER}" client-header "${xml}" "${header}"
    COMMAND "${WAYLAND_SCANNER}" private-code "${xml}" "${code}"
    DEPENDS "${xml}"
    VERBATIM)
  set(${sources} ${${sources}} "${header}" "${code}" PARENT_SCOPE)
endfunction()
