// A pool that bounds how many of its threads use a core at once (the server's workers) lets a
// thread that is about to wait for something other than a core (a disk sync, another thread's
// commit) give its core to another thread for the time: the pool runs more threads than cores,
// and only the threads that compute hold a place at the gate.
#pragma once

#include <semaphore>

namespace oxsvc {

class CoreGate {
public:
    explicit CoreGate(int places) : places_(places) {}
    void enter() { places_.acquire(); }
    void leave() { places_.release(); }

    // The gate the calling thread passed (none for threads of no such pool).
    static CoreGate* current();
    // For the scope of Passage, the calling thread holds a place at gate.
    class Passage {
    public:
        explicit Passage(CoreGate& gate);
        ~Passage();
        Passage(const Passage&) = delete;
        Passage& operator=(const Passage&) = delete;
    };

private:
    std::counting_semaphore<1 << 16> places_;
};

// For its scope, the calling thread waits without its place at its gate (if it holds one), and
// takes a place again before it goes on. Do not hold a lock that a computing thread needs when
// the scope ends.
class Waiting {
public:
    Waiting();
    ~Waiting();
    Waiting(const Waiting&) = delete;
    Waiting& operator=(const Waiting&) = delete;

private:
    CoreGate* gate_;
};

}  // namespace oxsvc
