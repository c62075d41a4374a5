# The trust tests: kill-safety, bad input end to end and hostile bytes, all
# on the real program. The kill test preloads a small library into lomsap
# that kills it at a chosen file operation.
add_library(trust_killshim SHARED ${CMAKE_SOURCE_DIR}/tests/trust/killshim.cpp)
target_link_libraries(trust_killshim PRIVATE ${CMAKE_DL_LIBS})
target_compile_definitions(lomsap_tests PRIVATE
  TRUST_LOMSAP="$<TARGET_FILE:lomsap>"
  TRUST_KILLSHIM="$<TARGET_FILE:trust_killshim>"
  TRUST_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
add_dependencies(lomsap_tests lomsap trust_killshim)

# Hostile bytes through a real terminal (tmux): control bytes from the
# settings file reach the screen as glyphs only; odd file names run nothing.
find_program(TRUST_PYTHON3 python3 REQUIRED)
add_test(NAME trust_hostile_tmux
  COMMAND ${TRUST_PYTHON3} ${CMAKE_SOURCE_DIR}/tests/trust/hostile_tmux.py $<TARGET_FILE:lomsap> ${CMAKE_SOURCE_DIR})
set_tests_properties(trust_hostile_tmux PROPERTIES TIMEOUT 120 LABELS trust)

# Faults at the system-call boundary: strace makes each file-related call
# of an install fail in turn (EIO, ENOSPC) or kills the program there, and
# writes fail past a file size limit.
add_test(NAME trust_syscall_faults
  COMMAND ${TRUST_PYTHON3} ${CMAKE_SOURCE_DIR}/tests/trust/syscall_faults.py $<TARGET_FILE:lomsap> ${CMAKE_SOURCE_DIR})
set_tests_properties(trust_syscall_faults PROPERTIES TIMEOUT 900 LABELS trust)

# Two runs on one drive at once, and a drive whose lock is held elsewhere.
add_test(NAME trust_concurrent_runs
  COMMAND ${TRUST_PYTHON3} ${CMAKE_SOURCE_DIR}/tests/trust/concurrent_runs.py $<TARGET_FILE:lomsap> ${CMAKE_SOURCE_DIR} 200)
set_tests_properties(trust_concurrent_runs PROPERTIES TIMEOUT 300 LABELS trust)

# Every ending signal gives the terminal back (a pseudo-terminal at 80x25).
add_test(NAME trust_signals_pty
  COMMAND ${TRUST_PYTHON3} ${CMAKE_SOURCE_DIR}/tests/trust/signals_pty.py $<TARGET_FILE:lomsap> ${CMAKE_SOURCE_DIR})
set_tests_properties(trust_signals_pty PROPERTIES TIMEOUT 300 LABELS trust)

# What the report says is what the drive holds: renames refused, a drive
# turning read-only part-way, files that cannot be replaced, a write-protected
# C:\NET, a lock that cannot be taken.
add_test(NAME trust_truth
  COMMAND ${TRUST_PYTHON3} ${CMAKE_SOURCE_DIR}/tests/trust/truth.py $<TARGET_FILE:lomsap> ${CMAKE_SOURCE_DIR})
set_tests_properties(trust_truth PROPERTIES TIMEOUT 300 LABELS trust)

# The order of the flushes in a system-call trace of an install.
add_test(NAME trust_flush_order
  COMMAND ${TRUST_PYTHON3} ${CMAKE_SOURCE_DIR}/tests/trust/flush_order.py $<TARGET_FILE:lomsap> ${CMAKE_SOURCE_DIR})
set_tests_properties(trust_flush_order PROPERTIES TIMEOUT 120 LABELS trust)
