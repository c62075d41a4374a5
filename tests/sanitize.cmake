# -DLOMSAP_SANITIZE=ON builds the host core and platform with AddressSanitizer and
# UndefinedBehaviorSanitizer, and with it everything that links the core:
# the program, the test binary, the benchmarks (test.sh does so in
# build-asan). Only the host targets: the DOS program is freestanding 16-bit
# code with no sanitizer runtime.
option(LOMSAP_SANITIZE "Build the host targets with ASan and UBSan" OFF)
if(LOMSAP_SANITIZE)
  set(LOMSAP_SAN_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  foreach(lib lomsap_platform lomsap_core)
    target_compile_options(${lib} PUBLIC ${LOMSAP_SAN_FLAGS})
    target_link_options(${lib} PUBLIC ${LOMSAP_SAN_FLAGS})
  endforeach()
endif()
