# -DLOMSAP_SANITIZE=ON builds the host program, its core and the test binary
# with AddressSanitizer and UndefinedBehaviorSanitizer (test.sh does so in
# build-asan). Only the host targets: the DOS program is freestanding 16-bit
# code with no sanitizer runtime.
option(LOMSAP_SANITIZE "Build the host targets with ASan and UBSan" OFF)
if(LOMSAP_SANITIZE)
  set(LOMSAP_SAN_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  foreach(t lomsap_core lomsap lomsap_tests)
    target_compile_options(${t} PRIVATE ${LOMSAP_SAN_FLAGS})
    target_link_options(${t} PRIVATE ${LOMSAP_SAN_FLAGS})
  endforeach()
endif()
