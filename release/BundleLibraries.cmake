# Copies into a release's lib/ every shared library its programs need that a
# stock desktop lacks, each with its licence text beside it, and points each
# copy's RUNPATH at its own folder so that the copies find one another.
#
# Never copied: what the machine's display and sound give and must stay the
# machine's own (its OpenGL through glvnd and Mesa's drivers, X11, ALSA,
# PulseAudio, the C and C++ runtimes), and everything the packages of those
# libraries and of the X server bring with them, every library those load
# in turn included (the X server brings libpng, libXrandr and libXrender, for
# example).
# All of that is read from this machine rather than from a kept list.
#
# Input variables: BUNDLE_PROGRAMS (installed programs), BUNDLE_DIR (the
# folder to fill).

# Install scripts start with the oldest policies.
cmake_policy(VERSION 3.18)

set(machine_own_names
  "^ld-linux" "^libc\\.so" "^libm\\.so" "^libdl\\.so" "^libpthread\\.so" "^librt\\.so"
  "^libstdc\\+\\+\\.so" "^libgcc_s\\.so"
  "^libGL\\.so" "^libOpenGL\\.so" "^libGLX\\.so" "^libGLdispatch\\.so" "^libEGL\\.so"
  "^libX11\\.so" "^libasound\\.so" "^libpulse")

function(is_machine_own path result)
  get_filename_component(name "${path}" NAME)
  foreach(pattern ${machine_own_names})
    if(name MATCHES "${pattern}")
      set(${result} TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${result} FALSE PARENT_SCOPE)
endfunction()

# Mesa's GLX and DRI drivers are loaded by libGL at run time, so no program
# names them; what they link is the machine's too (LLVM's runtime, zlib and
# the rest).
function(mesa_drivers gl_library result)
  get_filename_component(folder "${gl_library}" DIRECTORY)
  file(GLOB drivers "${folder}/libGLX_mesa.so.*" "${folder}/dri/swrast_dri.so")
  set(${result} ${drivers} PARENT_SCOPE)
endfunction()

