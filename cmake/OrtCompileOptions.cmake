# Flags shared by every target. Floating point stays strict IEEE: no contraction
# into fused multiply-add, no fast-math, no host-specific instruction set, so that
# results fixed to the bit are the same on every machine and in every variant.
set(CMAKE_CXX_FLAGS_RELEASE "-DNDEBUG")
set(CMAKE_C_FLAGS_RELEASE "-DNDEBUG")
set(CMAKE_CXX_FLAGS_DEBUG "-g")
set(CMAKE_C_FLAGS_DEBUG "-g")
set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-g -DNDEBUG")
set(CMAKE_C_FLAGS_RELWITHDEBINFO "-g -DNDEBUG")

add_compile_options(-O2 -Wall -Wextra -ffp-contract=off -fno-fast-math)

if(ORT_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=address,undefined)
endif()
# The fuzz tree: every layer instrumented for coverage and checked by
# AddressSanitizer and UndefinedBehaviorSanitizer; only the fuzz targets link
# libFuzzer's driver (fuzz/CMakeLists.txt). The heap fuzz tree (ORT_FUZZ_HEAP)
# leaves AddressSanitizer out: its target fills the C library's heap, which
# AddressSanitizer's allocator replaces (UndefinedBehaviorSanitizer's runtime
# keeps it).
if(ORT_BUILD_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang" OR NOT CMAKE_C_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "ORT_BUILD_FUZZ needs clang (CC=clang-14 CXX=clang++-14)")
  endif()
  if(ORT_FUZZ_HEAP)
    set(ort_fuzz_sanitizers undefined)
  else()
    set(ort_fuzz_sanitizers address,undefined)
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,${ort_fuzz_sanitizers} -fno-sanitize-recover=all
                      -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=${ort_fuzz_sanitizers})
  # The kit's size limits scaled down (imagekit/ImageKit.h), pixel loops
  # inside readers without coverage (imagekit/PixelLoop.h).
  add_compile_definitions(ORT_FUZZ_TREE)
  # Loops over pixels keep their edge coverage but trace no comparisons: a
  # traced compare of every sample made a thumbnail thirty times slower than
  # in Release, and pixel values are no structure for the fuzzer to learn.
  set(ORT_PIXEL_LOOP_OPTIONS -fno-sanitize-coverage=trace-cmp)
endif()
if(ORT_SANITIZE_THREAD)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=thread)
endif()

# Every test labelled threads; the ThreadSanitizer tree builds only these.
if(NOT TARGET threads-tests)
  add_custom_target(threads-tests)
endif()

# Registers a test binary with ctest. Each run gets a private TMPDIR, UTC time,
# the C.UTF-8 locale and Qt's offscreen platform (see scripts/run-test.sh).
#   ort_add_test(<target> [GUI] [OPENGL] [THREADS])
# GUI tests are left out of the sanitizer run; OPENGL tests run under Xvfb;
# THREADS tests (label threads) also run under ThreadSanitizer.
function(ort_add_test target)
  cmake_parse_arguments(ARG "GUI;OPENGL;THREADS" "" "" ${ARGN})
  set(runner ${PROJECT_SOURCE_DIR}/scripts/run-test.sh)
  if(ARG_OPENGL)
    add_test(NAME ${target} COMMAND ${runner} --xvfb $<TARGET_FILE:${target}>)
  else()
    add_test(NAME ${target} COMMAND ${runner} $<TARGET_FILE:${target}>)
  endif()
  set(labels "")
  if(ARG_GUI OR ARG_OPENGL)
    list(APPEND labels gui)
  endif()
  if(ARG_THREADS)
    list(APPEND labels threads)
    add_dependencies(threads-tests ${target})
  endif()
  if(labels)
    set_tests_properties(${target} PROPERTIES LABELS "${labels}")
  endif()
endfunction()

# Makes one GoogleTest binary per *Test.cpp file of the calling folder, named
# <prefix>_<file>, linked with the given libraries, and registers each; files
# whose name matches the THREADS regular expression are registered THREADS.
#   ort_add_gtests(<prefix> LIBS <libs...> [GUI] [OPENGL] [THREADS <regex>])
function(ort_add_gtests prefix)
  cmake_parse_arguments(ARG "GUI;OPENGL" "THREADS" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp)
  set(flags "")
  if(ARG_GUI)
    list(APPEND flags GUI)
  endif()
  if(ARG_OPENGL)
    list(APPEND flags OPENGL)
  endif()
  foreach(src IN LISTS sources)
    get_filename_component(name ${src} NAME_WE)
    set(target ${prefix}_${name})
    add_executable(${target} ${src})
    target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    set(extra "")
    if(ARG_THREADS AND name MATCHES "${ARG_THREADS}")
      set(extra THREADS)
    endif()
    ort_add_test(${target} ${flags} ${extra})
  endforeach()
endfunction()

# Makes one QtTest binary per given source (default: every *Test.cpp of the
# calling folder), named <prefix>_<file>, with moc run on the source, and
# registers each.
#   ort_add_qtests(<prefix> LIBS <libs...> [FILES <sources...>] [GUI] [OPENGL])
function(ort_add_qtests prefix)
  cmake_parse_arguments(ARG "GUI;OPENGL" "" "LIBS;FILES" ${ARGN})
  find_package(Qt5 COMPONENTS Test REQUIRED)
  set(sources ${ARG_FILES})
  if(NOT sources)
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp)
  endif()
  set(flags "")
  if(ARG_GUI)
    list(APPEND flags GUI)
  endif()
  if(ARG_OPENGL)
    list(APPEND flags OPENGL)
  endif()
  foreach(src IN LISTS sources)
    get_filename_component(name ${src} NAME_WE)
    set(target ${prefix}_${name})
    add_executable(${target} ${src})
    set_target_properties(${target} PROPERTIES AUTOMOC ON)
    target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} Qt5::Test)
    ort_add_test(${target} ${flags})
  endforeach()
endfunction()
