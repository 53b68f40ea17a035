# Warnings and sanitizers shared by every target of the project.

add_library(tarvo_warnings INTERFACE)
target_compile_options(tarvo_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wconversion -Wshadow -Wnon-virtual-dtor
  -Wold-style-cast -Wcast-align -Woverloaded-virtual -Wimplicit-fallthrough)
add_library(tarvo::warnings ALIAS tarvo_warnings)
if(WIN32 AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  # GCC 12 at -O3 warns of overlapping copies inside std::string's own
  # appends (GCC bug 105651, mended in 13); the Linux builds keep the warning.
  target_compile_options(tarvo_warnings INTERFACE -Wno-restrict)
  # Without a futex, GCC 12's std::binary_semaphore waits on a shared pool that
  # can lose a wake-up (GCC bug 106183, mended in 13). std::stop_token waits on
  # one whenever a stop_callback ends while its callback runs on the stopping
  # thread: a cancelled frame wait or a stopped run then hangs for good.
  # winpthreads' semaphores have no such gap. Every translation unit, the test
  # library included, must agree, or two layouts of the semaphore meet.
  add_compile_definitions(_GLIBCXX_USE_POSIX_SEMAPHORE=1)
endif()

if(TARVO_SANITIZE)
  string(REPLACE "," ";" _tarvo_sanitizers "${TARVO_SANITIZE}")
  if("thread" IN_LIST _tarvo_sanitizers AND "address" IN_LIST _tarvo_sanitizers)
    message(FATAL_ERROR "ThreadSanitizer cannot be combined with AddressSanitizer")
  endif()
  foreach(_s IN LISTS _tarvo_sanitizers)
    if(NOT _s MATCHES "^(address|undefined|thread|leak)$")
      message(FATAL_ERROR "Unknown sanitizer '${_s}' in TARVO_SANITIZE")
    endif()
  endforeach()
  add_compile_options(-fsanitize=${TARVO_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${TARVO_SANITIZE})
endif()

# Library helper: one static library per subsystem folder.
function(tarvo_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE tarvo::warnings ${ARG_PRIVATE_DEPS})
endfunction()

# Window library: a static library of Qt widgets with moc and uic run on it.
function(tarvo_add_qt_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  tarvo_add_library(${name} SOURCES ${ARG_SOURCES} PUBLIC_DEPS ${ARG_PUBLIC_DEPS} PRIVATE_DEPS ${ARG_PRIVATE_DEPS})
  set_target_properties(${name} PROPERTIES AUTOMOC ON AUTOUIC ON)
endfunction()
