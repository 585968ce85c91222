# The real-keyring test also runs once more on a private session bus with its
# own keyring service; in the normal run it skips itself.
add_test(NAME session.RealKeyring
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/with-keyring.sh $<TARGET_FILE:test_session>
          --gtest_filter=KeychainSecretStoreTest.*)
set_tests_properties(session.RealKeyring PROPERTIES TIMEOUT 120 SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
