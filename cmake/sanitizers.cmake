# Sanitized builds. B64PDF_SANITIZE puts the whole tree under AddressSanitizer and
# UndefinedBehaviorSanitizer, any undefined behaviour fatal; B64PDF_FUZZ adds libFuzzer's
# coverage instrumentation (clang only) and turns the fuzz targets into libFuzzer binaries.
# B64PDF_SANITIZE_THREAD puts it under ThreadSanitizer instead, for the code that runs threads.
option(B64PDF_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(B64PDF_SANITIZE_THREAD "Build with ThreadSanitizer" OFF)
option(B64PDF_FUZZ "Build the fuzz targets with libFuzzer (clang)" OFF)

if(B64PDF_SANITIZE OR B64PDF_FUZZ)
  set(B64PDF_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all
                             -fno-omit-frame-pointer)
  add_compile_options(${B64PDF_SANITIZER_FLAGS})
  add_link_options(${B64PDF_SANITIZER_FLAGS})
endif()

if(B64PDF_SANITIZE_THREAD)
  if(B64PDF_SANITIZE OR B64PDF_FUZZ)
    message(FATAL_ERROR "ThreadSanitizer does not combine with AddressSanitizer")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

if(B64PDF_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "B64PDF_FUZZ needs clang (libFuzzer): configure with the fuzz preset")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
  # Small buffers and holds: every input meets chunk edges, fills write blocks and spills what
  # it holds back, and each run is cheap.
  add_compile_definitions(B64PDF_SMALL_BUFFERS)
endif()
