// libcurl's functions, loaded from the library at their first call instead of
// at start: libcurl brings its TLS, login and directory stacks (OpenSSL,
// GnuTLS, Kerberos, LDAP, SSH ...), several megabytes of memory that a run
// which only browses the catalogue never needs. Each function here has
// libcurl's own name and signature, so callers include <curl/curl.h> and call
// libcurl as usual; the program does not link the library.
#define CURL_DISABLE_TYPECHECK // the checking macros would rename the definitions below
#include <curl/curl.h>

#include "LoadedLibrary.h"

#include <cstdarg>

namespace {

// The package depends on libcurl: a missing one is a broken installation.
void *curlLibrary()
{
    static void *const library = LoadedLibrary::open("libcurl.so.4");
    return library;
}

// The variadic option setters take one value whose type the option's number
// range tells, as libcurl itself reads it.
template <typename Handle, typename Option, typename Result>
Result setOption(Result (*real)(Handle *, Option, ...), Handle *handle, Option option, va_list values)
{
    const long number = long(option);
    if (number < CURLOPTTYPE_OBJECTPOINT)
        return real(handle, option, va_arg(values, long));
    if (number >= CURLOPTTYPE_OFF_T && number < CURLOPTTYPE_BLOB)
        return real(handle, option, va_arg(values, curl_off_t));
    return real(handle, option, va_arg(values, void *)); // data, function and blob pointers
}

} // namespace

#define GLIM_CURL_REAL(name) static const auto real = LoadedLibrary::resolve<decltype(&::name)>(curlLibrary(), #name)

// libcurl's own signatures put an enum before the "...", and libcurl reads
// the arguments the same way; the enums are int-sized, so the promotion that
// clang warns about in va_start changes nothing.
#ifdef __clang__
#pragma clang diagnostic ignored "-Wvarargs"
#endif