# The Debian package a library file came from: dpkg knows each file under
# the path its package gave, which merged /usr may hide.
function(package_of path result)
  get_filename_component(real "${path}" REALPATH)
  string(REGEX REPLACE "^/usr/" "/" bare "${real}")
  foreach(candidate "${real}" "/usr${bare}" "${bare}")
    execute_process(COMMAND dpkg-query -S "${candidate}"
      OUTPUT_VARIABLE owner RESULT_VARIABLE status ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(status EQUAL 0)
      string(REGEX REPLACE ":.*" "" owner "${owner}")
      set(${result} "${owner}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "release: no Debian package owns ${real}, so its licence cannot be found")
endfunction()

# The package's copyright file, followed by the full text of each common
# licence it only names.
function(write_licence package destination)
  set(copyright "/usr/share/doc/${package}/copyright")
  if(NOT EXISTS "${copyright}")
    message(FATAL_ERROR "release: ${package} has no ${copyright}")
  endif()
  file(READ "${copyright}" text)
  string(REGEX MATCHALL "/usr/share/common-licenses/[A-Za-z0-9.+-]*[A-Za-z0-9+]" named "${text}")
  list(REMOVE_DUPLICATES named)
  foreach(licence ${named})
    if(EXISTS "${licence}")
      file(READ "${licence}" licence_text)
      string(APPEND text "\n\n----- ${licence} -----\n\n${licence_text}")
    endif()
  endforeach()
  file(WRITE "${destination}" "${text}")
endfunction()

# Every installed package's name with what it depends on, one a line.
function(read_installed_dependencies)
  execute_process(
    COMMAND dpkg-query -W "-f=\${db:Status-Abbrev}|\${Package}|\${Pre-Depends}, \${Depends}\n"
    OUTPUT_VARIABLE rows COMMAND_ERROR_IS_FATAL ANY)
  string(REPLACE ";" "," rows "${rows}")
  string(REPLACE "\n" ";" rows "${rows}")
  set(installed)
  foreach(row ${rows})
    if(NOT row MATCHES "^ii +\\|([^|]+)\\|(.*)$")
      continue()
    endif()
    set(package "${CMAKE_MATCH_1}")
    # Versions and architectures aside; either side of an alternative may
    # be the one installed.
    string(REGEX REPLACE "\\([^)]*\\)|:[a-z0-9]+" "" depends "${CMAKE_MATCH_2}")
    string(REGEX REPLACE "[ ,|]+" ";" depends "${depends}")
    list(APPEND installed "${package}")
    set(depends_${package} ${depends} PARENT_SCOPE)
  endforeach()
  set(installed_packages ${installed} PARENT_SCOPE)
endfunction()

# `packages` and everything they depend on, as installed here.
function(installed_closure packages result)
  set(closure)
  set(queue ${packages})
  while(queue)
    list(POP_FRONT queue package)
    if(package IN_LIST closure OR NOT package IN_LIST installed_packages)
      continue()
    endif()
    list(APPEND closure "${package}")
    list(APPEND queue ${depends_${package}})
  endwhile()
  set(${result} ${closure} PARENT_SCOPE)
endfunction()

# The X server's package: a desktop has it, and with it what it brings.
function(x_server_package result)
  set(${result} "" PARENT_SCOPE)
  find_program(x_server NAMES Xorg Xvfb PATHS /usr/lib/xorg NO_CACHE)
  if(x_server)
    package_of("${x_server}" package)
    set(${result} "${package}" PARENT_SCOPE)
  endif()
endfunction()

# A bundled library built against glvnd's libOpenGL.so.0 (Debian's GLU)
# takes its GL functions from libGL.so.1 instead: every system with OpenGL
# has libGL.so.1, which holds the same functions, while libOpenGL.so.0 is a
# package of its own that a desktop may lack.
function(use_machine_gl copy)
  execute_process(COMMAND patchelf --print-needed "${copy}" OUTPUT_VARIABLE needs
                  COMMAND_ERROR_IS_FATAL ANY)
  if(needs MATCHES "(^|\n)libOpenGL\\.so\\.0\n")
    execute_process(COMMAND patchelf --replace-needed libOpenGL.so.0 libGL.so.1 "${copy}"
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()
endfunction()

file(GET_RUNTIME_DEPENDENCIES
  EXECUTABLES ${BUNDLE_PROGRAMS}
  RESOLVED_DEPENDENCIES_VAR needed
  UNRESOLVED_DEPENDENCIES_VAR unresolved)
if(unresolved)
  message(FATAL_ERROR "release: the programs need libraries this machine cannot find: ${unresolved}")
endif()

set(machine_roots)
foreach(library ${needed})
  is_machine_own("${library}" own)
  if(own)
    list(APPEND machine_roots "${library}")
    get_filename_component(name "${library}" NAME)
    if(name MATCHES "^libGL\\.so")
      mesa_drivers("${library}" drivers)
      list(APPEND machine_roots ${drivers})
    endif()
  endif()
endforeach()
# Debian's package dependencies hold every library a package's files load,
# so the closure of the roots' packages holds all those load in turn.
read_installed_dependencies()
set(machine_packages)
foreach(library ${machine_roots})
  package_of("${library}" package)
  list(APPEND machine_packages "${package}")
endforeach()
x_server_package(server)
installed_closure("${machine_packages};${server}" machine_closure)

file(MAKE_DIRECTORY "${BUNDLE_DIR}")
set(bundled)
foreach(library ${needed})
  get_filename_component(name "${library}" NAME)
  if(name IN_LIST bundled)
    continue()
  endif()
  package_of("${library}" package)
  if(package IN_LIST machine_closure)
    continue()
  endif()
  list(APPEND bundled "${name}")
  set(copy "${BUNDLE_DIR}/${name}")
  message(STATUS "Bundling: ${copy}")
  # The soname's link is followed: the copy is the library itself.
  file(REMOVE "${copy}")
  execute_process(COMMAND cp -L "${library}" "${copy}" COMMAND_ERROR_IS_FATAL ANY)
  file(CHMOD "${copy}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  execute_process(COMMAND patchelf --set-rpath "$ORIGIN" "${copy}" COMMAND_ERROR_IS_FATAL ANY)
  use_machine_gl("${copy}")
  write_licence("${package}" "${copy}.copyright")
endforeach()
