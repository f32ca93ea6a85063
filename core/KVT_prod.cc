// The tuple constructor name and the product token wrappers.
#include "core/KVT_prod.h"

// Both readers fetch one token and turn an unacceptable name into it_error in place; other token
// kinds reach the caller as fetched.
const char* KVT_constructor_fun() { return ""; }

void KVT_input_cons(std::istream& KVT_is, KVT_input_token_type& KVT_token, const char* KVT_cons_string)
{
    char KVT_buf[KVT_buf_size];
    KVT_fetch_token(KVT_is, KVT_token, KVT_buf);
    // The kind is tested first, so the uninitialised buffer is compared only for a name.
    if (KVT_token == it_name && !KVT_streq(KVT_buf, KVT_cons_string)) {
        KVT_token = it_error;
    }
}

void KVT_input_token(std::istream& KVT_is, KVT_input_token_type& KVT_token)
{
    char KVT_buf[KVT_buf_size];
    KVT_fetch_token(KVT_is, KVT_token, KVT_buf);
    // Any name is refused, so the buffer's text is not examined.
    if (KVT_token == it_name) {
        KVT_token = it_error;
    }
}
