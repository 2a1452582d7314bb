# Writes OUTPUT, a C++ source that holds the compiled terminfo entries of
# TYPES (comma-separated) as this machine's database describes them:
# infocmp prints each entry whole (-x: with the extended capabilities the
# reader looks up, such as kPRV5), tic compiles it into WORK_DIR in the
# database layout, and each compiled file becomes an array
# of bytes. Run with cmake -P; INFOCMP and TIC name the programs.
foreach(variable INFOCMP TIC TYPES WORK_DIR OUTPUT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "EmbedTerminfo.cmake needs -D${variable}=...")
  endif()
endforeach()

string(REPLACE "," ";" types "${TYPES}")
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/database")

set(arrays "")
set(entries "")
set(index 0)
foreach(type IN LISTS types)
  execute_process(COMMAND "${INFOCMP}" -x "${type}"
                  OUTPUT_FILE "${WORK_DIR}/${type}.src" ERROR_VARIABLE complaint
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "infocmp ${type} failed (${complaint}): the build machine's terminfo "
                        "database needs the entry (Debian's ncurses-base has it)")
  endif()
  execute_process(COMMAND "${TIC}" -x -o "${WORK_DIR}/database" "${WORK_DIR}/${type}.src"
                  OUTPUT_QUIET ERROR_VARIABLE complaint RESULT_VARIABLE status)
  file(GLOB compiled "${WORK_DIR}/database/*/${type}")
  if(NOT status EQUAL 0 OR NOT compiled)
    message(FATAL_ERROR "tic could not compile ${type}: ${complaint}")
  endif()
  file(READ "${compiled}" hex HEX)
  string(LENGTH "${hex}" length)
  set(bytes "")
  # Sixteen bytes a line.
  foreach(at RANGE 0 ${length} 32)
    string(SUBSTRING "${hex}" ${at} 32 line)
    if(line)
      string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," line "${line}")
      string(APPEND bytes "    ${line}\n")
    endif()
  endforeach()
  string(APPEND arrays "// ${type}\nconstexpr unsigned char kEntry${index}[] = {\n${bytes}};\n\n")
  string(APPEND entries "    BuiltInEntry{\"${type}\", kEntry${index}},\n")
  math(EXPR index "${index} + 1")
endforeach()

file(WRITE "${OUTPUT}"
"// Written by cmake/EmbedTerminfo.cmake from the build machine's terminfo.

#include \"console/curses/built_in_terminfo.h\"

namespace quire::console::curses {
namespace {

${arrays}constexpr BuiltInEntry kEntries[] = {
${entries}};

}  // namespace

std::span<const BuiltInEntry> BuiltInEntries() { return kEntries; }

}  // namespace quire::console::curses
")
