// Strings and lists of the runtime: the types the exported C++ classes are made of.
//
// ZUTF8String_6_0 holds UTF-8 text, ZLCString_6_0 text in the process's local code page (the
// codeset of the current LC_CTYPE locale). Constructing one from the other converts; text that
// cannot be represented in the target code set is replaced character by character with '?', and
// invalid input sequences likewise, so a conversion never fails and never reads past the text.
//
// ZArrayList_6_0 is an ordered list of ZObject_6_0 pointers. An owning list (the default) deletes
// its elements when they are removed or when the list dies, and deep-copies them (clone) when the
// list is copied.
#ifndef OXADMIN_ZUTIL_H
#define OXADMIN_ZUTIL_H

#include <oxadmin/export.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class OXADMIN_EXPORT ZObject_6_0 {
public:
    ZObject_6_0() = default;
    ZObject_6_0(const ZObject_6_0&) = default;
    ZObject_6_0& operator=(const ZObject_6_0&) = default;
    virtual ~ZObject_6_0();

    virtual unsigned long hash() const;
    // Negative, zero or positive like strcmp. The base orders by address.
    virtual int compare(const ZObject_6_0& other) const;
    virtual ZObject_6_0* clone() const = 0;
    virtual bool equals(const ZObject_6_0& other) const;
};

class ZLCString_6_0;

class OXADMIN_EXPORT ZUTF8String_6_0 : public ZObject_6_0 {
public:
    ZUTF8String_6_0() = default;
    ZUTF8String_6_0(const char* utf8);  // NULL gives the empty text
    ZUTF8String_6_0(const char* utf8, std::size_t bytes);
    ZUTF8String_6_0(std::string utf8);
    explicit ZUTF8String_6_0(const ZLCString_6_0& local);  // converts from the local code page
    ZUTF8String_6_0(const ZUTF8String_6_0&) = default;
    ZUTF8String_6_0(ZUTF8String_6_0&&) noexcept = default;
    ZUTF8String_6_0& operator=(const ZUTF8String_6_0&) = default;
    ZUTF8String_6_0& operator=(ZUTF8String_6_0&&) noexcept = default;
    ZUTF8String_6_0& operator=(const char* utf8);
    ~ZUTF8String_6_0() override;

    const char* getChars() const { return text_.c_str(); }
    const char* c_str() const { return text_.c_str(); }
    const std::string& str() const { return text_; }
    std::size_t length() const { return text_.size(); }  // in bytes
    bool isEmpty() const { return text_.empty(); }

    void clear() { text_.clear(); }
    ZUTF8String_6_0& append(const char* utf8);
    ZUTF8String_6_0& append(const char* utf8, std::size_t bytes);
    ZUTF8String_6_0& append(const ZUTF8String_6_0& other);
    ZUTF8String_6_0& operator+=(const char* utf8) { return append(utf8); }
    ZUTF8String_6_0& operator+=(const ZUTF8String_6_0& other) { return append(other); }
    // Assigns text given in the local code page, converting it.
    void setFromLocal(const char* local);

    ZUTF8String_6_0 toLower() const;  // Unicode-aware simple lower-casing
    ZLCString_6_0 toLocal() const;
    bool startsWith(std::string_view prefix) const;
    int compareIgnoreCase(const ZUTF8String_6_0& other) const;

    unsigned long hash() const override;
    int compare(const ZObject_6_0& other) const override;  // byte order
    ZObject_6_0* clone() const override;
    bool equals(const ZObject_6_0& other) const override;

    friend bool operator==(const ZUTF8String_6_0& a, const ZUTF8String_6_0& b) { return a.text_ == b.text_; }
    friend bool operator<(const ZUTF8String_6_0& a, const ZUTF8String_6_0& b) { return a.text_ < b.text_; }

private:
    std::string text_;
};

class OXADMIN_EXPORT ZLCString_6_0 : public ZObject_6_0 {
public:
    ZLCString_6_0() = default;
    ZLCString_6_0(const char* local);  // NULL gives the empty text
    ZLCString_6_0(const char* local, std::size_t bytes);
    explicit ZLCString_6_0(const ZUTF8String_6_0& utf8);  // converts to the local code page
    ZLCString_6_0(const ZLCString_6_0&) = default;
    ZLCString_6_0& operator=(const ZLCString_6_0&) = default;
    ~ZLCString_6_0() override;

    const char* getChars() const { return text_.c_str(); }
    const char* c_str() const { return text_.c_str(); }
    const std::string& str() const { return text_; }
    std::size_t length() const { return text_.size(); }
    bool isEmpty() const { return text_.empty(); }

    unsigned long hash() const override;
    int compare(const ZObject_6_0& other) const override;
    ZObject_6_0* clone() const override;

private:
    std::string text_;
};

class OXADMIN_EXPORT ZArrayList_6_0 : public ZObject_6_0 {
public:
    // Orders two elements like strcmp; both are never NULL.
    using Comparator = int (*)(const ZObject_6_0* a, const ZObject_6_0* b);

    explicit ZArrayList_6_0(std::size_t initialCapacity = 10, bool ownsElements = true);
    ZArrayList_6_0(const ZArrayList_6_0& other);
    ZArrayList_6_0& operator=(const ZArrayList_6_0& other);
    ~ZArrayList_6_0() override;

    std::size_t size() const { return items_.size(); }
    bool isEmpty() const { return items_.empty(); }
    bool ownsElements() const { return owns_; }

    // NULL when i is out of range.
    ZObject_6_0* get(std::size_t i) const { return i < items_.size() ? items_[i] : nullptr; }
    // Appends; an owning list takes ownership. NULL is ignored.
    void add(ZObject_6_0* element);
    // Inserts before position i (at the end when i >= size()).
    void insert(std::size_t i, ZObject_6_0* element);
    // Takes element i out of the list and hands it to the caller; NULL when out of range.
    ZObject_6_0* remove(std::size_t i);
    // Removes element i, deleting it when the list owns it; false when out of range.
    bool removeAt(std::size_t i);
    // Removes every element, deleting them when the list owns them.
    void removeAll();
    // Stable sort; with no comparator the elements' own compare() is used.
    void sort(Comparator cmp = nullptr);

    unsigned long hash() const override;
    int compare(const ZObject_6_0& other) const override;
    ZObject_6_0* clone() const override;

private:
    std::vector<ZObject_6_0*> items_;
    bool owns_;
};

#endif
