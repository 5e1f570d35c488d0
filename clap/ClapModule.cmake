# quillimore_add_clap_module(<target> OUTPUT_NAME <Name> SOURCES <files...> LIBRARIES <libs...>
#                            [OUTPUT_DIRECTORY <dir>])
#
# Builds <Name>.clap: a shared object holding the CLAP entry, the given sources (which define
# quillimore::clapPluginTexts and quillimore::createClapPlug, see clap/ClapModuleInfo.h) and the
# given libraries, compiled against the framework's CLAP wrapper. It exports only clap_entry and
# clap_factory, binds its own symbols first and keeps its function-local statics private, so it
# can share a process with the VST3 module.
set(QUILLIMORE_CLAP_DIR ${CMAKE_CURRENT_LIST_DIR} CACHE INTERNAL "")

function(quillimore_add_clap_module target)
  cmake_parse_arguments(ARG "" "OUTPUT_NAME;OUTPUT_DIRECTORY" "SOURCES;LIBRARIES" ${ARGN})
  if(NOT ARG_OUTPUT_NAME)
    set(ARG_OUTPUT_NAME ${target})
  endif()
  add_library(${target} MODULE ${QUILLIMORE_CLAP_DIR}/ClapEntry.cpp ${ARG_SOURCES})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE ${ARG_LIBRARIES} quillimore_framework_clap)
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    SUFFIX ".clap"
    OUTPUT_NAME ${ARG_OUTPUT_NAME}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${QUILLIMORE_CLAP_DIR}/clap.map)
  if(ARG_OUTPUT_DIRECTORY)
    set_target_properties(${target} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${ARG_OUTPUT_DIRECTORY})
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -fno-gnu-unique)
  endif()
  target_link_options(${target} PRIVATE
    -Wl,--version-script=${QUILLIMORE_CLAP_DIR}/clap.map
    -Wl,-Bsymbolic)
  if(NOT QUILLIMORE_SANITIZE AND NOT QUILLIMORE_TSAN)
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()

  # Every module gets two checks: its dynamic symbol table holds exactly the two exports, and
  # our CLAP test host loads and scans it.
  add_test(NAME ${target}.ExportsOnlyTheEntryAndTheFactory
    COMMAND sh -c "test \"$(nm -D --defined-only \"$1\" | awk '{print $3}' | sort | tr '\\n' ' ')\" = 'clap_entry clap_factory '"
            sh $<TARGET_FILE:${target}>)
  add_test(NAME ${target}.LoadsInTheTestHost
    COMMAND quillimore-clap-host scan $<TARGET_FILE:${target}>)
endfunction()
