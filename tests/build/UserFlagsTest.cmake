# Configures the tree twice into WORK_DIR: with a user's own Release flags, which every compile
# command must carry instead of the project's defaults, and without, where the defaults apply.
function(configure name)
  file(REMOVE_RECURSE ${WORK_DIR}/${name})
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/${name} -G Ninja
                          -DCMAKE_BUILD_TYPE=Release ${ARGN}
                  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "configuring ${name} failed: ${err}")
  endif()
  file(READ ${WORK_DIR}/${name}/compile_commands.json text)
  set(commands "${text}" PARENT_SCOPE)
  file(REMOVE_RECURSE ${WORK_DIR}/${name})
endfunction()

configure(user "-DCMAKE_CXX_FLAGS_RELEASE=-O1 -DQUILLIMORE_USER_FLAG")
if(NOT commands MATCHES "-O1 -DQUILLIMORE_USER_FLAG")
  message(FATAL_ERROR "the user's CMAKE_CXX_FLAGS_RELEASE is not used")
endif()
if(commands MATCHES "-O2 -DNDEBUG")
  message(FATAL_ERROR "the project's default flags override the user's")
endif()

configure(defaults)
if(NOT commands MATCHES "-O2 -DNDEBUG")
  message(FATAL_ERROR "without flags of the user's, the project's Release defaults are not used")
endif()
