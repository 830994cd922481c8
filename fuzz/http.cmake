# SPDX-License-Identifier: GPL-3.0-or-later
# The HTTP library's parsers on arbitrary bytes: message heads, URIs,
# tokens and fields, base64, percent-unescaping, chunked and compressed
# bodies.
foreach(target http_message http_uri http_tokens http_base64 http_unescape http_chunked
    http_inflate)
  nimbolo_add_fuzzer(fuzz_${target}
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_${target}.cpp
    LIBS nimbolo_http)
endforeach()

# Coverage feedback needs the library under test instrumented too.
target_compile_options(nimbolo_http PRIVATE -fsanitize=fuzzer-no-link)
