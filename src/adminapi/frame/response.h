// The object behind oxadmin_response, and the conversions that hand replies and lists to callers.
#pragma once

#include "adminapi/frame/text_list.h"
#include "runtime/names/cmd_response.h"

#include <oxadmin/oxadmin.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

struct soxadmin_context;
class RVObject;

struct soxadmin_response : OXCmdResponse {
    soxadmin_response(const OXCmdResponse& reply, const char* codeset);
    ~soxadmin_response() override;

    std::uint32_t reason = 0;
    ZUTF8String_6_0 codesetName;
    std::int32_t utf8 = 0;

    // 1 for the statuses that name an object that exists or does not (docs/status-codes.md).
    static std::uint32_t mapReason(std::uint32_t status);
};

// A new caller-owned response holding one message for status, in the given code set ("local"
// when codeset is NULL). NULL only when out of memory.
soxadmin_response* oxFailureResponse(std::uint32_t status, const char* codeset);
// Stores a failure response in *out (when out is set) and returns OXADMIN_FALSE.
oxadmin_boolean oxFail(oxadmin_response* out, std::uint32_t status, const soxadmin_context* ctx);

// Hands the caller a copy of reply (messages, ok flag, reason) in ctx's code set ("local" without
// a context); returns the ok flag. The pointer form takes ownership of reply and deletes it.
oxadmin_boolean copyAndReturnResponse(OXCmdResponse* reply, soxadmin_response** out, soxadmin_context* ctx);
oxadmin_boolean copyAndReturnResponse(const OXCmdResponse& reply, soxadmin_response** out, soxadmin_context* ctx);

// The caller-owned string array a list operation hands back (the array and each string freed with
// oxadmin_free), built one UTF-8 text at a time in codeset; freed whole unless it is taken.
class OxTextArray final : public TextListSink {
public:
    explicit OxTextArray(const char* codeset);
    ~OxTextArray();
    OxTextArray(const OxTextArray&) = delete;
    OxTextArray& operator=(const OxTextArray&) = delete;

    bool start(std::size_t count) override;
    bool add(std::string_view text) override { return set(next_++, text); }
    // Text i of the count started, in any order (texts read from bytes: in the order they lie).
    bool set(std::size_t i, std::string_view text);
    // In a UTF-8 array, texts read from bytes are held where they lie and kept there
    // (reply_texts.h); in a local code page each is converted, so copied.
    void readingFrom(std::vector<std::uint8_t>* bytes) override;
    void keep(std::vector<std::uint8_t>& bytes) override;
    // Hands the array over: count 0 and *array left alone when empty. 0 (count 0, *array NULL,
    // nothing leaked) when a text could not be made or not every one was set.
    int take(unsigned int* count, char*** array);

private:
    void release();
    bool utf8_;
    char** texts_ = nullptr;
    std::size_t count_ = 0, set_ = 0, next_ = 0;
    bool failed_ = false;
    std::vector<std::uint8_t>* source_ = nullptr;  // where texts are held, while reading from it
    bool held_ = false;                            // texts_ point into *source_, not kept yet
};

// A list of UTF-8 names (ZUTF8String_6_0 elements) as a caller-owned string array in codeset.
// An empty list gives count 0 and leaves *array alone. On allocation failure: count 0, array
// NULL, nothing leaked, result 0.
int convertListToArray(const char* codeset, const ZArrayList_6_0& list, unsigned int* count, char*** array);
// The same for the string values of one attribute of a record (no scope).
int convertSelectedNamesToArray(const char* codeset, const RVObject& object, const char* attrname,
                                unsigned int* count, char*** array);
