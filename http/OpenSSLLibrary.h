// SPDX-License-Identifier: GPL-3.0-or-later
// OpenSSL, opened when the first https request needs it: a program that
// only ever talks plain HTTP (or not at all, like the applet at start)
// never maps libssl and libcrypto, whose loading and relocation would
// otherwise be paid at every start.
//
// The table is filled once per process and never changes afterwards, so
// any thread may read it. Private to the HTTP library.
#pragma once

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

struct OpenSSLLibrary {
    decltype(&TLS_client_method) client_method = nullptr;
    decltype(&SSL_CTX_new) ctx_new = nullptr;
    decltype(&SSL_CTX_free) ctx_free = nullptr;
    decltype(&SSL_CTX_set_default_verify_paths) ctx_set_default_verify_paths = nullptr;
    decltype(&SSL_CTX_set_verify) ctx_set_verify = nullptr;
    decltype(&SSL_CTX_ctrl) ctx_ctrl = nullptr;
    decltype(&SSL_CTX_set_options) ctx_set_options = nullptr;
    decltype(&SSL_new) ssl_new = nullptr;
    decltype(&SSL_free) ssl_free = nullptr;
    decltype(&SSL_set_bio) set_bio = nullptr;
    decltype(&SSL_ctrl) ssl_ctrl = nullptr;
    decltype(&SSL_set1_host) set1_host = nullptr;
    decltype(&SSL_get0_param) get0_param = nullptr;
    decltype(&SSL_connect) connect = nullptr;
    decltype(&SSL_read) read = nullptr;
    decltype(&SSL_has_pending) has_pending = nullptr;
    decltype(&SSL_write) write = nullptr;
    decltype(&SSL_shutdown) shutdown = nullptr;
    decltype(&SSL_get_error) get_error = nullptr;
    decltype(&SSL_get_verify_result) get_verify_result = nullptr;
    decltype(&SSL_CTX_sess_set_new_cb) sess_set_new_cb = nullptr;
    decltype(&SSL_set_session) set_session = nullptr;
    decltype(&SSL_set_shutdown) set_shutdown = nullptr;
    decltype(&SSL_session_reused) session_reused = nullptr;
    decltype(&SSL_SESSION_free) session_free = nullptr;
    decltype(&SSL_set_ex_data) set_ex_data = nullptr;
    decltype(&SSL_get_ex_data) get_ex_data = nullptr;
    decltype(&X509_VERIFY_PARAM_set1_ip_asc) param_set1_ip_asc = nullptr;
    decltype(&X509_verify_cert_error_string) verify_error_string = nullptr;
    decltype(&ERR_get_error) err_get = nullptr;
    decltype(&ERR_clear_error) err_clear = nullptr;
    decltype(&ERR_error_string_n) err_string = nullptr;
    decltype(&ERR_reason_error_string) err_reason = nullptr;
    decltype(&BIO_meth_new) bio_meth_new = nullptr;
    decltype(&BIO_meth_set_write) bio_meth_set_write = nullptr;
    decltype(&BIO_meth_set_read) bio_meth_set_read = nullptr;
    decltype(&BIO_meth_set_ctrl) bio_meth_set_ctrl = nullptr;
    decltype(&BIO_get_new_index) bio_get_new_index = nullptr;
    decltype(&BIO_new) bio_new = nullptr;
    decltype(&BIO_set_data) bio_set_data = nullptr;
    decltype(&BIO_get_data) bio_get_data = nullptr;
    decltype(&BIO_set_init) bio_set_init = nullptr;
    decltype(&BIO_set_flags) bio_set_flags = nullptr;
    decltype(&BIO_clear_flags) bio_clear_flags = nullptr;
};

// The library's functions, or nullptr when libssl.so.3 cannot be opened
// (or lacks one of them).
const OpenSSLLibrary* openssl_library();
