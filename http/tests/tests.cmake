# SPDX-License-Identifier: GPL-3.0-or-later
# Unit tests of the HTTP library, one executable for the units that need no
# network and one for those that talk over loopback.
nimbolo_add_test(http_unit_tests
  SOURCES
    tests/TextUtilsTest.cpp
    tests/ChunkedDecoderTest.cpp
    tests/ProxyEnvironmentTest.cpp
    tests/URIUtilsTest.cpp
    tests/StreamUtilsTest.cpp
    tests/HTTPDefsTest.cpp
    tests/BufferedIOTest.cpp
    tests/DataIOPumpTest.cpp
    tests/HTTPMessageTest.cpp
    tests/ServerHelpersTest.cpp
    tests/BodyInflaterTest.cpp
  # The test makes its hashes with crypt_r itself; under a sanitizer the call
  # goes to the sanitizer's interceptor, so libcrypt must stay linked.
  LIBS nimbolo_http ZLIB::ZLIB -Wl,--no-as-needed crypt -Wl,--as-needed)

nimbolo_add_test(http_socket_tests
  SOURCES
    tests/SocketTest.cpp
    tests/HTTP_IoTest.cpp
    tests/HTTP_IoReplyTest.cpp
    tests/ConnectionPoolTest.cpp
    tests/CompressedBodyTest.cpp
  LIBS nimbolo_http ZLIB::ZLIB)

# Against nginx and tinyproxy, which tools/install-deps installs.
nimbolo_add_test(http_peer_tests
  SOURCES
    tests/PeerTest.cpp
  LIBS nimbolo_http)

# HTTPS against nginx with a throw-away CA, tinyproxy's CONNECT tunnel.
nimbolo_add_test(http_tls_tests
  SOURCES
    tests/TLSPeerTest.cpp
  LIBS nimbolo_http)
target_compile_definitions(http_tls_tests PRIVATE
  NIMBOLO_TLS_ENDING_SERVER="${CMAKE_CURRENT_SOURCE_DIR}/tests/tls_ending_server.py")
