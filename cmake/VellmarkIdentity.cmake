# The checks on a build's identity, its version and the update key its updater trusts, made when
# the build is configured: a malformed key would only show when every update is refused.
# `cmake -DVERSION=V -DKEY=K -P VellmarkIdentity.cmake` runs them alone.

function(vellmark_check_identity version key)
  if(NOT version MATCHES "^[0-9]+(\\.[0-9]+)?$")
    message(FATAL_ERROR "VELLMARK_APP_VERSION must be a version such as 2.0, not '${version}'")
  endif()
  # The standard Base64 of 32 bytes: 43 characters whose last leaves its two unused bits zero, and
  # one '='.
  string(LENGTH "${key}" length)
  if(NOT key STREQUAL "" AND NOT (length EQUAL 44 AND key MATCHES "^[A-Za-z0-9+/]*[AEIMQUYcgkosw048]=$"))
    message(FATAL_ERROR "VELLMARK_UPDATE_PUBLIC_KEY must be the standard Base64 of a raw 32-byte Ed25519 "
                        "public key (44 characters, as vellmark-tool update-key writes it), not '${key}'")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  vellmark_check_identity("${VERSION}" "${KEY}")
endif()
