# The layers of the source tree, and the manifest that tests/layers checks
# every include of src/ against.
#
# Each folder of src/ is a layer (its subfolders belong to it). A file may include the headers of its own
# layer and of the layers that its layer uses, and only headers of its own
# target or of the libraries that target links; a header only those of the
# libraries its target passes on to its users (linked PUBLIC). Include
# directories cannot draw these lines: every include is written
# "layer/file.h" from src/, so src/ is on every target's include path.

# quire_layer(<name> [USES <layer>...]): a layer, and the layers below it
# that it may use.
function(quire_layer name)
  cmake_parse_arguments(ARG "" "" "USES" ${ARGN})
  set_property(GLOBAL APPEND PROPERTY QUIRE_LAYER_NAMES ${name})
  set_property(GLOBAL PROPERTY QUIRE_LAYER_USES_${name} ${ARG_USES})
endfunction()

# The quire targets: every library and executable defined in a folder under
# src/, from `dir` down.
function(_quire_collect_targets dir out)
  set(found "")
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${dir})
  if(folder MATCHES "^src/")
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
        list(APPEND found ${target})
      endif()
    endforeach()
  endif()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    _quire_collect_targets(${subdir} below)
    list(APPEND found ${below})
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# The quire libraries that `target` passes on to whoever links it: what it
# links PUBLIC or INTERFACE, and what those pass on in turn.
function(_quire_exposed target out)
  get_property(known GLOBAL PROPERTY QUIRE_EXPOSED_${target} SET)
  if(NOT known)
    set(result "")
    get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
    if(interface)
      foreach(lib IN LISTS interface)
        # A PRIVATE dependency of a static library shows here as
        # $<LINK_ONLY:lib>: linked, but not exposed; it is no quire target
        # name, so it is passed over.
        if(lib IN_LIST quire_targets)
          _quire_exposed(${lib} below)
          list(APPEND result ${lib} ${below})
        endif()
      endforeach()
      list(REMOVE_DUPLICATES result)
    endif()
    set_property(GLOBAL PROPERTY QUIRE_EXPOSED_${target} "${result}")
  endif()
  get_property(result GLOBAL PROPERTY QUIRE_EXPOSED_${target})
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# Writes the manifest to `path`, one fact a line:
#   root <folder>                   an include directory common to all targets
#   layer <name> <layer it uses>...
#   target <name> <layer>           followed by its lines:
#   source <file>                   a source of the target, from the top folder
#   sees <target>...                quire libraries its sources may include
#   exposes <target>...             quire libraries its headers may include
#   testing                         the target is a test double
function(quire_write_layer_manifest path)
  set(text "# Written by cmake/QuireLayers.cmake; read by tests/layers.\n")
  get_target_property(roots quire_options INTERFACE_INCLUDE_DIRECTORIES)
  foreach(root IN LISTS roots)
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${root})
    string(APPEND text "root ${relative}\n")
  endforeach()

  get_property(layers GLOBAL PROPERTY QUIRE_LAYER_NAMES)
  foreach(layer IN LISTS layers)
    get_property(uses GLOBAL PROPERTY QUIRE_LAYER_USES_${layer})
    list(JOIN uses " " uses)
    string(STRIP "layer ${layer} ${uses}" line)
    string(APPEND text "${line}\n")
  endforeach()

  _quire_collect_targets(${PROJECT_SOURCE_DIR} quire_targets)
  foreach(target IN LISTS quire_targets)
    get_target_property(dir ${target} SOURCE_DIR)
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${dir})
    # src/console/curses is the console layer.
    string(REGEX REPLACE "^src/([^/]+).*$" "\\1" layer "${folder}")
    if(NOT layer IN_LIST layers)
      message(FATAL_ERROR "${folder} (target ${target}) is in no layer: add a quire_layer() for it")
    endif()
    string(APPEND text "target ${target} ${layer}\n")

    get_target_property(sources ${target} SOURCES)
    foreach(source IN LISTS sources)
      get_filename_component(source "${source}" ABSOLUTE BASE_DIR ${dir})
      file(RELATIVE_PATH source ${PROJECT_SOURCE_DIR} ${source})
      string(APPEND text "source ${source}\n")
    endforeach()

    set(sees "")
    get_target_property(links ${target} LINK_LIBRARIES)
    if(links)
      foreach(lib IN LISTS links)
        if(lib IN_LIST quire_targets)
          _quire_exposed(${lib} below)
          list(APPEND sees ${lib} ${below})
        endif()
      endforeach()
      list(REMOVE_DUPLICATES sees)
    endif()
    list(JOIN sees " " sees)
    string(STRIP "sees ${sees}" line)
    string(APPEND text "${line}\n")

    _quire_exposed(${target} exposes)
    list(JOIN exposes " " exposes)
    string(STRIP "exposes ${exposes}" line)
    string(APPEND text "${line}\n")

    if(folder MATCHES "/testing(/|$)")
      string(APPEND text "testing\n")
    endif()
  endforeach()
  file(GENERATE OUTPUT ${path} CONTENT "${text}")
endfunction()
