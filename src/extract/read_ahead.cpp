#include "extract/read_ahead.h"

#include <system_error>

namespace b64pdf {

ReadAhead::ReadAhead(TStream& source, std::size_t chunk)
    : source_(source), slots_{Slot(chunk), Slot(chunk), Slot(chunk)} {
    try {
        helper_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        // No thread: Next reads in the caller's thread.
    }
}

ReadAhead::~ReadAhead() {
    if (!helper_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    helper_.join();
}

void ReadAhead::Fill(Slot& slot) {
    slot.count = 0;
    slot.failure = nullptr;
    try {
        slot.count = source_.Read(slot.block.Data(), slot.block.Size());
    } catch (...) {
        slot.failure = std::current_exception();
    }
}

// The helper: fills the slots in turn, each as soon as the caller has given it back, and ends
// after the end of the data or a failure.
void ReadAhead::Run() {
    for (int i = 0;; i = (i + 1) % kSlots) {
        Slot& slot = slots_[i];
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return stop_ || !slot.full; });
            if (stop_) return;
        }
        // The caller touches a slot only once it is full.
        Fill(slot);
        {
            std::lock_guard lock(mutex_);
            slot.full = true;
        }
        changed_.notify_all();
        if (slot.count == 0 || slot.failure) return;
    }
}

std::span<const std::uint8_t> ReadAhead::Next() {
    Slot& slot = slots_[next_];
    if (helper_.joinable()) {
        std::unique_lock lock(mutex_);
        if (held_ >= 0) slots_[held_].full = false;
        changed_.notify_all();
        changed_.wait(lock, [&] { return slot.full; });
    } else {
        Fill(slot);
    }
    held_ = next_;
    next_ = (next_ + 1) % kSlots;
    if (slot.failure) std::rethrow_exception(slot.failure);
    return {slot.block.Data(), slot.count};
}

}  // namespace b64pdf
