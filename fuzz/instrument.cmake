# Compiler flags for a fuzzing build (-DRINGWELL_FUZZ=ON), set before any
# library is defined: the code under test gets libFuzzer's coverage
# instrumentation and the address and undefined-behaviour sanitizers; the
# fuzzers themselves link libFuzzer (fuzz/CMakeLists.txt).
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR
    "RINGWELL_FUZZ needs clang (libFuzzer), not ${CMAKE_CXX_COMPILER_ID}: "
    "configure with -DCMAKE_CXX_COMPILER=clang++-14, or use ./dev fuzz")
endif()
set(RINGWELL_FUZZ_SANITIZERS address,undefined)
add_compile_options(-fsanitize=fuzzer-no-link,${RINGWELL_FUZZ_SANITIZERS}
                    -fno-sanitize-recover=all -fno-omit-frame-pointer -g)
add_link_options(-fsanitize=${RINGWELL_FUZZ_SANITIZERS})

# Speed: the window compositing of the kit, which the import fuzzer runs on
# every input to draw its form, took four fifths of that fuzzer's time in
# its comparison tracing (270 inputs a second). No fuzzer aims at it, so it
# keeps its coverage counters but traces no comparisons.
set_source_files_properties(screen/window.cpp PROPERTIES COMPILE_OPTIONS -fno-sanitize-coverage=trace-cmp)
