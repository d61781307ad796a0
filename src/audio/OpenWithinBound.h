#pragma once
// Opening an audio output on a helper thread, waited for at most a bound.
// A device opens in milliseconds; one that does not answer (a wave file
// that is a named pipe nobody reads, a sound server or driver that hangs)
// must not keep the game from starting. Each backend's open and close go in;
// the helper owns what it opens until the game takes it, and when the game
// stopped waiting, the helper, should it ever answer, closes what it opened
// itself.
//
//     Handle handle{};
//     std::string late = openWithinBound<Handle>(open, close, handle);
//     // late empty: handle is what open returned (which may say it failed)
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

namespace velorun {

inline constexpr auto AUDIO_OPEN_BOUND = std::chrono::seconds(2);

// Why the device is not there when open did not answer within
// AUDIO_OPEN_BOUND (the helper is left to itself, detached) or no thread
// could be had; empty, with opened set, otherwise. open and close are called
// on the helper thread only and must own (by copy) all they use.
template <class Handle, class Open, class Close>
std::string openWithinBound(Open open, Close close, Handle& opened)
{
    struct Opening {
        std::mutex mutex;
        std::condition_variable answered;
        bool done = false;
        bool abandoned = false;
        Handle handle{};
    };
    const auto opening = std::make_shared<Opening>();
    try {
        std::thread([opening, open = std::move(open), close = std::move(close)]() mutable {
            Handle handle = open();
            const std::lock_guard lock(opening->mutex);
            if (opening->abandoned) {
                close(handle);
                return;
            }
            opening->handle = handle;
            opening->done = true;
            opening->answered.notify_one();
        }).detach();
    } catch (const std::system_error&) {
        return "no thread could be started to open the audio output device";
    }
    std::unique_lock lock(opening->mutex);
    if (!opening->answered.wait_for(lock, AUDIO_OPEN_BOUND, [&] { return opening->done; })) {
        opening->abandoned = true;
        return "the audio output device did not answer within " + std::to_string(AUDIO_OPEN_BOUND.count()) +
               " seconds";
    }
    opened = opening->handle;
    return {};
}

} // namespace velorun