extern "C" {

CURLcode curl_global_init(long flags)
{
    GLIM_CURL_REAL(curl_global_init);
    return real(flags);
}

void curl_global_cleanup(void)
{
    GLIM_CURL_REAL(curl_global_cleanup);
    real();
}

char *curl_version(void)
{
    GLIM_CURL_REAL(curl_version);
    return real();
}

curl_version_info_data *curl_version_info(CURLversion version)
{
    GLIM_CURL_REAL(curl_version_info);
    return real(version);
}

void curl_free(void *pointer)
{
    GLIM_CURL_REAL(curl_free);
    real(pointer);
}

struct curl_slist *curl_slist_append(struct curl_slist *list, const char *text)
{
    GLIM_CURL_REAL(curl_slist_append);
    return real(list, text);
}

void curl_slist_free_all(struct curl_slist *list)
{
    GLIM_CURL_REAL(curl_slist_free_all);
    real(list);
}

CURL *curl_easy_init(void)
{
    GLIM_CURL_REAL(curl_easy_init);
    return real();
}

void curl_easy_cleanup(CURL *handle)
{
    GLIM_CURL_REAL(curl_easy_cleanup);
    real(handle);
}

void curl_easy_reset(CURL *handle)
{
    GLIM_CURL_REAL(curl_easy_reset);
    real(handle);
}

CURL *curl_easy_duphandle(CURL *handle)
{
    GLIM_CURL_REAL(curl_easy_duphandle);
    return real(handle);
}

CURLcode curl_easy_perform(CURL *handle)
{
    GLIM_CURL_REAL(curl_easy_perform);
    return real(handle);
}

CURLcode curl_easy_pause(CURL *handle, int bitmask)
{
    GLIM_CURL_REAL(curl_easy_pause);
    return real(handle, bitmask);
}

const char *curl_easy_strerror(CURLcode code)
{
    GLIM_CURL_REAL(curl_easy_strerror);
    return real(code);
}

char *curl_easy_escape(CURL *handle, const char *text, int length)
{
    GLIM_CURL_REAL(curl_easy_escape);
    return real(handle, text, length);
}

char *curl_easy_unescape(CURL *handle, const char *text, int length, int *outLength)
{
    GLIM_CURL_REAL(curl_easy_unescape);
    return real(handle, text, length, outLength);
}

CURLcode curl_easy_setopt(CURL *handle, CURLoption option, ...)
{
    GLIM_CURL_REAL(curl_easy_setopt);
    va_list values;
    va_start(values, option);
    const CURLcode result = setOption(real, handle, option, values);
    va_end(values);
    return result;
}

CURLcode curl_easy_getinfo(CURL *handle, CURLINFO info, ...)
{
    GLIM_CURL_REAL(curl_easy_getinfo);
    va_list values;
    va_start(values, info);
    void *target = va_arg(values, void *); // always where to put the answer
    va_end(values);
    return real(handle, info, target);
}

CURLM *curl_multi_init(void)
{
    GLIM_CURL_REAL(curl_multi_init);
    return real();
}

CURLMcode curl_multi_cleanup(CURLM *multi)
{
    GLIM_CURL_REAL(curl_multi_cleanup);
    return real(multi);
}

CURLMcode curl_multi_add_handle(CURLM *multi, CURL *handle)
{
    GLIM_CURL_REAL(curl_multi_add_handle);
    return real(multi, handle);
}

CURLMcode curl_multi_remove_handle(CURLM *multi, CURL *handle)
{
    GLIM_CURL_REAL(curl_multi_remove_handle);
    return real(multi, handle);
}

CURLMsg *curl_multi_info_read(CURLM *multi, int *queued)
{
    GLIM_CURL_REAL(curl_multi_info_read);
    return real(multi, queued);
}

CURLMcode curl_multi_socket_action(CURLM *multi, curl_socket_t socket, int mask, int *running)
{
    GLIM_CURL_REAL(curl_multi_socket_action);
    return real(multi, socket, mask, running);
}

CURLMcode curl_multi_perform(CURLM *multi, int *running)
{
    GLIM_CURL_REAL(curl_multi_perform);
    return real(multi, running);
}

CURLMcode curl_multi_timeout(CURLM *multi, long *milliseconds)
{
    GLIM_CURL_REAL(curl_multi_timeout);
    return real(multi, milliseconds);
}

CURLMcode curl_multi_assign(CURLM *multi, curl_socket_t socket, void *data)
{
    GLIM_CURL_REAL(curl_multi_assign);
    return real(multi, socket, data);
}

CURLMcode curl_multi_wakeup(CURLM *multi)
{
    GLIM_CURL_REAL(curl_multi_wakeup);
    return real(multi);
}

const char *curl_multi_strerror(CURLMcode code)
{
    GLIM_CURL_REAL(curl_multi_strerror);
    return real(code);
}

CURLMcode curl_multi_setopt(CURLM *multi, CURLMoption option, ...)
{
    GLIM_CURL_REAL(curl_multi_setopt);
    va_list values;
    va_start(values, option);
    const CURLMcode result = setOption(real, multi, option, values);
    va_end(values);
    return result;
}

CURLU *curl_url(void)
{
    GLIM_CURL_REAL(curl_url);
    return real();
}

void curl_url_cleanup(CURLU *url)
{
    GLIM_CURL_REAL(curl_url_cleanup);
    real(url);
}

CURLU *curl_url_dup(CURLU *url)
{
    GLIM_CURL_REAL(curl_url_dup);
    return real(url);
}

CURLUcode curl_url_get(CURLU *url, CURLUPart what, char **part, unsigned int flags)
{
    GLIM_CURL_REAL(curl_url_get);
    return real(url, what, part, flags);
}

CURLUcode curl_url_set(CURLU *url, CURLUPart what, const char *part, unsigned int flags)
{
    GLIM_CURL_REAL(curl_url_set);
    return real(url, what, part, flags);
}

const char *curl_url_strerror(CURLUcode code)
{
    GLIM_CURL_REAL(curl_url_strerror);
    return real(code);
}

} // extern "C"
