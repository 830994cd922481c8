// SPDX-License-Identifier: GPL-3.0-or-later
#include "http/OpenSSLLibrary.h"

#include "kernel/SymbolLookup.h"

namespace
{

// libcrypto's functions are found through libssl's handle: dlsym searches
// the libraries a handle depends on too.
bool find_functions(void* library, OpenSSLLibrary* ssl)
{
    // The chain stops at the first name that is missing, so the result is true only when every
    // lookup listed here has succeeded. A function added to the table needs both a field in the
    // struct and a lookup here; without the lookup its pointer stays null and the first call
    // through it crashes. The compiler does not check that a name belongs to its field:
    // SSL_connect and SSL_shutdown have the same signature, so exchanging their names would still
    // build. SSL_CTX_ctrl and SSL_ctrl are needed because several OpenSSL "functions" are macros
    // that expand to them.
    return find_symbol(library, "TLS_client_method", &ssl->client_method) &&
           find_symbol(library, "SSL_CTX_new", &ssl->ctx_new) &&
           find_symbol(library, "SSL_CTX_free", &ssl->ctx_free) &&
           find_symbol(library, "SSL_CTX_set_default_verify_paths",
                       &ssl->ctx_set_default_verify_paths) &&
           find_symbol(library, "SSL_CTX_set_verify", &ssl->ctx_set_verify) &&
           find_symbol(library, "SSL_CTX_ctrl", &ssl->ctx_ctrl) &&
           find_symbol(library, "SSL_CTX_set_options", &ssl->ctx_set_options) &&
           find_symbol(library, "SSL_new", &ssl->ssl_new) &&
           find_symbol(library, "SSL_free", &ssl->ssl_free) &&
           find_symbol(library, "SSL_set_bio", &ssl->set_bio) &&
           find_symbol(library, "SSL_ctrl", &ssl->ssl_ctrl) &&
           find_symbol(library, "SSL_set1_host", &ssl->set1_host) &&
           find_symbol(library, "SSL_get0_param", &ssl->get0_param) &&
           find_symbol(library, "SSL_connect", &ssl->connect) &&
           find_symbol(library, "SSL_read", &ssl->read) &&
           find_symbol(library, "SSL_has_pending", &ssl->has_pending) &&
           find_symbol(library, "SSL_write", &ssl->write) &&
           find_symbol(library, "SSL_shutdown", &ssl->shutdown) &&
           find_symbol(library, "SSL_get_error", &ssl->get_error) &&
           find_symbol(library, "SSL_get_verify_result", &ssl->get_verify_result) &&
           find_symbol(library, "SSL_CTX_sess_set_new_cb", &ssl->sess_set_new_cb) &&
           find_symbol(library, "SSL_set_session", &ssl->set_session) &&
           find_symbol(library, "SSL_set_shutdown", &ssl->set_shutdown) &&
           find_symbol(library, "SSL_session_reused", &ssl->session_reused) &&
           find_symbol(library, "SSL_SESSION_free", &ssl->session_free) &&
           find_symbol(library, "SSL_set_ex_data", &ssl->set_ex_data) &&
           find_symbol(library, "SSL_get_ex_data", &ssl->get_ex_data) &&
           find_symbol(library, "X509_VERIFY_PARAM_set1_ip_asc", &ssl->param_set1_ip_asc) &&
           find_symbol(library, "X509_verify_cert_error_string", &ssl->verify_error_string) &&
           find_symbol(library, "ERR_get_error", &ssl->err_get) &&
           find_symbol(library, "ERR_clear_error", &ssl->err_clear) &&
           find_symbol(library, "ERR_error_string_n", &ssl->err_string) &&
           find_symbol(library, "ERR_reason_error_string", &ssl->err_reason) &&
           find_symbol(library, "BIO_meth_new", &ssl->bio_meth_new) &&
           find_symbol(library, "BIO_meth_set_write", &ssl->bio_meth_set_write) &&
           find_symbol(library, "BIO_meth_set_read", &ssl->bio_meth_set_read) &&
           find_symbol(library, "BIO_meth_set_ctrl", &ssl->bio_meth_set_ctrl) &&
           find_symbol(library, "BIO_get_new_index", &ssl->bio_get_new_index) &&
           find_symbol(library, "BIO_new", &ssl->bio_new) &&
           find_symbol(library, "BIO_set_data", &ssl->bio_set_data) &&
           find_symbol(library, "BIO_get_data", &ssl->bio_get_data) &&
           find_symbol(library, "BIO_set_init", &ssl->bio_set_init) &&
           find_symbol(library, "BIO_set_flags", &ssl->bio_set_flags) &&
           find_symbol(library, "BIO_clear_flags", &ssl->bio_clear_flags);
}

} // namespace

// Callers must test the result for null before using a field. The pointer stays valid for the rest
// of the process, so it can be kept and need not be released.
const OpenSSLLibrary* openssl_library()
{
    // A function-local static is initialised once even when several threads arrive together: the
    // others wait until the first has finished. A failure is remembered as well, so a null result
    // is not tried again later in the process. The name carries the ABI number because the field
    // types come from the OpenSSL headers used at build time, and the plain libssl.so link is
    // usually installed only with the development files.
    static const OpenSSLLibrary* const loaded =
        open_library<OpenSSLLibrary>("libssl.so.3", find_functions);
    // After the first call this only hands back the stored pointer, so asking again for each
    // request costs next to nothing.
    return loaded;
}
