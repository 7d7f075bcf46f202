/*
 * Tracks, per thread, the gate a Passage entered, so that Waiting can release that thread's place
 * while it waits and retake it afterwards.
 */
#include "runtime/svc/core_gate.h"

namespace oxsvc {

namespace {
thread_local CoreGate* passed = nullptr;
}

CoreGate* CoreGate::current() { return passed; }

CoreGate::Passage::Passage(CoreGate& gate) {
    gate.enter();
    passed = &gate;
}

CoreGate::Passage::~Passage() {
    passed->leave();
    passed = nullptr;
}

Waiting::Waiting() : gate_(passed) {
    if (gate_) gate_->leave();
}

Waiting::~Waiting() {
    if (gate_) gate_->enter();
}

}  // namespace oxsvc
