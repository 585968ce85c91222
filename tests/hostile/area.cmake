# Each test measures the main thread's CPU between two ticks while the board
# draws with a thread per core. Beside one another, each one's drawing slows the
# other's main thread many times over (a tick's work of 4-8 ms alone reached
# 100 ms), so they take turns while the rest of the suite runs beside them.
set(AREA_TEST_PROPERTIES RESOURCE_LOCK hostile_board)
