# The Snap7 S7 library, built as a shared library from the sources that
# scripts/fetch-snap7 unpacks into this build tree and patches with
# patches/snap7. The product never links it: it is copied beside the velkast
# binary and loaded at run time.
set(SNAP7_DIR "${CMAKE_BINARY_DIR}/_deps/snap7" CACHE PATH "Unpacked and patched Snap7 sources")
# A build tree configured before kept the shared folder of all builds: use its own.
if(SNAP7_DIR STREQUAL "${CMAKE_SOURCE_DIR}/build/_deps/snap7")
  set(SNAP7_DIR "${CMAKE_BINARY_DIR}/_deps/snap7" CACHE PATH "Unpacked and patched Snap7 sources" FORCE)
endif()

# A changed, added or removed patch configures anew, and so fetches and patches anew.
file(GLOB snap7_patches CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/patches/snap7/*.patch")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  "${CMAKE_SOURCE_DIR}/scripts/fetch-snap7" ${snap7_patches})

set(SNAP7_LEAVE_OUT "" CACHE STRING "Patches of patches/snap7 (file names) the library is built without")
execute_process(
  COMMAND bash "${CMAKE_SOURCE_DIR}/scripts/fetch-snap7" "${SNAP7_DIR}" ${SNAP7_LEAVE_OUT}
  RESULT_VARIABLE snap7_fetch_result)
if(NOT snap7_fetch_result EQUAL 0)
  message(FATAL_ERROR "Snap7 sources could not be fetched, failed their integrity check or a patch "
                      "did not apply (see the fetch-snap7 message above); the build stops here.")
endif()

file(GLOB snap7_sources CONFIGURE_DEPENDS
  "${SNAP7_DIR}/src/sys/*.cpp" "${SNAP7_DIR}/src/core/*.cpp")
list(APPEND snap7_sources "${SNAP7_DIR}/src/lib/snap7_libmain.cpp")
if(WIN32)
  list(APPEND snap7_sources "${SNAP7_DIR}/src/lib/snap7.def")
endif()

add_library(snap7 SHARED ${snap7_sources})
target_include_directories(snap7 PRIVATE
  "${SNAP7_DIR}/src/sys" "${SNAP7_DIR}/src/core" "${SNAP7_DIR}/src/lib")
target_compile_options(snap7 PRIVATE -w)
# The sanitizer build instruments the library too: a fault a peer triggers in it
# shows there. Alignment is left unchecked: Snap7 reads and writes its wire
# structures through casts at odd offsets everywhere (harmless on x86 and ARMv8).
if(VELKAST_SANITIZE)
  target_compile_options(snap7 PRIVATE -fsanitize=address,undefined -fno-sanitize-recover=undefined
                                       -fno-sanitize=alignment -fno-omit-frame-pointer)
  target_link_options(snap7 PRIVATE -fsanitize=address,undefined)
endif()
set_target_properties(snap7 PROPERTIES
  OUTPUT_NAME snap7
  RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}"
  LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")
if(WIN32)
  set_target_properties(snap7 PROPERTIES PREFIX "")
  target_link_libraries(snap7 PRIVATE ws2_32 winmm iphlpapi)
  target_link_options(snap7 PRIVATE -static -static-libgcc -static-libstdc++)
else()
  find_package(Threads REQUIRED)
  target_link_libraries(snap7 PRIVATE Threads::Threads)
  if(VELKAST_STATIC_RUNTIME)
    # Its C++ runtime inside and hidden, so that a program that loads it
    # loads no libstdc++ for it; the unwinder stays shared, as in velkast.
    target_link_options(snap7 PRIVATE ${velkast_runtime_inside} -Wl,--exclude-libs,ALL)
  endif()
endif()
