# Form files compiled into a program: the stored text of a form (object ...
# end) is kept in a file of its own, NAME.lfm, and built into the target as
# a string, so the program reads it without the file at run time.
#
#   varnel_embed_forms(TARGET DIR HEADER FUNCTION)
#
# builds the .lfm files below DIR (absolute, or relative to the calling
# folder) into TARGET through one generated source file, which defines
# FUNCTION, declared in HEADER (a path below the tree) as
#
#   const char* FUNCTION(std::string_view AName);
#
# It returns the text of the file AName.lfm (AName: its path below DIR,
# "datacontrols/grid"), byte for byte, and stops the program with a message
# for a name that has none.  The source is made again whenever a form file
# changes; a new file is found at the next build (CONFIGURE_DEPENDS).
#
# Run as a script (cmake -P) it writes that source file: -DDIR, -DHEADER,
# -DFUNCTION, -DOUT and -DLABEL (DIR below the tree, for its comment).

if(CMAKE_SCRIPT_MODE_FILE)
  file(GLOB_RECURSE forms RELATIVE "${DIR}" "${DIR}/*.lfm")
  list(SORT forms)
  set(texts "")
  set(rows "")
  set(index 0)
  foreach(form IN LISTS forms)
    file(READ "${DIR}/${form}" hex HEX)
    # Every byte an escape: the text comes through exactly, whatever it holds.
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" escaped "${hex}")
    string(REGEX REPLACE "\\.lfm$" "" name "${form}")
    string(APPEND texts "const char kForm${index}[] =\n    \"${escaped}\";\n")
    string(APPEND rows "    {\"${name}\", kForm${index}},\n")
    math(EXPR index "${index} + 1")
  endforeach()
  file(WRITE "${OUT}.new"
"// Made by cmake/forms.cmake from the form files below ${LABEL}: do not edit.
#include \"${HEADER}\"

#include <cstdio>
#include <cstdlib>

namespace {

${texts}
struct TStoredForm {
  std::string_view Name;
  const char* Text;
};

constexpr TStoredForm kStoredForms[] = {
${rows}};

}  // namespace

const char* ${FUNCTION}(std::string_view AName) {
  for (const TStoredForm& form : kStoredForms) {
    if (form.Name == AName) return form.Text;
  }
  std::fprintf(stderr, \"no form file %.*s.lfm was built in\\n\", static_cast<int>(AName.size()), AName.data());
  std::abort();
}
")
  # Written only when it changed: the target's other files are not rebuilt.
  file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
  file(REMOVE "${OUT}.new")
  return()
endif()

function(varnel_embed_forms target dir header function)
  get_filename_component(dir "${dir}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  file(GLOB_RECURSE forms CONFIGURE_DEPENDS "${dir}/*.lfm")
  file(RELATIVE_PATH label "${CMAKE_SOURCE_DIR}" "${dir}")
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${target}_forms.cpp")
  add_custom_command(OUTPUT "${out}"
    COMMAND "${CMAKE_COMMAND}" -DDIR=${dir} -DHEADER=${header} -DFUNCTION=${function} -DOUT=${out} -DLABEL=${label}
            -P "${CMAKE_SOURCE_DIR}/cmake/forms.cmake"
    DEPENDS ${forms} "${CMAKE_SOURCE_DIR}/cmake/forms.cmake"
    COMMENT "Building in the form files of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE "${out}")
  # Generated in the build: never one of the batches (cmake/unity.cmake).
  varnel_compile_alone("${out}")
endfunction()
