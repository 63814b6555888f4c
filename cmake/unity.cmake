# Batches: with VARNEL_UNITY the files of each target are compiled sixteen
# at a time, each batch one generated file that includes them by their path
# below the tree ("platform/rtl/sysutils.cpp", found through the tree's
# include folder).  Most of a file's compile time goes to the templates of
# the headers it uses, which a batch instantiates once for all of its files:
# a full build takes well under half the processor time it takes without
# batches, and batches of sixteen half that of batches of eight; and
# since no batch names a folder of this clone, the compiler cache serves the
# batches of any clone of the tree.
#
# Within one target, the names that the files declare in anonymous
# namespaces must therefore differ.  Files that cannot follow that rule are
# compiled on their own: the bindings (bindings/, and any file that declares
# the pattern's binding table kTable or routine table kRoutines), whose rows
# and stubs bear the names the pattern gives them (kTable, kClasses,
# kRoutines...; batching them would gain nothing), and the files named to
# varnel_compile_alone(FILES...) (paths relative to the calling folder, or
# absolute).

set(VARNEL_UNITY_BATCH 16)

function(varnel_compile_alone)
  foreach(file IN LISTS ARGN)
    get_filename_component(path "${file}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    set_property(GLOBAL APPEND PROPERTY VARNEL_ALONE_SOURCES "${path}")
  endforeach()
endfunction()

# Replaces the .cpp files of TARGET (those below the tree, not compiled
# alone) with batches of them.
function(varnel_unity_target target)
  get_target_property(dir ${target} SOURCE_DIR)
  get_target_property(sources ${target} SOURCES)
  get_property(alone GLOBAL PROPERTY VARNEL_ALONE_SOURCES)
  set(batched "")
  foreach(source IN LISTS sources)
    get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${dir}")
    if(NOT path MATCHES "\\.cpp$" OR path IN_LIST alone)
      continue()
    endif()
    file(RELATIVE_PATH relative "${CMAKE_SOURCE_DIR}" "${path}")
    if(relative MATCHES "^(\\.\\./|bindings/)")
      continue()
    endif()
    file(STRINGS "${path}" table REGEX "TBindingTable kTable|TMemberRow kRoutines\\[" LIMIT_COUNT 1)
    if(table)
      continue()
    endif()
    list(APPEND batched "${path}")
  endforeach()
  list(LENGTH batched count)
  if(count LESS 2)
    return()
  endif()
  list(SORT batched)
  set(index 0)
  set(text "")
  set(in_batch 0)
  set(batch_files "")
  foreach(path IN LISTS batched)
    file(RELATIVE_PATH relative "${CMAKE_SOURCE_DIR}" "${path}")
    string(APPEND text "#include \"${relative}\"\n")
    math(EXPR in_batch "${in_batch} + 1")
    if(in_batch EQUAL VARNEL_UNITY_BATCH)
      set(batch "${CMAKE_BINARY_DIR}/batches/${target}_${index}.cpp")
      file(CONFIGURE OUTPUT "${batch}" CONTENT "${text}")
      list(APPEND batch_files "${batch}")
      math(EXPR index "${index} + 1")
      set(text "")
      set(in_batch 0)
    endif()
  endforeach()
  if(in_batch GREATER 0)
    set(batch "${CMAKE_BINARY_DIR}/batches/${target}_${index}.cpp")
    file(CONFIGURE OUTPUT "${batch}" CONTENT "${text}")
    list(APPEND batch_files "${batch}")
  endif()
  set_property(GLOBAL APPEND PROPERTY VARNEL_BATCH_FILES ${batch_files})
  set_source_files_properties(${batched} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
  target_sources(${target} PRIVATE ${batch_files})
  target_include_directories(${target} PRIVATE "${CMAKE_SOURCE_DIR}")
endfunction()

# Every library and program of DIR and the folders below it.
function(varnel_unity_dir dir)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY|MODULE_LIBRARY|EXECUTABLE)$")
      varnel_unity_target(${target})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    varnel_unity_dir("${subdir}")
  endforeach()
endfunction()

# Every target of the tree; batches of an earlier configuration that no
# target uses any more are removed.
function(varnel_unity_all)
  varnel_unity_dir("${CMAKE_SOURCE_DIR}")
  get_property(current GLOBAL PROPERTY VARNEL_BATCH_FILES)
  file(GLOB existing "${CMAKE_BINARY_DIR}/batches/*.cpp")
  foreach(file IN LISTS existing)
    if(NOT file IN_LIST current)
      file(REMOVE "${file}")
    endif()
  endforeach()
endfunction()
