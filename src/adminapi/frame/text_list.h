// Where the texts of a list reply go, in order, as they are read: a list operation builds its
// caller's array straight from the reply's bytes instead of through copies of every name.
#pragma once

#include <oxadmin/zutil.h>

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

class TextListSink {
public:
    // count texts follow (UTF-8), replacing any offered before. false when they cannot be held
    // (the sink keeps its failure to report): the rest is not offered.
    virtual bool start(std::size_t count) = 0;
    virtual bool add(std::string_view text) = 0;

    // The texts offered from now on lie in bytes, each right after its 4-byte length (NULL: no
    // longer). A sink may hold them there instead of copying them, and take the bytes over in
    // keep(), called once the reply is read in full; texts held and not kept are dropped when
    // the reading stops. By default a sink copies what it is offered.
    virtual void readingFrom(std::vector<std::uint8_t>* bytes) { (void)bytes; }
    virtual void keep(std::vector<std::uint8_t>& bytes) { (void)bytes; }

protected:
    ~TextListSink() = default;
};

// Fills a list of ZUTF8String_6_0 (emptied when the sink is made), for callers that keep one.
class ZArrayListSink final : public TextListSink {
public:
    explicit ZArrayListSink(ZArrayList_6_0& list) : list_(list) { list_.removeAll(); }
    bool start(std::size_t) override {
        list_.removeAll();
        return true;
    }
    bool add(std::string_view text) override {
        list_.add(new ZUTF8String_6_0(text.data(), text.size()));
        return true;
    }

private:
    ZArrayList_6_0& list_;
};
