/*
 * ZArrayList_6_0 holds a vector of ZObject_6_0 pointers and, when owns_ is set, owns them. In that
 * case removeAt, removeAll and the destructor delete elements, and copying clones each one.
 * Without ownership, copies share the pointers and nothing is deleted.
 */
#include <oxadmin/zutil.h>

#include <algorithm>

ZArrayList_6_0::ZArrayList_6_0(std::size_t initialCapacity, bool ownsElements) : owns_(ownsElements) {
    items_.reserve(initialCapacity);
}

ZArrayList_6_0::ZArrayList_6_0(const ZArrayList_6_0& other) : ZObject_6_0(other), owns_(other.owns_) {
    items_.reserve(other.items_.size());
    // An owning copy clones every element, so each list deletes only its own objects.
    for (ZObject_6_0* e : other.items_) items_.push_back(owns_ ? e->clone() : e);
}

ZArrayList_6_0& ZArrayList_6_0::operator=(const ZArrayList_6_0& other) {
    if (this == &other) return *this;
    // The copy is built before anything is released, so if cloning throws this list is left as it
    // was. removeAll then runs under the old ownership, and the swap leaves the copy empty so its
    // destructor deletes nothing.
    ZArrayList_6_0 copy(other);
    removeAll();
    items_.swap(copy.items_);
    owns_ = copy.owns_;
    return *this;
}

ZArrayList_6_0::~ZArrayList_6_0() { removeAll(); }

void ZArrayList_6_0::add(ZObject_6_0* element) {
    if (element) items_.push_back(element);
}

void ZArrayList_6_0::insert(std::size_t i, ZObject_6_0* element) {
    if (!element) return;
    // A null element is ignored and an index past the end appends: insert(10, e) on 3 items puts e
    // at index 3.
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(std::min(i, items_.size())), element);
}

// Returns the element without deleting it, whatever owns_ says, so the caller then holds it.
ZObject_6_0* ZArrayList_6_0::remove(std::size_t i) {
    if (i >= items_.size()) return nullptr;
    ZObject_6_0* e = items_[i];
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i));
    return e;
}

bool ZArrayList_6_0::removeAt(std::size_t i) {
    if (i >= items_.size()) return false;
    ZObject_6_0* e = remove(i);
    if (owns_) delete e;
    return true;
}

void ZArrayList_6_0::removeAll() {
    if (owns_)
        for (ZObject_6_0* e : items_) delete e;
    items_.clear();
}

void ZArrayList_6_0::sort(Comparator cmp) {
    if (cmp) {
        std::stable_sort(items_.begin(), items_.end(),
                         [cmp](const ZObject_6_0* a, const ZObject_6_0* b) { return cmp(a, b) < 0; });
    } else {
        std::stable_sort(items_.begin(), items_.end(),
                         [](const ZObject_6_0* a, const ZObject_6_0* b) { return a->compare(*b) < 0; });
    }
}

unsigned long ZArrayList_6_0::hash() const {
    unsigned long h = items_.size();
    for (const ZObject_6_0* e : items_) h = h * 31 + e->hash();
    return h;
}

int ZArrayList_6_0::compare(const ZObject_6_0& other) const {
    auto* o = dynamic_cast<const ZArrayList_6_0*>(&other);
    if (!o) return ZObject_6_0::compare(other);
    std::size_t n = std::min(items_.size(), o->items_.size());
    for (std::size_t i = 0; i < n; ++i)
        if (int c = items_[i]->compare(*o->items_[i])) return c;
    // When the common prefix is equal, the shorter list orders first: [a] against [a, b] gives 0 -
    // 1 = -1.
    return (items_.size() > n) - (o->items_.size() > n);
}

ZObject_6_0* ZArrayList_6_0::clone() const { return new ZArrayList_6_0(*this); }
