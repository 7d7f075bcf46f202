// The outcome of one command: status messages (status, modifier, text) and an ok flag.
#pragma once

#include <oxadmin/zutil.h>

#include <cstdint>

// One status entry of a response.
class OXMessage : public ZObject_6_0 {
public:
    OXMessage() = default;
    OXMessage(std::uint32_t status, std::int32_t modifier, ZUTF8String_6_0 text)
        : status_(status), modifier_(modifier), text_(std::move(text)) {}

    std::uint32_t getStatus() const { return status_; }
    std::int32_t getModifier() const { return modifier_; }
    const ZUTF8String_6_0& getText() const { return text_; }

    ZObject_6_0* clone() const override { return new OXMessage(*this); }

private:
    std::uint32_t status_ = 0;
    std::int32_t modifier_ = 0;
    ZUTF8String_6_0 text_;
};

class OXCmdResponse : public ZObject_6_0 {
public:
    OXCmdResponse();
    OXCmdResponse(const OXCmdResponse&) = default;
    OXCmdResponse& operator=(const OXCmdResponse&) = default;
    ~OXCmdResponse() override;

    // Appends a message for status with the catalogue's text; a non-zero status clears the ok
    // flag. Nothing ever sets the flag again.
    void addMsg(std::uint32_t status, std::int32_t modifier = 0);
    // Appends a message as received (a peer's reply); a non-zero status clears the ok flag.
    void addMsg(std::uint32_t status, std::int32_t modifier, const ZUTF8String_6_0& text);

    bool isOk() const { return ok_ != 0; }
    void setOk(bool ok) { ok_ = ok ? 1 : 0; }  // for decoders restoring a received flag
    std::size_t getMsgCount() const { return msgs_.size(); }
    // NULL when i is out of range.
    const OXMessage* getMsg(std::size_t i) const { return static_cast<const OXMessage*>(msgs_.get(i)); }
    const ZArrayList_6_0& getMsgs() const { return msgs_; }
    // The first message's status, 0 when there is none.
    std::uint32_t firstStatus() const;

    unsigned long hash() const override;
    int compare(const ZObject_6_0& other) const override;
    ZObject_6_0* clone() const override { return new OXCmdResponse(*this); }
    bool equals(const ZObject_6_0& other) const override { return compare(other) == 0; }

private:
    ZArrayList_6_0 msgs_{10, true};
    std::uint8_t ok_ = 1;
};
